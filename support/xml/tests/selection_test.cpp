// Context selection by XPath: "..", relative and absolute paths, empty matches, walking a selection.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

// The two Items differ by ID and by Top (0 and 5). xmlns="" on DocumentSources only undeclares a
// default namespace that was never set.
const char kScanner[] =
    "<Scanner Name=\"S\">"
    "<HardwareSettings><Lamp>On</Lamp><Sleep>15</Sleep></HardwareSettings>"
    "<DocumentSources xmlns=\"\"><List>"
    "<Item Name=\"DocumentSource\" ID=\"ADF\" Type=\"ADF\"><Frame><Top>0</Top></Frame></Item>"
    "<Item Name=\"DocumentSource\" ID=\"Flatbed\" Type=\"Flatbed\"><Frame><Top>5</Top></Frame>"
    "</Item></List></DocumentSources>"
    "</Scanner>";

struct SelectCase {
  const char* name;
  // An empty string means the case selects from a store that has no context yet.
  const char* from;  // where the context is before the selection; "" for none
  const char* path;
  bool result;
  // Compared with ContextName, so "#document" stands for the document node and an attribute
  // appears under its own name.
  const char* context_after;  // name of the context node afterwards
};

// ".." alone and relative paths start from the context, or from the root element when there is
// none. Paths starting with "/" start from the document. Every failing case keeps the previous
// context.
const SelectCase kSelectCases[] = {
    {"dot dot is the parent", "/Scanner/HardwareSettings/Lamp", "..", true, "HardwareSettings"},
    {"dot dot then a step is relative XPath", "/Scanner/HardwareSettings/Lamp", "../Sleep", true,
     "Sleep"},
    {"dot dot of the document fails", "/", "..", false, "#document"},
    {"relative without context starts at the root element", "", "HardwareSettings", true,
     "HardwareSettings"},
    {"relative from the context", "/Scanner/HardwareSettings", "Sleep", true, "Sleep"},
    {"relative is not searched above the context", "/Scanner/HardwareSettings", "List", false,
     "HardwareSettings"},
    {"absolute from anywhere", "/Scanner/HardwareSettings/Lamp", "//Item[@ID=\"Flatbed\"]/Frame",
     true, "Frame"},
    {"root path gives the document", "/Scanner/HardwareSettings", "/", true, "#document"},
    {"empty match keeps the context", "/Scanner/HardwareSettings", "Missing", false,
     "HardwareSettings"},
    {"invalid XPath keeps the context", "/Scanner/HardwareSettings", "Item[", false,
     "HardwareSettings"},
    {"no node-set keeps the context", "/Scanner/HardwareSettings", "count(*)", false,
     "HardwareSettings"},
    {"undeclared default namespace reads as none", "", "//DocumentSources/List/Item", true,
     "Item"},
    {"attribute node", "/Scanner", "@Name", true, "Name"},
};

class XmlStoreSelectContextTest : public ::testing::TestWithParam<SelectCase> {};

// Names the case instead of dumping its bytes.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

TEST_P(XmlStoreSelectContextTest, MovesOrKeepsTheContext) {
  const SelectCase& c = GetParam();
  auto store = Parsed(kScanner);
  // *c.from != 0 tests for an empty string, so the empty from leaves the store with no context.
  if (*c.from != 0) {
    ASSERT_TRUE(store->SelectContext(U(c.from).c_str()));
  }
  EXPECT_EQ(store->SelectContext(U(c.path).c_str()), c.result);
  EXPECT_EQ(ContextName(*store), c.context_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlStoreSelectContextTest, ::testing::ValuesIn(kSelectCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(XmlStoreSelection, NextSelectedWalksTheMatchesInDocumentOrderThenStops) {
  auto store = Parsed(kScanner);
  // SetContext lands on the first match; SeekNextSelected walks the rest in document order.
  ASSERT_TRUE(store->SetContext(u"//Item/@ID"));
  std::vector<std::string> ids{ContextText(*store)};
  while (store->SeekNextSelected()) ids.push_back(ContextText(*store));
  EXPECT_EQ(ids, (std::vector<std::string>{"ADF", "Flatbed"}));
  // Once the list is exhausted, further calls keep returning false.
  EXPECT_FALSE(store->SeekNextSelected());
}

TEST(XmlStoreSelection, FailedSelectionReplacesTheListWithAnEmptyOne) {
  auto store = Parsed(kScanner);
  ASSERT_TRUE(store->SetContext(u"//Item"));
  // The failed selection keeps the Item as context but replaces the list, so the second Item is no
  // longer next.
  EXPECT_FALSE(store->SetContext(u"//Missing"));
  EXPECT_EQ(ContextName(*store), "Item");
  EXPECT_FALSE(store->SeekNextSelected());  // the second Item is no longer reachable
}

TEST(XmlStoreSelection, NothingWithoutDocumentOrContext) {
  MSXML6StoreSTL store;
  // Without a document, every move fails. After Initialize, the document exists but has no element
  // to land on.
  EXPECT_FALSE(store.SetContext(u"/Scanner"));
  EXPECT_FALSE(store.SelectContext(static_cast<const char16_t*>(nullptr)));
  EXPECT_FALSE(store.SeekNextSelected());
  EXPECT_FALSE(store.SeekRootNode());
  ASSERT_TRUE(store.Initialize());
  EXPECT_FALSE(store.SeekRootNode());      // an empty document has no root element
  EXPECT_FALSE(store.SeekNextSelected());  // no selection yet
}

TEST(XmlStoreSelection, TypedReadsFollowTheContextAndAbsolutePathsNeedNone) {
  auto store = Parsed(kScanner);
  std::u16string text;
  EXPECT_TRUE(store->GetString(u"/Scanner/HardwareSettings/Lamp", text));
  EXPECT_EQ(N(text), "On");
  // A relative path fails when there is no context, even though the path exists from the root.
  EXPECT_FALSE(store->GetString(u"HardwareSettings/Lamp", text));  // relative, no context
  ASSERT_TRUE(store->SetContext(u"//Item[@ID=\"Flatbed\"]"));
  EXPECT_EQ(store->GetInt(u"Frame/Top", -1), 5);
  EXPECT_EQ(store->GetInt(u"/Scanner/HardwareSettings/Sleep", -1), 15);
  // From the Flatbed Item, ".." is List and Item[1] is the ADF Item, whose Type "ADF" has length
  // 3.
  EXPECT_EQ(store->GetStringLength(u"../Item[1]/@Type"), 3u);
}

}  // namespace
}  // namespace pw::support::testing
