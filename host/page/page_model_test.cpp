// Contracts of the page model, table-driven over the small corpus in testdata/.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/page/charset.h"
#include "host/page/html_parser.h"
#include "host/page/page_test_support.h"
#include "host/page/serializer.h"

namespace page {
namespace {

using testing::Corpus;
using testing::CorpusNames;
using testing::Dump;
using testing::StripTags;

// A text range over the whole body, created through the body element's interface.
ComPtr<IHTMLTxtRange> BodyRange(const Page& p) {
  ComPtr<IHTMLBodyElement> body = p.document()->get_body().Query<IHTMLBodyElement>();
  return body->createTextRange();
}

// Sets the page selection to [s, e) of the text model, then answers a fresh range created from
// that selection. A range made this way follows the selection's positions, not the body range's.
ComPtr<IHTMLTxtRange> RangeAt(const Page& p, std::size_t s, std::size_t e) {
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ComPtr<IHTMLTxtRange> d = r->duplicate();
  p.Select(s, e);
  return p.document()->get_selection()->createRange().Query<IHTMLTxtRange>();
}

class CorpusTest : public ::testing::TestWithParam<std::string> {};

// Serialize the body, then parse it again behind a "<body>" prefix as UTF-8 with an explicit
// charset, so decoding cannot differ from the first load. Markup, text and tree dump must all come
// back equal.
TEST_P(CorpusTest, RoundTripIsStable) {
  Page p = Page::Load(Corpus(GetParam()), u"file:///c.html");
  std::u16string h1 = p.BodyHtml();
  Page q = Page::Load(Utf16ToUtf8(u"<body>" + h1), u"file:///c.html", "text/html; charset=utf-8");
  EXPECT_EQ(q.BodyHtml(), h1);
  EXPECT_EQ(q.BodyText(), p.BodyText());
  EXPECT_EQ(Dump(q.model().body()), Dump(p.model().body()));
}

// The whole-body range's htmlText must equal BodyHtml. Clearing the range with put_text must empty
// the text, and pasting the saved markup must restore both the markup and the tree.
TEST_P(CorpusTest, PastingTheBodyBackChangesNothing) {
  Page p = Page::Load(Corpus(GetParam()), u"file:///c.html");
  std::u16string before = p.BodyHtml(), dump = Dump(p.model().body());
  ComPtr<IHTMLTxtRange> d = BodyRange(p);
  std::u16string h = d->get_htmlText();
  EXPECT_EQ(h, before);
  d->put_text(u"");
  EXPECT_EQ(p.BodyText(), u"");
  d->pasteHTML(h);
  EXPECT_EQ(p.BodyHtml(), before);
  EXPECT_EQ(Dump(p.model().body()), dump);
}

// The slice property: the tag-free text of any range's htmlText is the
// stretch of the body's tag-free text between its end points.
TEST_P(CorpusTest, RangesAreSlicesOfTheBody) {
  Page p = Page::Load(Corpus(GetParam()), u"file:///c.html");
  std::u16string bodyFree = StripTags(BodyRange(p)->get_htmlText());
  std::size_t n = p.BodyText().size();
  ASSERT_GT(n, 0u);
  // About twelve starts and twelve ends per text. For n = 120, step is 10: starts are 0, 10, ...,
  // 110 and ends are s+1, s+11, ... up to 120. The max with 1 keeps the loops moving when n is
  // below 12.
  std::size_t step = std::max<std::size_t>(1, n / 12);
  for (std::size_t s = 0; s < n; s += step)
    for (std::size_t e = s + 1; e <= n; e += step) {
      ComPtr<IHTMLTxtRange> r = RangeAt(p, s, e);
      std::u16string slice = StripTags(r->get_htmlText());
      // A second range over the same stretch, whose start is then moved to the body's start so
      // that it covers [0, e).
      ComPtr<IHTMLTxtRange> prefix = RangeAt(p, s, e);
      prefix->setEndPoint(u"StartToStart", BodyRange(p).Get());
      std::u16string upTo = StripTags(prefix->get_htmlText());
      // The prefix's stripped text must begin the body's stripped text, and the slice must be
      // exactly its tail.
      ASSERT_LE(slice.size(), upTo.size());
      EXPECT_EQ(bodyFree.substr(0, upTo.size()), upTo) << "range " << s << ".." << e;
      EXPECT_EQ(upTo.substr(upTo.size() - slice.size()), slice) << "range " << s << ".." << e;
    }
}

// Each instantiation is named after its corpus entry, so a failure names the page.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const auto& info) { return info.param; });

// Parse, write, parse: the same tree, for pages that try to break out of
// where their text belongs.
TEST(Serializer, RoundTripKeepsTheTreeOfHostilePages) {
  // Each hostile fixture is parsed, written, and parsed again. The tree dump and the written
  // markup must both survive the round trip.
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
  // Searching the whole reparsed document finds no IMG element.
  EXPECT_EQ(q.document3()->getElementsByTagName(u"img")->get_length(), 0);
}

// Expected body markup per input: tag names of known elements upper case, custom names kept as
// written, attribute names lower case. Values are quoted only when needed. Line feeds become a
// space in text but &#10; in PRE and attributes, whitespace-only text between blocks is dropped,
// and SCRIPT text is written unescaped.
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
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.html, u"file:///s.html");
    EXPECT_EQ(p.BodyHtml(), c.body) << c.html;
  }
}

