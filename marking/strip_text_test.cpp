#include "marking/strip_text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The tag remover as first described: find a "<", scan on with a nesting
// counter, delete the stretch, start again. Quadratic; the reference.
std::u16string ReferenceStripTags(std::u16string s) {
  for (;;) {
    std::size_t lt = s.find(u'<');
    if (lt == std::u16string::npos) return s;
    std::size_t depth = 1, i = lt + 1;
    for (; i < s.size(); ++i) {
      if (s[i] == u'<') ++depth;
      if (s[i] == u'>' && --depth == 0) break;
    }
    s.erase(lt, i < s.size() ? i - lt + 1 : std::u16string::npos);
  }
}

TEST(StripTags, RemovesTagsByNesting) {
  struct Case {
    std::u16string html, text;
  };
  const Case cases[] = {
      {u"The quick fox", u"The quick fox"},
      {u"The qu<B>ick</B> fox", u"The quick fox"},
      {u"<P>a</P>\r\n<P>b&amp;c</P>", u"a\r\nb&amp;c"},
      {u"x<a title=\"<b>\">y</a>z", u"xyz"},  // a "<" inside a tag nests
      {u"a > b", u"a > b"},                   // ">" outside a tag is text
      {u"a <unterminated", u"a "},
      {u"<<>>tail", u"tail"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StripTags(c.html), c.text);
    EXPECT_EQ(ReferenceStripTags(c.html), c.text);
  }
}

TEST(StripTags, AgreesWithTheReferenceOnRandomText) {
  std::mt19937 rng(7);
  const char16_t alphabet[] = u"ab<>\r\n &;";
  for (int round = 0; round < 2000; ++round) {
    std::u16string s;
    int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) s.push_back(alphabet[rng() % 9]);
    ASSERT_EQ(StripTags(s), ReferenceStripTags(s)) << round;
  }
}

TEST(StripLineBreaks, RemovesCarriageReturnsAndLineFeeds) {
  EXPECT_EQ(StripLineBreaks(u"a\r\nb\nc\rd"), u"abcd");
  EXPECT_EQ(StripLineBreaks(u"\r\n"), u"");
}

}  // namespace
