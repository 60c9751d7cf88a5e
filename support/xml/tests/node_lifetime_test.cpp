// Nodes stay valid after removal while a selection or a saved context still holds them.
// These are the cases the AddressSanitizer build is there for.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

TEST(XmlStoreNodeLifetime, RemovingEverySelectedNodeIncludingNestedOnes) {
  // The settings model's pattern: select all module items, then remove each in turn;
  // later nodes of the list may lie inside subtrees removed before them.
  auto store = Parsed(
      "<S><A ModuleID=\"1\"><B ModuleID=\"2\"><C ModuleID=\"3\">t</C></B></A>"
      "<Keep/><D ModuleID=\"4\"/></S>");
  ASSERT_TRUE(store->SetContext(u"/.//*[@ModuleID]"));
  int removed = 0;
  do {
    ASSERT_TRUE(store->RemoveContextNode());
    ++removed;
  } while (store->SeekNextSelected());
  EXPECT_EQ(removed, 4);
  EXPECT_EQ(DocXml(*store), "<S><Keep/></S>");
}

TEST(XmlStoreNodeLifetime, RemovedNodesReadBackThroughTheSelection) {
  auto store = Parsed("<S><V a=\"1\">x</V><V a=\"2\">y</V></S>");
  // Replacing the content removes both V elements the saved selection names.
  ASSERT_TRUE(store->SetContext(u"//V"));
  const std::unique_ptr<SavedContext> saved = store->SaveContext();
  ASSERT_TRUE(store->SetString(u"/S", u"flat"));
  EXPECT_EQ(DocXml(*store), "<S>flat</S>");

  store->RestoreContext(saved.get());
  EXPECT_EQ(ContextText(*store), "x");
  EXPECT_EQ(store->GetAttributeInt(u"a", -1), 1);
  EXPECT_FALSE(store->SeekParent());  // a removed node has no parent
  ASSERT_TRUE(store->SeekNextSelected());
  EXPECT_EQ(ContextText(*store), "y");
  EXPECT_TRUE(store->SetContextText(u"changed"));  // still a node of its own
  EXPECT_EQ(DocXml(*store), "<S>flat</S>");
}

TEST(XmlStoreNodeLifetime, SavedContextOutlivesRemovalReplacementAndAnotherDocument) {
  auto store = Parsed("<R><A><B>deep</B></A><C/></R>");
  auto source = Parsed("<N/>");
  ASSERT_TRUE(source->SeekRootNode());

  ASSERT_TRUE(store->SetContext(u"/R/A/B"));
  const std::unique_ptr<SavedContext> inner = store->SaveContext();
  ASSERT_TRUE(store->SetContext(u"/R/A"));
  ASSERT_TRUE(store->ReplaceWithNodeCopy(source.get()));
  EXPECT_EQ(DocXml(*store), "<R><N/><C/></R>");

  // A whole new document, and the store forgets the old one.
  ASSERT_TRUE(store->ParseXML(u"<Other/>"));
  store->RestoreContext(inner.get());
  EXPECT_EQ(ContextText(*store), "deep");
  ASSERT_TRUE(store->SeekParent());  // B still hangs under the removed A
  EXPECT_EQ(ContextName(*store), "A");
  EXPECT_FALSE(store->RemoveContextNode());
  store->Uninitialize();
  EXPECT_EQ(ContextName(*store), "<none>");
  store->RestoreContext(inner.get());
  EXPECT_EQ(ContextText(*store), "deep");
}

TEST(XmlStoreNodeLifetime, RemovedAttributeInASelection) {
  auto store = Parsed("<R a=\"1\" b=\"2\"/>");
  ASSERT_TRUE(store->SetContext(u"/R/@*"));
  const std::unique_ptr<SavedContext> attrs = store->SaveContext();
  ASSERT_TRUE(store->SetContext(u"/R"));
  EXPECT_TRUE(store->RemoveAttribute(u"a"));
  EXPECT_FALSE(store->RemoveAttribute(u"a"));
  EXPECT_TRUE(store->SetAttribute(u"b", u"3"));
  EXPECT_EQ(DocXml(*store), "<R b=\"3\"/>");
  store->RestoreContext(attrs.get());
  EXPECT_EQ(ContextText(*store), "1");
  ASSERT_TRUE(store->SeekNextSelected());
  EXPECT_EQ(ContextText(*store), "3");
}

}  // namespace
}  // namespace pw::support::testing