// Expected text per input: blocks, BR and table cells separated by CRLF, and runs of white space
// collapsed outside PRE. Comments and script text are left out, &nbsp; becomes U+00A0, and
// textarea and option content is not page text.
TEST(TextModel, Text) {
  struct Case {
    const char* html;
    std::u16string text;
  } cases[] = {
      {"<p>a</p><p>b</p>", u"a\r\nb"},
      {"a<br>b<br><br>c", u"a\r\nb\r\n\r\nc"},
      {"  lots   of \n space  ", u"lots of space"},
      {"x<!-- no -->y<script>z</script>", u"xy"},
      {"Fish &amp; chips&nbsp;!", u"Fish & chips\u00a0!"},
      {"<pre>a  b\nc</pre>", u"a  b\r\nc"},
      {"<b>bo</b>ld <i> it </i> x", u"bold it x"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", u"1\r\n2"},
      // Form fields hold the control's text, not the page's.
      {"a <textarea>t</textarea> b", u"a b"},
      {"a<select><option>o</option></select>b", u"ab"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.html, u"file:///t.html");
    EXPECT_EQ(p.BodyText(), c.text) << c.html;
  }
}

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
  // Each case starts from a fresh page and a whole-body range. A miss must leave the range's text
  // unchanged; a hit narrows the range to the match. The match keeps the page's case, spans
  // paragraphs with CRLF, and matches a run of spaces in the needle against one collapsed space.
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
  // Collapsing to the end after the first "fox" makes the next search start there. It finds the
  // last "fox", which ends the body, so the range's end equals the whole-body range's end.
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
    // Before any search, the whole-body range's markup is all of BodyHtml, including the scripts
    // and comment around the text.
    EXPECT_EQ(r->get_htmlText(), p.BodyHtml()) << c.body;
    ASSERT_TRUE(r->findText(c.find, 0, 0)) << c.body;
    EXPECT_EQ(r->get_htmlText(), c.html) << c.body;
    // Taking the body's start keeps what lies before the text.
    r->setEndPoint(u"StartToStart", BodyRange(p).Get());
    // Only the first eight characters are compared; for the first case they come from the leading
    // SCRIPT, which the widened range must keep.
    EXPECT_EQ(r->get_htmlText().substr(0, 8), p.BodyHtml().substr(0, 8)) << c.body;
  }
}

