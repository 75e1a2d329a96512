// Layout as the objects see it: boxes, scrolling and the screen origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/page/page_test_support.h"
#include "host/page/painter.h"

namespace host::page {
namespace {

TEST(Layout, BoxesScrollAndScreen) {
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
  EXPECT_EQ(r2->get_top(), r->get_top() - body->get_scrollTop());
  body->put_scrollTop(-5);
  EXPECT_EQ(body->get_scrollTop(), 0);
  body->put_scrollTop(1 << 30);
  EXPECT_EQ(body->get_scrollTop(), body->get_scrollHeight() - 300);
  ComPtr<IHTMLWindow3> w = p.document()->get_parentWindow().Query<IHTMLWindow3>();
  EXPECT_EQ(w->get_screenLeft(), 10);
  EXPECT_EQ(w->get_screenTop(), 20);
}

// What painting draws: each piece of text with its place, in the order drawn.
class TextRecorder final : public Painter {
 public:
  struct Text {
    double x, baseline;
    FontSpec font;
    std::u16string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  void FillRect(double, double, double, double, Color) override {}
  void DrawText(double x, double baseline, std::u16string_view text, const FontSpec& font,
                Color) override {
    texts.push_back({x, baseline, font, std::u16string(text)});
  }
  void DrawLine(double, double, double, double, double, Color, BorderStyle) override {}
  void DrawMarker(double x, double baseline, std::u16string_view text, const FontSpec& font,
                  Color) override {
    markers.push_back({x, baseline, font, std::u16string(text)});
  }
  void DrawImage(double, double, double, double, const DecodedImage&) override {}
  std::vector<Text> texts;
  std::vector<Text> markers;
};

std::vector<TextRecorder::Text> Record(const Page& p, int scrollY, int height) {
  p.object().scrollY = scrollY;
  p.object().viewportHeight = height;
  TextRecorder rec;
  p.Paint(rec);
  return rec.texts;
}

// The text without its blanks.
std::u16string Inked(std::u16string_view s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') out += c;
  return out;
}

// Pages whose words break, wrap, shift and share lines in different ways.
const char* const kFlowPages[] = {
    "<p>one two three four five six seven eight nine ten eleven twelve thirteen fourteen</p>",
    "<p>The <span style=\"background: yellow\">quick </span><b>brown</b><i> fox</i> "
    "jumps<br>over<br><br>the lazy dog</p><p>again and again and again and again</p>",
    "<pre>first line\n  second   line\n\nfourth</pre><p>after <b> bold </b> text</p>",
    "<p>x<sup>2</sup> + y<sub>i</sub> = <span style=\"font-size: 30px\">big</span> small "
    "<span style=\"letter-spacing: 3px\">spaced out words</span> caf&eacute;&nbsp;au lait</p>",
    "<p>averyveryverylongwordthatcannotfitonalineatallwhateverhappens short "
    "anotherveryveryverylongwordthatcannotfitonaline</p><div>block<p>inner</p>tail</div>",
};

// The words drawn are the page's words, in order, whether a text node's words share a line or
// not; each is drawn by itself.
TEST(Layout, EveryWordOfThePageIsDrawnOnceInOrder) {
  for (const char* body : kFlowPages) {
    std::string html = "<body>";
    for (int i = 0; i < 12; ++i) html += body;
    Page p = Page::Load(html, u"file:///w.html");
    p.SetViewport(240, 100);
    std::u16string drawn;
    for (const auto& t : Record(p, 0, 1 << 24)) {
      bool pre = std::string_view(body).starts_with("<pre>");
      EXPECT_TRUE(pre || t.text.find(u' ') == std::u16string::npos) << body;
      drawn += t.text;
    }
    EXPECT_EQ(Inked(drawn), Inked(p.BodyText())) << body;
  }
}

// A view anywhere down the page draws what the whole page draws there, shifted by the scroll:
// every word whose box (ascent over the baseline, descent under it) meets the view, no other.
TEST(Layout, AScrolledViewDrawsTheWholePagesWordsThere) {
  FontMetrics& fonts = SharedFonts();
  for (const char* body : kFlowPages) {
    std::string html = "<body>";
    for (int i = 0; i < 30; ++i) html += body;
    Page p = Page::Load(html, u"file:///s.html");
    p.SetViewport(300, 100);
    auto whole = Record(p, 0, 1 << 24);
    ASSERT_FALSE(whole.empty());
    int height = p.object().layout().contentHeight();
    for (int sy = 0; sy < height; sy += 37) {
      auto view = Record(p, sy, 100);
      std::size_t shown = 0;
      for (TextRecorder::Text t : whole) {
        double top = t.baseline - fonts.Ascent(t.font);
        bool meets = !(top > sy + 100 || top + (fonts.Ascent(t.font) + fonts.Descent(t.font)) < sy);
        t.baseline -= sy;
        bool drawn = std::find(view.begin(), view.end(), t) != view.end();
        EXPECT_EQ(drawn, meets) << body << " scrolled " << sy << ": " << t.baseline;
        shown += meets;
      }
      EXPECT_EQ(view.size(), shown) << body << " scrolled " << sy;
    }
  }
}

// A text node's words on one line are kept together, not word by word: a page of long
// paragraphs keeps about one entry a line.
TEST(Layout, KeepsOneRunPerLineOfATextNode) {
  std::string html = "<body>";
  for (int i = 0; i < 50; ++i) {
    html += "<p>";
    for (int k = 0; k < 60; ++k) html += "word ";
    html += "</p>";
  }
  Page p = Page::Load(html, u"file:///r.html");
  p.SetViewport(400, 300);
  const Layout& l = p.object().layout();
  auto texts = Record(p, 0, 1 << 24);
  std::vector<double> baselines;
  for (const auto& t : texts) baselines.push_back(t.baseline);
  std::sort(baselines.begin(), baselines.end());
  std::size_t lines = std::unique(baselines.begin(), baselines.end()) - baselines.begin();
  EXPECT_EQ(texts.size(), 3000u);
  EXPECT_EQ(l.runCount(), lines);
}

// Painting reuses the layout until the page or the view changes; loading lays out nothing.
TEST(Layout, LaidOutWhenFirstNeededAndAgainOnlyAfterAChange) {
  Page p = Page::Load("<body><p id=a>some words</p></body>", u"file:///c.html");
  p.SetViewport(400, 300);
  Node* a = ElementObjectOf(p.document3()->getElementById(u"a").Get())->node();
  EXPECT_EQ(a->layoutStamp, 0u);
  Record(p, 0, 300);
  std::uint64_t first = a->layoutStamp;
  EXPECT_NE(first, 0u);
  Record(p, 0, 300);
  EXPECT_EQ(a->layoutStamp, first);
  p.document3()->getElementById(u"a")->put_innerHTML(u"other words");
  auto texts = Record(p, 0, 300);
  EXPECT_NE(a->layoutStamp, first);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, u"other");
  std::uint64_t second = a->layoutStamp;
  p.SetViewport(300, 300);
  Record(p, 0, 300);
  EXPECT_NE(a->layoutStamp, second);
}

// Whether a page is taller than a view, told without laying a tall page out whole: the answer is
// always the whole layout's, also where a negative margin further down pulls the page back up.
TEST(Layout, TellsWhetherThePageIsTallerThanAHeight) {
  std::string tall;
  for (int i = 0; i < 60; ++i) tall += "<p>line " + std::to_string(i) + "</p>";
  const std::string up = "<div style=\"margin-top: -5000px\">back up</div>";
  struct Case {
    const char* name;
    std::string html;
    bool taller;
  } cases[] = {
      {"short", "<body><p>a few words</p></body>", false},
      {"tall", "<body>" + tall + "</body>", true},
      {"tall in a table", "<body><table><tr><td>" + tall + "</td><td>x</td></tr></table></body>",
       true},
      {"pulled back by a style attribute", "<body>" + tall + up + "</body>", false},
      {"pulled back by a sheet",
       "<head><style>.up { margin-top: -5000px }</style></head><body>" + tall +
           "<div class=up>back</div></body>",
       false},
      {"pulled back by a shorthand",
       "<body>" + tall + "<div style=\"margin: -5000px 0 0\">back</div></body>", false},
      {"a hyphen in a name pulls nothing", "<body>" + tall + "<p style=\"margin-top: 2px\">x</p>",
       true},
      {"pulled back only part of the way", "<body>" + tall + tall + tall + tall + up + "</body>",
       true},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(c.html, u"file:///t.html");
    const int whole = Layout(p.model(), 300).contentHeight();
    ASSERT_EQ(whole > 300, c.taller) << c.name << ": the fixture's height is " << whole;
    std::unique_ptr<Layout> probe = Layout::UnlessTallerThan(p.model(), 300, 300);
    ASSERT_EQ(probe == nullptr, c.taller) << c.name;
    if (!probe) continue;
    EXPECT_EQ(probe->contentHeight(), whole) << c.name;
    EXPECT_EQ(probe->runCount(), Layout(p.model(), 300).runCount()) << c.name;
  }
}

// A page that fits keeps the layout that told so; a taller one is laid out when first needed.
TEST(Layout, APageThatFitsIsLaidOutOnceForTheQuestion) {
  Page fits = Page::Load("<body><p id=a>some words</p></body>", u"file:///f.html");
  fits.SetViewport(400, 300);
  EXPECT_FALSE(fits.object().ContentTallerThan(300));
  Node* a = ElementObjectOf(fits.document3()->getElementById(u"a").Get())->node();
  const std::uint64_t stamp = a->layoutStamp;
  EXPECT_NE(stamp, 0u);
  fits.object().layout();
  EXPECT_EQ(a->layoutStamp, stamp);
  EXPECT_TRUE(fits.object().ContentTallerThan(10));
  EXPECT_EQ(a->layoutStamp, stamp);

  std::string html = "<body>";
  for (int i = 0; i < 100; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  Page tall = Page::Load(html + "<p id=z>end</p></body>", u"file:///t.html");
  tall.SetViewport(400, 300);
  EXPECT_TRUE(tall.object().ContentTallerThan(300));
  Node* z = ElementObjectOf(tall.document3()->getElementById(u"z").Get())->node();
  EXPECT_EQ(z->layoutStamp, 0u);
  EXPECT_GT(tall.object().layout().contentHeight(), 300);
  EXPECT_NE(z->layoutStamp, 0u);
}

}  // namespace
}  // namespace host::page
