// The annotation parser and reader: records, the queue rules, corrupt files.
#include "store/annotation_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "model/model_test_support.h"
#include "store/annotation_writer.h"
#include "store/store_test_support.h"
#include "store/timestamp_text.h"
#include "tests/support/scoped_prefix.h"

namespace {

using store::testing::ErrorBox;
using store::testing::kReadingTime;
using store::testing::kReadingUser;
using store::testing::ShownBoxes;
using store::testing::WriteBytes;
using testing::ElementsAre;
using testing::IsEmpty;

// What a test compares of an annotation.
struct Read {
  // The fields of an annotation the tests compare; number is the model's running number, which
  // starts at 1 for a fresh document.
  std::u16string kind, bookmark, frame;
  double timestamp;
  std::u16string owner, marked, note;
  std::int32_t number;
  friend bool operator==(const Read&, const Read&) = default;
  // Each UTF-16 unit is cut down to one char, which is enough for failure messages with ASCII
  // text.
  friend std::ostream& operator<<(std::ostream& os, const Read& r) {
    auto n = [](const std::u16string& s) { return std::string(s.begin(), s.end()); };
    return os << "{" << n(r.kind) << "|" << n(r.bookmark) << "|" << n(r.frame) << "|" << r.timestamp
              << "|" << n(r.owner) << "|" << n(r.marked) << "|" << n(r.note) << "|#" << r.number
              << "}";
  }
};

// In the model's order, which is the order in which annotations were added.
std::vector<Read> Contents(myDoc& doc) {
  std::vector<Read> out;
  for (const auto& a : doc.annotations)
    out.push_back({a->kind, a->bookmark, a->frameAddress, a->timestamp, a->owner, a->markedText,
                   a->noteText, a->number});
  return out;
}

// Each line gets CR LF, the last one too, so FromText gives back exactly these lines.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// "65,66," decodes to the bookmark "AB" (65 is 'A', 66 is 'B'); as the first record added, its
// number is 1.
const std::string kNoteRecord = Lines(
    {"NOTE001", "65,66,", "http://h/", "note_timestamp:", "39083.5", "note_ownerstamp:", "Anna",
     "marked_text:", "the text", "note_text:", "a note", "note_end"});
const Read kNote{u"NOTE001", u"AB", u"http://h/", 39083.5, u"Anna", u"the text", u"a note", 1};
// "67," decodes to "C"; a mark has no note_text section, so its note stays empty, and read after
// kNote it gets number 2.
const std::string kMarkRecord = Lines({"MARK001", "67,", "f", "note_timestamp:", "1",
                                       "note_ownerstamp:", "o", "marked_text:", "m", "note_end"});
const Read kMark{u"MARK001", u"C", u"f", 1, u"o", u"m", u"", 2};

class ParserTest : public testing::Test {
 protected:
  // Checks on every parse that the queue is left empty, whatever the outcome.
  store::ParseOutcome Parse(const std::string& text, char decimal = '.') {
    AnnotationLines lines = AnnotationLines::FromText(text);
    const auto outcome = store::TryParseAnnotationLines(*doc, lines, decimal);
    EXPECT_TRUE(lines.empty());
    return outcome;
  }
  std::unique_ptr<myDoc> doc = store::testing::MakeDoc();
};

TEST_F(ParserTest, Records) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Read> expected;
  };
  // In the suffix case, MARKER and NOTE_X count as kinds because only the first four letters are
  // compared; an empty bookmark line decodes to an empty bookmark. In the leading-blanks case,
  // BeginsWith skips the blanks, but " NOT" is not "NOTE", so no note text is read. In the
  // blank-lines case, the trimmed lines joined by CR LF give "\r\nfirst\r\n\r\nthird\r\n\r\n", and
  // trimming the whole leaves "first\r\n\r\nthird". In the code page case, "8364," is the euro
  // sign and the byte 0x80 decodes to it too; only an entity right after "--" is restored.
  const Case cases[] = {
      {"a note", "<ANNOTES>\r\n" + kNoteRecord + "</ANNOTES>\r\n", {kNote}},
      {"no <ANNOTES> line", kNoteRecord + "x\r\n", {}},
      {"empty", "", {}},
      {"<ANNOTES> found on a trimmed line",
       "junk\r\n  <ANNOTES> tail\r\n" + kNoteRecord + "x",
       {kNote}},
      {"<annotes> is not the keyword", "<annotes>\r\n" + kNoteRecord + "x", {}},
      {"a mark has no note text",
       Lines({"<ANNOTES>", "MARK001", "67,", "f", "note_timestamp:", "1.5", "note_ownerstamp:", "o",
              "marked_text:", "m", "note_text:", "not read as a note", "note_end", "x"}),
       {{u"MARK001", u"C", u"f", 1.5, u"o", u"m", u"", 1}}},
      {"a kind with a suffix",
       Lines({"<ANNOTES>",
              "MARKER",
              "",
              "",
              "note_timestamp:",
              "2",
              "note_ownerstamp:",
              "marked_text:",
              "note_end",
              "NOTE_X",
              "68,",
              "",
              "note_timestamp:",
              "3",
              "note_ownerstamp:",
              "marked_text:",
              "note_text:",
              "n",
              "note_end",
              "x"}),
       {{u"MARKER", u"", u"", 2, u"", u"", u"", 1}, {u"NOTE_X", u"D", u"", 3, u"", u"", u"n", 2}}},
      {"the kind line as it stands; leading blanks make it no note",
       Lines({"<ANNOTES>", " NOTE001 ", "", "f", "note_timestamp:", "2", "note_ownerstamp:", "o",
              "marked_text:", "m", "note_text:", "n", "note_end", "x"}),
       {{u" NOTE001 ", u"", u"f", 2, u"o", u"m", u"", 1}}},
      {"a blank middle line is kept, outer ones are not",
       Lines({"<ANNOTES>", "NOTE001", "", "f", "note_timestamp:", "2", "note_ownerstamp:", "o",
              "marked_text:", "m", "note_text:", "", "  first ", "", "\tthird", " ", "note_end",
              "x"}),
       {{u"NOTE001", u"", u"f", 2, u"o", u"m", u"first\r\n\r\nthird", 1}}},
      {"the owner is trimmed",
       Lines({"<ANNOTES>", "MARK001", "", "f", "note_timestamp:", " 2 ",
              "note_ownerstamp:", " Anna Maria\t", "marked_text:", "m", "note_end", "x"}),
       {{u"MARK001", u"", u"f", 2, u"Anna Maria", u"m", u"", 1}}},
      {"anything between records",
       "<ANNOTES>\r\n" + kNoteRecord + "between\r\n</ANNOTES>\r\n" + kMarkRecord + "x",
       {kNote, kMark}},
      {"the kind on the last line is not read", "<ANNOTES>\r\n" + kNoteRecord + "NOTE001", {kNote}},
      {"the kind on the last line, with a line end",
       "<ANNOTES>\r\n" + kNoteRecord + "MARK001\r\n",
       {kNote}},
      {"a record cut short keeps what it has",
       Lines({"<ANNOTES>", "MARK001", "70,", "f", "note_timestamp:", "2", "note_ownerstamp:", "o"}),
       {{u"MARK001", u"F", u"f", 2, u"o", u"", u"", 1}}},
      {"a kind line with nothing after it", "<ANNOTES>\r\nMARK001\r\n", {}},
      {"a comma in the timestamp when the locale has a point",
       Lines({"<ANNOTES>", "MARK001", "", "f", "note_timestamp:", "39083,5",
              "note_ownerstamp:", "o", "marked_text:", "m", "note_end", "x"}),
       {{u"MARK001", u"", u"f", 39083.5, u"o", u"m", u"", 1}}},
      {"code page text",
       Lines({"<ANNOTES>", "MARK001", "8364,", "http://h/\xe9", "note_timestamp:", "2",
              "note_ownerstamp:", "J\xfcrgen", "marked_text:", "\x80 5", "note_end", "x"}),
       {{u"MARK001", u"\u20ac", u"http://h/\u00e9", 2, u"J\u00fcrgen", u"\u20ac 5", u"", 1}}},
      {"escaped comment terminators are restored",
       Lines({"<ANNOTES>", "NOTE001", "", "http://h/--&gt;", "note_timestamp:", "2",
              "note_ownerstamp:", "--!&gt;", "marked_text:", "a--&gt;b--&amp;gt;",
              "note_text:", "&gt;--&amp;", "note_end", "x"}),
       {{u"NOTE001", u"", u"http://h/-->", 2, u"--!>", u"a-->b--&gt;", u"&gt;--&", 1}}},
  };
  // A fresh document for each case, so the numbers start again at 1.
  for (const Case& c : cases) {
    doc = store::testing::MakeDoc();
    EXPECT_EQ(Parse(c.text), store::ParseOutcome::kComplete) << c.name;
    EXPECT_EQ(Contents(*doc), c.expected) << c.name;
  }
}