TEST(TextRange, Bookmarks) {
  const std::string page = "<body><p>Alpha beta gamma.</p><p>Delta <b>epsilon</b> zeta.</p>";
  Page p = Page::Load(page, u"file:///b.html");
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ASSERT_TRUE(r->findText(u"epsilon zeta", 0, 0));
  // The bookmark is taken on this page and then tried against each reloaded variant below.
  std::u16string bm = r->getBookmark();
  struct Case {
    std::string html;
    std::u16string bookmark;
    // A bookmark is expected to move only when the text up to and including its target is
    // unchanged. A markup-only change or text appended after the target still finds it. Edits
    // before or inside the target, a truncated string, garbage, an empty string, the bad-checksum
    // form and a foreign string all fail.
    bool found;
  } cases[] = {
      {page, bm, true},  // unchanged reload
      {"<body><p>Alpha beta gamma.</p><p>Delta <i>epsilon</i> zeta.</p>", bm, true},  // markup only
      {page + "<p>appended</p>", bm, true},                                           // edit after
      {"<body><p>Alpha beta gamma!!</p><p>Delta <b>epsilon</b> zeta.</p>", bm,
       false},  // edit before
      {"<body><p>Alpha beta gamma.</p><p>Delta <b>upsilon</b> zeta.</p>", bm,
       false},                                     // edit inside
      {page, bm.substr(0, bm.size() - 3), false},  // truncated
      {page, u"garbage", false},
      {page, u"", false},
      {page, u"MGB1:0:5:0:0", false},  // bad checksum
      {page, u"FOREIGN\x01\x02bookmark", false},
  };
  for (const Case& c : cases) {
    Page q = Page::Load(c.html, u"file:///b.html");
    ComPtr<IHTMLTxtRange> t = BodyRange(q);
    // The range first covers "Alpha", so a failed move is visible as that text left in place.
    ASSERT_TRUE(t->findText(u"alpha", 0, 0));
    EXPECT_EQ(t->moveToBookmark(c.bookmark), c.found) << c.html;
    EXPECT_EQ(t->get_text(), c.found ? u"epsilon zeta" : u"Alpha") << c.html;
  }
}

TEST(Document, GetElementsByName) {
  Page p = Page::Load(Corpus("names"), u"file:///n.html");
  // Names match case-sensitively ("S1" finds nothing), and matches come in document order with
  // upper-case tag names.
  struct Case {
    std::u16string name;
    std::vector<std::u16string> tags;
  } cases[] = {
      {u"s1", {u"A", u"P", u"INPUT"}},
      {u"s2", {u"SPAN"}},
      {u"main", {u"DIV"}},
      {u"S1", {}},
      {u"none", {}},
  };
  for (const Case& c : cases) {
    ComPtr<IHTMLElementCollection> col = p.document3()->getElementsByName(c.name);
    std::vector<std::u16string> tags;
    ComPtr<IEnumVARIANT> en = col->get__newEnum().Query<IEnumVARIANT>();
    VARIANT v;
    ULONG got = 0;
    // The collection is walked through its IEnumVARIANT. Each VARIANT is cleared after use, so the
    // reference it carried is released.
    while (en->Next(1, &v, &got) == S_OK && got == 1) {
      ComPtr<IHTMLElement> e = ComPtr<IDispatch>(v.pdispVal).Query<IHTMLElement>();
      tags.push_back(e->get_tagName());
      v.Clear();
    }
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(col->get_length(), static_cast<LONG>(c.tags.size()));
  }
  // Identity: the same element and the same collection answer the same object.
  ComPtr<IHTMLElementCollection> a = p.document3()->getElementsByName(u"s1");
  // Repeated calls with the same name answer the same collection object. The element found by id
  // is the same object as the collection's second item, and the body is answered as one object
  // each time.
  EXPECT_EQ(a.Get(), p.document3()->getElementsByName(u"s1").Get());
  EXPECT_EQ(a->item(1).Get(), p.document3()->getElementById(u"s1").Get());
  EXPECT_EQ(p.document()->get_body().Get(), p.document()->get_body().Get());
}

