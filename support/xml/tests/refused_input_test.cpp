// Documents that would reach outside or blow up: DTDs, entities, XInclude are never processed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

// A marker written to a file; the tests check that it never reaches a document or a log line.
const char kSecret[] = "SECRET-CONTENT-7f3a";

// Rewrites the marker file on each call and returns its path for the documents to reference.
std::filesystem::path SecretFile() {
  const std::filesystem::path path =
      std::filesystem::path(std::getenv("PW5150_ROOT")) / "secret.txt";
  std::ofstream(path) << kSecret;
  return path;
}

// Each document declares a document type, references an entity or both. They include external
// entities by file URL and by plain path, a parameter entity, external DTDs by file and by HTTP,
// nested entities each repeating the previous one, a bare DOCTYPE and an undeclared entity.
std::vector<std::string> RefusedDocuments() {
  const std::string secret = SecretFile().string();
  return {
      "<!DOCTYPE R [<!ENTITY x SYSTEM \"file://" + secret + "\">]><R>&x;</R>",
      "<!DOCTYPE R [<!ENTITY x SYSTEM \"" + secret + "\">]><R>&x;</R>",
      "<!DOCTYPE R [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><R/>",
      "<!DOCTYPE R SYSTEM \"file://" + secret + "\"><R/>",
      "<!DOCTYPE R SYSTEM \"http://127.0.0.1:9/r.dtd\"><R/>",
      "<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<R>&d;&d;&d;&d;&d;&d;&d;&d;</R>",
      "<!DOCTYPE R><R/>",
      "<R>&undeclared;</R>",
  };
}

TEST(XmlStoreRefusedInput, DocumentTypeDeclarationsAndEntitiesAreRefusedByParseAndLoad) {
  const std::filesystem::path file =
      std::filesystem::path(std::getenv("PW5150_ROOT")) / "doc.xml";
  // Each case gets a fresh store and log capture, so the expected two lines are one from the parse
  // and one from the load.
  for (const std::string& xml : RefusedDocuments()) {
    LogCapture log;
    MSXML6StoreSTL store;
    EXPECT_FALSE(store.ParseXML(U(xml).c_str())) << xml;
    EXPECT_EQ(DocXml(store), "<none>");
    // The same text goes through LoadFile via a file, which must refuse it just as ParseXML does.
    std::ofstream(file, std::ios::trunc) << xml;
    EXPECT_FALSE(store.LoadFile(U(file.string()).c_str())) << xml;
    EXPECT_EQ(DocXml(store), "<none>");
    ASSERT_EQ(log.Lines().size(), 2u);
    // The refusal message must not contain the marker, which shows the entity's file was never
    // read into it.
    EXPECT_EQ(log.Lines()[0].find(kSecret), std::string::npos);
  }
}

TEST(XmlStoreRefusedInput, TheRefusalNamesTheDeclaration) {
  LogCapture log;
  MSXML6StoreSTL store;
  EXPECT_FALSE(store.ParseXML(u"<?xml version=\"1.0\"?>\n<!DOCTYPE R []>\n<R/>"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "MSXML6StoreSTL: Parse error in line 2: DTD is prohibited.\n");
}

TEST(XmlStoreRefusedInput, SchemaTextWithADeclarationIsRefused) {
  MSXML6StoreSTL store;
  ASSERT_TRUE(store.ParseXML(u"<R/>"));
  const std::string schema =
      "<!DOCTYPE xs:schema [<!ENTITY x SYSTEM \"file://" + SecretFile().string() + "\">]>"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"R\"/>"
      "</xs:schema>";
  // The schema text carries a DOCTYPE and is refused. No schema is added, so Validate fails.
  EXPECT_FALSE(store.AddSchema(u"", U(schema).c_str()));
  EXPECT_FALSE(store.Validate());
}

TEST(XmlStoreRefusedInput, XIncludeElementsStayPlainElements) {
  const std::string xml = "<R xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" +
                          SecretFile().string() + "\" parse=\"text\"/></R>";
  auto store = Parsed(xml);
  // The include element is kept as a plain child, and no text from the referenced file appears.
  EXPECT_EQ(DocXml(*store).find(kSecret), std::string::npos);
  EXPECT_TRUE(store->SetContext(u"/R/*"));
  EXPECT_EQ(ContextName(*store), "xi:include");
}

}  // namespace
}  // namespace pw::support::testing
