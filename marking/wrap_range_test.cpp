/*
 * Tests the marking at two levels. InsertStretchTags is run on bare markup strings with "[" and
 * "]" as tags, and WrapRangeInTags on pages loaded through the host page model, after which the
 * body's innerHTML is compared. The string cases fix how S and L count tag-free characters from 1,
 * and how a stretch closes before each tag inside it and opens again after. The page cases select
 * an occurrence of a word in the body text and mark it. One of them also reloads the expected
 * markup to check that the page's text is unchanged.
 */
#include "marking/wrap_range.h"

#include <gtest/gtest.h>

#include "host/page/page.h"
#include "marking/strip_text.h"
#include "platform/page.h"

namespace {

// One-character tags keep the expected strings readable: in "The quick fox" with s 5 and l 5, "["
// goes before the fifth tag-free character, q, and "]" before the tenth, the space after k.
const std::u16string kOpen = u"[", kClose = u"]";

// Keeps each UTF-16 unit below 0x80 and turns any other into '?', so Page::Load, which takes a
// std::string, can read the ASCII case bodies below.
std::string Narrow(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) r += static_cast<char>(c < 0x80 ? c : '?');
  return r;
}

TEST(InsertStretchTags, WalksAsTheWorkedExamplesSay) {
  struct Case {
    const char* name;
    std::u16string html;
    std::size_t s, l;
    std::u16string expected;
  };
  // Trace of "into a bold element": with s 7 and l 6 the stretch covers i, c, k, space, f, o. It
  // opens after <B>, closes before </B>, opens again after it, and closes before x, the 13th
  // character. With l 0, InsertStretchTags returns the markup unchanged.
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
      {"comment holding >", u"a<!-- > -->The quick", 2, 5, u"a<!-- > -->[The q]uick"},
      {"script holding <", u"<SCRIPT>a<b</SCRIPT>The quick", 5, 5,
       u"<SCRIPT>a<b</SCRIPT>The [quick]"},
      {"across a script", u"ab<SCRIPT>x</SCRIPT>cd", 2, 2, u"a[b]<SCRIPT>x</SCRIPT>[c]d"},
      {"across a textarea", u"ab<TEXTAREA>t</TEXTAREA>cd", 2, 2, u"a[b]<TEXTAREA>t</TEXTAREA>[c]d"},
      {"> outside a tag is counted", u"a > b c", 5, 1, u"a > [b] c"},
      {"starts inside XMP", u"a<XMP>bc</XMP>de", 3, 3, u"a<XMP>bc</XMP>[de]"},
      {"ends inside XMP", u"ab<XMP>cd</XMP>e", 2, 2, u"a[b]<XMP>cd</XMP>e"},
      {"ends with XMP", u"ab<XMP>cd</XMP>e", 2, 3, u"a[b]<XMP>cd</XMP>e"},
      {"XMP line feeds not counted", u"<XMP>a\nb</XMP>cd", 4, 1, u"<XMP>a\nb</XMP>c[d]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InsertStretchTags(c.html, c.s, c.l, kOpen, kClose), c.expected) << c.name;
}

// Marks `word` (its nth occurrence) in a real page and answers the body's HTML.
std::u16string MarkInPage(const std::string& html, const std::u16string& word, int nth = 1) {
  host::page::Page p = host::page::Page::Load(html, u"file:///t.html");
  std::u16string text = p.BodyText();
  std::size_t at = std::u16string::npos;
  // Each pass searches from one past the previous hit, and the first pass from 0, so nth 2 finds
  // the second occurrence.
  for (int i = 0; i < nth; ++i) at = text.find(word, at == std::u16string::npos ? 0 : at + 1);
  EXPECT_NE(at, std::u16string::npos);
  // Positions are in BodyText, the same text the find ran on, so the selection covers exactly the
  // found word.
  p.Select(at, at + word.size());
  ComPtr<IHTMLTxtRange> range = p.document()->get_selection()->createRange().Query<IHTMLTxtRange>();
  // The result is read back from the live body rather than taken from the rewritten string, so it
  // shows the page's serialization, with upper-case tag names.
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
  // In "across a bold element" the mark is split into two SPANs carrying the same id, because the
  // stretch closes before </B> and opens again after it.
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

// Marks next to what is no part of the page's text land on exactly the
// passage, and leave scripts, styles, comments and form fields as they were.
TEST(WrapRangeInTags, MarksExactlyThePassageBesideScriptsStylesAndFields) {
  struct Case {
    const char* name;
    std::string html;
    std::u16string word;
    int nth;
    std::u16string body;
  };
  // In "across a script" the searched word holds the \r\n that the body text puts between the
  // paragraphs, while the script's own line feed stays inside SCRIPT and gets no tag.
  const Case cases[] = {
      {"after a style holding >", "<body><style>p > b{}</style>The quick fox", u"quick", 1,
       u"<STYLE>p > b{}</STYLE>The <SPAN class=MARK001 id=s1>quick</SPAN> fox"},
      {"after a comment holding >", "<p>a<!-- x > y -->b</p><p>The quick fox</p>", u"quick", 1,
       u"<P>a<!-- x > y -->b</P><P>The <SPAN class=MARK001 id=s1>quick</SPAN> fox</P>"},
      {"after a script holding <", "<body><script>if (a < b) x();</script><p>The quick fox</p>",
       u"quick", 1,
       u"<SCRIPT>if (a < b) x();</SCRIPT><P>The <SPAN class=MARK001 id=s1>quick</SPAN> fox</P>"},
      {"last word before a script", "<p>The quick fox</p><script>var a=1;</script>", u"fox", 1,
       u"<P>The quick <SPAN class=MARK001 id=s1>fox</SPAN></P><SCRIPT>var a=1;</SCRIPT>"},
      {"last word before a blank", "<body>The quick fox </body>", u"fox", 1,
       u"The quick <SPAN class=MARK001 id=s1>fox</SPAN> "},
      {"first word after a script", "<body><script>a<b</script> The quick", u"The", 1,
       u"<SCRIPT>a<b</SCRIPT> <SPAN class=MARK001 id=s1>The</SPAN> quick"},
      {"across a script", "<p>The quick</p><script>a<b\nc</script><p>brown fox</p>",
       u"quick\r\nbrown", 1,
       u"<P>The <SPAN class=MARK001 id=s1>quick</SPAN></P><SCRIPT>a<b\nc</SCRIPT>"
       u"<P><SPAN class=MARK001 id=s1>brown</SPAN> fox</P>"},
      {"text in a textarea is not the page's",
       "<p>one</p><textarea>quick</textarea><p>quick fox</p>", u"quick", 1,
       u"<P>one</P><TEXTAREA>quick</TEXTAREA><P><SPAN class=MARK001 id=s1>quick</SPAN> fox</P>"},
      {"across a select", "<p>one <select><option>o</option></select> two</p>", u"one two", 1,
       u"<P><SPAN class=MARK001 id=s1>one </SPAN><SELECT><OPTION>o</OPTION></SELECT>"
       u"<SPAN class=MARK001 id=s1> two</SPAN></P>"},
      {"from before a PRE starting with a line feed", "<p>intro</p><pre>\n\nleading</pre>",
       u"\r\n\r\nlead", 1, u"<P>intro</P><PRE><SPAN class=MARK001 id=s1>&#10;lead</SPAN>ing</PRE>"},
      {"before PLAINTEXT with line feeds", "<p>The quick fox</p><plaintext>a\n<b>x\n", u"quick", 1,
       u"<P>The <SPAN class=MARK001 id=s1>quick</SPAN> fox</P><PLAINTEXT>a\n<b>x\n"},
      {"after XMP with line feeds", "<xmp>a\n<b>x</b></xmp><p>The quick fox</p>", u"quick", 1,
       u"<XMP>a\n<b>x</b></XMP><P>The <SPAN class=MARK001 id=s1>quick</SPAN> fox</P>"},
  };
  // This page is loaded only to read the body text before marking, since MarkInPage loads and
  // marks its own copy.
  for (const auto& c : cases) {
    host::page::Page p = host::page::Page::Load(c.html, u"file:///t.html");
    const std::u16string text = p.BodyText();
    EXPECT_EQ(MarkInPage(c.html, c.word, c.nth), c.body) << c.name;
    // Loading the expected markup afresh must give the same body text, which shows that the marks
    // add or drop no visible character.
    host::page::Page q = host::page::Page::Load("<body>" + Narrow(c.body), u"file:///t.html");
    EXPECT_EQ(q.BodyText(), text) << c.name;
  }
}

TEST(WrapRangeInTags, KeepsTheTextAndMarksTheRightOccurrence) {
  const std::string html = "<body><p>one two</p><p>two three</p></body>";
  // The second "two" is the one in the second paragraph, so only that paragraph gets a SPAN and
  // the first stays as written.
  std::u16string body = MarkInPage(html, u"two", 2);
  EXPECT_EQ(body, u"<P>one two</P><P><SPAN class=MARK001 id=s1>two</SPAN> three</P>");
}

}  // namespace