TEST(Element, OuterHtmlReplacesElementByContent) {
  Page p = Page::Load("<body><p>one <span id=s1 class=NOTE001> two <b>three</b></span> four</p>",
                      u"file:///o.html");
  ComPtr<IHTMLElement> e = p.document3()->getElementById(u"s1");
  std::u16string inner = e->get_innerHTML();
  ASSERT_EQ(inner, u" two <B>three</B>");
  // The leading space becomes "&nbsp" without a semicolon. The expected body shows it parsed as a
  // no-break space and written back as "&nbsp;".
  inner.replace(0, 1, u"&nbsp");
  e->put_outerHTML(inner);
  // The span is gone and only its content stands in its place, so its id no longer resolves.
  EXPECT_EQ(p.BodyHtml(), u"<P>one &nbsp;two <B>three</B> four</P>");
  EXPECT_EQ(p.document3()->getElementById(u"s1"), nullptr);
  // The detached element still answers.
  EXPECT_EQ(e->get_tagName(), u"SPAN");
  EXPECT_EQ(e->get_parentElement(), nullptr);
  // Replacing the body's outer markup is refused with ComError.
  EXPECT_THROW(p.document()->get_body()->put_outerHTML(u"x"), ComError);
}

TEST(Element, Properties) {
  Page p = Page::Load(
      "<html><head><meta name=\"base document\" content=\"http://x/\"><title>T</title></head>"
      "<body><div id=d class=\"k\"><p>para</p></div></body></html>",
      u"file:///e.html");
  ComPtr<IHTMLElement> d = p.document3()->getElementById(u"d");
  EXPECT_EQ(d->get_className(), u"k");
  EXPECT_EQ(d->get_tagName(), u"DIV");
  EXPECT_EQ(d->get_parentElement()->get_tagName(), u"BODY");
  // Attribute values that need no quotes, such as id and class here, are written bare.
  EXPECT_EQ(d->get_outerHTML(), u"<DIV id=d class=k><P>para</P></DIV>");
  d->put_innerHTML(u"<b>new</b> text");
  EXPECT_EQ(p.BodyHtml(), u"<DIV id=d class=k><B>new</B> text</DIV>");
  EXPECT_EQ(p.document()->get_title(), u"T");
  ComPtr<IHTMLElementCollection> metas = p.document3()->getElementsByTagName(u"META");
  ASSERT_EQ(metas->get_length(), 1);
  ComPtr<IHTMLMetaElement> m = metas->item(0).Query<IHTMLMetaElement>();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->get_name(), u"base document");
  EXPECT_EQ(m->get_content(), u"http://x/");
  // Querying the body interface on a DIV answers null. Item 1 of the single-element META
  // collection is null rather than an error.
  EXPECT_FALSE(d.Query<IHTMLBodyElement>());
  EXPECT_FALSE(metas->item(1));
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
  };
  for (const Case& c : cases) {
    Page p = Page::Load(html, u"file:///l.html");
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    // r holds "ddd" and sel holds [13, 20): "aaa bbb ccc" is 11 characters plus the CRLF, so
    // 13..20 is "ddd eee". Both are taken before any mutation.
    ASSERT_TRUE(r->findText(u"ddd", 0, 0));
    p.Select(0, 0);
    ComPtr<IHTMLTxtRange> sel = RangeAt(p, 13, 20);  // "ddd eee" later selected
    c.mutate(p);
    // After each mutation, both ranges still cover the same text, and the selection still reports
    // "Text".
    EXPECT_EQ(r->get_text(), u"ddd") << c.name;
    EXPECT_EQ(sel->get_text(), u"ddd eee") << c.name;
    EXPECT_EQ(p.document()->get_selection()->get_type(), u"Text") << c.name;
  }
}

TEST(Selection, TypeCreateRangeEmpty) {
  Page p = Page::Load("<body><p>select me</p>", u"file:///s.html");
  ComPtr<IHTMLSelectionObject> s = p.document()->get_selection();
  // A fresh page has no selection, so the type is "None" until Select or a range's select sets
  // one. After empty() it is "None" again.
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
  // The selection object is the same object on each request.
  EXPECT_EQ(s.Get(), p.document()->get_selection().Get());
}

