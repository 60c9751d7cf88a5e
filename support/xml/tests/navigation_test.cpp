// Moving the context: the root, children, siblings, parents, creation, copies and saved contexts.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace pw::support::testing {
namespace {

struct RootCase {
  const char* xml;
  // Compared against ContextName, so a non-element landing appears as "#comment" or as the
  // processing instruction's target.
  const char* landing;  // the node SeekRootNode leaves the context on
};

TEST(XmlStoreNavigation, SeekRootNodeLandsOnTheDocumentsFirstChild) {
  // Leading whitespace is no node, but a leading comment or processing instruction is, and
  // SeekRootNode lands on it instead of the element.
  const RootCase cases[] = {
      {"<Scanner/>", "Scanner"},
      {"\n  \t<Scanner/>\n", "Scanner"},
      // The declaration is no node of the document.
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Scanner/>", "Scanner"},
      {"<!-- made by hand --><Scanner/>", "#comment"},
      {"<?setup mode=\"x\"?><Scanner/>", "setup"},
  };
  for (const RootCase& c : cases) {
    auto store = Parsed(c.xml);
    EXPECT_TRUE(store->SeekRootNode()) << c.xml;
    EXPECT_EQ(ContextName(*store), c.landing) << c.xml;
  }
}

TEST(XmlStoreNavigation, ChildAndSiblingMovesCountEveryNodeButBlankText) {
  // Whitespace-only text between nodes is skipped, while the non-blank "text" counts as a #text
  // node.
  auto store = Parsed("<R>\n  <!--c-->\n  <A/>\n  text<?p x?><![CDATA[ <raw> ]]></R>");
  ASSERT_TRUE(store->SeekRootNode());
  std::vector<std::string> names;
  for (bool more = store->SeekFirstChild(); more; more = store->SeekNextSibling()) {
    names.push_back(ContextName(*store));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"#comment", "A", "#text", "p", "#cdata-section"}));
  // The context is the CDATA section; its text reads back as "<raw>" without the spaces around it.
  EXPECT_EQ(ContextText(*store), "<raw>");

  EXPECT_TRUE(store->SeekParent());
  EXPECT_EQ(ContextName(*store), "R");
  EXPECT_TRUE(store->SeekParent());
  EXPECT_EQ(ContextName(*store), "#document");
  // "#document" is nine characters long; the document node has no parent, so the next SeekParent
  // fails.
  EXPECT_EQ(store->GetCurrentNodeNameLength(), 9u);
  EXPECT_FALSE(store->SeekParent());
}

TEST(XmlStoreNavigation, FirstChildWithoutCurrentNodeGoesToTheRootFirst) {
  auto store = Parsed("<R><A><B/></A></R>");
  // With no current node, SeekFirstChild first moves to R and then to its first child A.
  EXPECT_TRUE(store->SeekFirstChild());
  EXPECT_EQ(ContextName(*store), "A");
  std::u16string name;
  auto fresh = Parsed("<R/>");
  // A fresh store with no context still reports the root element's name.
  EXPECT_TRUE(fresh->GetCurrentNodeName(name));
  EXPECT_EQ(N(name), "R");
}

TEST(XmlStoreNavigation, RemoveContextNodeMovesToTheParent) {
  auto store = Parsed("<R><A>1</A><B>2</B></R>");
  ASSERT_TRUE(store->SetContext(u"/R/A"));
  EXPECT_TRUE(store->RemoveContextNode());
  EXPECT_EQ(ContextName(*store), "R");
  EXPECT_EQ(DocXml(*store), "<R><B>2</B></R>");

  // The document element goes to the document node; the document itself stays.
  EXPECT_TRUE(store->SeekRootNode());
  EXPECT_TRUE(store->RemoveContextNode());
  EXPECT_EQ(ContextName(*store), "#document");
  EXPECT_EQ(DocXml(*store), "<none>");
  EXPECT_FALSE(store->RemoveContextNode());
  EXPECT_EQ(ContextName(*store), "#document");
}

