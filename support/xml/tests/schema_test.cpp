// Schema validation: good and bad documents, the collection's life, schemas that reach outside.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

// Declares one element, Timeouts, in no namespace: a required Sleep followed by an optional Off,
// both unsignedByte (0 to 255).
const char kSchema[] =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"Timeouts\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Sleep\" type=\"xs:unsignedByte\"/>"
    "<xs:element name=\"Off\" type=\"xs:unsignedByte\" minOccurs=\"0\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

TEST(XmlStoreSchemas, ValidAndInvalidDocuments) {
  struct Case {
    const char* xml;
    bool valid;
  };
  // 300 is above the unsignedByte range, Off alone lacks the required Sleep, Other is no declared
  // element, and urn:other moves Timeouts out of the schema's empty namespace.
  const Case cases[] = {
      {"<Timeouts><Sleep>15</Sleep></Timeouts>", true},
      {"<Timeouts><Sleep>15</Sleep><Off>240</Off></Timeouts>", true},
      {"<Timeouts><Sleep>300</Sleep></Timeouts>", false},
      {"<Timeouts><Off>1</Off></Timeouts>", false},
      {"<Other/>", false},
      {"<Timeouts xmlns=\"urn:other\"><Sleep>1</Sleep></Timeouts>", false},
  };
  MSXML6StoreSTL store;
  ASSERT_TRUE(store.Initialize());
  // Added once and used for every parse below, so schemas survive ParseXML.
  ASSERT_TRUE(store.AddSchema(u"", U(kSchema).c_str()));
  for (const Case& c : cases) {
    LogCapture log;
    ASSERT_TRUE(store.ParseXML(U(c.xml).c_str()));
    EXPECT_EQ(store.Validate(), c.valid) << c.xml;
    // An invalid document logs exactly one line, and a valid one logs none.
    EXPECT_EQ(log.Lines().size(), c.valid ? 0u : 1u) << c.xml;
  }
}

TEST(XmlStoreSchemas, CollectionLifeAndRefusedSchemas) {
  MSXML6StoreSTL store;
  // AddSchema needs a document, even though a schema does not belong to any one document.
  EXPECT_FALSE(store.AddSchema(u"", U(kSchema).c_str()));  // no document
  ASSERT_TRUE(store.ParseXML(u"<Timeouts><Sleep>1</Sleep></Timeouts>"));
  // Validate and ClearSchemas both fail while the collection is empty.
  EXPECT_FALSE(store.Validate());  // no schema yet
  EXPECT_FALSE(store.ClearSchemas());
  // The namespace argument must match the schema's target namespace, which is none here.
  EXPECT_FALSE(store.AddSchema(u"urn:wrong", U(kSchema).c_str()));  // not its namespace
  // Truncated text and a root that is not xs:schema are both refused.
  EXPECT_FALSE(store.AddSchema(u"", u"<xs:schema"));
  EXPECT_FALSE(store.AddSchema(u"", u"<NotASchema/>"));
  ASSERT_TRUE(store.AddSchema(u"", U(kSchema).c_str()));
  EXPECT_TRUE(store.Validate());
  // ClearSchemas succeeds when there was something to clear, and Validate then fails again.
  EXPECT_TRUE(store.ClearSchemas());
  EXPECT_FALSE(store.Validate());
}

TEST(XmlStoreSchemas, SchemasStayAcrossParsesUntilUninitialize) {
  MSXML6StoreSTL store;
  ASSERT_TRUE(store.Initialize());
  ASSERT_TRUE(store.AddSchema(u"", U(kSchema).c_str()));
  ASSERT_TRUE(store.ParseXML(u"<Timeouts><Sleep>1</Sleep></Timeouts>"));
  EXPECT_TRUE(store.Validate());
  // Uninitialize drops the schema collection, so the next document has nothing to validate
  // against.
  store.Uninitialize();
  ASSERT_TRUE(store.ParseXML(u"<Timeouts><Sleep>1</Sleep></Timeouts>"));
  EXPECT_FALSE(store.Validate());
}

TEST(XmlStoreSchemas, IncludesAndImportsLoadNothing) {
  // part.xsd declares Timeouts as a string, so <Timeouts>x</Timeouts> can only validate if that
  // file was read. The main schema declares nothing of its own.
  const std::filesystem::path part = std::filesystem::path(std::getenv("PW5150_ROOT")) / "part.xsd";
  std::ofstream(part) << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                         "<xs:element name=\"Timeouts\" type=\"xs:string\"/></xs:schema>";
  const std::string head = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
  for (const std::string& reference : std::vector<std::string>{
           "<xs:include schemaLocation=\"" + part.string() + "\"/>",
           "<xs:include schemaLocation=\"file://" + part.string() + "\"/>",
           "<xs:redefine schemaLocation=\"" + part.string() + "\"/>",
           "<xs:import namespace=\"urn:p\" schemaLocation=\"http://127.0.0.1:9/p.xsd\"/>"}) {
    MSXML6StoreSTL store;
    ASSERT_TRUE(store.ParseXML(u"<Timeouts>x</Timeouts>"));
    // The test passes whether AddSchema refuses the reference or validation fails afterwards.
    const bool added = store.AddSchema(u"", U(head + reference + "</xs:schema>").c_str());
    // Whatever the schema compiler makes of the missing file, the element the
    // included file declares never arrives.
    EXPECT_FALSE(added && store.Validate()) << reference;
  }
}

}  // namespace
}  // namespace pw::support::testing