TEST_F(ParserTest, CorruptRecordsKeepWhatWasReadBeforeThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Read> expected;
  };
  // A record whose timestamp fails has already been added with the model's defaults before its
  // fields were read, so it stays with the reading time and user and number 2; "65," decodes to
  // "A".
  const Read defaults{u"MARK001", u"A", u"f", kReadingTime, kReadingUser, u"", u"", 2};
  const std::string head = "<ANNOTES>\r\n" + kNoteRecord;
  // Every bookmark case fails in DecodeBookmark before anything is added: a part with no comma
  // after it, a non-digit, an empty part, a blank (it is no digit), and a code above 0xFFFF.
  const Case cases[] = {
      {"bookmark without its last comma", head + Lines({"MARK001", "65,66", "f", "x"}), {kNote}},
      {"bookmark part not a number", head + Lines({"MARK001", "65,x,", "f", "x"}), {kNote}},
      {"bookmark with an empty part", head + Lines({"MARK001", "65,,", "f", "x"}), {kNote}},
      {"bookmark with a blank", head + Lines({"MARK001", " 65,", "f", "x"}), {kNote}},
      {"bookmark code above 16 bits", head + Lines({"MARK001", "65536,", "f", "x"}), {kNote}},
      {"timestamp not a number",
       head + Lines({"MARK001", "65,", "f", "note_timestamp:", "yesterday", "note_ownerstamp:", "o",
                     "marked_text:", "m", "note_end", kNoteRecord.c_str()}),
       {kNote, defaults}},
      {"timestamp over two lines",
       head + Lines({"MARK001", "65,", "f", "note_timestamp:", "1", "2", "note_ownerstamp:", "x"}),
       {kNote, defaults}},
      {"timestamp missing",
       head + Lines({"MARK001", "65,", "f", "note_timestamp:", "note_ownerstamp:", "x"}),
       {kNote, defaults}},
  };
  // Once a record is corrupt, the records after it are never read, which is why the trailing
  // kNoteRecord never appears twice.
  for (const Case& c : cases) {
    doc = store::testing::MakeDoc();
    EXPECT_EQ(Parse(c.text), store::ParseOutcome::kCorrupt) << c.name;
    EXPECT_EQ(Contents(*doc), c.expected) << c.name;
  }
}