// A minimal IDispatch that logs each Invoke as one line. refs starts at 1 for the stack object and
// Release never deletes, so the test can check that the page released every reference it took.
class Recorder final : public IDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_IDispatch ? this : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // The event object arrives as the first argument. The logged line is its type, the source
    // element's id, "b" plus the button digit, the alt and ctrl flags, and "key" plus a letter.
    ComPtr<IHTMLEventObj> ev = ComPtr<IDispatch>(p->rgvarg[0].pdispVal).Query<IHTMLEventObj>();
    std::u16string line = ev->get_type();
    if (ComPtr<IHTMLElement> src = ev->get_srcElement()) line += u" " + src->get_id();
    line += u" b" + std::u16string(1, static_cast<char16_t>(u'0' + ev->get_button()));
    if (ev->get_altKey()) line += u" alt";
    if (ev->get_ctrlKey()) line += u" ctrl";
    if (ev->get_keyCode())
      line += u" key" + std::u16string(1, static_cast<char16_t>(u'@' + ev->get_keyCode()));
    log.push_back(line);
    return S_OK;
  }
  ULONG refs = 1;
  std::vector<std::u16string> log;
};

TEST(Events, AttachFireDetach) {
  Recorder a, b;
  {
    Page p = Page::Load("<body><p id=x>x</p>", u"file:///e.html");
    ComPtr<IHTMLWindow3> w = p.document()->get_parentWindow().Query<IHTMLWindow3>();
    ASSERT_TRUE(w);
    EXPECT_TRUE(p.document3()->attachEvent(u"onmouseup", &a));
    EXPECT_TRUE(p.document3()->attachEvent(u"onmouseup", &b));
    EXPECT_TRUE(p.document3()->attachEvent(u"onkeypress", &a));
    EXPECT_TRUE(w->attachEvent(u"onscroll", &a));
    Node* x = p.model().body()->first();
    // a sees the first mouseup, the keypress and the first scroll only. The later mouseup comes
    // after a's mouseup handler is detached, and the second scroll after its window handler is
    // detached. b sees both mouseups.
    p.FireEvent({.type = u"mouseup", .target = x, .button = 1, .alt = true});
    p.FireEvent({.type = u"keypress", .target = x, .ctrl = true, .keyCode = 25});
    p.FireEvent({.type = u"scroll"});
    p.document3()->detachEvent(u"onmouseup", &a);
    p.FireEvent({.type = u"mouseup", .target = x, .button = 2});
    w->detachEvent(u"onscroll", &a);
    p.FireEvent({.type = u"scroll"});
    EXPECT_THAT(a.log, ::testing::ElementsAre(u"mouseup x b1 alt", u"keypress x b0 ctrl keyY",
                                              u"scroll b0"));
    EXPECT_THAT(b.log, ::testing::ElementsAre(u"mouseup x b1 alt", u"mouseup x b2"));
    // Attaching a null handler raises ComError.
    EXPECT_THROW(p.document3()->attachEvent(u"onclick", nullptr), ComError);
  }
  // The page let go of every handler it held.
  EXPECT_EQ(a.refs, 1u);
  EXPECT_EQ(b.refs, 1u);
}

