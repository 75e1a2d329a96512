// Text ranges: searching, their end points, their edits and staying live across mutations.
#include <gtest/gtest.h>

#include <functional>

#include "host/page/html_parser.h"
#include "host/page/page_test_support.h"
#include "host/page/serializer.h"
#include "host/text/utf.h"

namespace host::page {
namespace {

using testing::BodyRange;
using testing::RangeAt;

TEST(TextRange, FindText) {
  const char* html = "<p>The <b>Quick</b> brown fox &amp; friends</p><p>second   line fox</p>";
  struct Case {
    std::u16string needle;
    LONG flags;
    bool found;
    std::u16string text;  // of the range after the search
  } cases[] = {
      {u"quick", 0, true, u"Quick"},
      {u"QUICK BROWN", 0, true, u"Quick brown"},
      {u"quick", 4, false, u""},
      {u"Quick", 4, true, u"Quick"},
      {u"fox & fri", 0, true, u"fox & fri"},
      {u"friends second", 0, true, u"friends\r\nsecond"},
      {u"second line", 0, true, u"second line"},
      {u"second    line", 0, true, u"second line"},
      {u"ick", 2, false, u""},
      {u"absent", 0, false, u""},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + html, u"file:///f.html");
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    std::u16string before = r->get_text();
    EXPECT_EQ(r->findText(c.needle, 0, c.flags), c.found)
        << std::string(c.needle.begin(), c.needle.end());
    EXPECT_EQ(r->get_text(), c.found ? c.text : before);
  }
  // The search starts at the range's start: the second fox is found from there.
  Page p = Page::Load(std::string("<body>") + html, u"file:///f.html");
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ASSERT_TRUE(r->findText(u"fox", 0, 0));
  r->collapse(false);
  ASSERT_TRUE(r->findText(u"fox", 0, 0));
  ComPtr<IHTMLTxtRange> all = BodyRange(p);
  EXPECT_EQ(r->compareEndPoints(u"EndToEnd", all.Get()), 0);
}

// A range ends after its last character and starts before its first; only
// the body's own range takes in what lies around the text.
TEST(TextRange, EndsAtItsCharacters) {
  struct Case {
    const char* body;
    std::u16string find, html;
  } cases[] = {
      {"<script>a</script>The quick fox <script>b</script>", u"The quick fox", u"The quick fox"},
      {"<p>one</p><p>The fox</p><!-- c --> ", u"fox", u"fox"},
      {"<p>The fox<br></p>", u"fox", u"fox"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.body, u"file:///e.html");
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    EXPECT_EQ(r->get_htmlText(), p.BodyHtml()) << c.body;
    ASSERT_TRUE(r->findText(c.find, 0, 0)) << c.body;
    EXPECT_EQ(r->get_htmlText(), c.html) << c.body;
    // Taking the body's start keeps what lies before the text.
    r->setEndPoint(u"StartToStart", BodyRange(p).Get());
    EXPECT_EQ(r->get_htmlText().substr(0, 8), p.BodyHtml().substr(0, 8)) << c.body;
  }
}

// Live ranges follow every mutation made through the model.
TEST(TextRange, LivenessAcrossMutations) {
  const std::string html = "<body><p>aaa <b id=b>bbb</b> ccc</p><p>ddd eee</p>";
  struct Case {
    const char* name;
    std::function<void(Page&)> mutate;
  } cases[] = {
      {"pasteHTML before", [](Page& p) { RangeAt(p, 0, 3)->pasteHTML(u"<i>zz</i>"); }},
      {"put_text before", [](Page& p) { RangeAt(p, 0, 3)->put_text(u"z"); }},
      {"innerHTML", [](Page& p) { p.document3()->getElementById(u"b")->put_innerHTML(u"BBBBB"); }},
      {"outerHTML", [](Page& p) { p.document3()->getElementById(u"b")->put_outerHTML(u"b"); }},
      {"body rewrite",
       [](Page& p) {
         ComPtr<IHTMLTxtRange> d = BodyRange(p);
         std::u16string h = d->get_htmlText();
         d->put_text(u"");
         d->pasteHTML(h);
       }},
      // Pasted back changed, so parsed: the ranges follow the text the emptied body had, after
      // the model that held it was dropped.
      {"body rewrite with text before",
       [](Page& p) {
         ComPtr<IHTMLTxtRange> d = BodyRange(p);
         std::u16string h = d->get_htmlText();
         d->put_text(u"");
         d->pasteHTML(u"<p>zz</p>" + h);
         EXPECT_EQ(p.model().pasteStats().parsed, 1u);
       }},
      {"body rewrite with text after",
       [](Page& p) {
         ComPtr<IHTMLTxtRange> d = BodyRange(p);
         std::u16string h = d->get_htmlText();
         d->put_text(u"");
         d->pasteHTML(h + u"<p>fff</p>");
         EXPECT_EQ(p.model().pasteStats().parsed, 1u);
       }},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(html, u"file:///l.html");
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    ASSERT_TRUE(r->findText(u"ddd", 0, 0));
    p.Select(0, 0);
    ComPtr<IHTMLTxtRange> sel = RangeAt(p, 13, 20);  // "ddd eee" later selected
    c.mutate(p);
    EXPECT_EQ(r->get_text(), u"ddd") << c.name;
    EXPECT_EQ(sel->get_text(), u"ddd eee") << c.name;
    EXPECT_EQ(p.document()->get_selection()->get_type(), u"Text") << c.name;
  }
}

TEST(Selection, TypeCreateRangeEmpty) {
  Page p = Page::Load("<body><p>select me</p>", u"file:///s.html");
  ComPtr<IHTMLSelectionObject> s = p.document()->get_selection();
  EXPECT_EQ(s->get_type(), u"None");
  p.Select(7, 9);
  EXPECT_EQ(s->get_type(), u"Text");
  ComPtr<IHTMLTxtRange> r = s->createRange().Query<IHTMLTxtRange>();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_text(), u"me");
  s->empty();
  EXPECT_EQ(s->get_type(), u"None");
  r->select();
  EXPECT_EQ(s->get_type(), u"Text");
  EXPECT_EQ(s.Get(), p.document()->get_selection().Get());
}