TEST_F(ParserTest, TellsAFileReadWholeFromOneCutShort) {
  struct Case {
    const char* name;
    std::string text;
    bool whole;
    bool heldAB = false;  // the model holds the note record's bookmark before the read
  };
  // Whole means the area was closed by "</ANNOTES>" and no record ran out of lines; the outcome
  // stays complete either way.
  const std::string area = "<ANNOTES>\r\n" + kNoteRecord + kMarkRecord;
  const Case cases[] = {
      {"records and the area's end", area + "</ANNOTES>\r\n", true},
      {"no records", "<ANNOTES>\r\n</ANNOTES>\r\n", true},
      {"cut between records", area, false},
      {"cut inside a note's text", area.substr(0, area.find("a note") + 2), false},
      {"cut inside a mark", area.substr(0, area.rfind("note_end")), false},
      {"cut after a kind line", area + "MARK001\r\n", false},
      {"no record area", "<html>just a page</html>", false},
      {"a skipped record cut short", "<ANNOTES>\r\n" + kNoteRecord.substr(0, 40), false, true},
  };
  for (const Case& c : cases) {
    doc = store::testing::MakeDoc();
    // Holding "AB" makes the model skip the note record, so the cut is seen by the skip and not by
    // the field reader.
    if (c.heldAB) doc->addAnnotation("other", "MARK001", u"AB");
    AnnotationLines lines = AnnotationLines::FromText(c.text);
    // Starts at the wrong answer so that a value left unwritten fails the test.
    bool whole = !c.whole;
    EXPECT_EQ(store::TryParseAnnotationLines(*doc, lines, '.', &whole),
              store::ParseOutcome::kComplete)
        << c.name;
    EXPECT_EQ(whole, c.whole) << c.name;
  }
}

