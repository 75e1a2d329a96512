// The one serializer: its forms, and pages that try to break out of where their text belongs.
#include <gtest/gtest.h>

#include "host/page/charset.h"
#include "host/page/page_test_support.h"
#include "host/page/serializer.h"

namespace host::page {
namespace {

using testing::BodyRange;
using testing::Dump;

// Parse, write, parse: the same tree, for pages that try to break out of
// where their text belongs.
TEST(Serializer, RoundTripKeepsTheTreeOfHostilePages) {
  for (const testing::Fixture& f : testing::HostileFixtures()) {
    Page p = Page::Load("<body>" + f.html, u"file:///h.html");
    std::u16string h = p.BodyHtml();
    Page q = Page::Load(Utf16ToUtf8(u"<body>" + h), u"file:///h.html", "text/html; charset=utf-8");
    EXPECT_EQ(Dump(q.model().body()), Dump(p.model().body())) << f.name;
    EXPECT_EQ(q.BodyHtml(), h) << f.name;
  }
  // What the escaped NOSCRIPT held stays text after a second parse.
  Page p = Page::Load("<body>" + testing::HostileFixtures()[0].html, u"file:///h.html");
  Page q = Page::Load(Utf16ToUtf8(u"<body>" + p.BodyHtml()), u"file:///h.html",
                      "text/html; charset=utf-8");
  EXPECT_EQ(q.document3()->getElementsByTagName(u"img")->get_length(), 0);
}

TEST(Serializer, Forms) {
  struct Case {
    const char* html;
    std::u16string body;
  } cases[] = {
      {"<p id=s3 class=\"a b\" title='x\"y&z<>'>t</p>",
       u"<P id=s3 class=\"a b\" title=\"x&quot;y&amp;z&lt;&gt;\">t</P>"},
      {"a&nbsp;b &amp; c &lt; d &gt;", u"a&nbsp;b &amp; c &lt; d &gt;"},
      {"<p title='two\nlines'>one\ntwo</p>", u"<P title=\"two&#10;lines\">one two</P>"},
      {"<div>\n <p>x</p>\n <p>y</p>\n</div>", u"<DIV><P>x</P><P>y</P></DIV>"},
      {"<my-Widget Foo=1>w</my-Widget>", u"<my-Widget foo=1>w</my-Widget>"},
      {"<BR><input disabled>", u"<BR><INPUT disabled>"},
      {"<pre>\n\nx\ny</pre>", u"<PRE>&#10;&#10;x&#10;y</PRE>"},
      {"<pre>x\n</pre>", u"<PRE>x&#10;</PRE>"},
      {"<script>a<b && c>d</script>", u"<SCRIPT>a<b && c>d</SCRIPT>"},
      // No "<" inside a tag: a name holding one would leave the tags unbalanced for counting.
      {"<mh<>x</mh<>y", u"<mh\uFFFD>x</mh\uFFFD>y"},
      {"<p a<b=1 c=2 <d>t</p>", u"<P c=2>t</P>"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.html, u"file:///s.html");
    EXPECT_EQ(p.BodyHtml(), c.body) << c.html;
  }
}

TEST(HostilePages, BoundedAndShown) {
  std::string spans, italics;
  for (int i = 0; i < 100 * 1024 / 6; ++i) spans += "<span>";
  spans += "end";
  for (int i = 0; i < 100000; ++i) italics += "<i>";
  italics += "deep";
  for (const std::string* html : {&spans, &italics}) {
    Page p = Page::Load(*html, u"file:///h.html");
    std::size_t maxDepth = 0;
    Node* root = p.model().root();
    for (Node* n = root; n; n = n->NextInOrder(root)) maxDepth = std::max(maxDepth, Depth(n));
    EXPECT_LE(maxDepth, 410u);
    EXPECT_FALSE(p.BodyText().empty());
    // Serializing and re-pasting such a body works without recursion.
    ComPtr<IHTMLTxtRange> d = BodyRange(p);
    std::u16string h = d->get_htmlText();
    d->put_text(u"");
    d->pasteHTML(h);
    EXPECT_EQ(p.BodyHtml(), h);
  }
}

}  // namespace
}  // namespace host::page
