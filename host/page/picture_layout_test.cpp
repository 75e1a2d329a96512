// Pictures, floats and text alignment as laid out: the boxes of pictures and of the text around
// them, and what painting draws for a picture and for one that cannot be shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/page/layout.h"
#include "host/page/page.h"
#include "host/page/page_objects.h"
#include "host/page/page_test_support.h"
#include "host/page/painter.h"

namespace host::page {
namespace {

class Drawn final : public Painter {
 public:
  struct Image {
    double x, y, w, h;
  };
  struct Text {
    double x, baseline;
    std::u16string text;
  };
  void FillRect(double, double, double, double, Color) override {}
  void DrawText(double x, double baseline, std::u16string_view t, const FontSpec&, Color) override {
    texts.push_back({x, baseline, std::u16string(t)});
  }
  void DrawLine(double, double, double, double, double, Color, BorderStyle) override { ++lines; }
  void DrawMarker(double x, double baseline, std::u16string_view t, const FontSpec&,
                  Color) override {
    markers.push_back({x, baseline, std::u16string(t)});
  }
  void DrawImage(double x, double y, double w, double h, const DecodedImage&) override {
    images.push_back({x, y, w, h});
  }
  std::vector<Image> images;
  std::vector<Text> texts, markers;
  int lines = 0;
};

// A page beside the fixtures' pictures (red.png 40 x 30, green.jpg 48 x 24, blue.gif 32 x 20),
// laid out 600 pixels wide: the body's content runs from x 8 to 592.
struct PictureLaid {
  Page page;
  Drawn drawn;
  Rect box(const std::u16string& id) const {
    Rect r{-1, -1, -1, -1};
    ComPtr<IHTMLElement> e = page.document3()->getElementById(id);
    EXPECT_TRUE(e) << "no element " << std::string(id.begin(), id.end());
    if (e) {
      EXPECT_TRUE(page.object().layout().BoxOf(ElementObjectOf(e.Get())->node(), &r));
    }
    return r;
  }
  const Drawn::Text* text(std::u16string_view word) const {
    for (const auto& t : drawn.texts)
      if (t.text == word) return &t;
    ADD_FAILURE() << "not drawn: " << std::string(word.begin(), word.end());
    return nullptr;
  }
};

PictureLaid LayPictures(const std::string& body, const std::string& doctype = "<!DOCTYPE html>") {
  std::u16string url = u"file://";
  for (char c : testing::SourceDir() + "/tests/pages/pictures/page.html") url += char16_t(c);
  PictureLaid l{Page::Load(doctype + "<html><body>" + body + "</body></html>", url), {}};
  l.page.SetViewport(600, 1 << 20);
  l.page.Paint(l.drawn);
  return l;
}

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

TEST(PictureLayout, SizeFromStyleAttributesOrThePicture) {
  struct Case {
    const char* img;
    int width, height;
  } cases[] = {
      {"src=red.png", 40, 30},
      {"src=green.jpg", 48, 24},
      {"src=blue.gif", 32, 20},
      {"src=red.png width=80", 80, 60},  // one given: the proportions kept
      {"src=red.png height=15", 20, 15},
      {"src=red.png width=10 height=50", 10, 50},
      {"src=red.png width=\"25%\"", 146, 110},  // of the body's 584
      {"src=red.png width=90 style=\"width: 20px\"", 20, 15},
      {"src=red.png style=\"height: 60px\"", 80, 60},
      {"src=red.png width=0", 0, 0},
      {"src=red.png width=-5 height=abc", 40, 30},  // no number: as if not given
      {"src=red.png width=99999999999 height=7", 30000, 7},
      {"src=missing.png", 16, 16},
      {"src=missing.png width=50 height=40", 50, 40},
      {"src=missing.png width=50", 50, 16},
      {"src=.", 16, 16},          // a folder
      {"src=/dev/zero", 16, 16},  // a device
      {"src=page.html", 16, 16},  // not a picture (the page itself)
      {"", 16, 16},               // no source at all
      {"src=red.png style=\"display: none\"", -1, -1},
  };
  for (const Case& c : cases) {
    PictureLaid l = LayPictures(std::string("<p><img id=i ") + c.img + "></p>");
    Rect r{-1, -1, -1, -1};
    ComPtr<IHTMLElement> e = l.page.document3()->getElementById(u"i");
    ASSERT_TRUE(e);
    bool shown = l.page.object().layout().BoxOf(ElementObjectOf(e.Get())->node(), &r);
    if (c.width < 0) {
      EXPECT_FALSE(shown) << c.img;
      continue;
    }
    ASSERT_TRUE(shown) << c.img;
    EXPECT_EQ(Width(r), c.width) << c.img;
    EXPECT_EQ(Height(r), c.height) << c.img;
  }
}

// Without a size, a picture that cannot be shown is as wide as its alt text and a frame.
TEST(PictureLayout, AltBoxHoldsItsTextClipped) {
  PictureLaid l = LayPictures(
      "<p><img id=a src=missing.png alt=\"Gone\"> <img id=b src=missing.png "
      "alt=\"A far longer alternative text\" width=40 height=30> <img id=c "
      "src=missing.png alt=\"Tall\" width=60 height=8><img id=d src=red.png alt=x></p>");
  Rect a = l.box(u"a"), b = l.box(u"b");
  double gone = SharedFonts().Width(u"Gone", FontSpec{16, false, false, 0, false});
  EXPECT_NEAR(Width(a), gone + 4, 1);
  EXPECT_GE(Height(a), 16);
  // Alt text is drawn as no text of the page: its prefix that fits in each frame, none in a
  // frame lower than a line, and none for a picture that shows.
  std::vector<std::u16string> alts;
  for (const auto& m : l.drawn.markers) alts.push_back(m.text);
  ASSERT_EQ(alts.size(), 2u);
  EXPECT_EQ(alts[0], u"Gone");
  EXPECT_TRUE(std::u16string(u"A far longer alternative text").starts_with(alts[1]));
  EXPECT_LT(alts[1].size(), 10u);
  EXPECT_LE(SharedFonts().Width(alts[1], FontSpec{16, false, false, 0, false}), Width(b) - 4);
  for (const auto& t : l.drawn.texts) EXPECT_NE(t.text, u"Gone");
  ASSERT_EQ(l.drawn.images.size(), 1u);
  EXPECT_EQ(l.drawn.images[0].w, 40);
  EXPECT_GE(l.drawn.lines, 12);  // three frames of four sides
}

// A picture in a line stands on the text's baseline and takes its room among the words.
TEST(PictureLayout, InlinePictureSitsOnTheBaselineBetweenWords) {
  PictureLaid l = LayPictures("<p id=p>left <img id=i src=red.png> right</p>");
  Rect i = l.box(u"i");
  const Drawn::Text* left = l.text(u"left");
  const Drawn::Text* right = l.text(u"right");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(i.bottom, static_cast<int>(left->baseline));
  EXPECT_EQ(left->baseline, right->baseline);
  EXPECT_GT(i.left, left->x);
  EXPECT_GE(right->x, i.right);
  EXPECT_GE(Height(l.box(u"p")), 30);
  ASSERT_EQ(l.drawn.images.size(), 1u);
  EXPECT_EQ(l.drawn.images[0].x, i.left);
  EXPECT_EQ(l.drawn.images[0].y, i.top);
}

// A line that opens with a picture, the page's first or a later one, has no run of its own
// before its first word: the word starts one.
TEST(PictureLayout, WordsAfterAPictureThatOpensALine) {
  for (const char* body : {"<img id=i src=red.png>after it",
                           "<p>before<br><img id=i "
                           "src=missing.png>after it</p>"}) {
    PictureLaid l = LayPictures(body);
    Rect i = l.box(u"i");
    const Drawn::Text* after = l.text(u"after");
    ASSERT_TRUE(after) << body;
    EXPECT_GE(after->x, i.right) << body;
    EXPECT_EQ(static_cast<int>(after->baseline), i.bottom) << body;
  }
}

// Words flow beside a float while it lasts, then back at the block's edge; a float that the
// line cannot hold beside its words goes below the line.
TEST(PictureLayout, LinesFlowBesideFloatsAndBelowThem) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i) + " ";
  for (const char* side : {"left", "right"}) {
    bool left = std::string(side) == "left";
    PictureLaid l = LayPictures(std::string("<img id=f src=red.png height=60 align=") + side +
                                "><p id=p>" + words + "</p>");
    Rect f = l.box(u"f");
    EXPECT_EQ(Height(f), 60) << side;
    EXPECT_EQ(left ? f.left : f.right, left ? 8 : 592) << side;
    int beside = 0, below = 0;
    for (const auto& t : l.drawn.texts) {
      bool nextTo = t.baseline - 12 < f.bottom;
      if (nextTo) {
        ++beside;
        if (left)
          EXPECT_GE(t.x, f.right) << side;
        else
          EXPECT_LT(t.x, f.left) << side;
      } else if (t.x < 20) {
        ++below;
      }
    }
    EXPECT_GT(beside, 0) << side;
    EXPECT_GT(below, 0) << side;  // lines after the float start at the block's edge again
  }
  // The same with the CSS property, and one float after words of the line.
  PictureLaid css = LayPictures("<p>a <img id=f src=blue.gif style=\"float: right\"> b</p>");
  EXPECT_EQ(css.box(u"f").right, 592);
  EXPECT_EQ(css.box(u"f").top, css.box(u"f").top);
  EXPECT_LT(css.text(u"b")->x, 100);
}