// "AB" is in the model before the read, so both copies of the record are skipped; nextNumber stays
// 2 because only the model's own addition took a number.
TEST_F(ParserTest, ABookmarkAlreadyInTheModelSkipsTheRecord) {
  doc->addAnnotation("other", "MARK001", u"AB");
  const std::string text = "<ANNOTES>\r\n" + kNoteRecord + kNoteRecord + "x";
  ASSERT_EQ(Parse(text), store::ParseOutcome::kComplete);
  ASSERT_EQ(doc->annotations.size(), 1u);
  EXPECT_EQ(doc->annotations[0]->frameAddress, u"other");
  EXPECT_EQ(doc->nextNumber, 2);
}

// Each annotation the parser adds sends MSG_ANNOTATION_ADDED with CHANNEL_TAG, in the order of the
// records.
TEST(ParserAnnouncementTest, EveryAddedAnnotationIsAnnouncedOnTheChannel) {
  model::testing::ChannelWindow channel;
  model::testing::ChannelMarker marker;
  marker.owner = channel.window();
  myDoc doc(&marker, model::testing::Fixed());
  AnnotationLines lines =
      AnnotationLines::FromText("<ANNOTES>\r\n" + kNoteRecord + kMarkRecord + "x");
  ASSERT_EQ(store::TryParseAnnotationLines(doc, lines, '.'), store::ParseOutcome::kComplete);
  std::vector<std::int32_t> announced;
  for (const auto& m : channel.messages)
    if (m.msg == MSG_ANNOTATION_ADDED && m.wParam == CHANNEL_TAG) announced.push_back(m.number);
  EXPECT_THAT(announced, ElementsAre(1, 2));
}

// Lines given as strings instead of file text; the lines around the record stand for the page's
// comment markers and are skipped.
TEST_F(ParserTest, TakesLinesThatDoNotComeFromAFile) {
  support::testing::ScopedPrefix prefix;  // the locale is read from the registry
  host::win::ScopedModalScript boxes;
  std::vector<std::string> lines;
  for (const char* l : {"<HEAD><!--", "<ANNOTES>", "MARK001", "65,", "f", "note_timestamp:", "2",
                        "note_ownerstamp:", "o", "marked_text:", "m", "note_end", "--></HEAD>"})
    lines.emplace_back(l);
  parseAnnotationLines(*doc, AnnotationLines(std::move(lines)));
  EXPECT_EQ(Contents(*doc), (std::vector<Read>{{u"MARK001", u"A", u"f", 2, u"o", u"m", u"", 1}}));
  EXPECT_THAT(ShownBoxes(), IsEmpty());
  // A bookmark "1" with no comma after it is corrupt, so this call alone shows the corrupt-file
  // box.
  parseAnnotationLines(
      *doc, AnnotationLines(std::vector<std::string>{"<ANNOTES>", "MARK001", "1", "f", "x"}));
  EXPECT_THAT(ShownBoxes(), ElementsAre(ErrorBox(store::kCorruptFileText)));
}

