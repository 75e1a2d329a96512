// Saving with each file operation failing in turn, once, for good or for want
// of space: the file is always the old one or the new one, whole, and a save is
// reported as one exactly when the new file is in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "store/annotation_writer.h"
#include "store/durable_file.h"
#include "store/store_test_support.h"
#include "store/unreadable_file.h"
#include "tests/support/fault_plan.h"

namespace {

using store::testing::ErrorBox;
using store::testing::FolderEntries;
using store::testing::ReadBytes;
using store::testing::ShownBoxes;
using store::testing::WriteBytes;
using support::testing::CallKind;
using support::testing::FaultMode;
using support::testing::FaultPlan;

// How a transient fault shows: an error, or a write that takes only part.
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

// The real file system with the calls `plan` picks failing. A transient fault
// shows as `flavour`; a persistent one as EIO; a full disk as ENOSPC.
class FaultyFileIo : public FileIo {
 public:
  explicit FaultyFileIo(FaultPlan& plan, Fault flavour = Fault::kEio)
      : plan_(plan), flavour_(flavour) {}

  int CreateNew(const std::string& p) override { return Fail() ? Error() : real().CreateNew(p); }
  int OpenRead(const std::string& p) override { return Fail() ? Error() : real().OpenRead(p); }
  int OpenDirectory(const std::string& p) override {
    return Fail() ? Error() : real().OpenDirectory(p);
  }
  long Read(int fd, void* d, std::size_t n) override {
    return Fail(CallKind::kRead) ? Error() : real().Read(fd, d, n);
  }
  long Write(int fd, const void* d, std::size_t n) override {
    if (!plan_.Fail(CallKind::kWrite)) return real().Write(fd, d, n);
    if (!ShortWrites()) return Error();
    if (n < 2) return real().Write(fd, d, n);
    injected_ = true;
    return real().Write(fd, d, n / 2);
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
  int RenameNoReplace(const std::string& a, const std::string& b) override {
    return Fail() ? Error() : real().RenameNoReplace(a, b);
  }
  int Unlink(const std::string& p) override { return Fail() ? Error() : real().Unlink(p); }
  int ListFolder(const std::string& p, std::vector<std::string>* names) override {
    return Fail() ? Error() : real().ListFolder(p, names);
  }
  long ProcessId() override { return real().ProcessId(); }
  bool ProcessRuns(long pid) override { return real().ProcessRuns(pid); }

  // Whether a fault reached the code under test (a short write needs a write).
  bool injected() const { return injected_; }

 private:
  static FileIo& real() { return PlatformFileIo(); }
  bool ShortWrites() const {
    return plan_.mode() == FaultMode::kTransient && flavour_ == Fault::kShortWrite;
  }
  // A short write is a fault of Write alone: other calls pass.
  bool Fail(CallKind kind = CallKind::kOther) { return plan_.Fail(kind) && !ShortWrites(); }
  int Error() {
    injected_ = true;
    if (plan_.mode() == FaultMode::kDiskFull) return -ENOSPC;
    if (plan_.mode() == FaultMode::kPersistent) return -EIO;
    switch (flavour_) {
      case Fault::kEio:
        return -EIO;
      case Fault::kEnospc:
        return -ENOSPC;
      default:
        return -EINTR;
    }
  }

  FaultPlan& plan_;
  const Fault flavour_;
  bool injected_ = false;
};

struct Tally {
  int runs = 0, lost = 0, falseSuccesses = 0, falseFailures = 0, leftovers = 0;
};

// One run of the loop: a save over an old file (or a first save) under `plan`,
// then what the next reading would find.
class SaveScenario {
 public:
  SaveScenario(bool hadFile, Fault flavour, Tally& tally)
      : hadFile_(hadFile), flavour_(flavour), tally_(tally) {
    old_ = doc_->addAnnotation("http://h/", "MARK001", u"old");
    old_->markedText = u"old text";
    aNote* fresh = doc_->addAnnotation("http://h/", "NOTE001", u"new");
    fresh->markedText = std::u16string(3000, u'n');
    fresh->noteText = u"new note";
    newList_ = {old_, fresh};
  }