TEST(TextRange, PutTextAndPasteHtmlReplaceTheRange) {
  struct Case {
    const char* body;
    std::size_t start, end;
    bool html;
    std::u16string with, result;
  } cases[] = {
      {"The qu<b>ick</b> fox", 6, 12, false, u"X", u"The qu<B>X</B>x"},
      {"The qu<b>ick</b> fox", 4, 6, true, u"<i>QU</i>", u"The <I>QU</I><B>ick</B> fox"},
      {"<p>one</p><p>two</p>", 1, 6, false, u"", u"<P>o</P><P>wo</P>"},
      {"<p>one</p><p>two</p>", 0, 8, false, u"a\r\nb", u"<P>a<BR>b</P><P></P>"},
      {"a &amp; b", 2, 3, true, u"&lt;&gt;", u"a &lt;&gt; b"},
      {"abc", 3, 3, true, u"<b>d</b>", u"abc<B>d</B>"},
      {"abc", 0, 0, false, u"z", u"zabc"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.body, u"file:///r.html");
    ComPtr<IHTMLTxtRange> r = RangeAt(p, c.start, c.end);
    if (c.html)
      r->pasteHTML(c.with);
    else
      r->put_text(c.with);
    EXPECT_EQ(p.BodyHtml(), c.result) << c.body << " " << c.start << ".." << c.end;
  }
}

// Pasted markup parses in the page's mode: without a doctype a TABLE stays inside an open P,
// and re-pasting such a body must not split the P and add an empty one.
TEST(TextRange, PasteHtmlParsesInThePagesMode) {
  const struct {
    const char* page;
    std::u16string paste, result;
  } cases[] = {
      {"<body>x", u"<P>a<TABLE><TR><TD>c</TD></TR></TABLE>b</P>",
       u"<P>a<TABLE><TBODY><TR><TD>c</TD></TR></TBODY></TABLE>b</P>"},
      {"<body>x", u"one<P><TABLE></TABLE></P>", u"one<P><TABLE></TABLE></P>"},
      {"<body>x", u"<P>a<!-- </body> --><TABLE></TABLE>b</P>",
       u"<P>a<!-- </body> --><TABLE></TABLE>b</P>"},
      // What would leave the body keeps the paste where it was.
      {"<body>x", u"<P>a<TABLE></TABLE>b</P></BODY><!--c-->",
       u"<P>a</P><TABLE></TABLE>b<P></P><!--c-->"},
      {"<!DOCTYPE html><body>x", u"<P>a<TABLE><TR><TD>c</TD></TR></TABLE>b</P>",
       u"<P>a</P><TABLE><TBODY><TR><TD>c</TD></TR></TBODY></TABLE>b<P></P>"},
  };
  for (const auto& c : cases) {
    Page p = Page::Load(c.page, u"file:///r.html");
    ComPtr<IHTMLTxtRange> r = RangeAt(p, 0, 1);
    r->pasteHTML(c.paste);
    EXPECT_EQ(p.BodyHtml(), c.result) << c.page << " " << host::text::Utf16ToUtf8(c.paste);
  }
}