// "a\r\r\n" gives "a" at the first CR and then an empty line ended by the CR LF pair; a NUL byte
// stays inside its line.
TEST(AnnotationLinesTest, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
      {"\r\n", {""}},
      {"a\n\n", {"a", ""}},
      {"a\r\r\n", {"a", ""}},
      {std::string("a\0b", 3), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    AnnotationLines q = AnnotationLines::FromText(c.text);
    std::vector<std::string> got;
    while (!q.empty()) got.emplace_back(q.take());
    EXPECT_EQ(got, c.lines);
  }
}

class ReadFileTest : public testing::Test {
 protected:
  // Reads with '.' as the decimal separator; the boxes member records each error box instead of
  // showing it.
  void ReadInto(myDoc& d, FileIo& io = PlatformFileIo()) {
    store::ReadAnnotationFileAt(io, path, d, '.');
  }
  support::testing::TempDir dir;
  std::string path = dir / "page.html";
  std::unique_ptr<myDoc> doc = store::testing::MakeDoc();
  host::win::ScopedModalScript boxes;
};

// Neither a missing file nor an empty path adds anything or shows a box.
TEST_F(ReadFileTest, AMissingFileReadsAsNothing) {
  ReadInto(*doc);
  store::ReadAnnotationFileAt(PlatformFileIo(), "", *doc, '.');
  EXPECT_TRUE(doc->annotations.empty());
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

// A path through a plain file fails with ENOTDIR and counts as no file; a folder at the path is a
// read error, which shows the loading box.
TEST_F(ReadFileTest, OnlyAMissingFileReadsAsNothing) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // answers the path to read
    bool reported;
  };
  const Case cases[] = {
      {"no file", [&] { return dir / "none.html"; }, false},
      {"no folder", [&] { return dir / "none/page.html"; }, false},
      {"a file where the folder would be",
       [&] {
         WriteBytes(dir / "plain", "x");
         return dir / "plain/page.html";
       },
       false},
      {"a folder at the path",
       [&] {
         std::filesystem::create_directory(dir / "folder.html");
         return dir / "folder.html";
       },
       true},
  };
  for (const Case& c : cases) {
    host::win::ClearModalLog();
    store::ReadAnnotationFileAt(PlatformFileIo(), c.make(), *doc, '.');
    EXPECT_TRUE(doc->annotations.empty()) << c.name;
    EXPECT_EQ(ShownBoxes(), c.reported
                                ? std::vector<std::string>{ErrorBox(store::kLoadingFailedText)}
                                : std::vector<std::string>{})
        << c.name;
  }
}

