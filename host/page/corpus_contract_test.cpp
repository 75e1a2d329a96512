// Round trip and slice consistency, table-driven over the small corpus in testdata/.
#include <gtest/gtest.h>

#include "host/page/charset.h"
#include "host/page/page_test_support.h"

namespace host::page {
namespace {

using testing::BodyRange;
using testing::Corpus;
using testing::CorpusNames;
using testing::Dump;
using testing::RangeAt;
using testing::StripTags;

class CorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusTest, RoundTripIsStable) {
  Page p = Page::Load(Corpus(GetParam()), u"file:///c.html");
  std::u16string h1 = p.BodyHtml();
  Page q = Page::Load(Utf16ToUtf8(u"<body>" + h1), u"file:///c.html", "text/html; charset=utf-8");
  EXPECT_EQ(q.BodyHtml(), h1);
  EXPECT_EQ(q.BodyText(), p.BodyText());
  EXPECT_EQ(Dump(q.model().body()), Dump(p.model().body()));
}

TEST_P(CorpusTest, PastingTheBodyBackChangesNothing) {
  Page p = Page::Load(Corpus(GetParam()), u"file:///c.html");
  std::u16string before = p.BodyHtml(), dump = Dump(p.model().body());
  ComPtr<IHTMLTxtRange> d = BodyRange(p);
  std::u16string h = d->get_htmlText();
  EXPECT_EQ(h, before);
  d->put_text(u"");
  EXPECT_EQ(p.BodyText(), u"");
  d->pasteHTML(h);
  EXPECT_EQ(p.BodyHtml(), before);
  EXPECT_EQ(Dump(p.model().body()), dump);
}

// The slice property: the tag-free text of any range's htmlText is the
// stretch of the body's tag-free text between its end points.
TEST_P(CorpusTest, RangesAreSlicesOfTheBody) {
  Page p = Page::Load(Corpus(GetParam()), u"file:///c.html");
  std::u16string bodyFree = StripTags(BodyRange(p)->get_htmlText());
  std::size_t n = p.BodyText().size();
  ASSERT_GT(n, 0u);
  std::size_t step = std::max<std::size_t>(1, n / 12);
  for (std::size_t s = 0; s < n; s += step)
    for (std::size_t e = s + 1; e <= n; e += step) {
      ComPtr<IHTMLTxtRange> r = RangeAt(p, s, e);
      std::u16string slice = StripTags(r->get_htmlText());
      ComPtr<IHTMLTxtRange> prefix = RangeAt(p, s, e);
      prefix->setEndPoint(u"StartToStart", BodyRange(p).Get());
      std::u16string upTo = StripTags(prefix->get_htmlText());
      ASSERT_LE(slice.size(), upTo.size());
      EXPECT_EQ(bodyFree.substr(0, upTo.size()), upTo) << "range " << s << ".." << e;
      EXPECT_EQ(upTo.substr(upTo.size() - slice.size()), slice) << "range " << s << ".." << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace host::page
