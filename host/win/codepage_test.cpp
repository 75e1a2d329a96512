// The ANSI code page and UTF-8 conversions: round trips, the default character, bad input.
#include <gtest/gtest.h>

#include "host/win/utf8.h"
#include "platform/text.h"

namespace {

// Each case converts both ways, so encoding and decoding are checked against the same pair.
TEST(CodePage, AnsiAndWideConvertAsWindows1252) {
  struct Case {
    const char* name;
    std::string ansi;
    std::u16string wide;
  };
  // The last case is built with explicit lengths so the embedded zero survives in both strings.
  const Case cases[] = {
      {"ascii", "Note 1", u"Note 1"},
      {"latin-1", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF", u"ÄÖÜäöüß"},
      {"high range", "\x80\x85\x96\x9F", u"\u20AC\u2026\u2013\u0178"},
      {"unassigned bytes", "\x81\x8D", u"\u0081\u008D"},
      {"nbsp and controls", std::string("\xA0\r\n\0", 4), std::u16string(u"\u00A0\r\n\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
    EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
  }
  // Every single byte must survive a round trip, including the unassigned bytes of 0x80..0x9F.
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(AnsiToWide(one)), one) << b;
  }
}

TEST(CodePage, UnrepresentableCharactersBecomeTheDefaultCharacter) {
  EXPECT_EQ(WideToAnsi(u"a\u4E2Db"), "a?b");
  EXPECT_EQ(WideToAnsi(u"x\U0001F600y"), "x?y");  // one character, one '?'
  EXPECT_EQ(WideToAnsi(u"\xD800z"), "?z");        // lone surrogate
}

}  // namespace