// The second read finds every bookmark held already, so nothing is added and nextNumber stays 3;
// the mark's empty bookmark is skipped as well.
TEST_F(ReadFileTest, ReadingTheSameFileTwiceAddsNothingTheSecondTime) {
  WriteBytes(path, "<ANNOTES>\r\n" + kNoteRecord +
                       Lines({"MARK001", "", "f", "note_timestamp:", "1", "note_ownerstamp:", "o",
                              "marked_text:", "m", "note_end", "x"}));
  ReadInto(*doc);
  ASSERT_EQ(doc->annotations.size(), 2u);
  ReadInto(*doc);
  EXPECT_EQ(doc->annotations.size(), 2u);
  EXPECT_EQ(doc->nextNumber, 3);
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

// A note made on a marked passage shares the mark's bookmark; both records
// come back, and a second read of the file still adds nothing.
TEST_F(ReadFileTest, RecordsOfOneFileSharingABookmarkAreAllRead) {
  // The set of held bookmarks is taken before the first record is added, so the later records on
  // "AB" in the same read are still added.
  const std::string markOnAB =
      Lines({"MARK001", "65,66,", "http://h/", "note_timestamp:", "1", "note_ownerstamp:", "o",
             "marked_text:", "the text", "note_end"});
  WriteBytes(path, "<ANNOTES>\r\n" + markOnAB + kNoteRecord + kNoteRecord);
  ReadInto(*doc);
  const Read mark{u"MARK001", u"AB", u"http://h/", 1, u"o", u"the text", u"", 1};
  Read note2 = kNote, note3 = kNote;
  note2.number = 2;
  note3.number = 3;
  EXPECT_EQ(Contents(*doc), (std::vector<Read>{mark, note2, note3}));
  ReadInto(*doc);
  EXPECT_EQ(Contents(*doc), (std::vector<Read>{mark, note2, note3}));
  EXPECT_THAT(ShownBoxes(), IsEmpty());
}

// The parser stops at the record whose bookmark lacks its last comma, so the note after it is not
// read and the box appears once.
TEST_F(ReadFileTest, ACorruptFileShowsTheErrorOnce) {
  WriteBytes(path, "<ANNOTES>\r\n" + kNoteRecord + "MARK001\r\n65,66\r\nf\r\n" + kNoteRecord);
  ReadInto(*doc);
  EXPECT_EQ(Contents(*doc), std::vector<Read>{kNote});
  EXPECT_THAT(ShownBoxes(), ElementsAre(ErrorBox(store::kCorruptFileText)));
}

// Fails every read with one error.
// A channel window that hands each announced annotation to a callback, as the
// bar does while its nested UI runs.
class AnnouncementWindow {
 public:
  // Replaces the window procedure with a stub bound to this object; the destructor puts the old
  // procedure back before destroying the window and freeing the stub.
  AnnouncementWindow() {
    WNDCLASS wc;
    wc.lpszClassName = "ReaderAnnouncementTest";
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "ReaderAnnouncementTest", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
    stub_ = CreateWndProcStub(&StubMethodOf<&AnnouncementWindow::Proc>, this);
    old_ = SetWindowProc(window_, stub_);
  }
  ~AnnouncementWindow() {
    SetWindowProc(window_, old_);
    DestroyWindow(window_);
    FreeWndProcStub(stub_);
  }
  HWND window() const { return window_; }
  std::function<void(aNote*)> onAdded;

 private:
  LRESULT Proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // lParam points at the pointer to the annotation just added; the message still goes on to the
    // old procedure.
    if (msg == MSG_ANNOTATION_ADDED && onAdded) onAdded(*reinterpret_cast<aNote**>(lParam));
    return CallWindowProc(old_, h, msg, wParam, lParam);
  }
  HWND window_ = nullptr;
  WNDPROC stub_ = nullptr;
  WNDPROC old_ = nullptr;
};

// Each UTF-16 unit as a decimal number with a comma after it, the form DecodeBookmark reads: "AB"
// gives "65,66,".
std::string Encoded(std::u16string_view bookmark) {
  std::string line;
  for (char16_t c : bookmark) line += std::to_string(static_cast<unsigned>(c)) + ",";
  return line;
}

std::string MarkRecord(std::u16string_view bookmark, const char* marked) {
  const std::string encoded = Encoded(bookmark);
  return Lines({"MARK001", encoded.c_str(), "f", "note_timestamp:", "3", "note_ownerstamp:", "o",
                "marked_text:", marked, "note_end"});
}

// The first announcement erases every other annotation, the existing one too, and the second
// erases the annotation being announced. The parser must neither touch them nor lose its copy of
// the held bookmarks. The third record is still skipped because its bookmark was copied when
// reading began, so three records are announced and the first and fourth remain.
TEST(ParseWhileAnnouncingTest, AnnotationsFreedMeanwhileAreNeverTouched) {
  model::testing::ChannelMarker marker;
  AnnouncementWindow bar;
  marker.owner = bar.window();
  myDoc doc(&marker, model::testing::Fixed());
  // Long enough to live on the heap, so that a freed one is caught.
  const std::u16string existing = u"an existing annotation's bookmark";
  doc.addAnnotation("f", "MARK001", existing);
  int announced = 0;
  bar.onAdded = [&](aNote* added) {
    ++announced;
    // While the first is announced the page unloads and its annotations go;
    // the second goes while it is announced.
    if (announced == 1)
      std::erase_if(doc.annotations, [&](const auto& a) { return a.get() != added; });
    if (announced == 2)
      std::erase_if(doc.annotations, [&](const auto& a) { return a.get() == added; });
  };
  AnnotationLines lines = AnnotationLines::FromText(
      "<ANNOTES>\r\n" + MarkRecord(u"first bookmark, read", "one") +
      MarkRecord(u"second bookmark, gone while announced", "two") + MarkRecord(existing, "same") +
      MarkRecord(u"fourth bookmark, read", "four") + "x");
  EXPECT_EQ(store::TryParseAnnotationLines(doc, lines, '.'), store::ParseOutcome::kComplete);
  std::vector<std::pair<std::u16string, std::u16string>> read;
  for (const auto& a : doc.annotations) read.emplace_back(a->bookmark, a->markedText);
  // The record of a bookmark the model held when reading began is skipped.
  EXPECT_THAT(
      read,
      ElementsAre(std::pair<std::u16string, std::u16string>{u"first bookmark, read", u"one"},
                  std::pair<std::u16string, std::u16string>{u"fourth bookmark, read", u"four"}));
  EXPECT_EQ(announced, 3);
}