  void operator()(FaultPlan& plan) {
    support::testing::TempDir dir;
    const std::string path = dir / "page.html";
    const std::vector<aNote*> oldList{old_};
    if (hadFile_) {
      ASSERT_TRUE(store::WriteAnnotationFileAt(PlatformFileIo(), path, u"p", oldList, '.'));
    }
    const std::string oldBytes = hadFile_ ? ReadBytes(path) : std::string();
    const std::string newBytes = store::FormatAnnotationFile(u"p", newList_, '.');

    host::win::ScopedModalScript boxes;
    FaultyFileIo io(plan, flavour_);
    const bool saved = store::WriteAnnotationFileAt(io, path, u"p", newList_, '.');
    if (!io.injected()) return;
    ++tally_.runs;
    const bool exists = std::filesystem::exists(path);
    const std::string now = exists ? ReadBytes(path) : std::string();
    const bool isNew = exists && now == newBytes;
    const bool isOld = hadFile_ ? exists && now == oldBytes : !exists;
    const std::string where =
        std::string(plan.mode() == FaultMode::kTransient ? Name(flavour_) : "") +
        (hadFile_ ? " over a file" : " as a first save");
    tally_.lost += !isNew && !isOld;
    tally_.falseSuccesses += saved && !isNew;
    // Once renamed, the new file is what the next reading finds: a save
    // reported as lost there would keep annotations that are saved.
    tally_.falseFailures += !saved && isNew;
    EXPECT_TRUE(isNew || isOld) << where;
    EXPECT_EQ(saved, isNew) << where;
    EXPECT_EQ(ShownBoxes(), saved ? std::vector<std::string>{}
                                  : std::vector<std::string>{ErrorBox(store::kSavingFailedText)})
        << where;
    CheckFolder(dir.path(), exists, plan.mode(), where);
    // An interrupted call and a short write are no failures at all.
    if (plan.mode() == FaultMode::kTransient &&
        (flavour_ == Fault::kEintr || flavour_ == Fault::kShortWrite)) {
      EXPECT_TRUE(saved) << where << " was not carried on";
    }
  }

 private:
  // Nothing is left beside the file, except a temporary file whose removal
  // failed too, which only a fault that does not pass can cause.
  void CheckFolder(const std::string& folder, bool exists, FaultMode mode,
                   const std::string& where) {
    std::vector<std::string> entries = FolderEntries(folder);
    const auto page = std::find(entries.begin(), entries.end(), "page.html");
    EXPECT_EQ(page != entries.end(), exists) << where;
    if (page != entries.end()) entries.erase(page);
    if (entries.empty()) return;
    ++tally_.leftovers;
    EXPECT_EQ(mode, FaultMode::kPersistent) << where << ": " << entries.front() << " left";
    EXPECT_EQ(entries.size(), 1u) << where;
    EXPECT_EQ(entries.front().rfind(".margino-", 0), 0u) << where << ": " << entries.front();
  }

