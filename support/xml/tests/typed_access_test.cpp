// Typed access: integers in and out (C locale, _wtoi reading), attributes, and both string types.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

// Numbers must not follow the process locale: try to run under a comma-decimal
// one with digit grouping while the test lives.
class CommaLocale {
 public:
  // The first locale that setlocale accepts stays set. If none is installed, the test runs in
  // whatever locale was already current.
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) return;
    }
  }
  // Resets to "C" rather than to the locale found at construction.
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
};

TEST(XmlStoreTypedAccess, IntegersRoundTripThroughTextAttributesAndContext) {
  CommaLocale locale;
  // Both ends of the int32 range are covered; the text of INT_MIN is 11 characters including its
  // sign.
  for (const std::int32_t value : {0, 7, -1, 1234567, INT_MAX, INT_MIN}) {
    auto store = Parsed("<R><V/></R>");
    // The root becomes the context so that "V" resolves to the existing element, "New" is appended
    // under the root, and "n" lands on the root.
    ASSERT_TRUE(store->SeekRootNode());
    ASSERT_TRUE(store->SetInt(u"V", value));
    ASSERT_TRUE(store->SetInt(u"New", value));
    ASSERT_TRUE(store->SetAttributeInt(u"n", value));
    EXPECT_EQ(store->GetInt(u"V", 99), value);
    EXPECT_EQ(store->GetInt(u"New", 99), value);
    EXPECT_EQ(store->GetAttributeInt(u"n", 99), value);
    ASSERT_TRUE(store->SetContext(u"V"));
    ASSERT_TRUE(store->SetContextInt(value));
    EXPECT_EQ(store->GetContextInt(99), value);
    // std::to_string prints an int with no grouping and in the C form, so a locale-formatted
    // "1.234.567" would fail here.
    EXPECT_EQ(ContextText(*store), std::to_string(value));
  }
}

TEST(XmlStoreTypedAccess, NumbersAreReadLikeWtoi) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Leading digits are read and the rest ignored. Text without digits and hex both give 0, not the
  // default. Leading blanks and a sign are accepted, and overflow clamps: "99999999999" gives
  // INT_MAX.
  const Case cases[] = {
      {"12abc", 12}, {"", 0},       {"true", 0},          {"  -7", -7},
      {"+3", 3},     {"0x1F", 0},   {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    // The same text sits in an attribute and in an element, so all three readers must agree on it.
    auto store = Parsed(std::string("<R a=\"") + c.text + "\"><V>" + c.text + "</V></R>");
    ASSERT_TRUE(store->SetContext(u"/R"));
    EXPECT_EQ(store->GetAttributeInt(u"a", -1), c.value) << c.text;
    EXPECT_EQ(store->GetInt(u"V", -1), c.value) << c.text;
    ASSERT_TRUE(store->SetContext(u"V"));
    EXPECT_EQ(store->GetContextInt(-1), c.value) << c.text;
  }
}

TEST(XmlStoreTypedAccess, DefaultsOnlyWhenNothingIsThere) {
  auto store = Parsed("<R><V/></R>");
  EXPECT_EQ(store->GetContextInt(-1), -1);  // no context
  EXPECT_EQ(store->GetContextTextLength(), 0u);
  ASSERT_TRUE(store->SeekRootNode());
  EXPECT_EQ(store->GetInt(u"Missing", -1), -1);
  // V exists but is empty, so it reads 0; the default comes back only when the node is missing.
  EXPECT_EQ(store->GetInt(u"V", -1), 0);
  EXPECT_EQ(store->GetAttributeInt(u"missing", -1), -1);
  EXPECT_EQ(store->GetAttributeLength(u"missing"), 0u);
  // Prefilled so that the final check shows that failed reads leave the output untouched.
  std::u16string out = u"unchanged";
  EXPECT_FALSE(store->GetAttribute(u"missing", out));
  EXPECT_FALSE(store->GetString(u"Missing", out));
  EXPECT_EQ(out, u"unchanged");
  EXPECT_EQ(store->GetStringLength(u"Missing"), 0u);
}