// Every Read fails with the given error; all other operations go to the platform's file
// operations.
class FailingReads : public FileIo {
 public:
  explicit FailingReads(int error) : error_(error) {}
  int CreateNew(const std::string& p) override { return real().CreateNew(p); }
  int OpenRead(const std::string& p) override { return real().OpenRead(p); }
  int OpenDirectory(const std::string& p) override { return real().OpenDirectory(p); }
  long Read(int, void*, std::size_t) override { return -error_; }
  long Write(int fd, const void* d, std::size_t n) override { return real().Write(fd, d, n); }
  int Fsync(int fd) override { return real().Fsync(fd); }
  int Close(int fd) override { return real().Close(fd); }
  int Rename(const std::string& a, const std::string& b) override { return real().Rename(a, b); }
  int RenameNoReplace(const std::string& a, const std::string& b) override {
    return real().RenameNoReplace(a, b);
  }
  int Unlink(const std::string& p) override { return real().Unlink(p); }
  int ListFolder(const std::string& p, std::vector<std::string>* names) override {
    return real().ListFolder(p, names);
  }
  long ProcessId() override { return real().ProcessId(); }
  bool ProcessRuns(long pid) override { return real().ProcessRuns(pid); }

 private:
  static FileIo& real() { return PlatformFileIo(); }
  int error_;
};

// A read that fails with EIO shows the loading box and adds nothing, even though the file exists.
TEST_F(ReadFileTest, AFileThatCannotBeReadShowsTheErrorAndReadsNothing) {
  WriteBytes(path, "<ANNOTES>\r\n" + kNoteRecord + "x");
  FailingReads io(EIO);
  ReadInto(*doc, io);
  EXPECT_TRUE(doc->annotations.empty());
  EXPECT_THAT(ShownBoxes(), ElementsAre(ErrorBox(store::kLoadingFailedText)));
}

// Either separator is read whatever the locale gives. Thousands grouping, a missing exponent, an
// overflow to infinity, "inf", "nan", hex and inner blanks all fail.
TEST(TimestampTextTest, ReadsTheLocaleSeparatorAndThenEitherOther) {
  struct Case {
    const char* text;
    char decimal;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"39083.5", '.', 39083.5},
      {"39083,5", ',', 39083.5},
      {"39083,5", '.', 39083.5},
      {"39083.5", ',', 39083.5},
      {"-1.25", '.', -1.25},
      {"+2", '.', 2},
      {"1E-6", '.', 1e-6},
      {"1,5E20", ',', 1.5e20},
      {".5", '.', 0.5},
      {"5.", '.', 5},
      {"", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"1.2.3", '.', std::nullopt},
      {"1,000.5", '.', std::nullopt},
      {"1e", '.', std::nullopt},
      {"1e400", '.', std::nullopt},
      {"inf", '.', std::nullopt},
      {"nan", '.', std::nullopt},
      {"0x10", '.', std::nullopt},
      {"1 2", '.', std::nullopt},
      {"12a", '.', std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(store::ParseTimestampAnyLocale(c.text, c.decimal), c.expected) << c.text;
}

}  // namespace
