// Style sheets, the cascade, layout boxes and painting through the cairo backend.
#include <gtest/gtest.h>

#include <fstream>

#include "host/page/css.h"
#include "host/page/page.h"
#include "host/page/painter.h"
#include "host/page/style_sheet.h"

namespace host::page {
namespace {

// Looks the element up by id through the document interface and returns the layout node behind it,
// which is what StyleResolver::Compute takes.
Node* ById(const Page& p, const std::u16string& id) {
  return ElementObjectOf(p.document3()->getElementById(id).Get())->node();
}

// Colors are read as #RRGGBB, as #RGB with each digit doubled (#3c3 gives 51, 204, 51), or as a
// name, with blanks trimmed; a bare "#" or five digits fail. Lengths use the font size as their em
// base: "+2" is 2, "1.5em" at 10 is 15, and "12pt" is 16 at four thirds of a pixel per point,
// while a word or an empty string fails.
TEST(Css, Values) {
  Color c;
  EXPECT_TRUE(ParseColor(u"#FFFF66", &c));
  EXPECT_EQ(c, (Color{255, 255, 102, 255}));
  EXPECT_TRUE(ParseColor(u" #3c3 ", &c));
  EXPECT_EQ(c, (Color{51, 204, 51, 255}));
  EXPECT_TRUE(ParseColor(u"Red", &c));
  EXPECT_FALSE(ParseColor(u"#", &c));
  EXPECT_FALSE(ParseColor(u"#12345", &c));
  double v;
  EXPECT_TRUE(ParseLength(u"+2", 16, &v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(ParseLength(u"1.5em", 10, &v));
  EXPECT_EQ(v, 15);
  EXPECT_TRUE(ParseLength(u"12pt", 16, &v));
  EXPECT_EQ(v, 16);
  EXPECT_FALSE(ParseLength(u"wide", 16, &v));
  EXPECT_FALSE(ParseLength(u"", 16, &v));
}

// Which rule wins, by selector kind, specificity, sheet order and style attribute.
TEST(Css, Cascade) {
  // Two style elements give two sheets, so the second ".a" rule comes later in order than the
  // first. The markup mixes ids, classes, a style attribute, a display:none span and nested b and
  // i for inheritance.
  Page p = Page::Load(
      "<html><head><style>"
      "p { color: #000001 } .a { color: #000002 } #x { color: #000003 } div p { font-size: 20px }"
      "span.a.b { letter-spacing: 2 } .hide { display: none } p .a { font-weight: bold }"
      "</style><style>.a { color: #000004 } .MARK001 { background-color: #FFFF66; text-decoration: "
      "underline }"
      ".NOTE001 { border-bottom: 1; border-bottom-color: #33CC33; border-bottom-style: dashed "
      "}</style></head>"
      "<body><div><p id=p1>one <span id=s1 class=a>two</span> <span id=s2 class=\"a b\" "
      "style=\"color: #000005\">x</span></p></div>"
      "<p id=x class=a>three</p><p id=p3><span id=h class=hide>gone</span><span id=m "
      "class=MARK001>m</span>"
      "<span id=n class=NOTE001>n</span><b id=b>bold <i id=i>both</i></b></p></body></html>",
      u"file:///c.html");
  StyleResolver r(p.model().sheets());
  ComputedStyle root;
  // Computes an element's style the way layout would: each ancestor from body down is computed on
  // top of its parent's result, starting from a default ComputedStyle.
  auto style = [&](const std::u16string& id) {
    // The chain from the body down gives inherited values.
    std::vector<Node*> chain;
    // Stops at the body's parent, so html is left out and the chain begins at body.
    for (Node* n = ById(p, id); n && n != p.model().body()->parent(); n = n->parent())
      chain.insert(chain.begin(), n);
    ComputedStyle s = root;
    for (Node* n : chain) s = r.Compute(n, s);
    return s;
  };
  EXPECT_EQ(style(u"p1").color, (Color{0, 0, 1, 255}));
  // "div p" applies because p1 sits inside the div, and the 20 comes from that rule.
  EXPECT_EQ(style(u"p1").fontSize, 20);
  EXPECT_EQ(style(u"s1").color, (Color{0, 0, 4, 255}));  // the later sheet wins
  EXPECT_TRUE(style(u"s1").bold);                        // descendant selector
  EXPECT_EQ(style(u"s1").fontSize, 20);                  // inherited
  EXPECT_EQ(style(u"s2").color, (Color{0, 0, 5, 255}));  // style attribute
  // "span.a.b" needs both classes, and only s2 carries both.
  EXPECT_EQ(style(u"s2").letterSpacing, 2);
  EXPECT_EQ(style(u"x").color, (Color{0, 0, 3, 255}));  // id beats class
  // The third paragraph has no div ancestor, so "div p" misses and its size stays at 16.
  EXPECT_EQ(style(u"x").fontSize, 16);
  EXPECT_EQ(style(u"h").display, Display::None);
  EXPECT_EQ(style(u"m").background, (Color{255, 255, 102, 255}));
  EXPECT_TRUE(style(u"m").decoration & kUnderline);
  EXPECT_EQ(style(u"n").border[kBottom].style, BorderStyle::Dashed);
  // The unitless "1" given to border-bottom is read as one pixel of width.
  EXPECT_EQ(style(u"n").border[kBottom].width, 1);
  EXPECT_EQ(style(u"n").border[kBottom].color, (Color{51, 204, 51, 255}));
  EXPECT_TRUE(style(u"i").bold);
  EXPECT_TRUE(style(u"i").italic);
  // No sheet rule sets display on p3, so this Block comes from Compute itself.
  EXPECT_EQ(style(u"p3").display, Display::Block);
}

// A rule replaced through the sheet's objects changes every matching element at once.
TEST(Painting, RuleReplacementRepaintsMatchingElements) {
  // The page has no style element; its rules are added afterwards through a sheet object, so the
  // colors depend on the cascade seeing sheets made at run time.
  Page p = Page::Load(
      "<body><p>Some text <span id=a class=MARK001>marked words</span> and "
      "<span id=b class=MARK001>more</span> then <span id=n class=NOTE001>a note</span>.</p>",
      u"file:///p.html");
  p.SetViewport(600, 200);
  ComPtr<IHTMLStyleSheet> sheet = p.document()->createStyleSheet(u"", -1);
  sheet->addRule(u".MARK001", u" background-color: #FFFF66", -1);
  sheet->addRule(u".NOTE001",
                 u"border-bottom: 3; border-bottom-color: #33CC33; border-bottom-style: solid", -1);
  auto rectOf = [&](const std::u16string& id) {
    return p.document3()->getElementById(id).Query<IHTMLElement2>()->getBoundingClientRect();
  };
  // Each call paints onto a fresh 600 by 200 surface and reads the rects again, so the second call
  // sees the replaced rule. The spans a and b are sampled one pixel inside their top-left corners,
  // and the note one pixel below its rect at mid-width, where its 3-pixel bottom border is
  // expected.
  auto pixels = [&](std::uint32_t* a, std::uint32_t* b, std::uint32_t* line) {
    CairoPainter painter(600, 200);
    p.Paint(painter);
    ComPtr<IHTMLRect> ra = rectOf(u"a"), rb = rectOf(u"b"), rn = rectOf(u"n");
    *a = painter.PixelAt(ra->get_left() + 1, ra->get_top() + 1);
    *b = painter.PixelAt(rb->get_left() + 1, rb->get_top() + 1);
    *line = painter.PixelAt((rn->get_left() + rn->get_right()) / 2, rn->get_bottom() + 1);
  };
  std::uint32_t a, b, line;
  pixels(&a, &b, &line);
  // PixelAt gives 0xRRGGBB, so #FFFF66 reads back as 0xFFFF66.
  EXPECT_EQ(a, 0xFFFF66u);
  EXPECT_EQ(b, 0xFFFF66u);
  EXPECT_EQ(line, 0x33CC33u);
  // Rule 0 is the .MARK001 rule; setting its cssText must recolor both spans that match it.
  sheet->get_rules()->item(0)->get_style()->put_cssText(u" background-color: #66FFFF");
  pixels(&a, &b, &line);
  EXPECT_EQ(a, 0x66FFFFu);
  EXPECT_EQ(b, 0x66FFFFu);
  // PaintToPng reports success as a bool: true for a writable temp path, false when the directory
  // does not exist.
  std::string png = ::testing::TempDir() + "page_paint.png";
  EXPECT_TRUE(p.PaintToPng(png));
  EXPECT_FALSE(p.PaintToPng("/nonexistent-dir/x.png"));
}

// A mark cut in three by a bold word is one band: the blanks between its
// pieces are painted with the piece whose element holds them.
TEST(Painting, BlanksInsideAMarkCarryItsBackground) {
  // The middle piece sits inside a b element, so the mark is made of three spans under two
  // different parents.
  Page p = Page::Load(
      "<body><p>The <span id=a class=M>quick </span><b><span id=b class=M>brown</span></b>"
      "<span id=c class=M> fox</span> jumps</p>",
      u"file:///p.html");
  p.SetViewport(600, 200);
  p.document()->createStyleSheet(u"", -1)->addRule(u".M", u"background-color: #FFFF66", -1);
  auto rectOf = [&](const std::u16string& id) {
    return p.document3()->getElementById(id).Query<IHTMLElement2>()->getBoundingClientRect();
  };
  CairoPainter painter(600, 200);
  p.Paint(painter);
  ComPtr<IHTMLRect> a = rectOf(u"a"), c = rectOf(u"c");
  // Keeps the loop below from running zero times, which would let it pass without checking
  // anything.
  ASSERT_LT(a->get_left(), c->get_right());
  // Every column from the first piece's left edge to the last piece's right edge, on the row just
  // below their top, must be mark yellow: this includes the blank ending "quick ", the blank
  // starting " fox" and the bold word.
  for (LONG x = a->get_left(); x < c->get_right(); ++x)
    ASSERT_EQ(painter.PixelAt(x, a->get_top() + 1), 0xFFFF66u) << "x " << x;
  // The blanks outside the mark stay unpainted.
  EXPECT_EQ(painter.PixelAt(a->get_left() - 2, a->get_top() + 1), 0xFFFFFFu);
  // Just past the last piece's right edge the background is white, 0xFFFFFF.
  EXPECT_EQ(painter.PixelAt(c->get_right() + 1, a->get_top() + 1), 0xFFFFFFu);
}

// Forty words in a span 300 px wide must wrap, and the span's client rect must enclose every line
// it takes up.
TEST(Layout, InlineSplitOverLinesIsTheUnionOfItsPieces) {
  std::string words;
  // Builds "word0 word1 ... word39 " with a trailing blank.
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  Page p = Page::Load("<body><p>start <span id=s>" + words +
                          "</span>end</p><p id=gone style=\"display: none\">x</p>"
                          "<div id=d>block</div>",
                      u"file:///l.html");
  p.SetViewport(300, 400);
  ComPtr<IHTMLRect> s =
      p.document3()->getElementById(u"s").Query<IHTMLElement2>()->getBoundingClientRect();
  ComPtr<IHTMLRect> d =
      p.document3()->getElementById(u"d").Query<IHTMLElement2>()->getBoundingClientRect();
  ComPtr<IHTMLRect> g =
      p.document3()->getElementById(u"gone").Query<IHTMLElement2>()->getBoundingClientRect();
  // More than 48 px tall means more than three 16 px lines.
  EXPECT_GT(s->get_bottom() - s->get_top(), 3 * 16);  // several lines
  EXPECT_LE(s->get_right(), 300);
  EXPECT_GE(d->get_top(), s->get_bottom());
  // With 8 on the left and 292 on the right in a 300 px view, the block fills the width less 8 px
  // on each side.
  EXPECT_EQ(d->get_left(), 8);
  EXPECT_EQ(d->get_right(), 292);  // a block spans its container
  // An element with display:none lays out with zero width.
  EXPECT_EQ(g->get_right() - g->get_left(), 0);
  // Wider view, fewer lines.
  p.SetViewport(1200, 400);
  ComPtr<IHTMLRect> s2 =
      p.document3()->getElementById(u"s").Query<IHTMLElement2>()->getBoundingClientRect();
  EXPECT_LT(s2->get_bottom() - s2->get_top(), s->get_bottom() - s->get_top());
}

}  // namespace
}  // namespace host::page

namespace host::page {
namespace {

// The file holds a comment, an @media block and a grouped selector. Three rules are expected, so
// the comment and the @media block add none and ".k, em" becomes two rules, the last with the
// selector "em".
TEST(StyleSheets, LinkedFileSheetsCount) {
  std::string dir = ::testing::TempDir();
  {
    std::ofstream css(dir + "page_linked.css");
    css << "p { color: #123456 } /* comment */ @media print { p { color: red } } .k, em { "
           "font-weight: bold }";
  }
  // The base address is a file URL in the temp directory, so the relative href resolves to the
  // file written above; the http link still yields an entry in the collection.
  Page p = Page::Load(
      "<html><head><link rel=stylesheet href=\"page_linked.css\" title=linked>"
      "<link rel=stylesheet href=\"http://example.invalid/x.css\"></head><body><p>x</p>",
      u"file://" + std::u16string(dir.begin(), dir.end()) + u"index.html");
  ComPtr<IHTMLStyleSheetsCollection> sheets = p.document()->get_styleSheets();
  ASSERT_EQ(sheets->get_length(), 2);
  ComPtr<IHTMLStyleSheet> s = sheets->item(0).Query<IHTMLStyleSheet>();
  EXPECT_EQ(s->get_title(), u"linked");
  ASSERT_EQ(s->get_rules()->get_length(), 3);
  // cssText comes back as "color: #123456", without the blanks that surrounded it in the file.
  EXPECT_EQ(s->get_rules()->item(0)->get_style()->get_cssText(), u"color: #123456");
  EXPECT_EQ(s->get_rules()->item(2)->get_selectorText(), u"em");
  // The http sheet is listed but empty: the browser brings those.
  EXPECT_EQ(sheets->item(1).Query<IHTMLStyleSheet>()->get_rules()->get_length(), 0);
}

// LinkedSheetFile turns a page address and an href into a local path, or into an empty string when
// no file is to be read. The rows with a path show relative and ".." hrefs resolved against the
// page's folder, query and fragment dropped, percent-decoding, a scheme matched in any case, and
// "localhost" accepted as the host. The rows with an empty result cover other hosts, network
// paths, other schemes, an empty or folder href, and every href from a page whose address is not
// file:.
TEST(StyleSheets, LinkedSheetsComeOnlyFromThePagesOwnKindOfAddress) {
  struct Case {
    const char *page, *href, *want;
  } cases[] = {
      {"file:///d/p/index.html", "s.css", "/d/p/s.css"},
      {"file:///d/p/index.html", "../s.css?v=2#top", "/d/s.css"},
      {"file:///d/p/index.html", "/e/s.css", "/e/s.css"},
      {"file:///d/p/index.html", "file:///e/a%20b.css", "/e/a b.css"},
      {"file:///d/p/index.html", "FILE://localhost/e/s.css", "/e/s.css"},
      {"file://localhost/d/p/index.html", "s.css", "/d/p/s.css"},
      {"file:///d/p/index.html", "http://h/s.css", ""},
      {"file:///d/p/index.html", "//server/share/s.css", ""},
      {"file:///d/p/index.html", "file://server/share/s.css", ""},
      {"file:///d/p/index.html", "javascript:alert(1)", ""},
      {"file:///d/p/index.html", "", ""},
      {"file:///d/p/index.html", "sub/", ""},
      {"http://h/p/index.html", "file:///etc/passwd", ""},
      {"http://h/p/index.html", "/etc/passwd", ""},
      {"http://h/p/index.html", "s.css", ""},
      {"https://h/p/index.html", "FILE:///etc/passwd", ""},
      {"https://h/p/index.html", "//localhost/etc/passwd", ""},
      {"about:blank", "/etc/passwd", ""},
  };
  // The message names the row that failed.
  for (const auto& c : cases)
    EXPECT_EQ(LinkedSheetFile(c.page, c.href), c.want) << c.page << " links " << c.href;
}

// Three hrefs (a file URL, a bare absolute path and a relative name) all point at the same file. A
// page loaded from an http address gets three empty sheets, while a file: page with the same
// markup gets one rule in each.
TEST(StyleSheets, AWebPageReadsNoLocalSheet) {
  std::string dir = ::testing::TempDir();
  {
    std::ofstream css(dir + "page_local.css");
    css << "p { color: #654321 }";
  }
  std::string link = "<link rel=stylesheet href=\"";
  std::string html = "<html><head>" + link + "file://" + dir + "page_local.css\">" + link + dir +
                     "page_local.css\">" + link + "page_local.css\"></head><body><p>x</p>";
  Page web = Page::Load(html, u"http://example.invalid/index.html");
  ComPtr<IHTMLStyleSheetsCollection> sheets = web.document()->get_styleSheets();
  ASSERT_EQ(sheets->get_length(), 3);
  for (LONG i = 0; i < 3; ++i)
    EXPECT_EQ(sheets->item(i).Query<IHTMLStyleSheet>()->get_rules()->get_length(), 0) << i;
  // The same links in a local page load.
  Page local =
      Page::Load(html, u"file://" + std::u16string(dir.begin(), dir.end()) + u"index.html");
  sheets = local.document()->get_styleSheets();
  ASSERT_EQ(sheets->get_length(), 3);
  for (LONG i = 0; i < 3; ++i)
    EXPECT_EQ(sheets->item(i).Query<IHTMLStyleSheet>()->get_rules()->get_length(), 1) << i;
}

}  // namespace
}  // namespace host::page
