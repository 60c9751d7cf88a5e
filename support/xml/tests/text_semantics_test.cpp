// Text of the store: SetString's creation rules, plain-text writes, trimmed reads, blank text.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

// One row of the SetString table: the document to parse, the context to select first, the path and
// text passed, the return expected and the whole serialised document afterwards. Rows that expect
// false also expect the document exactly as parsed, so a refused call must leave no partial change
// behind.
struct SetStringCase {
  const char* name;
  const char* xml;
  const char* context;  // XPath of the context before the call; "" for none
  const char* path;
  const char* text;
  bool result;
  const char* after;  // the document afterwards
};

// Only a missing single step under the context is appended, after any existing children. A
// two-step path, an unmatched predicate, an invalid name or a relative path with no context is
// refused. When the context itself is named like the path, as in the third row, the context is
// written and no nested child is made.
const SetStringCase kSetStringCases[] = {
    {"existing child", "<Result><PageWasBlank>Off</PageWasBlank></Result>", "/Result",
     "PageWasBlank", "On", true, "<Result><PageWasBlank>On</PageWasBlank></Result>"},
    {"missing child appended", "<Result><Page>1</Page></Result>", "/Result", "PageWasBlank", "On",
     true, "<Result><Page>1</Page><PageWasBlank>On</PageWasBlank></Result>"},
    {"context named like the path", "<Result><PageWasBlank/></Result>", "/Result/PageWasBlank",
     "PageWasBlank", "On", true, "<Result><PageWasBlank>On</PageWasBlank></Result>"},
    {"missing two-step path", "<Result/>", "/Result", "Address/Page", "1", false, "<Result/>"},
    {"predicate without match", "<Result><A n=\"1\"/></Result>", "/Result", "A[@n='2']", "x",
     false, "<Result><A n=\"1\"/></Result>"},
    {"all content replaced", "<R><V>a<b>c</b><!--d-->e</V></R>", "/R", "V", "new", true,
     "<R><V>new</V></R>"},
    {"invalid element name", "<R/>", "/R", "a b", "x", false, "<R/>"},
    {"attribute selected", "<R a=\"1\"/>", "/R", "@a", "2", true, "<R a=\"2\"/>"},
    {"absolute path without context", "<Result><Address><Side/></Address></Result>", "",
     "/Result/Address/Side", "Front", true,
     "<Result><Address><Side>Front</Side></Address></Result>"},
    {"relative path without context", "<Result><Side/></Result>", "", "Side", "Front", false,
     "<Result><Side/></Result>"},
    {"text XML cannot hold", "<R><V/></R>", "/R", "V", "a\x01", false, "<R><V/></R>"},
};

class XmlStoreSetStringTest : public ::testing::TestWithParam<SetStringCase> {};

// Names the case instead of dumping its bytes.
void PrintTo(const SetStringCase& c, std::ostream* os) { *os << c.name; }

TEST_P(XmlStoreSetStringTest, WritesOrCreatesAsSpecified) {
  const SetStringCase& c = GetParam();
  auto store = Parsed(c.xml);
  // Tests only the first character, so rows with "" run with no context at all, which the
  // relative-path row needs in order to fail.
  if (*c.context != 0) {
    ASSERT_TRUE(store->SetContext(U(c.context).c_str()));
  }
  EXPECT_EQ(store->SetString(U(c.path).c_str(), U(c.text).c_str()), c.result);
  EXPECT_EQ(DocXml(*store), c.after);
}