TEST(PictureLayout, ClearGoesBelowFloats) {
  PictureLaid l = LayPictures(
      "<img id=f src=red.png align=left height=100><p id=p style=\"clear: left\">x</p>"
      "<img id=g src=red.png align=right height=100>y<br id=br clear=all>z");
  Rect f = l.box(u"f"), p = l.box(u"p"), g = l.box(u"g");
  EXPECT_GE(p.top, f.bottom);
  EXPECT_LT(l.text(u"y")->baseline, g.bottom);
  EXPECT_GT(l.text(u"z")->baseline, g.bottom);
  // Clearing the other side does not move a block.
  PictureLaid r = LayPictures(
      "<img id=f src=red.png align=left height=100><p id=p style=\"clear: right\">x</p>");
  EXPECT_LT(r.box(u"p").top, r.box(u"f").bottom);
}

// A cell holds its floats: it grows to them, and the next row starts below.
TEST(PictureLayout, FloatsStayInTheirCell) {
  PictureLaid l = LayPictures(
      "<table><tr><td id=c><img id=f src=red.png height=90 align=left>a</td>"
      "<td id=d>b</td></tr><tr><td id=e>c</td></tr></table><p id=after>after</p>");
  Rect c = l.box(u"c"), f = l.box(u"f"), d = l.box(u"d"), e = l.box(u"e");
  EXPECT_GE(c.bottom, f.bottom);
  EXPECT_GE(e.top, f.bottom);
  EXPECT_GT(l.text(u"b")->x, d.left);
  EXPECT_LT(l.text(u"b")->x, d.left + 5);  // the float of the cell before is not beside it
  EXPECT_LT(l.text(u"after")->x, 20);
}