TEST(XmlStoreNavigation, CreateNodeBuildsTheDocumentAndRefusesBadNames) {
  MSXML6StoreSTL store;
  // CreateNode needs a document; Initialize makes an empty one, and the first CreateNode makes its
  // document element.
  EXPECT_FALSE(store.CreateNode(u"Operation"));  // no document yet
  ASSERT_TRUE(store.Initialize());
  ASSERT_TRUE(store.CreateNode(u"Operation"));
  EXPECT_EQ(ContextName(store), "Operation");
  // CreateNodeNS declares the prefix on the new element, and SetAttributeInt writes the number as
  // decimal text.
  ASSERT_TRUE(store.CreateNodeNS(u"k:Item", u"urn:k"));
  EXPECT_TRUE(store.SetAttributeInt(u"ID", 7));
  EXPECT_EQ(DocXml(store), "<Operation><k:Item xmlns:k=\"urn:k\" ID=\"7\"/></Operation>");

  // Refused are an empty name, a leading digit, a space, a slash, markup, an undeclared prefix and
  // a predicate. The document is unchanged by all of them.
  for (const char16_t* bad : {u"", u"1st", u"a b", u"a/b", u"<x>", u"p:x", u"Item[1]"}) {
    EXPECT_FALSE(store.CreateNode(bad)) << N(bad);
  }
  // The xmlns prefix is reserved and cannot name an element.
  EXPECT_FALSE(store.CreateNodeNS(u"xmlns:x", u"urn:k"));
  EXPECT_EQ(DocXml(store), "<Operation><k:Item xmlns:k=\"urn:k\" ID=\"7\"/></Operation>");

  // A second document element is refused.
  MSXML6StoreSTL other;
  ASSERT_TRUE(other.Initialize());
  ASSERT_TRUE(other.CreateNode(u"A"));
  // With the document node as context, adding a second document element is refused.
  ASSERT_TRUE(other.SetContext(u"/"));
  EXPECT_FALSE(other.CreateNode(u"B"));
}

TEST(XmlStoreNavigation, NodeCopiesBetweenStoresAreDeep) {
  // The HAL's pattern: each read's Result document is appended to one Operation.
  MSXML6StoreSTL operation;
  ASSERT_TRUE(operation.Initialize());
  ASSERT_TRUE(operation.CreateNode(u"Operation"));
  for (const char* page : {"1", "2"}) {
    auto result = Parsed(std::string("<Result><Page>") + page + "</Page></Result>");
    ASSERT_TRUE(result->SeekRootNode());
    // AppendNodeCopy puts a copy of the source's context node under this store's context and moves
    // the context onto the copy. That is why ".." is needed before the next page is appended.
    ASSERT_TRUE(operation.AppendNodeCopy(result.get()));
    EXPECT_EQ(ContextName(operation), "Result");
    ASSERT_TRUE(operation.SetContext(u".."));
  }
  EXPECT_EQ(DocXml(operation),
            "<Operation><Result><Page>1</Page></Result><Result><Page>2</Page></Result>"
            "</Operation>");

  auto replacement = Parsed("<Result><Page>9</Page></Result>");
  ASSERT_TRUE(replacement->SeekRootNode());
  // Result[1] is relative to Operation and selects the first Result, which is then replaced.
  ASSERT_TRUE(operation.SetContext(u"Result[1]"));
  ASSERT_TRUE(operation.ReplaceWithNodeCopy(replacement.get()));
  EXPECT_EQ(DocXml(operation),
            "<Operation><Result><Page>9</Page></Result><Result><Page>2</Page></Result>"
            "</Operation>");
  // The copy belongs to this store: changing it leaves the source alone.
  ASSERT_TRUE(operation.SetString(u"Page", u"8"));
  EXPECT_EQ(DocXml(*replacement), "<Result><Page>9</Page></Result>");

  EXPECT_FALSE(operation.AppendNodeCopy(nullptr));
  EXPECT_FALSE(operation.ReplaceWithNodeCopy(nullptr));
  MSXML6StoreSTL empty;
  // A source with no context node has nothing to copy, just like a null source.
  EXPECT_FALSE(operation.AppendNodeCopy(&empty));  // no context to copy
}

TEST(XmlStoreNavigation, SavedContextRestoresNodesAndSelection) {
  auto store = Parsed("<R><I>1</I><I>2</I><I>3</I><Other/></R>");
  // SaveContext returns null when there is no context, and restoring null leaves none.
  EXPECT_EQ(store->SaveContext(), nullptr);  // no context yet
  store->RestoreContext(nullptr);
  EXPECT_EQ(ContextName(*store), "<none>");

  ASSERT_TRUE(store->SetContext(u"//I"));
  const std::unique_ptr<SavedContext> saved = store->SaveContext();
  ASSERT_NE(saved, nullptr);
  ASSERT_TRUE(store->SetContext(u"/R/Other"));
  store->RestoreContext(saved.get());
  EXPECT_EQ(ContextText(*store), "1");
  // After the restore, SeekNextSelected continues the saved list, not the /R/Other selection.
  ASSERT_TRUE(store->SeekNextSelected());
  EXPECT_EQ(ContextText(*store), "2");
  // A null pointer is accepted and does nothing visible.
  store->FreeSavedContext(nullptr);
}

}  // namespace
}  // namespace pw::support::testing