  const bool hadFile_;
  const Fault flavour_;
  Tally& tally_;
  std::unique_ptr<myDoc> doc_ = store::testing::MakeDoc();
  aNote* old_ = nullptr;
  std::vector<aNote*> newList_;
};

TEST(DurableSaveFaultTest, EveryCallFailingInTurnLeavesTheOldFileOrTheNew) {
  struct Run {
    FaultMode mode;
    Fault flavour;
    int leastRuns;  // a save makes one write, so some faults have one place to strike
  };
  const Run runs[] = {
      {FaultMode::kTransient, Fault::kEio, 16},       {FaultMode::kTransient, Fault::kEnospc, 16},
      {FaultMode::kTransient, Fault::kShortWrite, 2}, {FaultMode::kTransient, Fault::kEintr, 16},
      {FaultMode::kPersistent, Fault::kEio, 16},      {FaultMode::kDiskFull, Fault::kEnospc, 2},
  };
  for (const Run& run : runs) {
    Tally tally;
    for (bool hadFile : {true, false}) {
      SaveScenario scenario(hadFile, run.flavour, tally);
      support::testing::RunFailingEachStep(run.mode, scenario);
    }
    std::printf(
        "%s %s: fault runs %d, files lost %d, false successes %d, false failures %d, "
        "leftovers %d\n",
        support::testing::FaultModeName(run.mode), Name(run.flavour), tally.runs, tally.lost,
        tally.falseSuccesses, tally.falseFailures, tally.leftovers);
    EXPECT_GE(tally.runs, run.leastRuns);
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.falseSuccesses, 0);
    EXPECT_EQ(tally.falseFailures, 0);
  }
}

// Reading a file with each call failing in turn gives the whole file or a
// clean error, never part of it.
TEST(DurableSaveFaultTest, ReadingUnderEachFaultGivesTheWholeFileOrAnError) {
  support::testing::TempDir dir;
  const std::string path = dir / "page.html";
  const std::string bytes(200000, 'r');
  WriteBytes(path, bytes);
  for (FaultMode mode : {FaultMode::kTransient, FaultMode::kPersistent}) {
    const int runs = support::testing::RunFailingEachStep(mode, [&](FaultPlan& plan) {
      FaultyFileIo io(plan);
      std::string got = "stale";
      const int rc = store::ReadWholeFile(io, path, &got);
      if (rc == 0) {
        EXPECT_EQ(got, bytes);
      } else {
        EXPECT_EQ(rc, -EIO);
        EXPECT_EQ(got, "");
      }
    });
    EXPECT_GT(runs, 3) << support::testing::FaultModeName(mode);
  }
}

// A fault at one call of a save: the outcome says where the file stands.
TEST(DurableSaveFaultTest, TheOutcomeTellsAnUnsyncedRenameFromAFailure) {
  struct Case {
    const char* name;
    int failAt;  // call number, counted over a whole save (writes only when the disk is full)
    FaultMode mode;
    store::SaveOutcome outcome;
  };
  // A save makes these calls: create, write, fsync, close, rename, open the
  // folder, fsync it, close it.
  const Case cases[] = {
      {"nothing fails", 0, FaultMode::kTransient, store::SaveOutcome::kSaved},
      {"create", 1, FaultMode::kTransient, store::SaveOutcome::kFailed},
      {"rename", 5, FaultMode::kTransient, store::SaveOutcome::kFailed},
      {"opening the folder", 6, FaultMode::kTransient, store::SaveOutcome::kRenameUnsynced},
      {"syncing the folder", 7, FaultMode::kTransient, store::SaveOutcome::kRenameUnsynced},
      {"closing the folder", 8, FaultMode::kTransient, store::SaveOutcome::kRenameUnsynced},
      {"everything from the rename on", 5, FaultMode::kPersistent, store::SaveOutcome::kFailed},
      {"everything from opening the folder on", 6, FaultMode::kPersistent,
       store::SaveOutcome::kRenameUnsynced},
      {"the disk full at the first write", 1, FaultMode::kDiskFull, store::SaveOutcome::kFailed},
  };
  for (const Case& c : cases) {
    support::testing::TempDir dir;
    const std::string path = dir / "page.html";
    WriteBytes(path, "old");
    FaultPlan plan(c.failAt, c.mode);
    FaultyFileIo io(plan);
    EXPECT_EQ(store::ReplaceFileDurably(io, path, "new"), c.outcome) << c.name;
    EXPECT_EQ(ReadBytes(path), c.outcome == store::SaveOutcome::kFailed ? "old" : "new") << c.name;
  }
}

// Keeping an unreadable file aside and then saving, with each call failing in
// turn: the old bytes are always whole at one of the two names.
TEST(DurableSaveFaultTest, AnUnreadableFileKeptAsideIsNeverLost) {
  const std::string oldBytes = "<ANNOTES>\r\nMARK001\r\n1,x,\r\n";
  auto doc = store::testing::MakeDoc();
  aNote* note = doc->addAnnotation("p", "MARK001", u"new");
  const std::vector<aNote*> list{note};
  const std::string newBytes = store::FormatAnnotationFile(u"p", list, '.');
  for (FaultMode mode : {FaultMode::kTransient, FaultMode::kPersistent, FaultMode::kDiskFull}) {
    const int runs = support::testing::RunFailingEachStep(mode, [&](FaultPlan& plan) {
      support::testing::TempDir dir;
      const std::string path = dir / "page.html";
      const std::string kept = dir / "page.unreadable.html";
      WriteBytes(path, oldBytes);
      FaultyFileIo io(plan);
      const bool saved = store::KeepUnreadableFile(io, path) &&
                         store::SaveAnnotationFileAt(io, path, u"p", list, '.');
      const std::string atPath = std::filesystem::exists(path) ? ReadBytes(path) : "";
      const std::string atKept = std::filesystem::exists(kept) ? ReadBytes(kept) : "";
      EXPECT_TRUE(atPath == oldBytes || atKept == oldBytes);
      if (saved) {
        EXPECT_EQ(atPath, newBytes);
        EXPECT_EQ(atKept, oldBytes);
      }
    });
    EXPECT_GT(runs, 0) << support::testing::FaultModeName(mode);
  }
}

}  // namespace