// Lines move by the room left at their end; the alignment is inherited and given by the align
// attribute of blocks, headings and cells, and by CENTER.
TEST(PictureLayout, TextAlignment) {
  double w = SharedFonts().Width(u"word", FontSpec{16, false, false, 0, false});
  struct Case {
    const char* markup;
    double left;  // where "word" starts
  } cases[] = {
      {"<p>word</p>", 8},
      {"<p style=\"text-align: right\">word</p>", 592 - w},
      {"<p style=\"text-align: center\">word</p>", 300 - w / 2},
      {"<p style=\"text-align: justify\">word</p>", 8},  // set as left-aligned
      {"<p align=right>word</p>", 592 - w},
      {"<div align=center><p>word</p></div>", 300 - w / 2},
      {"<div style=\"text-align: right\"><p style=\"text-align: left\">word</p></div>", 8},
      {"<center><p>word</p></center>", 300 - w / 2},
      {"<p align=bogus>word</p>", 8},
      {"<img src=red.png align=left><p align=center>word</p>", 48 + (592 - 48 - w) / 2},
  };
  for (const Case& c : cases) {
    PictureLaid l = LayPictures(c.markup);
    const Drawn::Text* t = l.text(u"word");
    ASSERT_TRUE(t) << c.markup;
    EXPECT_NEAR(t->x, c.left, 0.51) << c.markup;
  }
  PictureLaid h = LayPictures(
      "<h1 align=center id=h>Title</h1><table width=200><tr><td align=right "
      "id=td>r</td></tr><tr><th id=th>h</th></tr></table>");
  double title = SharedFonts().Width(u"Title", FontSpec{32, true, false, 0, false});
  EXPECT_NEAR(h.text(u"Title")->x, 300 - title / 2, 0.51);
  Rect td = h.box(u"td");
  EXPECT_NEAR(h.text(u"r")->x + SharedFonts().Width(u"r", FontSpec{16, false, false, 0, false}),
              td.right - 2, 1);
  Rect th = h.box(u"th");
  double hw = SharedFonts().Width(u"h", FontSpec{16, true, false, 0, false});
  EXPECT_NEAR(h.text(u"h")->x, (th.left + th.right) / 2.0 - hw / 2, 1);
}

// Old pages leave pictures alone on their lines in quirks mode: such a line is as tall as its
// pictures; in standards mode it keeps the room of the text below the baseline.
TEST(PictureLayout, LineOfPicturesOnly) {
  PictureLaid quirks = LayPictures("<div id=d><img src=red.png></div>", "");
  PictureLaid standard = LayPictures("<div id=d><img src=red.png></div>");
  EXPECT_EQ(Height(quirks.box(u"d")), 30);
  EXPECT_GT(Height(standard.box(u"d")), 30);
}

// Repaints and new layouts of the same page decode nothing again; one picture used twice is
// decoded once.
TEST(PictureLayout, PicturesAreDecodedOncePerDocument) {
  PictureLaid l =
      LayPictures("<img src=red.png><img src=red.png><img src=blue.gif><img src=missing.png>");
  EXPECT_EQ(l.page.model().images().decodes(), 2u);
  l.page.SetViewport(300, 500);
  Drawn again;
  l.page.Paint(again);
  l.page.Paint(again);
  EXPECT_EQ(again.images.size(), 6u);
  EXPECT_EQ(l.page.model().images().decodes(), 2u);
}

// Pictures change nothing in the page: its markup and text stay as they were.
TEST(PictureLayout, LayoutLeavesTheMarkupAlone) {
  std::string body = testing::Corpus("pictures");
  Page p = Page::Load(body, u"file:///c.html");
  std::u16string before = p.BodyHtml(), text = p.BodyText();
  p.SetViewport(500, 400);
  Drawn d;
  p.Paint(d);
  EXPECT_EQ(p.BodyHtml(), before);
  EXPECT_EQ(p.BodyText(), text);
}

}  // namespace
}  // namespace host::page
