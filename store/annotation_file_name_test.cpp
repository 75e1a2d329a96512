// Annotation file names against the substitution loop they are defined by.
#include "store/annotation_file_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/text.h"
#include "store/unreadable_file.h"

namespace {

// The defining procedure: each substitution in turn, find the first
// occurrence from the start, delete it, insert the replacement, until none is left.
std::u16string ReferenceName(std::u16string_view address) {
  // The reference works on the code-page bytes, as annotationFileName does. So characters outside
  // the code page have already become whatever the conversion yields.
  std::string s = WideToAnsi(address);
  const std::pair<char, std::string> steps[] = {{'\\', "_"}, {'/', "_"}, {':', ""},
                                                {'*', "_"},  {'?', "!"}, {'"', " "},
                                                {'<', " "},  {'>', " "}, {'|', " "}};
  // No replacement contains a character that a later step replaces, so the order of the steps does
  // not change the result.
  for (const auto& [c, replacement] : steps) {
    for (std::size_t at; (at = s.find(c)) != std::string::npos;) {
      s.erase(at, 1);
      s.insert(at, replacement);
    }
  }
  // No length fitting is done here, so the reference agrees only for names of at most 255 bytes.
  return AnsiToWide(s) + u".html";
}

// Characters outside the code page come out as '!', as the "?" from conversion is then
// substituted. A surrogate pair yields one '!', and spaces are kept untrimmed.
TEST(AnnotationFileNameTest, Table) {
  struct Case {
    const char* name;
    std::u16string address;
    std::u16string expected;
  };
  const Case cases[] = {
      {"empty", u"", u".html"},
      {"url", u"http://host/path?query", u"http__host_path!query.html"},
      {"colon removed", u"a:b", u"ab.html"},
      {"same as without colon", u"ab", u"ab.html"},
      {"question mark", u"a?b", u"a!b.html"},
      {"exclamation kept", u"a!b", u"a!b.html"},
      {"angle brackets", u"a<b>c", u"a b c.html"},
      {"quote and bar", u"a\"b|c", u"a b c.html"},
      {"double backslash", u"a\\\\b", u"a__b.html"},
      {"double slash", u"a//b", u"a__b.html"},
      {"star", u"a*b", u"a_b.html"},
      {"drive letter", u"file:///C:/x/y.htm", u"file___C_x_y.htm.html"},
      {"query 1", u"page?x=1", u"page!x=1.html"},
      {"query 2", u"page?x=2", u"page!x=2.html"},
      {"kept as they are", u"A.b%20#c&d=e~f !", u"A.b%20#c&d=e~f !.html"},
      {"spaces not trimmed", u"  <x>  ", u"   x   .html"},
      {"code page letter", u"caf\u00e9", u"caf\u00e9.html"},
      {"outside the code page", u"a\u4e00b", u"a!b.html"},
      {"surrogate pair is one character", u"a\U0001F600b", u"a!b.html"},
      {"every substituted character", u"\\/:*?\"<>|", u"___!    .html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(annotationFileName(c.address), c.expected) << c.name;
    EXPECT_EQ(ReferenceName(c.address), c.expected) << c.name << " (reference)";
  }
}

// The conversion loses characters outside the code page, so such addresses share one annotation
// file.
TEST(AnnotationFileNameTest, AddressesDifferingOnlyOutsideTheCodePageShareAName) {
  EXPECT_EQ(annotationFileName(u"http://x/\u0410"), annotationFileName(u"http://x/\u4e00"));
  EXPECT_EQ(annotationFileName(u"http://x/\u0410"), annotationFileName(u"http://x/?"));
}

// The fixed seed makes every run use the same addresses. Lengths stay under 40 characters, far
// below the fitting limit, so the reference applies. Both surrogate halves are in the alphabet on
// their own, so unpaired halves occur as well.
TEST(AnnotationFileNameTest, MatchesTheSubstitutionLoopOnRandomAddresses) {
  // Characters that are substituted, that look alike, and some outside the code page.
  const std::u16string alphabet = u"\\/:*?\"<>|_! .a%#&=\u00e9\u20ac\u0410\u4e00\xd83d\xde00";
  std::mt19937 random(20240611);
  for (int n = 0; n < 2000; ++n) {
    std::u16string address;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) address.push_back(alphabet[random() % alphabet.size()]);
    ASSERT_EQ(annotationFileName(address), ReferenceName(address));
  }
}

// The first address gives "http__h_q!" (10 bytes), 240 'x' and ".html" (5 bytes), which is exactly
// 255 and kept. One more 'x' makes 256, so 200 bytes are kept: 10 plus 190 'x'. In the last case
// "http__h_café!" is 13 one-byte characters, leaving 187 'é'.
TEST(AnnotationFileNameTest, NamesTooLongForTheFileSystemKeepAPrefixAndAHash) {
  struct Case {
    const char* name;
    std::u16string address;
    std::u16string expected;
  };
  const std::u16string x(200 - 10, u'x');
  const std::u16string e(200 - 13, u'\u00e9');
  const Case cases[] = {
      {"255 bytes: unchanged", u"http://h/q?" + std::u16string(240, u'x'),
       u"http__h_q!" + std::u16string(240, u'x') + u".html"},
      {"256 bytes", u"http://h/q?" + std::u16string(241, u'x'),
       u"http__h_q!" + x + u"~ec27ab75c83e25af.html"},
      {"5015 bytes", u"http://h/q?" + std::u16string(5000, u'x'),
       u"http__h_q!" + x + u"~6b222927827fa897.html"},
      {"code page letters count one byte each",
       u"http://h/caf\u00e9?" + std::u16string(300, u'\u00e9'),
       u"http__h_caf\u00e9!" + e + u"~7b520a51d8ff8779.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(annotationFileName(c.address), c.expected) << c.name;
    EXPECT_LE(WideToAnsi(annotationFileName(c.address)).size(), 255u) << c.name;
  }
  // Long addresses that differ only beyond the kept part get different files.
  const std::u16string head = u"http://h/?" + std::u16string(300, u'a');
  EXPECT_NE(annotationFileName(head + u"1"), annotationFileName(head + u"2"));
  EXPECT_EQ(annotationFileName(head + u"1").substr(0, 200),
            annotationFileName(head + u"2").substr(0, 200));
}

// 256 bytes is one over the limit and is cut to 200 plus the hash, while 255 is returned
// unchanged.
TEST(FitFileNameTest, HashesTheBytesOfTheWholeName) {
  // FNV-1a 64 of 256 bytes 'a', computed apart from this code.
  EXPECT_EQ(store::FitFileName(std::u16string(256, u'a')),
            std::u16string(200, u'a') + u"~fd2916200943d825.html");
  EXPECT_EQ(store::FitFileName(std::u16string(255, u'a')), std::u16string(255, u'a'));
}

// The name is joined with '/' as code-page bytes, so 'é' appears as the single byte 0xE9. An empty
// folder gives an empty path, not a bare file name.
TEST(AnnotationFilePathTest, JoinsTheFolderAndTheNameAsAnsiText) {
  EXPECT_EQ(store::AnnotationFilePathIn("/data/Marginos", u"http://h/caf\u00e9?x"),
            "/data/Marginos/http__h_caf\xe9!x.html");
  EXPECT_EQ(store::AnnotationFilePathIn("", u"http://h/"), "");
}

// ".unreadable" goes before ".html", with the number added only from 2 upward, and a name without
// ".html" gains it. The 255-byte name overflows once the marker is added, so both results are
// fitted. Only the hash tells them apart, which is why they differ.
TEST(UnreadableFileNameTest, KeepsTheNameRecognisableAndEveryNumberApart) {
  const std::string longName = std::string(250, 'a') + ".html";
  struct Case {
    std::string name;
    int n;
    std::string expected;
  };
  const Case cases[] = {
      {"http__h_page.html", 1, "http__h_page.unreadable.html"},
      {"http__h_page.html", 2, "http__h_page.unreadable.2.html"},
      {"http__h_page.html", 12, "http__h_page.unreadable.12.html"},
      {"no suffix", 1, "no suffix.unreadable.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(store::UnreadableFileName(c.name, c.n), c.expected);
  // A name near the limit is fitted like any other, and each number stays its own.
  const std::string first = store::UnreadableFileName(longName, 1);
  const std::string second = store::UnreadableFileName(longName, 2);
  EXPECT_LE(first.size(), store::kLongestFileName);
  EXPECT_LE(second.size(), store::kLongestFileName);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.substr(0, 200), std::string(200, 'a'));
}

}  // namespace
