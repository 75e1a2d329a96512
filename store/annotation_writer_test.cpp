// The annotation file writer: the bytes it writes and when it writes none.
#include "store/annotation_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "host/page/html_parser.h"
#include "store/store_test_support.h"
#include "store/timestamp_text.h"

namespace {

using store::testing::ErrorBox;
using store::testing::FolderEntries;
using store::testing::Narrow;
using store::testing::ReadBytes;
using store::testing::ShownBoxes;
using store::testing::WriteBytes;
using testing::ElementsAre;
using testing::IsEmpty;

class WriterTest : public testing::Test {
 protected:
  // Every added annotation gets the same frame address, the timestamp 39083.5 and the owner
  // "Anna"; the note text is empty unless given.
  aNote* Add(const char* kind, std::u16string bookmark, std::u16string marked,
             std::u16string note = {}) {
    aNote* a = doc->addAnnotation("http://h/p?a=1", kind, std::move(bookmark));
    a->timestamp = 39083.5;
    a->owner = u"Anna";
    a->markedText = std::move(marked);
    a->noteText = std::move(note);
    return a;
  }
  // Writes to the fixture's path with "." as the default separator.
  bool Write(std::u16string_view address, std::vector<aNote*> notes, char decimal = '.') {
    return store::WriteAnnotationFileAt(PlatformFileIo(), path, address, notes, decimal);
  }

