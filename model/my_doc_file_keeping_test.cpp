// A page's file that held more than the page took in: what was not read, or
// belongs to other addresses, survives the page's saves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "host/win/modal_service.h"
#include "model/model_test_support.h"
#include "platform/system.h"
#include "settings/margino_opts.h"
#include "store/annotation_file_name.h"
#include "store/annotation_reader.h"
#include "store/annotation_writer.h"
#include "store/store_test_support.h"
#include "store/unreadable_file.h"
#include "tests/support/scoped_prefix.h"

namespace {

using model::testing::ChannelMarker;
using model::testing::ChannelWindow;
using model::testing::Fixed;
using store::AnnotationRecord;
using store::testing::ReadBytes;
using store::testing::WriteBytes;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Every field of a record, for comparing files.
using Fields = std::tuple<std::u16string, std::u16string, std::u16string, double, std::u16string,
                          std::u16string, std::u16string>;

// Gathers the seven compared fields into one tuple, so whole files compare with ElementsAre.
// Number, model and window positions are left out.
Fields FieldsOf(const AnnotationRecord& r) {
  return {r.kind, r.bookmark, r.frameAddress, r.timestamp, r.owner, r.markedText, r.noteText};
}

// What a file holds, read as it stands by a model that owns every address.
std::vector<Fields> Records(const std::string& path) {
  // With no marker, this model announces nothing. The scripted modal service takes any box that
  // reading shows.
  myDoc read(nullptr, Fixed());
  host::win::ScopedModalScript boxes;
  store::ReadAnnotationFileAt(PlatformFileIo(), path, read, '.');
  std::vector<Fields> out;
  for (auto& a : read.annotations) out.push_back(FieldsOf(*a));
  return out;
}

// Notes get a note text and marks get none. Time and owner are the same for every record, so kind,
// bookmark, frame and marked text tell records apart.
AnnotationRecord Record(const char16_t* kind, const char16_t* bookmark, const char16_t* frame,
                        const char16_t* marked) {
  AnnotationRecord r;
  r.kind = kind;
  r.bookmark = bookmark;
  r.frameAddress = frame;
  r.timestamp = 46000.5;
  r.owner = u"Anna";
  r.markedText = marked;
  if (r.isNote()) r.noteText = u"her note";
  return r;
}

// Formats the records as the page's file the way the writer does, so tests can plant real file
// bytes, cut them or alter them.
std::string FileText(const std::u16string& page, std::vector<AnnotationRecord> records) {
  std::vector<AnnotationRecord*> list;
  for (auto& r : records) list.push_back(&r);
  return store::FormatAnnotationFile(page, list, '.');
}

// Replaces only the first occurrence; a pattern that is missing fails the expectation.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The annotation files in the annotation folder, sorted.
std::vector<std::string> AnnotationFiles() {
  std::vector<std::string> names;
  // Only .html entries count, which covers the page's own file and the copies kept aside beside
  // it.
  for (const std::string& name : store::testing::FolderEntries(GetMemoryPath()))
    if (name.ends_with(".html")) names.push_back(name);
  return names;
}

class FileKeepingTest : public testing::Test {
 protected:
  void SetUp() override { marker.owner = channel.window(); }

  // Shows the page once with `bytes` as its file, marks nothing, and lets it go.
  void VisitWithFile(const std::string& bytes) {
    // The model lives only for this call, so each visit starts from a fresh read of the planted
    // bytes. Releasing without allFrames saves this one address.
    WriteBytes(path, bytes);
    myDoc doc{&marker, Fixed()};
    doc.loadPage(kPage);
    doc.savePage(kPage, true, false);
  }

  std::string Kept(int n) {
    // The path of the n-th copy kept aside for this page's file; the first copy is 1.
    return JoinPath(GetMemoryPath(), store::UnreadableFileName(FileName(), n));
  }
  std::string FileName() { return std::filesystem::path(path).filename().string(); }

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  ChannelWindow channel;
  ChannelMarker marker;
  // The same address as a narrow string for loadPage and savePage, and as a UTF-16 string for
  // records and the file path.
  static constexpr char kPage[] = "http://a.invalid/page";
  const std::u16string page = u"http://a.invalid/page";
  const std::string path = annotationFilePath(page);
  const AnnotationRecord first = Record(u"NOTE001", u"one", page.c_str(), u"first passage");
  const AnnotationRecord second = Record(u"MARK001", u"two", page.c_str(), u"second passage");
  const AnnotationRecord third = Record(u"MARK002", u"three", page.c_str(), u"third passage");
  const std::string whole = FileText(page, {first, second, third});
};

TEST_F(FileKeepingTest, AFileNotReadWholeIsKeptAsideBeforeItsPageIsSaved) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Fields> saved;  // what the page took in and writes back
  };
  AnnotationRecord cut = second;
  cut.markedText = u"sec";
  // Each damaged file must be kept aside byte for byte as copy 1. The page then writes back only
  // what it read before the damage. A cut three bytes into "second passage" leaves that record
  // with marked text "sec". When nothing was read, no file is written at all.
  const Case cases[] = {
      {"a bad bookmark before valid records",
       Replaced(whole, "116,119,111,", "116,x,111,"),
       {FieldsOf(first)}},
      {"cut in the middle of a record",
       whole.substr(0, whole.find("second passage") + 3),
       {FieldsOf(first), FieldsOf(cut)}},
      {"cut between records",
       whole.substr(0, whole.find("MARK002")),
       {FieldsOf(first), FieldsOf(second)}},
      {"cut before its first record", whole.substr(0, whole.find("NOTE001")), {}},
      {"not an annotation file at all", "<html><body>my own page</body></html>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the folder for each case makes every case's copy number 1 again.
    std::filesystem::remove_all(GetMemoryPath());
    std::filesystem::create_directories(GetMemoryPath());
    VisitWithFile(c.bytes);
    EXPECT_EQ(ReadBytes(Kept(1)), c.bytes);
    EXPECT_EQ(Records(path), c.saved);
    EXPECT_EQ(std::filesystem::exists(path), !c.saved.empty());
  }
}

