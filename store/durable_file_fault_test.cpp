// Saving with each file operation failing in turn: the file is always the old
// one or the new one, whole, and a save is reported as one exactly when the
// new file is in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/annotation_writer.h"
#include "store/durable_file.h"
#include "store/store_test_support.h"

namespace {

using store_testing::ErrorBox;
using store_testing::FolderEntries;
using store_testing::ReadBytes;
using store_testing::ShownBoxes;
using store_testing::WriteBytes;

enum class Fault { kEio, kEnospc, kShortWrite, kEintr };

const char* Name(Fault f) {
  switch (f) {
    case Fault::kEio:
      return "EIO";
    case Fault::kEnospc:
      return "ENOSPC";
    case Fault::kShortWrite:
      return "short write";
    case Fault::kEintr:
      return "EINTR";
  }
  return "";
}

// The real file system, with call number `failAt` (from 1) of this object
// failing; failAt 0 only counts the calls.
class FaultyFileIo : public FileIo {
 public:
  FaultyFileIo(int failAt, Fault fault) : failAt_(failAt), fault_(fault) {}

  int CreateNew(const std::string& p) override { return Fail() ? Error() : real().CreateNew(p); }
  int OpenRead(const std::string& p) override { return Fail() ? Error() : real().OpenRead(p); }
  int OpenDirectory(const std::string& p) override {
    return Fail() ? Error() : real().OpenDirectory(p);
  }
  long Read(int fd, void* d, std::size_t n) override {
    return Fail() ? Error() : real().Read(fd, d, n);
  }
  long Write(int fd, const void* d, std::size_t n) override {
    if (++calls_ == failAt_ && fault_ == Fault::kShortWrite && n > 1) {
      injected_ = true;
      return real().Write(fd, d, n / 2);
    }
    return calls_ == failAt_ && fault_ != Fault::kShortWrite ? Error() : real().Write(fd, d, n);
  }
  int Fsync(int fd) override { return Fail() ? Error() : real().Fsync(fd); }
  int Close(int fd) override {
    // The descriptor is gone whatever close answers.
    const int closed = real().Close(fd);
    return Fail() ? Error() : closed;
  }
  int Rename(const std::string& a, const std::string& b) override {
    return Fail() ? Error() : real().Rename(a, b);
  }
  int Unlink(const std::string& p) override { return Fail() ? Error() : real().Unlink(p); }

  int calls() const { return calls_; }
  bool injected() const { return injected_; }

 private:
  static FileIo& real() { return PlatformFileIo(); }
  // Counts the call; a short write is a fault of Write alone.
  bool Fail() { return ++calls_ == failAt_ && fault_ != Fault::kShortWrite; }
  int Error() {
    injected_ = true;
    switch (fault_) {
      case Fault::kEio:
        return -EIO;
      case Fault::kEnospc:
        return -ENOSPC;
      default:
        return -EINTR;
    }
  }

