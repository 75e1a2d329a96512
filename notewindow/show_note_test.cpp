// Where a floating note window goes, and the size it opens with.
#include "notewindow/show_note.h"

#include <gtest/gtest.h>

#include "notewindow/t_note.h"

namespace {

// The view starts 100 pixels down, so text above y 100 is clipped before placing.
constexpr SIZE kScreen{1280, 1024};
constexpr RECT kView{0, 100, 1280, 1000};

// Each case passes height 200 and a 1280×1024 screen. In "cursor near the right edge", 1200−1200
// is not above 0 and 1200+1200 is not below 1280. Since 1200 > 640, the window is centred at
// min(600, 80) = 80.
TEST(PlaceBesideText, AboveBelowBesideAndCentred) {
  struct Case {
    const char* name;
    RECT text;
    POINT cursor;
    LONG width;
    PopupPlace expected;
  } cases[] = {
      {"cursor near the top: above, right edge at the cursor",
       {300, 500, 700, 540},
       {600, 505},
       200,
       {400, 290, 200, 200}},
      {"cursor near the bottom: below",
       {300, 500, 700, 540},
       {600, 538},
       200,
       {400, 550, 200, 200}},
      {"no room above: at the cursor's height, left of the text",
       {300, 150, 700, 190},
       {600, 152},
       200,
       {90, 152, 200, 200}},
      {"no room below: bottom edge at the cursor",
       {300, 900, 700, 940},
       {600, 939},
       200,
       {400, 739, 200, 200}},
      {"cursor near the left edge: left edge at the cursor",
       {50, 500, 400, 540},
       {120, 505},
       200,
       {120, 290, 200, 200}},
      {"overlapping, no room left: right of the text",
       {100, 150, 500, 190},
       {300, 152},
       200,
       {510, 152, 200, 200}},
      {"overlapping, no room either side: centred on the cursor",
       {20, 150, 1260, 190},
       {600, 152},
       200,
       {500, 152, 200, 200}},
      {"too wide either way, cursor right of the middle",
       {300, 500, 700, 540},
       {650, 505},
       700,
       {300, 290, 700, 200}},
      {"too wide either way, cursor near the right edge",
       {300, 500, 700, 540},
       {1200, 505},
       1200,
       {80, 290, 1200, 200}},
      {"too wide either way, cursor left of the middle",
       {300, 500, 700, 540},
       {600, 505},
       700,
       {250, 290, 700, 200}},
      {"text above the view is clipped to it",
       {300, 50, 700, 300},
       {600, 120},
       200,
       {90, 120, 200, 200}},
  };
  // In the clipped case, text top 50 becomes 100. The cursor at 120 is nearer the top (20 vs 180),
  // but 100−210 is negative, so y is 120. That lies inside rows 100–300, so the window goes left
  // of the text: 300−210 = 90.
  for (const Case& c : cases)
    EXPECT_EQ(PlaceBesideText(c.text, kView, c.cursor, c.width, 200, kScreen), c.expected)
        << c.name;
}

// Width and height are fitted separately; -5 falls back to 200 like 0 does.
TEST(FloatingSize, FirstShowingRememberedAndAbsurd) {
  struct Case {
    const char* name;
    NoteRect remembered;
    SIZE expected;
  } cases[] = {
      {"never shown", {}, {200, 200}},
      {"resized", {5, 6, 350, 250}, {350, 250}},
      {"negative or zero", {0, 0, -5, 0}, {200, 200}},
      {"larger than the screen", {0, 0, 5000, 3000}, {1280, 1024}},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatingSize(c.remembered, kScreen), c.expected) << c.name;
}

// The cursor moves the top-left corner, which is pulled back so the whole window stays within
// 0..screen−size.
TEST(PlaceAtCursor, StaysOnTheScreen) {
  EXPECT_EQ(PlaceAtCursor({10, 20}, 200, 200, kScreen), (PopupPlace{10, 20, 200, 200}));
  EXPECT_EQ(PlaceAtCursor({1250, 1000}, 200, 200, kScreen), (PopupPlace{1080, 824, 200, 200}));
  EXPECT_EQ(PlaceAtCursor({-40, -3}, 200, 200, kScreen), (PopupPlace{0, 0, 200, 200}));
}

// Only the length is checked, and the first character is skipped, so "x20304a" parses too. Frame
// colours subtract 60 with byte wraparound: 0x20 = 32 gives 228, 0x30 = 48 gives 244, 0x4A = 74
// gives 14; 255 gives 195 and 128 gives 68.
TEST(NoteColours, TextAndWrappingFrame) {
  EXPECT_EQ(NoteColourFromText("#FFEE80"), RGB(0xFF, 0xEE, 0x80));
  EXPECT_EQ(NoteColourFromText("x20304a"), RGB(0x20, 0x30, 0x4A));
  EXPECT_EQ(NoteColourFromText("#123"), CLR_INVALID);
  EXPECT_EQ(NoteColourFromText("#1234567"), CLR_INVALID);
  // Components below 60 wrap to high values: a dark note gets a light frame.
  EXPECT_EQ(FrameColourOf(RGB(0x20, 0x30, 0x4A)), RGB(228, 244, 14));
  EXPECT_EQ(FrameColourOf(RGB(255, 255, 128)), RGB(195, 195, 68));
}

}  // namespace