TEST(StyleSheets, CreateAddReplace) {
  Page p = Page::Load(
      "<html><head><style title=own>p { color: red } .MARK001, b { font-weight: bold "
      "}</style></head><body><p>x</p>",
      u"file:///c.html");
  ComPtr<IHTMLStyleSheetsCollection> sheets = p.document()->get_styleSheets();
  // The one STYLE block parses into three rules, because the selector list ".MARK001, b" becomes
  // two rules. That is why item 1 is ".MARK001".
  ASSERT_EQ(sheets->get_length(), 1);
  ComPtr<IHTMLStyleSheet> own = sheets->item(0).Query<IHTMLStyleSheet>();
  EXPECT_EQ(own->get_title(), u"own");
  EXPECT_EQ(own->get_rules()->get_length(), 3);
  EXPECT_EQ(own->get_rules()->item(1)->get_selectorText(), u".MARK001");
  // A new empty sheet is appended after the existing one and shows up in the same collection
  // object as item 1.
  ComPtr<IHTMLStyleSheet> s = p.document()->createStyleSheet(u"", -1);
  s->put_title(u"Marginostyle");
  EXPECT_EQ(sheets->get_length(), 2);
  EXPECT_EQ(sheets->item(1).Get(), static_cast<IDispatch*>(s.Get()));
  // addRule answers the new rule's index: 0 for the first, 1 for the second.
  EXPECT_EQ(s->addRule(
                u".NOTE001",
                u"border-bottom: 1; border-bottom-color: #33CC33; border-bottom-style: dashed", -1),
            0);
  EXPECT_EQ(s->addRule(u".MARK001", u" background-color: #FFFF66", -1), 1);
  ComPtr<IHTMLStyleSheetRule> rule = s->get_rules()->item(1);
  EXPECT_EQ(rule->get_selectorText(), u".MARK001");
  // Leading white space in the declarations is dropped from cssText, and so is the leading "; "
  // given to put_cssText.
  EXPECT_EQ(rule->get_style()->get_cssText(), u"background-color: #FFFF66");
  rule->get_style()->put_cssText(u"; color: #FF0000");
  EXPECT_EQ(s->get_rules()->item(1)->get_style()->get_cssText(), u"color: #FF0000");
  EXPECT_EQ(s->get_rules()->get_length(), 2);
  // Asking for a rule index past the end raises ComError.
  EXPECT_THROW(s->get_rules()->item(2), ComError);
  // Walk the collection as the system does, through the enumerator.
  ComPtr<IEnumVARIANT> en = sheets->get__newEnum().Query<IEnumVARIANT>();
  std::vector<std::u16string> titles;
  VARIANT v;
  ULONG got;
  // The walk stops at the first Next that does not answer S_OK.
  while (en->Next(1, &v, &got) == S_OK) {
    titles.push_back(ComPtr<IDispatch>(v.pdispVal).Query<IHTMLStyleSheet>()->get_title());
    v.Clear();
  }
  EXPECT_THAT(titles, ::testing::ElementsAre(u"own", u"Marginostyle"));
}

