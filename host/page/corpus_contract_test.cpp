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

// A range from the body's start copies its markup out of the body's kept markup: byte for byte
// what the serializer writes between the two points, wherever the range ends (every text
// position, and every child boundary of every element).
void PrefixesAreWhatTheSerializerWrites(const std::string& html) {
  Page p = Page::Load(html, u"file:///c.html");
  Document& doc = p.model();
  Node* body = doc.body();
  const TextModel& tm = doc.Text();
  std::vector<DomPoint> ends;
  for (std::size_t pos = 0; pos <= tm.size(); ++pos) ends.push_back(tm.EndPoint(pos));
  for (Node* n = body; n; n = n->NextInOrder(body))
    if (n->IsElement())
      for (std::size_t i = 0; i <= n->ChildCount(); ++i) ends.push_back({n, i});
  std::size_t copied = 0;
  for (const DomPoint& e : ends) {
    const std::optional<std::u16string> before = doc.BodyMarkupBefore(e);
    if (!before) continue;
    ++copied;
    ASSERT_EQ(*before, SerializeBetween({body, 0}, e))
        << Utf16ToUtf8(e.node->IsText() ? e.node->data() : e.node->tag()) << " at " << e.offset;
  }
  EXPECT_GT(copied, ends.size() / 2);
  // Through the range, as the marking measures.
  for (std::size_t pos = 1; pos <= tm.size(); pos += std::max<std::size_t>(1, tm.size() / 20)) {
    ComPtr<IHTMLTxtRange> prefix = RangeAt(p, pos - 1, pos);
    prefix->setEndPoint(u"StartToStart", BodyRange(p).Get());
    EXPECT_EQ(prefix->get_htmlText(), SerializeBetween({body, 0}, doc.EndOf({0, pos}))) << pos;
  }
}

TEST_P(CorpusTest, PrefixesAreWhatTheSerializerWrites) {
  PrefixesAreWhatTheSerializerWrites(Corpus(GetParam()));
}

TEST(HostileFixtures, PrefixesAreWhatTheSerializerWrites) {
  for (const testing::Fixture& f : testing::HostileFixtures()) {
    SCOPED_TRACE(f.name);
    PrefixesAreWhatTheSerializerWrites("<body>" + f.html);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace host::page
