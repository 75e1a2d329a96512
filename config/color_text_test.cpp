#include "config/color_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorText, TextsToColours) {
  struct Case {
    const char* text;
    COLORREF color;    // HexToColor
    std::int32_t rgb;  // HexToRgb
  };
  const Case cases[] = {
      {"#123456", RGB(0x12, 0x34, 0x56), static_cast<std::int32_t>(RGB(0x12, 0x34, 0x56))},
      {"#ffff66", RGB(0xFF, 0xFF, 0x66), static_cast<std::int32_t>(RGB(0xFF, 0xFF, 0x66))},
      // Without "#" the preview still reads the digits; the dialog sees no colour.
      {"X33CC33", COLOR_NONE, static_cast<std::int32_t>(RGB(0x33, 0xCC, 0x33))},
      {"#", COLOR_NONE, -1},
      {"", COLOR_NONE, -1},
      {"#12345", COLOR_NONE, -1},
      {"#1234567", COLOR_NONE, -1},
      // A hand-edited value with other characters is no colour at all.
      {"#GG0000", COLOR_NONE, -1},
      {"#12 456", COLOR_NONE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToColor(c.text), c.color);
    EXPECT_EQ(HexToRgb(c.text), c.rgb);
  }
}

TEST(ColorText, ColoursToTexts) {
  EXPECT_EQ(ColorToHex(RGB(0x12, 0x34, 0x56)), "#123456");
  EXPECT_EQ(ColorToHex(RGB(0xab, 0xcd, 0xef)), "#ABCDEF");
  EXPECT_EQ(ColorToHex(0), "#000000");
  EXPECT_EQ(ColorToHex(RGB(5, 0, 0)), "#050000");
  // Eight digits: the pairs at positions 5-6, 3-4, 1-2 as they stand.
  EXPECT_EQ(ColorToHex(COLOR_NONE), "#FFFF1F");
  for (const char* text : {"#000000", "#FFFFFF", "#0A0B0C", "#33CC33"})
    EXPECT_EQ(ColorToHex(HexToColor(text)), text);
}

}  // namespace
