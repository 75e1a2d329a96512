/*
 * Checks StripTags against a slow reference remover and against hand-written cases. It checks
 * StripMarkupLineBreaks for where line breaks sit relative to the 64-character blocks its search
 * tests, TagFreeLength against the strings it avoids building, and StripLineBreaks. The random
 * tests use fixed seeds so that a failing round can be reproduced from the number they report.
 */
#include "marking/strip_text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The tag remover as first described: find a "<", scan on with a nesting
// counter, delete the stretch, start again. Quadratic; the reference.
std::u16string ReferenceStripTags(std::u16string s) {
  // Each round removes the first "<" through the ">" that brings the nesting depth back to zero,
  // then starts over until no "<" is left; for "<<>>tail" the depth goes 1, 2, 1, 0 at index 3, so
  // four characters go and "tail" stays.
  for (;;) {
    std::size_t lt = s.find(u'<');
    if (lt == std::u16string::npos) return s;
    std::size_t depth = 1, i = lt + 1;
    for (; i < s.size(); ++i) {
      if (s[i] == u'<') ++depth;
      if (s[i] == u'>' && --depth == 0) break;
    }
    // When no ">" brings the depth to zero, i has reached the end and npos erases everything from
    // the "<" onward, matching "an unterminated tag runs to the end".
    s.erase(lt, i < s.size() ? i - lt + 1 : std::u16string::npos);
  }
}

// These cases hold no comments, scripts or other special elements, so the scanner and the
// reference must agree on each; line breaks between tags stay, as StripTags removes only tags.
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

// What is no part of the page's text goes whole, whatever "<" and ">" it holds.
TEST(StripTags, LeavesOutCommentsScriptsStylesAndFormFields) {
  struct Case {
    const char* name;
    std::u16string html, text;
  };
  const Case cases[] = {
      {"style with >", u"<STYLE>p > b{}</STYLE>The", u"The"},
      {"comment with >", u"a<!-- x > y -->b", u"ab"},
      {"comment with <", u"a<!-- <b -->b", u"ab"},
      {"script with <", u"<SCRIPT>if (a < b) x();</SCRIPT>c", u"c"},
      {"script with a near end tag", u"<SCRIPT>s=\"</scriptx>\"</SCRIPT>y", u"y"},
      {"end tag in any case", u"<script>a</Script >b", u"b"},
      {"textarea", u"<TEXTAREA>t &amp; <b></TEXTAREA>x", u"x"},
      {"select", u"<SELECT><OPTION>o</OPTION></SELECT>x", u"x"},
      {"select holding a script", u"<SELECT><SCRIPT>\"</SELECT>\"</SCRIPT></SELECT>z", u"z"},
      {"nested noscript", u"<NOSCRIPT><NOSCRIPT>a</NOSCRIPT>b</NOSCRIPT>c", u"c"},
      {"title and object", u"<TITLE>t</TITLE><OBJECT><P>f</P></OBJECT>o", u"o"},
      {"xmp text stays", u"<XMP>a<b>\nc</XMP>d", u"a<b>\ncd"},
      {"plaintext runs to the end", u"x<PLAINTEXT>a</PLAINTEXT>", u"xa</PLAINTEXT>"},
      {"unterminated script", u"a<SCRIPT>b<", u"a"},
      {"a > outside a tag is text", u"<P>a > b</P>", u"a > b"},
      {"the line feed a PRE drops", u"<PRE>&#10;&#10;x</PRE><PRE>y</PRE>", u"&#10;xy"},
  };
  // The name is streamed into the failure message so that a failing row can be identified among
  // the others.
  for (const auto& c : cases) EXPECT_EQ(StripTags(c.html), c.text) << c.name;
}

TEST(StripMarkupLineBreaks, KeepsTheLineBreaksOfCodeAndRawText) {
  // Breaks inside a tag ("<P\n>") and in text are removed, while those inside the script, comment,
  // XMP and style content are kept.
  EXPECT_EQ(StripMarkupLineBreaks(u"<P\n>a\r\nb</P><SCRIPT>x\ny</SCRIPT><!--c\nd--><XMP>e\nf</XMP>"
                                  u"<STYLE>p\n{}</STYLE>g\nh"),
            u"<P>ab</P><SCRIPT>x\ny</SCRIPT><!--c\nd--><XMP>e\nf</XMP><STYLE>p\n{}</STYLE>gh");
  // With no markup at all, the result must equal plain line-break stripping.
  EXPECT_EQ(StripMarkupLineBreaks(u"a\nb"), StripLineBreaks(u"a\nb"));
}

