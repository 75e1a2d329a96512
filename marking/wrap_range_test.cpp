#include "marking/wrap_range.h"

#include <gtest/gtest.h>

#include "host/page/page.h"
#include "marking/strip_text.h"
#include "platform/page.h"

namespace {

const std::u16string kOpen = u"[", kClose = u"]";

TEST(InsertStretchTags, WalksAsTheWorkedExamplesSay) {
  struct Case {
    const char* name;
    std::u16string html;
    std::size_t s, l;
    std::u16string expected;
  };
  const Case cases[] = {
      {"plain word", u"The quick fox", 5, 5, u"The [quick] fox"},
      {"into a bold element", u"The qu<B>ick</B> fox", 7, 6, u"The qu<B>[ick]</B>[ fo]x"},
      {"ends right before a tag", u"ab<I>cd</I>", 1, 2, u"[ab]<I>cd</I>"},
      {"starts right after a tag", u"<I>cd</I>ef", 1, 2, u"<I>[cd]</I>ef"},
      {"across two paragraphs", u"<P>one two</P><P>three</P>", 5, 6,
       u"<P>one [two]</P><P>[thr]ee</P>"},
      {"through nested tags", u"a<B><I>b</I></B>c", 1, 3, u"[a]<B><I>[b]</I></B>[c]"},
      {"entities count as written", u"a&amp;b c", 2, 6, u"a[&amp;b] c"},
      {"reaches the end of the text", u"The quick fox", 11, 3, u"The quick [fox]"},
      {"nothing selected", u"abc", 2, 0, u"abc"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InsertStretchTags(c.html, c.s, c.l, kOpen, kClose), c.expected) << c.name;
}

// Marks `word` (its nth occurrence) in a real page and answers the body's HTML.
std::u16string MarkInPage(const std::string& html, const std::u16string& word, int nth = 1) {
  page::Page p = page::Page::Load(html, u"file:///t.html");
  std::u16string text = p.BodyText();
  std::size_t at = std::u16string::npos;
  for (int i = 0; i < nth; ++i) at = text.find(word, at == std::u16string::npos ? 0 : at + 1);
  EXPECT_NE(at, std::u16string::npos);
  p.Select(at, at + word.size());
  ComPtr<IHTMLTxtRange> range = p.document()->get_selection()->createRange().Query<IHTMLTxtRange>();
  WrapRangeInTags(u"<SPAN class=MARK001 id=s1>", u"</SPAN>", range.Get());
  return p.document()->get_body()->get_innerHTML();
}

TEST(WrapRangeInTags, EnclosesTheSelectionInTheRealPage) {
  struct Case {
    const char* name;
    std::string html;
    std::u16string word;
    std::u16string body;
  };
  const Case cases[] = {
      {"plain", "<body>The quick fox</body>", u"quick",
       u"The <SPAN class=MARK001 id=s1>quick</SPAN> fox"},
      {"across a bold element", "<body>The qu<b>ick</b> fox</body>", u"ick f",
       u"The qu<B><SPAN class=MARK001 id=s1>ick</SPAN></B><SPAN class=MARK001 id=s1> f</SPAN>ox"},
      {"entity inside", "<body><p>fish &amp; chips</p></body>", u"& ch",
       u"<P>fish <SPAN class=MARK001 id=s1>&amp; ch</SPAN>ips</P>"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkInPage(c.html, c.word), c.body) << c.name;
}

TEST(WrapRangeInTags, KeepsTheTextAndMarksTheRightOccurrence) {
  const std::string html = "<body><p>one two</p><p>two three</p></body>";
  std::u16string body = MarkInPage(html, u"two", 2);
  EXPECT_EQ(body, u"<P>one two</P><P><SPAN class=MARK001 id=s1>two</SPAN> three</P>");
}

}  // namespace
