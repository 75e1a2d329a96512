// Tags with very many attributes parse as the parser alone parses them, in time that grows with
// their length.
#include "host/page/long_tags.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <string>
#include <vector>

#include "host/page/charset.h"
#include "host/page/html_parser.h"
#include "host/page/serializer.h"

namespace host::page {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// The attributes gumbo alone gives the first element named `tag`, in document order.
Attrs GumboAttributes(const std::string& html, GumboTag tag) {
  // Depth-first walk from the document node with an explicit stack; the loop ends at the first
  // element with the tag, even one without attributes, or once every node is visited.
  GumboOutput* out = gumbo_parse(html.c_str());
  std::vector<const GumboNode*> todo{out->document};
  Attrs r;
  while (!todo.empty() && r.empty()) {
    const GumboNode* n = todo.back();
    todo.pop_back();
    // Only the document and elements have children, and their lists sit in different members of
    // the node's union.
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_DOCUMENT) continue;
    const GumboVector& kids =
        n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
    if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == tag) {
      for (unsigned i = 0; i < n->v.element.attributes.length; ++i) {
        auto* a = static_cast<const GumboAttribute*>(n->v.element.attributes.data[i]);
        r.push_back({a->name, a->value});
      }
      break;
    }
    // Children are pushed last to first so the first child is popped next, which gives document
    // order.
    for (unsigned i = kids.length; i-- > 0;) todo.push_back(static_cast<GumboNode*>(kids.data[i]));
  }
  gumbo_destroy_output(&kGumboDefaultOptions, out);
  return r;
}

// Null when no element in root's subtree, root included, has this tag.
const Node* FirstElement(const Node* root, std::u16string_view tag) {
  for (const Node* n = root; n; n = n->NextInOrder(root))
    if (n->IsElement() && n->tag() == tag) return n;
  return nullptr;
}

Attrs OurAttributes(const Node* e) {
  Attrs r;
  for (const Attr& a : e->attrs()) r.push_back({Utf16ToUtf8(a.name), Utf16ToUtf8(a.value)});
  return r;
}

// Attributes of every way of writing them, with names repeated in other letter cases.
std::string ManyAttributes(int n) {
  // Seven forms: double-quoted with a reference, single-quoted, unquoted, bare, spaced around "="
  // with ">" inside the quotes, an upper-case name that repeats form 0's, and unquoted references.
  const char* forms[] = {"a{}=\"x&amp;{}\"", "B{}='y{}'", "c{}=z{}",       "d{}",
                         "e{} = \"w > {}\"", "A{}=again", "f{}=&lt;{}&gt;"};
  std::string s;
  for (int i = 0; i < n; ++i) {
    std::string f = forms[i % 7];
    // The number cycles: i = 9 gives form 2 and k = 9 / 7 % 40 = 1, so "c1=z1"; from i = 280 on, k
    // starts over at 0 and names repeat earlier ones, across runs too.
    const std::string k = std::to_string(i / 7 % 40);
    for (std::size_t at; (at = f.find("{}")) != std::string::npos;) f.replace(at, 2, k);
    s += (i % 5 == 0 ? "\n" : " ") + f;
  }
  return s;
}

TEST(LongTags, AttributesAsTheParserAloneGivesThem) {
  // With id=one the tag holds n + 1 attributes: 10 is never cut, 64 gives 65 and leaves one over,
  // 130 gives runs of 64, 64 and 3, and 700 repeats names across runs.
  for (int n : {10, 64, 65, 130, 700}) {
    const std::string html =
        "<html><body><p id=one " + ManyAttributes(n) + " / >text</p></body></html>";
    NodeRef doc = ParseDocument(html);
    const Node* p = FirstElement(doc.get(), u"p");
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(OurAttributes(p), GumboAttributes(html, GUMBO_TAG_P)) << n;
  }
}

TEST(LongTags, CodeCommentsAndEndTagsKeepTheirLongTagsAsWritten) {
  const std::string many = ManyAttributes(200);
  // The same long attribute text sits in script raw text, a comment, textarea text and an end tag;
  // only the end tag's attributes may be lost.
  const std::string html = "<body><script>var t = '<p " + many + ">';</script><!-- <p " + many +
                           "> --><textarea><i " + many + "></textarea><b>bold</b " + many +
                           "><p x=1>after</p></body>";
  NodeRef doc = ParseDocument(html);
  const Node* body = FirstElement(doc.get(), u"body");
  ASSERT_NE(body, nullptr);
  const std::u16string got = InnerHtml(body);
  EXPECT_NE(got.find(Utf8ToUtf16("var t = '<p " + many + ">';")), std::u16string::npos);
  EXPECT_NE(got.find(Utf8ToUtf16("<!-- <p " + many + "> -->")), std::u16string::npos);
  EXPECT_NE(got.find(u"<B>bold</B><P x=1>after</P>"), std::u16string::npos);
  const Node* area = FirstElement(doc.get(), u"textarea");
  ASSERT_NE(area, nullptr);
  // A field's text has its references decoded.
  std::string decoded = "<i " + many + ">";
  for (auto [ref, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}})
    for (std::size_t at; (at = decoded.find(ref)) != std::string::npos;)
      decoded.replace(at, std::string(ref).size(), c);
  EXPECT_EQ(Utf16ToUtf8(area->first()->data()), decoded);
}

// Far more attributes than a page has: a check that compares each with all before it would
// take minutes here.
TEST(LongTags, TwoHundredThousandAttributesOnOneElement) {
  std::string html = "<body><div";
  for (int i = 0; i < 200000; ++i) html += " a" + std::to_string(i) + "=" + std::to_string(i);
  // Both extra names repeat earlier ones, A7 in another letter case, so the first one written wins
  // and the count stays at 200000.
  html += " A7=dup a199999=dup>end</div></body>";
  NodeRef doc = ParseDocument(html);
  const Node* div = FirstElement(doc.get(), u"div");
  ASSERT_NE(div, nullptr);
  ASSERT_EQ(div->attrs().size(), 200000u);
  EXPECT_EQ(Utf16ToUtf8(div->attrs()[7].value), "7");
  EXPECT_EQ(Utf16ToUtf8(div->attrs().back().name), "a199999");
  EXPECT_EQ(Utf16ToUtf8(div->attrs().back().value), "199999");
  EXPECT_EQ(Utf16ToUtf8(div->first()->data()), "end");
}

}  // namespace
}  // namespace host::page
