#include "marking/markup_counter.h"

#include <gtest/gtest.h>

#include <random>

#include "marking/strip_text.h"

namespace {

// Known markups with every kind of piece the scanner reads, and tails that a measured markup
// may carry past a cut: end tags as a range's htmlText closes them, and what would change the
// scanner's reading if it were taken as part of what came before.
const std::u16string kKnown[] = {
    u"<P>alpha <B>beta</B> gamma</P><P>d&amp;e&nbsp;f</P>",
    u"<PRE>&#10;&#10;kept&#10;x</PRE><P>after</P>",
    u"<LISTING>&#10;l</LISTING><TEXTAREA>&#10;t\nu</TEXTAREA>z",
    u"<P>a</P><SCRIPT>if (a < b) x = \"</p>\";\n</SCRIPT><P>b</P><!-- c > d --><P>e</P>",
    u"<XMP><b>raw</b>\nline</XMP><P>y</P><STYLE>p > b {}</STYLE>q",
    u"<P>x</P><NOSCRIPT><P>no</P></NOSCRIPT><SELECT><OPTION>o</OPTION></SELECT>w",
    u"<P>one</P><a<b>swallowed</a<b><P>two</P>",
    u"<P>a &gt; b</P>c<!-- open",
    u"<DIV><PLAINTEXT>raw <b>text</b>\n",
    u"&#10;starts with a reference<P>&lt;p&gt;</P>",
    u"",
};

const std::u16string kTails[] = {
    u"",          u"</P>",   u"</B></P>", u"&#10;x", u"#10;", u"0;",   u"<!--",   u"-->",
    u"</SCRIPT>", u"</XMP>", u">",        u"<",      u"\n",   u"text", u"</a<b>",
};

TEST(MarkupCounter, AnswersTagFreeLengthWhereverTheMarkupDeparts) {
  for (const std::u16string& known : kKnown) {
    MarkupCounter counter(known);
    for (std::size_t cut = 0; cut <= known.size(); ++cut)
      for (const std::u16string& tail : kTails) {
        const std::u16string measured = known.substr(0, cut) + tail;
        ASSERT_EQ(counter.TagFreeLength(measured), TagFreeLength(measured))
            << "known \"" << std::string(known.begin(), known.end()) << "\" cut at " << cut
            << " + \"" << std::string(tail.begin(), tail.end()) << "\"";
      }
    // Markups that share nothing, or all, with the known one.
    for (const std::u16string& other : kKnown)
      EXPECT_EQ(counter.TagFreeLength(other), TagFreeLength(other));
  }
}

// The counter reads the known markup only as far as it is asked, in any order of questions.
TEST(MarkupCounter, AnyOrderOfQuestionsOnRandomMarkup) {
  const std::u16string pieces[] = {u"<P>",       u"</P>", u"word ", u"&amp;",      u"&#10;",
                                   u"<PRE>",     u"\n",   u"<!--",  u"-->",        u"<SCRIPT>",
                                   u"</SCRIPT>", u"<",    u">",     u"<TEXTAREA>", u"</TEXTAREA>"};
  std::mt19937 random(20261213);
  for (int page = 0; page < 60; ++page) {
    std::u16string known;
    for (int i = 0; i < 80; ++i) known += pieces[random() % std::size(pieces)];
    MarkupCounter counter(known);
    for (int q = 0; q < 80; ++q) {
      const std::size_t cut = random() % (known.size() + 1);
      const std::u16string measured = known.substr(0, cut) + pieces[random() % std::size(pieces)] +
                                      kTails[q % std::size(kTails)];
      ASSERT_EQ(counter.TagFreeLength(measured), TagFreeLength(measured))
          << "page " << page << " question " << q;
    }
  }
}

}  // namespace
