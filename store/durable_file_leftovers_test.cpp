// Temporary files of killed writers: named after their writer, removed by the
// next save of the same file once that writer is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/durable_file.h"
#include "store/store_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using store::testing::FolderEntries;
using store::testing::ReadBytes;
using store::testing::WriteBytes;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::StartsWith;

// The id of a process that has ended and been waited for.
long EndedProcess() {
  // The child ends at once and the wait reaps it, so the returned id names a process that no
  // longer runs.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(DurableFileLeftoversTest, TheTemporaryNameCarriesTheWriterAndTheFile) {
  // TemporaryNameFor only formats the pid, so 4242 need not be a live process.
  const std::string name = store::TemporaryNameFor("page.html", 4242);
  EXPECT_THAT(name, StartsWith(".margino-"));
  EXPECT_THAT(name, HasSubstr("-4242-"));
  EXPECT_TRUE(name.ends_with(".tmp"));
  // For 4242 the name is 9 prefix characters, 16 hex, a dash, 4 digits, a dash, 12 random
  // characters and ".tmp": 47 in all.
  EXPECT_LE(name.size(), 64u);
  // Two files, or two saves of one file, never share a name.
  EXPECT_NE(name.substr(0, 26), store::TemporaryNameFor("other.html", 4242).substr(0, 26));
  // The same file and pid still differ in the 12 random base-36 characters.
  EXPECT_NE(name, store::TemporaryNameFor("page.html", 4242));
}

TEST(DurableFileLeftoversTest, ASaveRemovesWhatEndedWritersOfTheSameFileLeft) {
  support::testing::TempDir dir;
  const long ended = EndedProcess();
  ASSERT_GT(ended, 0);
  // This process's own temporary files are skipped, since another thread may be saving.
  const long self = getpid();
  const long running = getppid();
  struct Leftover {
    const char* why;
    std::string name;
    bool removed;
  };
  // Only the first two rows match the file's tag with an ended pid. In "not a process id",
  // substr(9, 17) copies the 16-hex tag and its dash, so "x" stands where digits must start and
  // WriterOf answers none.
  const Leftover leftovers[] = {
      {"an ended writer of the file", store::TemporaryNameFor("page.html", ended), true},
      {"another ended writer of the file", store::TemporaryNameFor("page.html", ended), true},
      {"a save of this process under way", store::TemporaryNameFor("page.html", self), false},
      {"a writer that still runs", store::TemporaryNameFor("page.html", running), false},
      {"an ended writer of another file", store::TemporaryNameFor("other.html", ended), false},
      {"a name of the old kind", ".margino-0123456789ab.tmp", false},
      {"not a process id",
       ".margino-" + store::TemporaryNameFor("page.html", 1).substr(9, 17) + "x-abc.tmp", false},
      {"the user's own file", "notes.tmp", false},
  };
  // FolderEntries answers sorted names, hence the sort below.
  std::vector<std::string> kept{"page.html"};
  for (const Leftover& l : leftovers) {
    WriteBytes(dir / l.name, "half a file");
    if (!l.removed) kept.push_back(l.name);
  }
  std::sort(kept.begin(), kept.end());
  // Leftovers are removed only after the rename puts "whole" in place.
  ASSERT_EQ(store::ReplaceFileDurably(PlatformFileIo(), dir / "page.html", "whole"),
            store::SaveOutcome::kSaved);
  EXPECT_EQ(ReadBytes(dir / "page.html"), "whole");
  EXPECT_THAT(FolderEntries(dir.path()), ElementsAreArray(kept));
}

}  // namespace
