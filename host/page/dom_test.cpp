// Tag names shared among elements or held by one, and attribute lists made on first use.
#include "host/page/dom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/page/html_tags.h"
#include "host/text/utf.h"

namespace host::page {
namespace {

// Is checks the node type before comparing names, so no non-element node matches a tag, not even
// the empty one.
TEST(Dom, OnlyElementsHaveATag) {
  const NodeRef nodes[] = {Node::MakeDocument(), Node::MakeText(u"div"), Node::MakeComment(u"div"),
                           Node::MakeDoctype(u"html")};
  for (const NodeRef& n : nodes) {
    EXPECT_TRUE(n->tag().empty()) << static_cast<int>(n->type());
    EXPECT_FALSE(n->Is(u"div"));
    EXPECT_FALSE(n->Is(u""));
  }
}

TEST(Dom, ElementsKeepTheirNamesWhenOthersGo) {
  struct Case {
    std::u16string name;
    Namespace ns;
  };
  // All are made with known set to false. The set includes upper case, an SVG name, SVG "script",
  // a name starting with a replacement character, and "my-widget" twice (indexes 2 and 7).
  const std::vector<Case> cases = {
      {u"div", Namespace::Html},           {u"span", Namespace::Html},
      {u"my-widget", Namespace::Html},     {u"DIV", Namespace::Html},
      {u"linearGradient", Namespace::Svg}, {u"script", Namespace::Svg},
      {u"\uFFFDb", Namespace::Html},       {u"my-widget", Namespace::Html},
  };
  std::vector<NodeRef> made;
  for (const Case& c : cases) made.push_back(Node::MakeElement(c.name, c.ns, false));
  // Every other element goes; the rest must not have lost a name they shared with it.
  for (std::size_t i = 0; i < made.size(); i += 2) made[i] = NodeRef();
  // Survivors are the odd indexes: span, DIV, script in SVG and the second my-widget. That last
  // one's twin at index 2 was just released, so a name shared between them must outlive the first
  // owner.
  for (std::size_t i = 1; i < made.size(); i += 2) {
    const Case& c = cases[i];
    SCOPED_TRACE(text::Utf16ToUtf8(c.name));
    EXPECT_EQ(made[i]->tag(), c.name);
    EXPECT_TRUE(made[i]->Is(c.name));
    // Flags come from both name and namespace, so the SVG "script" must carry
    // ComputeTagFlags(u"script", Svg), not the HTML script's flags.
    EXPECT_EQ(made[i]->tagFlags(), ComputeTagFlags(c.name, c.ns));
    EXPECT_EQ(made[i]->ns(), c.ns);
  }
}

TEST(Dom, AttributesAreMadeOnFirstUse) {
  NodeRef e = Node::MakeElement(u"span");
  const Node& view = *e.get();
  // The const view of a node that never had attributes still returns an empty list, and GetAttr
  // answers null.
  EXPECT_TRUE(view.attrs().empty());
  EXPECT_EQ(view.GetAttr(u"id"), nullptr);
  e->SetAttr(u"id", u"s1");
  e->SetAttr(u"class", u"k");
  // Setting an existing name replaces its value in place: "id" keeps slot 0 with "s2", and the
  // list stays at two entries in first-set order.
  e->SetAttr(u"id", u"s2");
  ASSERT_EQ(view.attrs().size(), 2u);
  EXPECT_EQ(view.attrs()[0].name, u"id");
  EXPECT_EQ(view.attrs()[0].value, u"s2");
  EXPECT_EQ(view.attrs()[1].name, u"class");
  ASSERT_NE(view.GetAttr(u"class"), nullptr);
  EXPECT_EQ(*view.GetAttr(u"class"), u"k");
}

}  // namespace
}  // namespace host::page