TEST(XmlStoreTypedAccess, AttributesOnlyOnElements) {
  auto store = Parsed("<R xmlns:k=\"urn:k\" a=\" padded \">text</R>");
  ASSERT_TRUE(store->SeekRootNode());
  // Attribute values are not trimmed: one blank, "padded" and one blank make 6.
  EXPECT_EQ(store->GetAttributeLength(u"a"), 6u);
  EXPECT_TRUE(store->SetAttribute(u"k:x", u"1"));
  EXPECT_TRUE(store->SetAttribute(u"xml:lang", u"de"));
  EXPECT_FALSE(store->SetAttribute(u"q:x", u"1"));  // undeclared prefix
  EXPECT_FALSE(store->SetAttribute(u"xmlns:z", u"urn:z"));
  EXPECT_FALSE(store->SetAttribute(u"1a", u"1"));
  std::u16string value;
  ASSERT_TRUE(store->GetAttribute(u"k:x", value));
  EXPECT_EQ(value, u"1");

  // R's first child is its text node, on which every attribute call fails, including
  // RemoveAttribute.
  ASSERT_TRUE(store->SeekFirstChild());  // the text node
  EXPECT_FALSE(store->SetAttribute(u"a", u"1"));
  EXPECT_FALSE(store->GetAttribute(u"a", value));
  EXPECT_FALSE(store->RemoveAttribute(u"a"));
}

TEST(XmlStoreTypedAccess, ContextXmlOfEachKindOfNode) {
  auto store = Parsed("<R a=\"x&amp;&quot;\"><!--c--><V>&lt;1&gt;</V></R>");
  std::u16string xml;
  // An attribute's XML is its name="value" form with the escapes kept.
  ASSERT_TRUE(store->SetContext(u"/R/@a"));
  ASSERT_TRUE(store->GetContextXml(xml));
  EXPECT_EQ(N(xml), "a=\"x&amp;&quot;\"");
  ASSERT_TRUE(store->SetContext(u"/R/V"));
  ASSERT_TRUE(store->GetContextXml(xml));
  EXPECT_EQ(N(xml), "<V>&lt;1&gt;</V>");
  ASSERT_TRUE(store->SetContext(u"/R/comment()"));
  ASSERT_TRUE(store->GetContextXml(xml));
  EXPECT_EQ(N(xml), "<!--c-->");

  // A subtree's XML parses on its own: declarations from above come along.
  auto scoped = Parsed("<R xmlns:k=\"urn:k\" xmlns=\"urn:d\"><k:A><B k:n=\"1\"/></k:A></R>");
  ASSERT_TRUE(scoped->SetContext(u"/*/*"));
  ASSERT_TRUE(scoped->GetContextXml(xml));
  EXPECT_EQ(N(xml), "<k:A xmlns:k=\"urn:k\" xmlns=\"urn:d\"><B k:n=\"1\"/></k:A>");
}

TEST(XmlStoreTypedAccess, BstrStoreMatchesAndHandsOutNullForEmptyText) {
  MSXML6StoreBSTR store;
  ASSERT_TRUE(store.ParseXML(u"<Result><Side>Front</Side><Empty/></Result>"));
  ASSERT_TRUE(store.SeekRootNode());
  com::CComBSTR text;
  ASSERT_TRUE(store.GetString(u"Side", text));
  EXPECT_EQ(text, u"Front");
  // The Empty element exists, so the call succeeds, but its empty text arrives as a null BSTR
  // rather than as an empty one.
  ASSERT_TRUE(store.GetString(u"Empty", text));
  EXPECT_TRUE(text.IsNull());
  ASSERT_TRUE(store.SetInt(u"Address", -12));
  EXPECT_EQ(store.GetInt(u"Address", 0), -12);
  ASSERT_TRUE(store.GetDocumentXml(text));
  EXPECT_EQ(text, u"<Result><Side>Front</Side><Empty/><Address>-12</Address></Result>");

  MSXML6StoreBSTR::RawString raw;
  // The reported length is the buffer's 32, not the two digits it holds.
  store.FormatIntRaw(raw, 42);
  EXPECT_EQ(raw.Length(), 32u);
  EXPECT_EQ(std::u16string(raw.Get()), u"42");
  store.FreeRawString(raw);
  EXPECT_TRUE(raw.IsNull());
}

TEST(XmlStoreTypedAccess, ParseRefusesWhatIsNoWellFormedDocument) {
  MSXML6StoreSTL store;
  // Covers null, empty and blank input, an unclosed element, two roots, bare text, an undeclared
  // prefix and a repeated attribute; after each refusal the store holds no document.
  EXPECT_FALSE(store.ParseXML(nullptr));
  for (const char16_t* text : {u"", u"   ", u"<a>", u"<a/><b/>", u"text", u"<p:a/>",
                               u"<a x=\"1\" x=\"2\"/>"}) {
    EXPECT_FALSE(store.ParseXML(text)) << N(text);
    EXPECT_EQ(DocXml(store), "<none>");
  }
}

}  // namespace
}  // namespace pw::support::testing
