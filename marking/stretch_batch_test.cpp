// Many stretches in one walk give what one walk per stretch gives, each seeing the tags before it.
#include "marking/stretch_batch.h"

#include <gtest/gtest.h>

#include <random>

#include "marking/strip_text.h"

namespace {

// The reference: InsertStretchTags is applied once per stretch, each call working on the markup
// the previous call returned, so the batch must reproduce the effect of tags that earlier
// stretches have already inserted.
std::u16string OneAfterAnother(std::u16string h, const std::vector<Stretch>& stretches) {
  for (const Stretch& st : stretches) h = InsertStretchTags(h, st.s, st.l, st.open, st.close);
  return h;
}

// The id becomes the single character '0' + id, so stretches 0 to 9 get distinct open tags and any
// misordered open or close shows in the comparison.
Stretch Make(std::size_t s, std::size_t l, int id) {
  std::u16string n(1, static_cast<char16_t>(u'0' + id));
  return {s, l, u"<SPAN id=" + n + u">", u"</SPAN>"};
}

// The "nothing to enclose" row has a zero length and a start past the three counted characters,
// both of which Place skips, so the markup must come back unchanged.
TEST(InsertStretchesTags, MatchesOneWalkPerStretch) {
  struct Case {
    const char* name;
    std::u16string html;
    std::vector<Stretch> stretches;
  } cases[] = {
      {"the same passage twice", u"<P>one two</P>", {Make(5, 3, 1), Make(5, 3, 2)}},
      {"overlapping", u"<P>one two three</P>", {Make(1, 7, 1), Make(5, 9, 2), Make(3, 2, 3)}},
      {"across tags and a comment",
       u"a<B>b</B><!-- c -->d<I>e</I>f",
       {Make(1, 5, 1), Make(2, 3, 2), Make(3, 3, 3)}},
      {"beside script and field",
       u"x<SCRIPT>if (a<b) y();</SCRIPT>z<TEXTAREA>t</TEXTAREA>w",
       {Make(1, 2, 1), Make(2, 2, 2), Make(1, 3, 3)}},
      {"into and out of XMP",
       u"ab<XMP>c<d</XMP>ef<XMP>g</XMP><XMP>h</XMP>i",
       {Make(2, 4, 1), Make(4, 2, 2), Make(3, 2, 3), Make(6, 4, 4), Make(9, 1, 5)}},
      {"to the very end", u"<P>ab</P>cd", {Make(3, 2, 1), Make(1, 4, 2), Make(4, 1, 3)}},
      {"adjacent", u"abcdef", {Make(1, 3, 1), Make(4, 3, 2), Make(3, 2, 3)}},
      {"nothing to enclose", u"abc", {Make(2, 0, 1), Make(9, 1, 2)}},
  };
  // The case name goes into the failure message, so a failing row is identified.
  for (const Case& c : cases)
    EXPECT_EQ(InsertStretchesTags(c.html, c.stretches), OneAfterAnother(c.html, c.stretches))
        << c.name;
}

// Pages made of pieces that the walk treats each in its own way, with stretches anywhere.
TEST(InsertStretchesTags, MatchesOneWalkPerStretchOnMixedMarkup) {
  // Each piece exercises one path of the walk: line breaks are not counted, entities are counted
  // character by character, the content of script, style, textarea and select is not counted, and
  // XMP text is counted but cannot take tags.
  const std::u16string pieces[] = {u"ab",
                                   u"c d",
                                   u"<B>",
                                   u"</B>",
                                   u"<P>",
                                   u"</P>",
                                   u"<!-- c -->",
                                   u"&amp;",
                                   u"\n",
                                   u"<BR>",
                                   u"<SCRIPT>x<y\n</SCRIPT>",
                                   u"<XMP>q<\nr</XMP>",
                                   u"<TEXTAREA>t</TEXTAREA>",
                                   u"<STYLE>p>b{}</STYLE>",
                                   u"<SELECT><OPTION>o</SELECT>",
                                   u"&nbsp;"};
  // A fixed seed makes every trial reproducible from the number reported on failure.
  std::mt19937 random(17);
  for (int trial = 0; trial < 3000; ++trial) {
    std::u16string h;
    const int n = 1 + static_cast<int>(random() % 14);
    for (int i = 0; i < n; ++i) h += pieces[random() % std::size(pieces)];
    // count is the number of characters the walk numbers; a page of tags alone has none, so no
    // stretch can start in it and the trial is skipped.
    const std::size_t count = StripLineBreaks(StripTags(h)).size();
    if (count == 0) continue;
    std::vector<Stretch> stretches;
    const int k = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < k; ++i) {
      // s falls in 1..count and l in 1..count-s+1, so each stretch ends at or before the last
      // character; with count 5 and s 4, l is 1 or 2.
      const std::size_t s = 1 + random() % count;
      stretches.push_back(Make(s, 1 + random() % (count - s + 1), i));
    }
    // ASSERT stops at the first differing page instead of reporting thousands.
    ASSERT_EQ(InsertStretchesTags(h, stretches), OneAfterAnother(h, stretches)) << trial;
  }
}

}  // namespace