// The body emptied and pasted back with a SPAN added, as marking does: the tree is the one parsing
// that markup gives, whatever the SPAN's title holds; the parser replaces controls,
// noncharacters and lone surrogates, and reads a carriage return as a line feed.
TEST(TextRange, PastingTheBodyBackWithASpanGivesTheParsedTree) {
  const struct {
    const char* name;
    std::u16string title;
    bool fast;  // whether the paste may go without parsing
  } cases[] = {
      {"plain", u"Ann, 1/2/2026", true},
      {"accents and a pair", u"Gr\u00FC\u00DFe \U0001F600", true},
      {"C1 control", u"a\u009Db", false},
      {"C0 control", u"a\u0001b", false},
      {"carriage return", u"a\rb", false},
      {"noncharacter", u"a\uFFFFb", false},
      {"lone surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", false},
  };
  for (const auto& c : cases) {
    Page p = Page::Load("<body><p>one two three</p>", u"file:///f.html");
    const std::u16string html =
        u"<P>one <SPAN class=MARK001 id=s1 title=\"" + c.title + u"\">two</SPAN> three</P>";
    ComPtr<IHTMLTxtRange> body = BodyRange(p);
    body->moveToElementText(p.document()->get_body().Get());
    body->put_text(u"");
    body->pasteHTML(html);
    NodeRef parsed = Node::MakeElement(u"body");
    for (NodeRef& n : ParseFragment(html, u"body")) parsed->Append(std::move(n));
    EXPECT_EQ(p.BodyHtml(), InnerHtml(parsed.get())) << c.name;
    EXPECT_EQ(p.model().pasteStats().fast, c.fast ? 1u : 0u) << c.name;
  }
}

// Text written last in a FORM, before its end tag, stays the FORM's last child, as a browser
// keeps it; so the body pasted back with a SPAN, as marking does, keeps it there too.
TEST(TextRange, TextBeforeAFormsEndTagStaysInTheForm) {
  const struct {
    const char* page;
    std::u16string body;
  } cases[] = {
      {"<body>x<form><input name=q> z</form>w", u"x<FORM><INPUT name=q> z</FORM>w"},
      {"<body><div><form>a</form></div>", u"<DIV><FORM>a</FORM></DIV>"},
      {"<body><form>a &amp; b</FORM>c &lt; d", u"<FORM>a &amp; b</FORM>c &lt; d"},
      {"<body><form><b>bold</b> </form>", u"<FORM><B>bold</B> </FORM>"},
      {"<body><form>a</x>b</form>c", u"<FORM>ab</FORM>c"},
      {"<body>x<form><input>\n", u"x<FORM><INPUT> </FORM>"},
      // Text after a FORM already ended stays after it, whatever end tags it holds.
      {"<body><form></form>a</form>b", u"<FORM></FORM>ab"},
      {"<body><form><i>a</i></form>b<i title='</form>'>c</i>",
       u"<FORM><I>a</I></FORM>b<I title=\"&lt;/form&gt;\">c</I>"},
      {"<body><form>a<!--</form>-->b</form>c", u"<FORM>a<!--</form>-->b</FORM>c"},
  };
  for (const auto& c : cases) {
    Page p = Page::Load(c.page, u"file:///f.html");
    EXPECT_EQ(p.BodyHtml(), c.body) << c.page;
    const std::u16string marked = u"<SPAN class=MARK001 id=s1>" + c.body + u"</SPAN>";
    ComPtr<IHTMLTxtRange> body = BodyRange(p);
    body->moveToElementText(p.document()->get_body().Get());
    body->put_text(u"");
    body->pasteHTML(marked);
    EXPECT_EQ(p.BodyHtml(), marked) << c.page;
  }
}

}  // namespace
}  // namespace host::page
