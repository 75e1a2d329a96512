// The marking walk over the page model's corpus: the text stays, the marks go through DOM edits
// and give the tree a parse would, and the text model follows them.
#include <gtest/gtest.h>

#include "host/page/charset.h"
#include "host/page/page_objects.h"
#include "host/page/page_test_support.h"
#include "host/page/text_model.h"
#include "marking/strip_text.h"
#include "marking/wrap_range.h"

namespace host::page {
namespace {

using testing::Corpus;
using testing::CorpusNames;
using testing::Dump;

const std::u16string kOpen = u"<SPAN class=\"MARK001\" id=mk9>";

ComPtr<IHTMLTxtRange> BodyRange(const Page& p) {
  ComPtr<IHTMLBodyElement> body = p.document()->get_body().Query<IHTMLBodyElement>();
  return body->createTextRange();
}

ComPtr<IHTMLTxtRange> RangeAt(const Page& p, std::size_t s, std::size_t e) {
  p.Select(s, e);
  return p.document()->get_selection()->createRange().Query<IHTMLTxtRange>();
}

std::u16string NoSpace(const std::u16string& s) {
  std::u16string r;
  for (char16_t c : s)
    if (!IsCollapsibleSpace(c)) r += c;
  return r;
}

struct Walk {
  std::size_t S = 0, L = 0;
  std::u16string rewritten;
};

// The markup the marking would paste for a range, worked out on copies of it
// with the marking's own functions.
Walk Rewrite(const std::u16string& open, IHTMLTxtRange* range) {
  Walk w;
  ComPtr<IHTMLTxtRange> r = range->duplicate();
  w.L = StripLineBreaks(StripTags(r->get_htmlText())).size();
  ComPtr<IHTMLTxtRange> d = r->duplicate();
  ComPtr<IHTMLElement> e = r->parentElement();
  while (e->get_tagName() != u"BODY") e = e->get_parentElement();
  d->moveToElementText(e.Get());
  r->setEndPoint(u"StartToStart", d.Get());
  w.S = StripLineBreaks(StripTags(r->get_htmlText())).size() - w.L + 1;
  w.rewritten =
      InsertStretchTags(StripMarkupLineBreaks(d->get_htmlText()), w.S, w.L, open, u"</SPAN>");
  return w;
}

class CorpusTest : public ::testing::TestWithParam<std::string> {};

// The range's text that SPANs can hold: raw text of XMP and PLAINTEXT can hold no tag.
std::u16string Markable(const TextModel& tm, std::size_t s, std::size_t e) {
  std::u16string r;
  for (std::size_t i = s; i < e; ++i) {
    bool raw = false;
    for (Node* n = tm.StartPoint(i).node; n && !raw; n = n->parent())
      raw = n->IsElement() && (n->tag() == u"xmp" || n->tag() == u"plaintext");
    if (!raw) r += tm.text()[i];
  }
  return StripLineBreaks(r);
}

// The body's markup kept between pastes is what serializing the tree afresh gives.
::testing::AssertionResult CachedMarkupIsCurrent(Document& doc) {
  const std::u16string cached = doc.BodyInnerHtml(), fresh = InnerHtml(doc.body());
  if (cached == fresh) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the kept markup differs from a fresh serialization";
}

// Marking any range through the rewriting walk keeps the text and gives the
// tree a parse would; the corpus pages go through DOM edits, where hostile
// pages may need a parse.
void MarkingKeepsTextAndMatchesAParse(const std::string& html, bool alwaysFast) {
  Page p = Page::Load(html, u"file:///c.html");
  std::u16string text = p.BodyText();
  std::size_t n = text.size();
  for (std::size_t s : {std::size_t{0}, n / 3, n / 2}) {
    std::size_t e = std::min(n, s + std::max<std::size_t>(1, n / 4));
    if (s >= e) continue;
    ComPtr<IHTMLTxtRange> r = RangeAt(p, s, e);
    if (StripLineBreaks(r->get_text()).empty()) continue;
    const std::u16string marked = Markable(p.model().Text(), s, e);
    auto stats = p.model().pasteStats();
    EXPECT_TRUE(CachedMarkupIsCurrent(p.model())) << "range " << s << ".." << e;
    Walk w = Rewrite(kOpen, r.Get());
    WrapRangeInTags(kOpen, u"</SPAN>", r.Get());
    EXPECT_EQ(p.BodyText(), text) << "range " << s << ".." << e;
    Page parsed = Page::Load(Utf16ToUtf8(u"<body>" + w.rewritten), u"file:///c.html",
                             "text/html; charset=utf-8");
    EXPECT_EQ(Dump(p.model().body()), Dump(parsed.model().body())) << "range " << s << ".." << e;
    // Down to the line feeds a text node holds: what the paste passed over is what a parse gives.
    EXPECT_EQ(testing::RawDump(p.model().body()), testing::RawDump(parsed.model().body()))
        << "range " << s << ".." << e;
    EXPECT_TRUE(CachedMarkupIsCurrent(p.model())) << "range " << s << ".." << e;
    if (alwaysFast) {
      EXPECT_EQ(p.model().pasteStats().fast, stats.fast + 1) << "range " << s << ".." << e;
    }
    // The marked characters sit in the SPANs, in order (white space aside).
    std::u16string inSpans;
    ComPtr<IHTMLElementCollection> els = p.document3()->getElementsByName(u"mk9");
    for (LONG i = 0; i < els->get_length(); ++i)
      if (Node* t = ElementObjectOf(els->item(i).Get())->node()->first()) inSpans += t->data();
    EXPECT_EQ(NoSpace(inSpans), NoSpace(marked)) << "range " << s << ".." << e;
    // Remove the marks again, as deleting an annotation does.
    for (LONG i = els->get_length(); i-- > 0;) {
      ComPtr<IHTMLElement> el = els->item(i).Query<IHTMLElement>();
      el->put_outerHTML(el->get_innerHTML());
    }
    EXPECT_EQ(p.BodyText(), text);
    EXPECT_TRUE(CachedMarkupIsCurrent(p.model())) << "range " << s << ".." << e;
  }
}

TEST_P(CorpusTest, MarkingKeepsTextAndMatchesAParse) {
  SCOPED_TRACE(GetParam());
  MarkingKeepsTextAndMatchesAParse(Corpus(GetParam()), true);
}

TEST(HostileFixtures, MarkingKeepsTextAndMatchesAParse) {
  for (const testing::Fixture& f : testing::HostileFixtures()) {
    SCOPED_TRACE(f.name);
    MarkingKeepsTextAndMatchesAParse("<body>" + f.html, false);
  }
}

// Pastes pass over the body's children whose known markup they repeat, and still give the tree
// a parse of the pasted markup gives: line feeds of text, PRE, code, comments and raw text
// around the mark, on the first marking (line feeds still in the text) and on the next.
TEST(KnownMarkup, PassedOverChildrenGiveTheTreeOfAParse) {
  const std::string around[] = {
      "<p>alpha\nbeta</p>\n",
      "<pre>\na\nb</pre>",
      "<script>x\ny</script>",
      "<!-- c\nd -->",
      "<textarea>t\nu</textarea>",
      "<xmp>e\nf</xmp>",
      "<p>a &amp; b&nbsp;c <b>bold</b></p>",
      "<div><p>nested\nline</p></div>",
      "text\nat the top",
  };
  std::vector<std::string> pages;
  for (const std::string& a : around)
    pages.push_back("<body>" + a + "<p>first target</p>" + a + "<p>second target</p>" + a);
  for (const testing::Fixture& f : testing::HostileFixtures())
    pages.push_back("<body><p>one</p>" + f.html + "<p>first target</p><p>two</p>" + f.html +
                    "<p>second target</p>" + f.html);
  std::uint64_t passedOver = 0;
  for (const std::string& html : pages) {
    SCOPED_TRACE(html);
    Page p = Page::Load(html, u"file:///k.html");
    const std::u16string text = p.BodyText();
    for (const char16_t* word : {u"first target", u"second target"}) {
      ComPtr<IHTMLTxtRange> r = BodyRange(p);
      ASSERT_TRUE(r->findText(word, 0, 0));
      const std::uint64_t before = p.model().pasteStats().passedOver;
      Walk w = Rewrite(kOpen, r.Get());
      WrapRangeInTags(kOpen, u"</SPAN>", r.Get());
      Page parsed = Page::Load(Utf16ToUtf8(u"<body>" + w.rewritten), u"file:///k.html",
                               "text/html; charset=utf-8");
      EXPECT_EQ(testing::RawDump(p.model().body()), testing::RawDump(parsed.model().body()));
      EXPECT_EQ(p.BodyText(), text);
      EXPECT_TRUE(CachedMarkupIsCurrent(p.model()));
      passedOver += p.model().pasteStats().passedOver - before;
    }
  }
  EXPECT_GT(passedOver, pages.size());
}

// Subtrees are passed over at any depth, not only among the body's children, and the body's
// markup after the paste is made from the markup before it: a fresh serialization gives the same.
TEST(KnownMarkup, PassedOverInsideWrappersAndKeptAcrossThePaste) {
  const std::string pages[] = {
      "<body><div><p>one</p><p>first target</p><p>three <b>bold</b></p></div>",
      "<body><div><div><section><p>one</p><p>two</p></section><p>first target</p></div></div>",
      "<body><div><pre>\nline</pre><p>first target</p><table><tr><td>c</td></tr></table></div>",
      "<body><div><p>a\nb</p><p>first target\nhere</p><!-- c\nd --><p>e</p></div>",
  };
  for (const std::string& html : pages) {
    SCOPED_TRACE(html);
    Page p = Page::Load(html, u"file:///d.html");
    const std::u16string text = p.BodyText();
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    ASSERT_TRUE(r->findText(u"first target", 0, 0));
    WrapRangeInTags(kOpen, u"</SPAN>", r.Get());
    const PasteStats& stats = p.model().pasteStats();
    EXPECT_EQ(stats.fast, 1u);
    // The body's one child is the wrapper, which the paste changes: what passes is inside it.
    EXPECT_GE(stats.passedOver, 1u);
    EXPECT_EQ(stats.markupKept, 1u);
    EXPECT_TRUE(CachedMarkupIsCurrent(p.model()));
    EXPECT_EQ(p.BodyText(), text);
    // A second mark starts from the kept markup.
    ComPtr<IHTMLTxtRange> again = BodyRange(p);
    ASSERT_TRUE(again->findText(u"one", 0, 0) || again->findText(u"c", 0, 0) ||
                again->findText(u"e", 0, 0));
    WrapRangeInTags(kOpen, u"</SPAN>", again.Get());
    EXPECT_EQ(stats.markupKept, 2u);
    EXPECT_TRUE(CachedMarkupIsCurrent(p.model()));
    EXPECT_EQ(p.BodyText(), text);
  }
}

// Everything a text model answers, for comparing two models of one tree.
struct ModelAnswers {
  std::u16string text;
  std::vector<DomPoint> starts, ends;
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::vector<std::size_t> textPositions;
};

ModelAnswers Answers(const TextModel& tm) {
  ModelAnswers a;
  a.text = tm.text();
  for (std::size_t i = 0; i <= tm.size(); ++i) {
    a.starts.push_back(tm.StartPoint(i));
    a.ends.push_back(tm.EndPoint(i));
  }
  for (Node* n = tm.root(); n; n = n->NextInOrder(tm.root())) {
    std::size_t s = 0, e = 0;
    if (n->IsElement()) {
      bool has = tm.ElementSpan(n, &s, &e);
      a.spans.push_back(has ? std::pair{s, e} : std::pair{~std::size_t{0}, ~std::size_t{0}});
    } else if (n->IsText()) {
      for (std::size_t k = 0; k <= n->data().size(); ++k)
        a.textPositions.push_back(tm.TextPositionOf(n, k));
    }
  }
  return a;
}

// Marks that only add SPANs keep the text model, which must then answer as a
// model built afresh: marks one after another, starting and ending on white
// space or not, in every corpus page.
TEST_P(CorpusTest, FollowedTextModelMatchesAFreshOne) {
  std::string html = Corpus(GetParam());
  std::size_t n = Page::Load(html, u"file:///c.html").BodyText().size();
  std::size_t step = std::max<std::size_t>(1, n / 40);
  std::uint64_t followed = 0;
  for (std::size_t s = 0; s < n; s += step)
    for (std::size_t len : {std::size_t{1}, std::size_t{2}, std::size_t{6}, n / 5 + 1}) {
      Page p = Page::Load(html, u"file:///c.html");
      // A second mark before the first, then one overlapping it.
      std::size_t ranges[][2] = {{s, s + len}, {s / 3, s / 3 + 2}, {s + len / 2, s + len + 3}};
      for (auto [from, to] : ranges) {
        to = std::min(to, n);
        if (from >= to || StripLineBreaks(RangeAt(p, from, to)->get_text()).empty()) continue;
        WrapRangeInTags(kOpen, u"</SPAN>", RangeAt(p, from, to).Get());
      }
      followed += p.model().pasteStats().followed;
      ModelAnswers kept = Answers(p.model().Text());
      ModelAnswers fresh = Answers(TextModel(p.model().body()));
      ASSERT_EQ(kept.text, fresh.text) << "marks from " << s << " length " << len;
      ASSERT_EQ(kept.spans, fresh.spans) << "marks from " << s << " length " << len;
      ASSERT_EQ(kept.textPositions, fresh.textPositions) << "marks from " << s << " length " << len;
      ASSERT_TRUE(kept.starts == fresh.starts) << "marks from " << s << " length " << len;
      ASSERT_TRUE(kept.ends == fresh.ends) << "marks from " << s << " length " << len;
    }
  EXPECT_GT(followed, 0u);
}

// Line feeds the marking walk turns into spaces keep the model where they
// could not show; those of code and raw text are kept as they are.
TEST(TextModel, FollowedOnlyWhereTheTextStays) {
  struct Case {
    const char* name;
    const char* html;
    bool followed;
  } cases[] = {
      {"line feed in text", "<p>alpha\nbeta</p><p>target</p>", true},
      {"line feed in a wrapped text", "<p>the target\nhere</p>", true},
      {"line feed in a comment", "<!-- a\nb --><p>target</p>", true},
      {"line feed in a script", "<p>target</p><script>x\ny</script><p>end</p>", true},
      {"line feed in PRE", "<pre>a\nb</pre><p>target</p>", true},
      {"line feed in XMP", "<p>one</p><xmp>a\nb</xmp><p>target</p>", true},
      {"line feed in a TEXTAREA", "<p>one</p><textarea>a\nb</textarea><p>target</p>", true},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.html, u"file:///f.html");
    ComPtr<IHTMLTxtRange> r = BodyRange(p);
    ASSERT_TRUE(r->findText(u"target", 0, 0)) << c.name;
    WrapRangeInTags(kOpen, u"</SPAN>", r.Get());
    EXPECT_EQ(p.model().pasteStats().fast, 1u) << c.name;
    EXPECT_EQ(p.model().pasteStats().followed, c.followed ? 1u : 0u) << c.name;
    ModelAnswers kept = Answers(p.model().Text());
    ModelAnswers fresh = Answers(TextModel(p.model().body()));
    EXPECT_EQ(kept.text, fresh.text) << c.name;
    EXPECT_EQ(kept.spans, fresh.spans) << c.name;
    EXPECT_EQ(kept.textPositions, fresh.textPositions) << c.name;
    EXPECT_TRUE(kept.starts == fresh.starts && kept.ends == fresh.ends) << c.name;
  }
}

// The worked examples of the marking walk.
TEST(MarkingWalk, WorkedExamples) {
  struct Case {
    const char* body;
    std::size_t start, end;  // in the text model
    std::size_t S, L;
    std::u16string result;
  } cases[] = {
      {"The quick fox", 4, 9, 5, 5, u"The <SPAN>quick</SPAN> fox"},
      {"The qu<b>ick</b> fox", 6, 12, 7, 6, u"The qu<B><SPAN>ick</SPAN></B><SPAN> fo</SPAN>x"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.body, u"file:///w.html");
    ComPtr<IHTMLTxtRange> r = RangeAt(p, c.start, c.end);
    Walk w = Rewrite(u"<SPAN>", r.Get());
    WrapRangeInTags(u"<SPAN>", u"</SPAN>", r.Get());
    EXPECT_EQ(w.S, c.S) << c.body;
    EXPECT_EQ(w.L, c.L) << c.body;
    EXPECT_EQ(w.rewritten, c.result) << c.body;
    EXPECT_EQ(p.BodyHtml(), c.result) << c.body;
  }
}

// The marking's scanner and the page's text model agree on which elements
// hold text of the page: what StripTags keeps of an element's markup is its
// text, what it drops is none.
TEST(StripTags, AgreesWithTheTextModelOnEveryKindOfElement) {
  const char* tags[] = {
      "script",  "style",  "iframe",   "noembed",  "noframes", "xmp",       "title",    "textarea",
      "select",  "option", "noscript", "template", "object",   "button",    "label",    "pre",
      "listing", "div",    "span",     "table",    "form",     "fieldset",  "legend",   "datalist",
      "canvas",  "video",  "audio",    "details",  "summary",  "my-widget", "plaintext"};
  for (const char* tag : tags) {
    for (const std::string in : {"", "svg", "math"}) {
      const std::string t(tag);
      const std::string open = in.empty() ? "" : "<" + in + ">",
                        close = in.empty() ? "" : "</" + in + ">";
      Page p =
          Page::Load("<body><p>a</p>" + open + "<" + t + ">inner</" + t + ">" + close + "<p>b</p>",
                     u"file:///k.html");
      const bool inText = p.BodyText().find(u"inner") != std::u16string::npos;
      const bool kept = StripTags(p.BodyHtml()).find(u"inner") != std::u16string::npos;
      EXPECT_EQ(kept, inText) << tag << " in " << (in.empty() ? "html" : in);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace host::page
