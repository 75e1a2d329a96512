// Runs the parser's fuzz check over its seed corpus and the writer's own files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/fuzz/annotation_parse_check.h"
#include "store/store_test_support.h"

namespace {

// Files the writer makes, and near misses of them; the seed corpus is made of these.
std::vector<std::pair<std::string, std::string>> WriterInputs() {
  // Builds records with values the parser must survive: a CR LF pair inside marked text, comment
  // terminators in note text, a lone surrogate in a bookmark, an empty address and bookmark, and a
  // negative timestamp.
  auto doc = store_fuzz::FuzzDoc();
  aNote* note = doc->addAnnotation("http://h/f", "NOTE001", u"65,66");
  note->timestamp = 39083.5;
  note->owner = u"Anna";
  note->markedText = u"marked\r\n\r\ntext";
  note->noteText = u"a --> b --!> c";
  aNote* mark = doc->addAnnotation("http://h/f", "MARK001", u"\u4e00\xd800");
  mark->markedText = u"\u20ac";
  aNote* alt = doc->addAnnotation("", "MARK002", u"");
  alt->timestamp = -1.25;
  const std::vector<aNote*> all{note, mark, alt};
  const std::string file = store::FormatAnnotationFile(u"http://h/\"x\"", all, '.');
  std::string corrupt = file;
  // Drops the comma after the last bookmark code, so DecodeBookmark meets "55296" with no comma
  // after it and the record reads as corrupt; 12 is the length of the text replaced.
  corrupt.replace(corrupt.find("19968,55296,"), 12, "19968,55296");
  std::string lastKind = store::FormatAnnotationFile(u"p", std::vector<aNote*>{note}, '.');
  // Cuts the file before the area's end and adds a kind line with no line end, so the last line is
  // a kind line that is never read.
  lastKind = lastKind.substr(0, lastKind.find("</ANNOTES>")) + "MARK001";
  // The no_annotes input starts 11 bytes after "<ANNOTES>", its 9 characters plus CR LF, so the
  // records follow with no opening line.
  return {
      {"three_records.html", file},
      {"comma_decimal.html", store::FormatAnnotationFile(u"p", all, ',')},
      {"corrupt_bookmark.html", corrupt},
      {"no_annotes.html", file.substr(file.find("<ANNOTES>") + 11)},
      {"kind_on_last_line.html", lastKind},
      {"empty_record_list.html", store::FormatAnnotationFile(u"p", std::vector<aNote*>{}, '.')},
  };
}

// The check must answer an empty string for each writer input; the name in the message tells which
// input broke a property.
TEST(AnnotationParseFuzzTest, WriterFilesKeepTheParserProperties) {
  for (const auto& [name, bytes] : WriterInputs()) {
    EXPECT_EQ(store_fuzz::CheckAnnotationParse(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               bytes.size()),
              "")
        << name;
  }
  // MARGINO_FUZZ_SEED_DIR=store/fuzz/seeds refreshes the seed corpus.
  if (const char* seedDir = std::getenv("MARGINO_FUZZ_SEED_DIR"))
    for (const auto& [name, bytes] : WriterInputs())
      store::testing::WriteBytes(std::string(seedDir) + "/" + name, bytes);
}

// Needs MARGINO_TEST_SOURCE_DIR to find the corpus; counting the files makes an empty seed folder
// fail too.
TEST(AnnotationParseFuzzTest, SeedCorpusKeepsTheParserProperties) {
  const char* root = std::getenv("MARGINO_TEST_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::filesystem::path seeds = std::filesystem::path(root) / "store/fuzz/seeds";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    const std::string bytes = store::testing::ReadBytes(entry.path().string());
    EXPECT_EQ(store_fuzz::CheckAnnotationParse(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               bytes.size()),
              "")
        << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0) << seeds;
}

}  // namespace
