// Random annotations within the format's limits are read back as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "store/annotation_reader.h"
#include "store/annotation_writer.h"
#include "store/store_test_support.h"
#include "store/timestamp_text.h"

namespace {

// Characters of the code page, blanks and controls, and the pieces of comment
// terminators; no "_", so that no value line can be a keyword.
const std::u16string kValueChars =
    u"abcXYZ019 \t.,;:!?-->&<\"'/\\#%=+*()[]{}|~@$^`\u00e9\u00df\u00fc\u00a0\u20ac\u0178"
    u"\u2122\u00ff\x01\x1f\x7f";

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::u16string Line(int maxLength) {
    std::u16string s;
    for (int i = Below(maxLength + 1); i > 0; --i)
      s.push_back(kValueChars[Below(kValueChars.size())]);
    return s;
  }

  // A multi-line value as the reader gives values back: each line trimmed,
  // blank lines only inside.
  std::u16string Value() {
    std::vector<std::u16string> lines;
    for (int i = Below(4); i >= 0; --i) lines.push_back(Trim(Line(30)));
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::u16string v;
    for (std::size_t i = 0; i < lines.size(); ++i) v += (i ? u"\r\n" : u"") + lines[i];
    return v;
  }

  std::u16string Bookmark() {
    std::u16string b;
    for (int i = Below(40); i > 0; --i) b.push_back(static_cast<char16_t>(random_() & 0xFFFF));
    return b;
  }

  double Timestamp() { return std::uniform_real_distribution<double>(-700000, 2958466)(random_); }

 private:
  static std::u16string Trim(std::u16string s) {
    while (!s.empty() && s.front() <= 32) s.erase(s.begin());
    while (!s.empty() && s.back() <= 32) s.pop_back();
    return s;
  }
  std::mt19937 random_;
};

// The timestamp as it comes back: rounded to 15 significant digits.
double Rounded(double t) { return *store::ParseTimestamp(store::FormatTimestamp(t, '.'), '.'); }

TEST(AnnotationRoundTripTest, RandomAnnotationsAreReadBackEqual) {
  support::testing::TempDir dir;
  const std::string path = dir / "page.html";
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Generator g(seed);
    auto written = store::testing::MakeDoc();
    std::vector<aNote*> list;
    const char* kinds[] = {"NOTE001", "MARK001", "MARK002"};
    for (int i = g.Below(8); i >= 0; --i) {
      aNote* a = written->addAnnotation("", kinds[g.Below(3)], g.Bookmark() + char16_t(u'A' + i));
      // A frame address is one line, read back as it stands.
      a->frameAddress = u"http://h/" + g.Line(20);
      a->timestamp = g.Timestamp();
      a->owner = g.Value();
      a->markedText = g.Value();
      if (a->isNote()) a->noteText = g.Value();
      list.push_back(a);
    }
    // Written with one decimal separator and read with the other.
    ASSERT_TRUE(store::WriteAnnotationFileAt(PlatformFileIo(), path, g.Line(30), list,
                                             seed % 2 ? ',' : '.'));
    auto read = store::testing::MakeDoc();
    store::ReadAnnotationFileAt(PlatformFileIo(), path, *read, seed % 2 ? '.' : ',');
    ASSERT_EQ(read->annotations.size(), list.size()) << "seed " << seed;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const aNote& w = *list[i];
      const aNote& r = *read->annotations[i];
      const std::string where = "seed " + std::to_string(seed) + ", record " + std::to_string(i);
      EXPECT_EQ(r.kind, w.kind) << where;
      EXPECT_EQ(r.bookmark, w.bookmark) << where;
      EXPECT_EQ(r.frameAddress, w.frameAddress) << where;
      EXPECT_EQ(r.timestamp, Rounded(w.timestamp)) << where;
      EXPECT_EQ(r.owner, w.owner) << where;
      EXPECT_EQ(r.markedText, w.markedText) << where;
      EXPECT_EQ(r.noteText, w.noteText) << where;
      EXPECT_EQ(r.number, static_cast<std::int32_t>(i) + 1) << where;
    }
  }
}

}  // namespace