  support::testing::TempDir dir;
  std::string path = dir / "page.html";
  std::unique_ptr<myDoc> doc = store::testing::MakeDoc();
  host::win::ScopedModalScript boxes;
};

TEST_F(WriterTest, WritesTheFileByteForByte) {
  // The null entry between the two records is skipped. MARK002 gets no note_text section, its
  // empty bookmark an empty line, its owner " Bob " keeps its blanks, and "é" becomes the single
  // byte 0xE9.
  aNote* note = Add("NOTE001", u"AB", u"marked\r\nsecond", u"first\r\n\r\nthird");
  aNote* mark = Add("MARK002", u"", u"m\u00e9");
  mark->owner = u" Bob ";
  ASSERT_TRUE(Write(u"http://h/p?a=1", {note, nullptr, mark}));
  const std::string expected =
      "<html><head>\r\n"
      "<meta name=\"supplementary info\" content=\"Margino v1.0\">\r\n"
      "<meta name=\"base document\" content=\"http://h/p?a=1\">\r\n"
      "<!--\r\n"
      "<MARGINO>\r\n"
      "<ANNOTES>\r\n"
      "NOTE001\r\n"
      "65,66,\r\n"
      "http://h/p?a=1\r\n"
      "note_timestamp:\r\n"
      "39083.5\r\n"
      "note_ownerstamp:\r\n"
      "Anna\r\n"
      "marked_text:\r\n"
      "marked\r\nsecond\r\n"
      "note_text:\r\n"
      "first\r\n\r\nthird\r\n"
      "note_end\r\n"
      "MARK002\r\n"
      "\r\n"
      "http://h/p?a=1\r\n"
      "note_timestamp:\r\n"
      "39083.5\r\n"
      "note_ownerstamp:\r\n"
      " Bob \r\n"
      "marked_text:\r\n"
      "m\xe9\r\n"
      "note_end\r\n"
      "</ANNOTES>\r\n"
      "</MARGINO>\r\n"
      "-->\r\n"
      "</head>\r\n"
      "<body>This Margino contains Metadata like comments and textmarks made on the document "
      "<a href=\"http://h/p?a=1\">http://h/p?a=1</a>.<br>\r\n"
      "You can either quickly install the Margino Browser plugin to see the <i>annotated</i> "
      "document by going to<br>\r\n"
      "<a href=\"http://www.marginos.invalid/download/\">http://www.marginos.invalid/download</a> "
      "or click on the above link for the plain document.\r\n"
      "</body>\r\n"
      "</html>\r\n";
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

TEST_F(WriterTest, ValuesAreConvertedToTheCodePageAndTheirLineBreaksToCrLf) {
  // "€" becomes byte 0x80 and the character U+4E00 becomes "?", in the address as in the values.
  // The bookmark keeps 0x4E00 as 19968 and the lone 0xD83D as 55357.
  aNote* note = Add("NOTE001", u"\u4e00\xd83d", u"a\nb\rc", u"\u20ac\u4e00");
  ASSERT_TRUE(Write(u"http://h/\u4e00", {note}));
  const std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("content=\"http://h/?\">"), std::string::npos);
  // The bookmark alone keeps every 16-bit code.
  EXPECT_NE(bytes.find("\r\n19968,55357,\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("marked_text:\r\na\r\nb\r\nc\r\nnote_text:\r\n\x80?\r\nnote_end"),
            std::string::npos);
}

TEST_F(WriterTest, TheTimestampTakesTheGivenDecimalSeparator) {
  ASSERT_TRUE(Write(u"x", {Add("MARK001", u"A", u"m")}, ','));
  EXPECT_NE(ReadBytes(path).find("note_timestamp:\r\n39083,5\r\nnote_ownerstamp:"),
            std::string::npos);
}

TEST_F(WriterTest, AnEmptyListDeletesTheFile) {
  // Empty, one null and two nulls all count as no annotations: the old file is deleted each time.
  const std::vector<std::vector<aNote*>> lists = {{}, {nullptr}, {nullptr, nullptr}};
  for (const auto& list : lists) {
    WriteBytes(path, "old");
    EXPECT_TRUE(Write(u"x", list));
    EXPECT_FALSE(std::filesystem::exists(path)) << list.size();
  }
  // With no file to delete nothing happens either.
  EXPECT_TRUE(Write(u"x", {}));
  EXPECT_THAT(ShownBoxes(), IsEmpty());
  EXPECT_THAT(FolderEntries(dir.path()), IsEmpty());
}

TEST_F(WriterTest, ReplacesAnOldFileAndLeavesNothingElseBehind) {
  // After the old file is replaced, the folder holds only page.html, so the durable save leaves no
  // other file behind.
  WriteBytes(path, "old contents");
  ASSERT_TRUE(Write(u"x", {Add("MARK001", u"A", u"m")}));
  EXPECT_NE(ReadBytes(path).find("<ANNOTES>"), std::string::npos);
  EXPECT_THAT(FolderEntries(dir.path()), ElementsAre("page.html"));
}

TEST_F(WriterTest, AFileThatCannotBeCreatedShowsTheErrorAndWritesNothing) {
  struct Case {
    const char* name;
    std::string path;
  };
  // Each case must fail, show exactly one box with the saving-failed text and create nothing.
  // ClearModalLog resets the shown boxes between cases.
  const Case cases[] = {
      {"missing folder", dir / "missing/page.html"},
      {"no annotation folder", ""},
      {"name too long", dir / (std::string(300, 'n') + ".html")},
      {"target is a folder", dir.path()},
  };
  for (const Case& c : cases) {
    host::win::ClearModalLog();
    EXPECT_FALSE(store::WriteAnnotationFileAt(PlatformFileIo(), c.path, u"x",
                                              std::vector<aNote*>{Add("MARK001", u"A", u"m")}, '.'))
        << c.name;
    EXPECT_THAT(ShownBoxes(), ElementsAre(ErrorBox(store::kSavingFailedText))) << c.name;
  }
  EXPECT_THAT(FolderEntries(dir.path()), IsEmpty());
}

TEST_F(WriterTest, ThePageAddressCannotBreakTheMarkup) {
  // Quotes and angle brackets in the address are escaped in both the meta content and the link.
  ASSERT_TRUE(Write(u"http://h/\"><script>x</script>", {Add("MARK001", u"A", u"m")}));
  const std::string bytes = ReadBytes(path);
  const std::string escaped = "http://h/&quot;&gt;&lt;script&gt;x&lt;/script&gt;";
  EXPECT_NE(bytes.find("content=\"" + escaped + "\">\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("<a href=\"" + escaped + "\">" + escaped + "</a>.<br>"), std::string::npos);
  EXPECT_EQ(bytes.find("<script>"), std::string::npos);
}

// The attribute values of the file's META "base document" and its first
// link, as a browser reads them.
std::vector<std::u16string> AddressesInMarkup(const std::string& bytes) {
  std::vector<std::u16string> found;
  host::page::NodeRef document = host::page::ParseDocument(bytes);
  for (host::page::Node* n = document.get(); n; n = n->NextInOrder(document.get())) {
    const std::u16string* name = n->GetAttr(u"name");
    if (n->Is(u"meta") && name && *name == u"base document")
      found.push_back(*n->GetAttr(u"content"));
    if (n->Is(u"a") && found.size() == 1) found.push_back(*n->GetAttr(u"href"));
  }
  return found;
}

TEST_F(WriterTest, TheMarkupReadsBackThePageAddress) {
  // Each address already holds text that looks like a character reference, such as "&#65;" or
  // "&lt;". Because "&" is escaped, the parser must decode every one of them back to the literal
  // text.
  const std::u16string cases[] = {
      u"http://h/p?a=&lt;&amp;",
      u"http://h/p?a=<&b=\"c\">",
      u"http://h/p?x=1&y=2#&quot;",
      u"http://h/&#65;&amp",
  };
  for (const std::u16string& address : cases) {
    ASSERT_TRUE(Write(address, {Add("MARK001", u"A", u"m")}));
    EXPECT_THAT(AddressesInMarkup(ReadBytes(path)), ElementsAre(address, address))
        << Narrow(address);
  }
}

TEST_F(WriterTest, NoValueEndsTheCommentEarly) {
  // A comment terminator hidden in any value must not close the comment. The first "-->" after
  // "<!--" must be the real one before </head>, and "--!>" must not appear at all.
  aNote* note = Add("NOTE001", u"A", u"a-->b --!>c", u"x--->y");
  note->owner = u"--!>";
  note->frameAddress = u"http://h/--><b>";
  ASSERT_TRUE(Write(u"x", {note}));
  const std::string bytes = ReadBytes(path);
  const std::size_t open = bytes.find("<!--");
  const std::size_t close = bytes.find("-->", open + 4);
  EXPECT_EQ(bytes.find("--!>"), std::string::npos);
  EXPECT_EQ(bytes.substr(close, 13), "-->\r\n</head>\r");
}

TEST(TimestampTextTest, GeneralFormatWithFifteenDigits) {
  struct Case {
    double value;
    char decimal;
    const char* expected;
  };
  // Values are rounded to 15 significant digits: 45000.999999999999 gives "45001", and the
  // 16-digit 1234567890123456 switches to "1.23456789012346E15". 0.00001 stays plain while
  // 0.000001 becomes "1E-6". Exponents use "E", and the separator replaces the point.
  const Case cases[] = {
      {39083.5, '.', "39083.5"},
      {39083.5, ',', "39083,5"},
      {39083, '.', "39083"},
      {0, '.', "0"},
      {-1.25, '.', "-1.25"},
      {0.25, ',', "0,25"},
      {39083.123456789012345, '.', "39083.123456789"},
      {45000.999999999999, '.', "45001"},
      {0.00001, '.', "0.00001"},
      {0.000001, '.', "1E-6"},
      {123456789012345.0, '.', "123456789012345"},
      {1234567890123456.0, '.', "1.23456789012346E15"},
      {1.5e20, ',', "1,5E20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(store::FormatTimestamp(c.value, c.decimal), c.expected) << c.value;
}

}  // namespace