// Test names may only hold letters, digits and underscores, so every other character becomes '_':
// "text XML cannot hold" becomes "text_XML_cannot_hold". The unsigned char cast keeps bytes above
// 127 out of isalnum's undefined negative range.
INSTANTIATE_TEST_SUITE_P(Cases, XmlStoreSetStringTest, ::testing::ValuesIn(kSetStringCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(XmlStoreTextSemantics, MarkupCharactersStayTextThroughWriteSerialiseAndParse) {
  // Tags, a bare ampersand, an already escaped entity, both quote kinds, the CDATA terminator and
  // non-ASCII UTF-8 bytes: each one that is not escaped on output would break the reparse below.
  const std::string text = "<b>x</b> & &amp; \"q\" 'a' ]]> \xC3\xA4\xE2\x82\xAC";
  auto store = Parsed("<R><V/></R>");
  ASSERT_TRUE(store->SetContext(u"/R/V"));
  ASSERT_TRUE(store->SetContextText(U(text).c_str()));
  ASSERT_TRUE(store->SetAttribute(u"a", U(text).c_str()));
  EXPECT_EQ(ContextText(*store), text);
  // The length counts UTF-16 code units, so it is compared with U(text).size(); the UTF-8 byte
  // count of text is larger because of its non-ASCII bytes.
  EXPECT_EQ(store->GetContextTextLength(), U(text).size());

  // The written document reads back the same text: nothing was parsed as markup.
  auto again = Parsed(DocXml(*store));
  ASSERT_TRUE(again->SetContext(u"/R/V"));
  EXPECT_EQ(ContextText(*again), text);
  std::u16string attr;
  ASSERT_TRUE(again->GetAttribute(u"a", attr));
  EXPECT_EQ(N(attr), text);
  // Had "<b>x</b>" been inserted as markup, a b element would exist under V and this SetContext
  // would succeed.
  EXPECT_FALSE(again->SetContext(u"/R/V/b"));
}

TEST(XmlStoreTextSemantics, BlankTextIsDroppedAndReadsAreTrimmedAtTheEnds) {
  // G's text starts and ends with a line break and blanks, E holds only blanks, and P holds only
  // blanks under xml:space="preserve". Line breaks also sit between every pair of elements.
  auto store = Parsed(
      "<R>\n  <G>\n 0x01 0x02\n  0x03   0x04 \n</G>\n  <E>   </E>\n"
      "  <P xml:space=\"preserve\">  </P>\n</R>");
  std::u16string text;
  ASSERT_TRUE(store->GetString(u"/R/G", text));
  // Inner line breaks and runs of blanks stay; the gamma parser relies on it.
  EXPECT_EQ(N(text), "0x01 0x02\n  0x03   0x04");

  ASSERT_TRUE(store->SetContext(u"/R/E"));
  EXPECT_FALSE(store->SeekFirstChild());  // the blank text node was dropped
  EXPECT_EQ(store->GetContextTextLength(), 0u);

  ASSERT_TRUE(store->SetContext(u"/R/P"));
  EXPECT_TRUE(store->SeekFirstChild());  // xml:space="preserve" keeps it
  EXPECT_EQ(ContextName(*store), "#text");

  // Only elements sit between the elements now.
  ASSERT_TRUE(store->SeekRootNode());
  std::vector<std::string> names;
  // SeekFirstChild and then SeekNextSibling visit R's children in order. Any kept whitespace node
  // between the elements would add a "#text" entry to the names.
  for (bool more = store->SeekFirstChild(); more; more = store->SeekNextSibling()) {
    names.push_back(ContextName(*store));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"G", "E", "P"}));
}

TEST(XmlStoreTextSemantics, RefusedTextsChangeNothing) {
  const std::u16string refused[] = {
      u"a\u0001b",          // a control character XML 1.0 cannot hold
      u"\uFFFE",            // a non-character
      std::u16string(1, u'\xD800'),  // an unpaired surrogate
  };
  // Each text gets a fresh store, so a change left by one refused text cannot show up under
  // another.
  for (const std::u16string& text : refused) {
    auto store = Parsed("<R a=\"1\"><V>old</V></R>");
    ASSERT_TRUE(store->SetContext(u"/R"));
    EXPECT_FALSE(store->SetAttribute(u"a", text.c_str()));
    EXPECT_FALSE(store->SetString(u"V", text.c_str()));
    // Both the overwrite path (V) and the create path (New) must refuse. The document check then
    // shows that the attribute, V's text and R's children are all untouched.
    EXPECT_FALSE(store->SetString(u"New", text.c_str()));
    EXPECT_EQ(DocXml(*store), "<R a=\"1\"><V>old</V></R>");
  }
}

}  // namespace
}  // namespace pw::support::testing
