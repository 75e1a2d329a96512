// The host's one UTF-8/UTF-16 codec: well-formed text round-trips, malformed
// text becomes replacement characters and never more or fewer.
#include "host/text/utf.h"

#include <gtest/gtest.h>

namespace {

using host::text::Utf16ToUtf8;
using host::text::Utf8ToUtf16;

TEST(Utf, WellFormedTextRoundTrips) {
  for (std::u16string s : {u"", u"plain", u"h\u00E9", u"\u20AC \u4E2D", u"\U0001F600 \U0010FFFF"}) {
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  }
}

TEST(Utf, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"a\xC3", u"a\uFFFD"},                              // cut off
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong, two bytes
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
      {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong, four bytes
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80x", u"\uFFFDx"},                              // a lone continuation byte
      {"\xC3(", u"\uFFFD("},                              // the next byte is kept
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text) << c.bytes;
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600\xDC00"), "\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, 0xD800) + u"a"),
            "\xEF\xBF\xBD"
            "a");
}

}  // namespace