  int calls_ = 0;
  const int failAt_;
  const Fault fault_;
  bool injected_ = false;
};

struct Tally {
  int runs = 0, lost = 0, falseSuccesses = 0, falseFailures = 0, leftovers = 0, unretried = 0;
};

TEST(DurableSaveFaultTest, EveryCallFailingInTurnLeavesTheOldFileOrTheNew) {
  auto doc = store_testing::MakeDoc();
  aNote* old = doc->addAnnotation("http://h/", "MARK001", u"old");
  old->markedText = u"old text";
  aNote* fresh = doc->addAnnotation("http://h/", "NOTE001", u"new");
  fresh->markedText = std::u16string(3000, u'n');
  fresh->noteText = u"new note";
  const std::vector<aNote*> oldList{old}, newList{old, fresh};

  Tally tally;
  for (Fault fault : {Fault::kEio, Fault::kEnospc, Fault::kShortWrite, Fault::kEintr}) {
    for (bool hadFile : {true, false}) {
      int calls = 0;
      {
        testing_support::TempDir dir;
        if (hadFile) {
          ASSERT_TRUE(store::WriteAnnotationFileAt(PlatformFileIo(), dir / "page.html", u"p",
                                                   oldList, '.'));
        }
        FaultyFileIo counting(0, fault);
        ASSERT_TRUE(store::WriteAnnotationFileAt(counting, dir / "page.html", u"p", newList, '.'));
        calls = counting.calls();
      }
      for (int k = 1; k <= calls; ++k) {
        testing_support::TempDir dir;
        const std::string path = dir / "page.html";
        if (hadFile) {
          ASSERT_TRUE(store::WriteAnnotationFileAt(PlatformFileIo(), path, u"p", oldList, '.'));
        }
        const std::string oldBytes = hadFile ? ReadBytes(path) : std::string();
        const std::string newBytes = store::FormatAnnotationFile(u"p", newList, '.');

        host::ScopedModalScript boxes;
        FaultyFileIo io(k, fault);
        const bool saved = store::WriteAnnotationFileAt(io, path, u"p", newList, '.');
        if (!io.injected()) continue;  // a short write needs a write at call k
        ++tally.runs;
        const bool exists = std::filesystem::exists(path);
        const std::string now = exists ? ReadBytes(path) : std::string();
        const bool isNew = exists && now == newBytes;
        const bool isOld = hadFile ? exists && now == oldBytes : !exists;
        const std::string where = std::string(Name(fault)) + " at call " + std::to_string(k) +
                                  (hadFile ? " over a file" : " as a first save");
        if (!isNew && !isOld) ++tally.lost;
        if (saved && !isNew) ++tally.falseSuccesses;
        // Once renamed, the new file is what the next reading finds: a save
        // reported as lost there would keep annotations that are saved.
        if (!saved && isNew) ++tally.falseFailures;
        if (FolderEntries(dir.path()) != std::vector<std::string>(exists ? 1 : 0, "page.html"))
          ++tally.leftovers;
        EXPECT_TRUE(isNew || isOld) << where;
        EXPECT_EQ(saved, isNew) << where;
        EXPECT_EQ(ShownBoxes(), saved
                                    ? std::vector<std::string>{}
                                    : std::vector<std::string>{ErrorBox(store::kSavingFailedText)})
            << where;
        // An interrupted call and a short write are no failures at all.
        if ((fault == Fault::kEintr || fault == Fault::kShortWrite) && !saved) {
          ++tally.unretried;
          ADD_FAILURE() << where << " was not carried on";
        }
      }
    }
  }
  std::printf(
      "fault runs: %d, files lost: %d, false successes: %d, false failures: %d, leftovers: %d\n",
      tally.runs, tally.lost, tally.falseSuccesses, tally.falseFailures, tally.leftovers);
  EXPECT_GT(tally.runs, 40);
  EXPECT_EQ(tally.lost, 0);
  EXPECT_EQ(tally.falseSuccesses, 0);
  EXPECT_EQ(tally.falseFailures, 0);
  EXPECT_EQ(tally.leftovers, 0);
}

// Each call of one kind failing: the outcome says where the file stands.
TEST(DurableSaveFaultTest, TheOutcomeTellsAnUnsyncedRenameFromAFailure) {
  struct Case {
    const char* name;
    int failAt;  // call number, counted over a whole save
    store::SaveOutcome outcome;
  };
  // A save makes these calls: create, write, fsync, close, rename, open the
  // folder, fsync it, close it.
  const Case cases[] = {
      {"nothing fails", 0, store::SaveOutcome::kSaved},
      {"create", 1, store::SaveOutcome::kFailed},
      {"rename", 5, store::SaveOutcome::kFailed},
      {"opening the folder", 6, store::SaveOutcome::kRenameUnsynced},
      {"syncing the folder", 7, store::SaveOutcome::kRenameUnsynced},
      {"closing the folder", 8, store::SaveOutcome::kRenameUnsynced},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    const std::string path = dir / "page.html";
    WriteBytes(path, "old");
    FaultyFileIo io(c.failAt, Fault::kEio);
    EXPECT_EQ(store::ReplaceFileDurably(io, path, "new"), c.outcome) << c.name;
    EXPECT_EQ(ReadBytes(path), c.outcome == store::SaveOutcome::kFailed ? "old" : "new") << c.name;
  }
}

}  // namespace