TEST_F(FileKeepingTest, AWholeFileIsReplacedWithoutACopy) {
  // A file read whole and written back unchanged keeps its exact bytes. It gets no copy, and no
  // box is shown.
  VisitWithFile(whole);
  EXPECT_EQ(ReadBytes(path), whole);
  EXPECT_THAT(AnnotationFiles(), ElementsAre(FileName()));
  EXPECT_THAT(store::testing::ShownBoxes(), testing::IsEmpty());
}

// Copies take the next free number and are never overwritten. Planting the first damaged bytes
// again still makes a third copy, so the page's own file and three copies make four files.
TEST_F(FileKeepingTest, AKeptFileIsNeverReplacedByALaterOne) {
  const std::string firstBad = whole.substr(0, whole.find("MARK001"));
  const std::string secondBad = whole.substr(0, whole.find("MARK002"));
  VisitWithFile(firstBad);
  VisitWithFile(secondBad);
  VisitWithFile(firstBad);
  EXPECT_EQ(ReadBytes(Kept(1)), firstBad);
  EXPECT_EQ(ReadBytes(Kept(2)), secondBad);
  EXPECT_EQ(ReadBytes(Kept(3)), firstBad);
  EXPECT_EQ(AnnotationFiles().size(), 4u);
}

TEST_F(FileKeepingTest, RecordsOfAddressesThePageDoesNotOwnAreWrittenBack) {
  const AnnotationRecord otherFrame =
      Record(u"NOTE001", u"frame", u"http://b.invalid/frame", u"in the other frame");
  const AnnotationRecord otherCase =
      Record(u"MARK001", u"case", u"http://a.invalid/Page", u"an address in other letters");
  // The other frame's record and the record whose address differs only in letter case do not
  // belong to the page. Reading holds them aside as foreign records.
  WriteBytes(path, FileText(page, {otherFrame, first, otherCase}));
  myDoc doc{&marker, Fixed()};
  doc.loadPage(kPage);
  // The page marks something new and deletes the one record that is its own.
  std::erase_if(doc.annotations, [](const auto& a) { return a->bookmark == u"one"; });
  aNote* fresh = doc.addAnnotation(kPage, "MARK001", u"fresh");
  fresh->markedText = u"fresh passage";
  const Fields freshFields = FieldsOf(*fresh);
  // The page's own records are written first, then the foreign ones in their original order.
  doc.savePage(kPage, true, false);
  EXPECT_THAT(Records(path), ElementsAre(freshFields, FieldsOf(otherFrame), FieldsOf(otherCase)));
  EXPECT_THAT(AnnotationFiles(), ElementsAre(FileName()));

  // Shown and let go again, with none of its own left: the others stay.
  doc.loadPage(kPage);
  // Loaded again, the page reads its own fresh record back and drops it. Saving then writes the
  // foreign records alone, so the file is not removed.
  std::erase_if(doc.annotations, [](const auto& a) { return a->bookmark == u"fresh"; });
  doc.savePage(kPage, true, false);
  EXPECT_THAT(Records(path), ElementsAre(FieldsOf(otherFrame), FieldsOf(otherCase)));
}

TEST_F(FileKeepingTest, WhatAFailedSaveLeftIsWrittenAtClose) {
  const AnnotationRecord otherFrame =
      Record(u"NOTE001", u"frame", u"http://b.invalid/frame", u"in the other frame");
  WriteBytes(path, FileText(page, {otherFrame}));
  myDoc doc{&marker, Fixed()};
  doc.loadPage(kPage);
  std::erase_if(doc.annotations, [](const auto&) { return true; });
  // The page's own file is a folder now: its save fails, nothing is lost.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  doc.savePage(kPage, true, false);
  std::filesystem::remove(path);
  // With the path free again, closing writes the held leftovers, and the other frame's record is
  // back in the file.
  doc.saveUnsavedPages();
  EXPECT_THAT(Records(path), ElementsAre(FieldsOf(otherFrame)));
}

}  // namespace