// Where the line breaks sit decides how much of the markup is scanned: none, only the head, all.
TEST(StripMarkupLineBreaks, FindsLineBreaksWhereverTheySit) {
  // At 200 characters the block loop runs several times. For the "in the last of a block" row (264
  // characters, break at index 63), the blocks 200–263, 136–199 and 72–135 hold none, the block
  // 8–71 does, and the backward scan from 71 finds index 63.
  const std::u16string longText(200, u'x');  // longer than the blocks tested at once
  struct Case {
    const char* name;
    std::u16string html, stripped;
  };
  const Case cases[] = {
      {"none", u"<P>a</P>" + longText, u"<P>a</P>" + longText},
      {"empty", u"", u""},
      {"only at the start", u"\r\n<P>a</P>" + longText, u"<P>a</P>" + longText},
      {"only at the end", u"<P>a</P>" + longText + u"\n", u"<P>a</P>" + longText},
      {"before a long tail", u"a\nb" + longText + u"<B>c</B>", u"ab" + longText + u"<B>c</B>"},
      {"in a script before a long tail", u"<SCRIPT>x\ny</SCRIPT>" + longText,
       u"<SCRIPT>x\ny</SCRIPT>" + longText},
      {"in a block's first character", longText + u"\n" + longText, longText + longText},
      {"in the last of a block", std::u16string(63, u'y') + u"\n" + longText,
       std::u16string(63, u'y') + longText},
  };
  for (const auto& c : cases) EXPECT_EQ(StripMarkupLineBreaks(c.html), c.stripped) << c.name;
}

// TagFreeLength counts the text pieces less their line breaks, so each case is checked against
// actually stripping the tags and then the breaks.
TEST(TagFreeLength, CountsWhatStrippingTagsAndLineBreaksLeaves) {
  const std::u16string cases[] = {
      u"The qu<B>ick</B> fox",
      u"<P>a</P>\r\n<P>b&amp;c</P>",
      u"<SCRIPT>a\nb<c</SCRIPT>d\re",
      u"<XMP>a<b>\r\nc</XMP>d",
      u"x<PLAINTEXT>a\n</PLAINTEXT>",
      u"a <unterminated",
      u"a<!-- x\n > y -->b",
      u"\r\n",
      u"",
  };
  for (const auto& html : cases)
    EXPECT_EQ(TagFreeLength(html), StripLineBreaks(StripTags(html)).size())
        << "case " << (&html - cases);
  // The nine characters offer no "!" or "-" and no letters that begin a script, style, field or
  // raw-text element, so every "<" opens a plain tag and the reference's nesting rule alone
  // decides the result.
  std::mt19937 rng(11);
  const char16_t alphabet[] = u"ab<>\r\n &;";
  for (int round = 0; round < 2000; ++round) {
    std::u16string s;
    int n = static_cast<int>(rng() % 40);
    // rng() % 9 picks only the nine visible characters, never the array's terminating null at
    // index 9.
    for (int i = 0; i < n; ++i) s.push_back(alphabet[rng() % 9]);
    ASSERT_EQ(TagFreeLength(s), StripLineBreaks(ReferenceStripTags(s)).size()) << round;
  }
}

// This is the same generator with another seed, so StripTags itself is held to the reference on
// nesting, stray ">" and unterminated tags.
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

// A CR LF pair, a lone LF and a lone CR each disappear, and text made only of breaks becomes
// empty.
TEST(StripLineBreaks, RemovesCarriageReturnsAndLineFeeds) {
  EXPECT_EQ(StripLineBreaks(u"a\r\nb\nc\rd"), u"abcd");
  EXPECT_EQ(StripLineBreaks(u"\r\n"), u"");
}

}  // namespace
