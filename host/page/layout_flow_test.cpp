// Lists, margins, preformatted text, line heights and tables as laid out: boxes and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/page/css.h"
#include "host/page/layout.h"
#include "host/page/page.h"
#include "host/page/painter.h"

namespace host::page {
namespace {

// Text and markers in the order drawn.
class PaintRecorder final : public Painter {
 public:
  struct Text {
    double x, baseline;
    FontSpec font;
    std::u16string text;
  };
  struct Line {
    double x1, y1, x2, y2;
    Color c;
  };
  void FillRect(double, double, double, double, Color) override {}
  void DrawText(double x, double baseline, std::u16string_view text, const FontSpec& font,
                Color) override {
    texts.push_back({x, baseline, font, std::u16string(text)});
  }
  void DrawLine(double x1, double y1, double x2, double y2, double, Color c, BorderStyle) override {
    lines.push_back({x1, y1, x2, y2, c});
  }
  void DrawMarker(double x, double baseline, std::u16string_view text, const FontSpec& font,
                  Color) override {
    markers.push_back({x, baseline, font, std::u16string(text)});
  }
  struct Image {
    double x, y, w, h;
    int width, height;
  };
  void DrawImage(double x, double y, double w, double h, const DecodedImage& img) override {
    images.push_back({x, y, w, h, img.width, img.height});
  }
  std::vector<Text> texts, markers;
  std::vector<Line> lines;
  std::vector<Image> images;
};

struct Laid {
  Page page;
  PaintRecorder drawn;
  Rect box(const std::u16string& id) const {
    Rect r{};
    ComPtr<IHTMLElement> e = page.document3()->getElementById(id);
    EXPECT_TRUE(e) << "no element " << std::string(id.begin(), id.end());
    if (e) {
      EXPECT_TRUE(page.object().layout().BoxOf(ElementObjectOf(e.Get())->node(), &r));
    }
    return r;
  }
  const PaintRecorder::Text* text(std::u16string_view word) const {
    for (const auto& t : drawn.texts)
      if (t.text == word) return &t;
    ADD_FAILURE() << "not drawn: " << std::string(word.begin(), word.end());
    return nullptr;
  }
};

Laid Lay(const std::string& body, int width = 600, const std::string& head = {}) {
  Laid l{Page::Load("<html><head>" + head + "</head><body>" + body + "</body></html>",
                    u"file:///f.html"),
         {}};
  l.page.SetViewport(width, 1 << 20);
  l.page.Paint(l.drawn);
  return l;
}

std::u16string U(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Each item's marker, its text right before the item's first word, on that word's baseline.
TEST(ListLayout, MarkersByKindNumberAndNesting) {
  struct Case {
    const char* markup;
    std::vector<std::u16string> markers;  // without the blank after each
  } cases[] = {
      {"<ul><li>a<li>b</ul>", {u"\u2022", u"\u2022"}},
      {"<ul><li>a<ul><li>b<ul><li>c<ul><li>d</ul></ul></ul></ul>",
       {u"\u2022", u"\u25E6", u"\u25AA", u"\u25AA"}},
      {"<ol><li>a<li>b<li>c</ol>", {u"1.", u"2.", u"3."}},
      {"<ol start=9><li>a<li value=20>b<li>c</ol>", {u"9.", u"20.", u"21."}},
      {"<ol type=a><li>a<li>b</ol><ol type=I start=3><li>c<li>d</ol>",
       {u"a.", u"b.", u"III.", u"IV."}},
      {"<ol style=\"list-style-type: upper-alpha\" start=26><li>a<li>b</ol>", {u"Z.", u"AA."}},
      {"<ol start=0 type=i><li>a</ol><ol start=-2><li>b</ol>", {u"0.", u"-2."}},
      {"<ul style=\"list-style: none\"><li>a</ul><ol><li style=\"display: inline\">b</ol>", {}},
      // An item that shows no line shows no marker, and gives none to the next.
      {"<ol><li></li><li>b</ol>", {u"2."}},
      {"<ol><li>a<ol><li>b</ol><li>c</ol>", {u"1.", u"1.", u"2."}},
      {"<li>alone</li>", {u"\u2022"}},
  };
  for (const Case& c : cases) {
    Laid l = Lay(c.markup);
    std::vector<std::u16string> got, want;
    for (const auto& m : l.drawn.markers) got.push_back(m.text);
    for (const auto& m : c.markers) want.push_back(m + u" ");
    // Markers are no text of the page: the drawn text stays the body's words.
    EXPECT_EQ(got, want) << c.markup;
    for (const auto& t : l.drawn.texts)
      for (const auto& m : c.markers) EXPECT_NE(t.text, m) << c.markup;
  }
}

TEST(ListLayout, MarkerSitsLeftOfTheItemOnItsFirstLine) {
  Laid l = Lay("<ul id=u><li id=a>first<li id=b><p id=p>second</p></ul><ol><li>third</ol>");
  ASSERT_EQ(l.drawn.markers.size(), 3u);
  Rect u = l.box(u"u"), a = l.box(u"a");
  EXPECT_EQ(a.left - u.left, 40);  // the list's indent
  FontMetrics& fonts = SharedFonts();
  const char16_t* words[] = {u"first", u"second", u"third"};
  for (int i = 0; i < 3; ++i) {
    const PaintRecorder::Text& m = l.drawn.markers[i];
    const PaintRecorder::Text* t = l.text(words[i]);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(m.baseline, t->baseline) << i;
    EXPECT_NEAR(m.x + fonts.Width(m.text, m.font), t->x, 0.01) << i;
  }
}

// Vertical margins that meet collapse to the largest, through a parent's top when nothing
// separates them; a border or padding keeps them apart.
TEST(BlockLayout, AdjoiningMarginsCollapse) {
  Laid l =
      Lay("<p id=a>one</p><p id=b>two</p><div id=d><p id=c>three</p></div>"
          "<div id=e style=\"margin-top: 40px\"></div><p id=f>four</p>"
          "<div id=g style=\"border-top: 2px solid red; padding-top: 3px\"><p id=h>five</p></div>");
  Rect a = l.box(u"a"), b = l.box(u"b"), c = l.box(u"c"), d = l.box(u"d"), f = l.box(u"f"),
       g = l.box(u"g"), h = l.box(u"h");
  EXPECT_EQ(a.top, 16);  // the body's 8 and the paragraph's 16
  EXPECT_EQ(b.top - a.bottom, 16);
  EXPECT_EQ(c.top - b.bottom, 16);
  EXPECT_EQ(d.top, c.top);          // the child's margin went through the parent's top
  EXPECT_EQ(f.top - c.bottom, 40);  // through the empty block, the largest
  EXPECT_EQ(g.top - f.bottom, 16);
  EXPECT_EQ(h.top - g.top, 2 + 3 + 16);
}

TEST(BlockLayout, HeadingMarginsFollowTheirSize) {
  struct Case {
    const char* tag;
    double size, em;
  } cases[] = {{"h1", 32, 0.67}, {"h2", 24, 0.83},    {"h3", 18.72, 1},
               {"h4", 16, 1.33}, {"h5", 13.28, 1.67}, {"h6", 10.72, 2.33}};
  for (const Case& c : cases) {
    std::string t = c.tag;
    Laid l = Lay("<div style=\"border: 1px solid\"><" + t + " id=h>x</" + t + "></div>");
    Rect h = l.box(u"h");
    EXPECT_NEAR(h.top - 9, c.size * c.em, 1) << c.tag;
    const PaintRecorder::Text* x = l.text(u"x");
    ASSERT_TRUE(x);
    EXPECT_NEAR(x->font.size, c.size, 0.01) << c.tag;
    EXPECT_TRUE(x->font.bold) << c.tag;
  }
  // A page's font size for a heading moves its margins with it.
  Laid l = Lay("<div style=\"border: 1px solid\"><h1 id=h style=\"font-size: 20px\">x</h1></div>");
  EXPECT_NEAR(l.box(u"h").top - 9, 20 * 0.67, 1);
}

// Preformatted text keeps its blanks and lines in a fixed-pitch face and never wraps; code in
// a paragraph is fixed-pitch and wraps as words do.
TEST(BlockLayout, PreformattedTextKeepsBlanksAndDoesNotWrap) {
  std::string longLine(60, 'x');
  Laid l = Lay("<pre id=p>  two  blanks\n" + longLine +
                   " more words here</pre>"
                   "<p>see <code id=c>a_call()</code> here</p>"
                   "<div id=w style=\"white-space: nowrap\">" +
                   longLine + " and " + longLine + "</div>",
               200);
  const PaintRecorder::Text* first = l.text(u"  two  blanks");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->font.monospace);
  EXPECT_DOUBLE_EQ(first->font.size, 13);
  const PaintRecorder::Text* second = l.text(U((longLine + " more words here").c_str()));
  ASSERT_TRUE(second);
  EXPECT_GT(second->baseline, first->baseline);
  EXPECT_GT(second->x + SharedFonts().Width(second->text, second->font), 200);
  Rect p = l.box(u"p");
  EXPECT_LT(p.bottom - p.top, 3 * 16);  // two lines
  const PaintRecorder::Text* code = l.text(u"a_call()");
  ASSERT_TRUE(code);
  EXPECT_TRUE(code->font.monospace);
  EXPECT_FALSE(l.text(u"see")->font.monospace);
  Rect w = l.box(u"w");
  EXPECT_LT(w.bottom - w.top, 2 * 16);  // one line
}

TEST(BlockLayout, LineHeightSetsTheLineBoxes) {
  struct Case {
    const char* style;
    int line;  // px per line
  } cases[] = {{"line-height: 2", 32},
               {"line-height: 30px", 30},
               {"line-height: 150%", 24},
               {"line-height: 1.5em", 24},
               {"font-size: 20px; line-height: 2", 40}};
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word ";
  for (const Case& c : cases) {
    Laid l = Lay(std::string("<p id=p style=\"") + c.style + "\">" + words + "</p>", 300);
    Rect p = l.box(u"p");
    std::vector<double> baselines;
    for (const auto& t : l.drawn.texts) baselines.push_back(t.baseline);
    std::sort(baselines.begin(), baselines.end());
    baselines.erase(std::unique(baselines.begin(), baselines.end()), baselines.end());
    ASSERT_GE(baselines.size(), 3u) << c.style;
    EXPECT_DOUBLE_EQ(baselines[1] - baselines[0], c.line) << c.style;
    EXPECT_EQ(p.bottom - p.top, static_cast<int>(baselines.size()) * c.line) << c.style;
  }
  // A number is inherited as a number: a child with a larger font gets taller lines.
  Laid l =
      Lay("<div style=\"line-height: 2\"><p id=p style=\"font-size: 10px\">x</p>"
          "<p id=q style=\"font-size: 20px\">y</p></div>");
  EXPECT_EQ(l.box(u"p").bottom - l.box(u"p").top, 20);
  EXPECT_EQ(l.box(u"q").bottom - l.box(u"q").top, 40);
}

// Columns take their content's width when it fits, share the room when it does not, and cells
// of a row sit side by side with the table's spacing, padding and borders.
TEST(TableLayout, AutoColumnsFromContent) {
  std::string lorem;
  for (int i = 0; i < 30; ++i) lorem += "lorem ";
  std::string table =
      "<table id=t border=1 cellpadding=4 cellspacing=3>"
      "<tr><td id=a>short</td><td id=b>" +
      lorem +
      "</td><td id=c>7</td></tr>"
      "<tr><td id=s colspan=2>spanning</td><td id=d>x</td></tr></table>"
      "<p id=after>after</p>";
  Laid wide = Lay(table, 2000), narrow = Lay(table, 400);
  for (const Laid* l : {&wide, &narrow}) {
    Rect t = l->box(u"t"), a = l->box(u"a"), b = l->box(u"b"), c = l->box(u"c"), s = l->box(u"s"),
         d = l->box(u"d");
    EXPECT_EQ(a.top, t.top + 1 + 3);  // the table's border, then the spacing
    EXPECT_EQ(a.left, t.left + 1 + 3);
    EXPECT_EQ(b.left, a.right + 3);
    EXPECT_EQ(c.left, b.right + 3);
    EXPECT_EQ(t.right, c.right + 3 + 1);
    EXPECT_EQ(b.top, a.top);  // one row, one top, one height
    EXPECT_EQ(b.bottom, a.bottom);
    EXPECT_EQ(c.bottom, a.bottom);
    EXPECT_EQ(s.top, a.bottom + 3);
    EXPECT_EQ(s.left, a.left);
    EXPECT_EQ(s.right, b.right);  // two columns and the spacing between them
    EXPECT_EQ(d.left, c.left);
    EXPECT_GE(l->box(u"after").top, t.bottom + 16);
    // The text starts inside the cell's border and padding.
    const PaintRecorder::Text* word = l->text(u"short");
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->x, a.left + 1 + 4, 0.01);
    EXPECT_LE(a.right - a.left, 80);  // a short column stays short
  }
  Rect wt = wide.box(u"t"), nt = narrow.box(u"t");
  EXPECT_LT(wt.right, 2000 - 8);  // no wider than its content asks for
  EXPECT_LE(nt.right, 400 - 8);   // no wider than the room there is: the long cell wraps
  EXPECT_EQ(wide.box(u"b").bottom - wide.box(u"b").top, wide.box(u"c").bottom - wide.box(u"c").top);
  EXPECT_GT(narrow.box(u"b").bottom - narrow.box(u"b").top,
            2 * (wide.box(u"b").bottom - wide.box(u"b").top) - 10);
  // Short content sits in the middle of a taller row, or at the top when asked.
  double middle = narrow.text(u"7")->baseline, top = narrow.text(u"lorem")->baseline;
  EXPECT_GT(middle, top + 10);
  EXPECT_DOUBLE_EQ(narrow.text(u"short")->baseline, middle);
  Laid topped = Lay("<table><tr valign=top><td>" + lorem + "</td><td>7</td></tr></table>", 300);
  EXPECT_DOUBLE_EQ(topped.text(u"7")->baseline, topped.drawn.texts.front().baseline);
}

TEST(TableLayout, WidthsBordersAndNesting) {
  Laid l =
      Lay("<table id=t width=300 style=\"border-collapse: collapse\"><tr><td id=a>a</td>"
          "<td id=b>bb</td></tr></table>"
          "<table id=p width=\"50%\"><tr><td id=q>q</td></tr></table>"
          "<table id=o><tr><td id=oc><table id=i border=2><tr><td>inner words</td>"
          "<td>more</td></tr></table></td></tr></table>",
          808);
  Rect t = l.box(u"t"), a = l.box(u"a"), b = l.box(u"b");
  EXPECT_EQ(t.right - t.left, 300);
  EXPECT_EQ(a.left, t.left);  // collapsed: no spacing
  EXPECT_EQ(b.left, a.right);
  EXPECT_EQ(b.right, t.right);
  EXPECT_EQ(l.box(u"p").right - l.box(u"p").left, 396);
  Rect o = l.box(u"o"), oc = l.box(u"oc"), i = l.box(u"i");
  EXPECT_GE(i.left, oc.left);
  EXPECT_LE(i.right, oc.right);
  EXPECT_LT(o.right - o.left, 400);  // as wide as the inner table needs
  // The border attribute draws the table's edges and each cell's.
  int gray = 0;
  for (const auto& line : l.drawn.lines) gray += line.c == Color{128, 128, 128, 255};
  EXPECT_EQ(gray, 4 + 2 * 4);
}

// Painting goes through the lines in document order, cell by cell, and a view scrolled into a
// table still finds every word under it.
TEST(TableLayout, DrawnInDocumentOrderAndFoundWhenScrolled) {
  std::string html = "<body>";
  for (int r = 0; r < 20; ++r)
    html += "<table><tr><td>left" + std::to_string(r) +
            " a b c d e f g h i j k l m n o p</td>"
            "<td>right" +
            std::to_string(r) + "</td></tr></table>";
  Page p = Page::Load(html, u"file:///t.html");
  p.SetViewport(200, 1 << 20);
  PaintRecorder whole;
  p.Paint(whole);
  std::u16string drawn, text;
  for (const auto& t : whole.texts) drawn += t.text;
  for (char16_t c : p.BodyText())
    if (c != u' ' && c != u'\r' && c != u'\n' && c != u'\t') text += c;
  EXPECT_EQ(drawn, text);
  FontMetrics& fonts = SharedFonts();
  for (int sy = 0; sy < p.object().layout().contentHeight(); sy += 41) {
    p.object().scrollY = sy;
    p.object().viewportHeight = 60;
    PaintRecorder view;
    p.Paint(view);
    std::size_t want = 0;
    for (const auto& t : whole.texts) {
      double top = t.baseline - fonts.Ascent(t.font), bottom = t.baseline + fonts.Descent(t.font);
      want += !(top > sy + 60 || bottom < sy);
    }
    EXPECT_EQ(view.texts.size(), want) << "scrolled " << sy;
  }
}

TEST(Css, BoxAndTextProperties) {
  struct Case {
    const char* decl;
    bool (*holds)(const ComputedStyle&);
  } cases[] = {
      {"border: 2px dashed #ff0000",
       [](const ComputedStyle& s) {
         return s.border[kTop] == BorderSide{2, {255, 0, 0, 255}, BorderStyle::Dashed} &&
                s.border[kLeft] == s.border[kTop];
       }},
      {"border-left: thick solid; border-width: 1px 2px",
       [](const ComputedStyle& s) {
         return s.border[kLeft].width == 2 && s.border[kTop].width == 1 &&
                s.border[kLeft].used() == 2 && s.border[kTop].used() == 0;
       }},
      {"padding: 1px 2px 3px",
       [](const ComputedStyle& s) {
         return s.padding[kTop] == 1 && s.padding[kRight] == 2 && s.padding[kBottom] == 3 &&
                s.padding[kLeft] == 2;
       }},
      {"padding: 4px; padding: bogus; padding-left: -3px",
       [](const ComputedStyle& s) { return s.padding[kTop] == 4 && s.padding[kLeft] == 0; }},
      {"line-height: 1.25", [](const ComputedStyle& s) { return s.lineHeightPx() == 20; }},
      {"line-height: 18px; line-height: -2",
       [](const ComputedStyle& s) { return s.lineHeightPx() == 18; }},
      {"white-space: pre", [](const ComputedStyle& s) { return s.preformatted && s.noWrap; }},
      {"white-space: nowrap", [](const ComputedStyle& s) { return !s.preformatted && s.noWrap; }},
      {"font-family: \"Courier New\", serif", [](const ComputedStyle& s) { return s.monospace; }},
      {"font-family: Arial, monospace", [](const ComputedStyle& s) { return !s.monospace; }},
      {"list-style: square inside",
       [](const ComputedStyle& s) { return s.listStyle == ListStyle::Square; }},
      {"width: 50%", [](const ComputedStyle& s) { return s.widthPercent == 50; }},
      {"font: italic bold 80%/150% Courier, monospace",
       [](const ComputedStyle& s) {
         return s.italic && s.bold && std::abs(s.fontSize - 12.8) < 1e-9 &&
                std::abs(s.lineHeightPx() - 19.2) < 1e-9 && s.monospace;
       }},
      {"line-height: 3; font: 20px sans-serif",
       [](const ComputedStyle& s) { return s.fontSize == 20 && s.lineHeightPx() == 0; }},
      {"font: inherit-me", [](const ComputedStyle& s) { return s.fontSize == 16; }},
      {"width: 12em", [](const ComputedStyle& s) { return s.width == 192; }},
      {"display: table-cell; vertical-align: top",
       [](const ComputedStyle& s) {
         return s.display == Display::TableCell && s.cellAlign == CellAlign::Top;
       }},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body><div id=d style='") + c.decl + "'>x</div>",
                        u"file:///c.html");
    StyleResolver r(p.model().sheets());
    ComputedStyle body = r.Compute(p.model().body(), ComputedStyle{});
    Node* d = ElementObjectOf(p.document3()->getElementById(u"d").Get())->node();
    EXPECT_TRUE(c.holds(r.Compute(d, body))) << c.decl;
  }
}

}  // namespace
}  // namespace host::page
