// The entry points as the model calls them: the annotation folder from the
// settings, the decimal separator from the user's locale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "host/win/locale.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "store/annotation_file_name.h"
#include "store/annotation_reader.h"
#include "store/annotation_writer.h"
#include "store/store_test_support.h"
#include "tests/support/scoped_prefix.h"

namespace {

using store::testing::ReadBytes;
using store::testing::ShownBoxes;
using testing::HasSubstr;
using testing::IsEmpty;

// Writes the sDecimal value under the current user's international key. ASSERT_EQ in a void helper
// returns only from the helper, so a failed step leaves the calling test running.
void SetDecimalSeparator(const char* separator) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, host::win::kInternationalKey, KEY_WRITE, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "sDecimal", REG_SZ, separator), ERROR_SUCCESS);
  RegCloseKey(key);
}

class AnnotationStoreTest : public testing::Test {
 protected:
  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  // The expected path in the first test shows how annotationFilePath turns this address, with its
  // "/" and "?", into a file name.
  const std::u16string address = u"http://example.invalid/a?b=1";
};

TEST_F(AnnotationStoreTest, FilesWrittenUnderOneLocaleReadUnderTheOther) {
  // The file is written with a comma separator, so the timestamp 39083.5 must appear as its own
  // line "39083,5".
  SetDecimalSeparator(",");
  auto doc = store::testing::MakeDoc();
  aNote* a = doc->addAnnotation("http://example.invalid/a?b=1", "NOTE001", u"AB");
  a->timestamp = 39083.5;
  a->markedText = u"text";
  a->noteText = u"note";
  ASSERT_TRUE(writeAnnotationFile(address, std::vector<aNote*>{a}));

  const std::string path = prefix.documents() + "/Marginos/http__example.invalid_a!b=1.html";
  EXPECT_EQ(annotationFilePath(address), path);
  EXPECT_THAT(ReadBytes(path), HasSubstr("\r\n39083,5\r\n"));

  // The same file is read under each separator and must give 39083.5 both times, so reading does
  // not depend on the separator the file was written with.
  for (const char* separator : {",", "."}) {
    SetDecimalSeparator(separator);
    auto read = store::testing::MakeDoc();
    readAnnotationFile(address, *read);
    ASSERT_EQ(read->annotations.size(), 1u) << separator;
    EXPECT_EQ(read->annotations[0]->timestamp, 39083.5) << separator;
    EXPECT_EQ(read->annotations[0]->noteText, u"note") << separator;
  }

  // A list whose only entry is null counts as empty: the file is deleted, the call still answers
  // true and no box is shown.
  ASSERT_TRUE(writeAnnotationFile(address, std::vector<aNote*>{nullptr}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

// Reading an address that has no file adds no annotations and shows no box.
TEST_F(AnnotationStoreTest, AnAddressWithoutAFileReadsNothing) {
  auto doc = store::testing::MakeDoc();
  readAnnotationFile(u"http://example.invalid/never", *doc);
  EXPECT_TRUE(doc->annotations.empty());
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

// The address is 32 characters of prefix, 40 terms of 6 characters each ("term", a letter, "+")
// and 7 for "&page=2": 279 in all.
TEST_F(AnnotationStoreTest, APageWithAVeryLongAddressIsSavedAndReadBack) {
  std::u16string longAddress = u"http://example.invalid/search?q=";
  for (int i = 0; i < 40; ++i) longAddress += u"term" + std::u16string(1, u'a' + i % 26) + u"+";
  longAddress += u"&page=2";
  ASSERT_GT(longAddress.size(), 250u);
  auto doc = store::testing::MakeDoc();
  // addAnnotation takes the frame address in the code page, so the address is converted first.
  aNote* a = doc->addAnnotation(WideToAnsi(longAddress), "MARK001", u"AB");
  a->markedText = u"text";
  ASSERT_TRUE(writeAnnotationFile(longAddress, std::vector<aNote*>{a}));
  EXPECT_THAT(ShownBoxes(), IsEmpty());
  EXPECT_TRUE(std::filesystem::exists(annotationFilePath(longAddress)));

  auto read = store::testing::MakeDoc();
  readAnnotationFile(longAddress, *read);
  ASSERT_EQ(read->annotations.size(), 1u);
  // The frame address comes back as the full wide address.
  EXPECT_EQ(read->annotations[0]->frameAddress, longAddress);
  EXPECT_EQ(read->annotations[0]->markedText, u"text");
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

}  // namespace