// Cases per input: plain UTF-8 is detected, and invalid UTF-8 falls back to windows-1252, where
// 0x80 is the euro sign. A content-type charset of ISO-8859-1 is reported as windows-1252 and
// decodes UTF-8 bytes as two characters. A byte-order mark wins over the content type. A meta
// charset is honoured.
TEST(Charset, Detection) {
  struct Case {
    std::string bytes, contentType;
    std::u16string text, charset;
  } cases[] = {
      {"<p>caf\xC3\xA9</p>", "", u"caf\u00e9", u"utf-8"},
      {"<p>caf\xE9 \x80</p>", "", u"caf\u00e9 \u20ac", u"windows-1252"},
      {"<p>caf\xC3\xA9</p>", "text/html; charset=ISO-8859-1", u"caf\u00c3\u00a9", u"windows-1252"},
      {"\xEF\xBB\xBF<p>\xE2\x82\xAC</p>", "text/html; charset=windows-1252", u"\u20ac", u"utf-8"},
      {std::string("\xFF\xFE<\0p\0>\0x\0", 10), "", u"x", u"utf-16"},
      {"<meta charset=windows-1252><p>\xE9</p>", "", u"\u00e9", u"windows-1252"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(c.bytes, u"file:///c.html", c.contentType);
    EXPECT_EQ(p.BodyText(), c.text) << c.bytes;
    EXPECT_EQ(p.document()->get_charset(), c.charset) << c.bytes;
  }
  Page w = Page::Load(Corpus("windows1252"), u"file:///w.html");
  EXPECT_EQ(w.BodyText(), u"caf\u00e9 \u20ac \u201cdash\u201d");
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
    // Every node's depth is checked. The bound of 410 leaves room above kMaxNesting's 400, and the
    // innermost text must still reach the body text.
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

TEST(Layout, BoxesScrollAndScreen) {
  // Two hundred paragraphs push the target well below the 300-pixel-high viewport, so its
  // rectangle starts past 300 before scrolling.
  std::string html = "<body>";
  for (int i = 0; i < 200; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  html += "<p>last <span id=s9>target words</span></p>";
  Page p = Page::Load(html, u"file:///l.html");
  p.SetViewport(400, 300);
  p.SetScreenOrigin(10, 20);
  ComPtr<IHTMLElement> t = p.document3()->getElementById(u"s9");
  ComPtr<IHTMLElement2> t2 = t.Query<IHTMLElement2>();
  ComPtr<IHTMLRect> r = t2->getBoundingClientRect();
  EXPECT_GT(r->get_top(), 300);
  EXPECT_GT(r->get_right(), r->get_left());
  EXPECT_GT(r->get_bottom(), r->get_top());
  t->scrollIntoView(true);
  ComPtr<IHTMLElement2> body = p.document()->get_body().Query<IHTMLElement2>();
  EXPECT_GT(body->get_scrollTop(), 0);
  ComPtr<IHTMLRect> r2 = t2->getBoundingClientRect();
  // Client rectangles are in view coordinates, so after scrolling the top moves up by exactly
  // scrollTop.
  EXPECT_EQ(r2->get_top(), r->get_top() - body->get_scrollTop());
  // scrollTop is clamped: negative values become 0, and huge values become scrollHeight minus the
  // viewport height.
  body->put_scrollTop(-5);
  EXPECT_EQ(body->get_scrollTop(), 0);
  body->put_scrollTop(1 << 30);
  EXPECT_EQ(body->get_scrollTop(), body->get_scrollHeight() - 300);
  ComPtr<IHTMLWindow3> w = p.document()->get_parentWindow().Query<IHTMLWindow3>();
  EXPECT_EQ(w->get_screenLeft(), 10);
  EXPECT_EQ(w->get_screenTop(), 20);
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

// Bad calls raise ComError and change nothing.
TEST(Errors, BadCallsRaise) {
  // Each bad call must raise ComError and leave the body markup unchanged.
  Page p =
      Page::Load("<html><head><title>t</title></head><body><p>text<br></p>", u"file:///e.html");
  std::u16string before = p.BodyHtml();
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ComPtr<IHTMLElement> title =
      p.document3()->getElementsByTagName(u"title")->item(0).Query<IHTMLElement>();
  ComPtr<IHTMLElement> br =
      p.document3()->getElementsByTagName(u"br")->item(0).Query<IHTMLElement>();
  ComPtr<IHTMLStyleSheet> sheet = p.document()->createStyleSheet(u"", -1);
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"setEndPoint how", [&] { r->setEndPoint(u"Bogus", r.Get()); }},
      {"setEndPoint null", [&] { r->setEndPoint(u"StartToStart", nullptr); }},
      {"compareEndPoints how", [&] { r->compareEndPoints(u"", r.Get()); }},
      {"moveToElementText null", [&] { r->moveToElementText(nullptr); }},
      {"moveToElementText outside body", [&] { r->moveToElementText(title.Get()); }},
      {"createStyleSheet address", [&] { p.document()->createStyleSheet(u"http://x/y.css", -1); }},
      {"addRule empty selector", [&] { sheet->addRule(u" ", u"color: red", -1); }},
      {"innerHTML of BR", [&] { br->put_innerHTML(u"x"); }},
      {"setAttribute no name", [&] { br->setAttribute(u"", u"x"); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.call(), ComError) << c.name;
    EXPECT_EQ(p.BodyHtml(), before) << c.name;
  }
  // The range is unchanged after all the failed calls, and the BR at the paragraph's end
  // contributes the trailing CRLF.
  EXPECT_EQ(r->get_text(), u"text\r\n");
}

TEST(OleWindow, AnswersTheHostsWindow) {
  Page p = Page::Load("<body>x", u"file:///w.html");
  ComPtr<IOleWindow> ow = p.document().Query<IOleWindow>();
  ASSERT_TRUE(ow);
  HWND h = nullptr;
  // GetWindow fails with E_FAIL until SetWindow gives the page a window handle. Afterwards the
  // same handle value comes back.
  EXPECT_EQ(ow->GetWindow(&h), E_FAIL);
  p.SetWindow(HandleFromValue<HWND>(0x1234));
  EXPECT_EQ(ow->GetWindow(&h), S_OK);
  EXPECT_EQ(HandleValue(h), 0x1234u);
}

}  // namespace
}  // namespace page
