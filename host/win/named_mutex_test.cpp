// Named mutexes: shared by name across threads and processes of one prefix, taken again by
// their owner, and let go when their owner closes them or ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/sync.h"
#include "tests/support/scoped_prefix.h"

namespace {

// Whether another thread, through its own handle of the name, could take the mutex now.
bool FreeForAnotherThread(const char* name) {
  bool free = false;
  std::thread other([&] {
    HANDLE h = CreateMutex(nullptr, FALSE, name);
    free = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    if (free) ReleaseMutex(h);
    CloseHandle(h);
  });
  other.join();
  return free;
}

TEST(NamedMutex, OneOwnerAtATimeWhoMayTakeItAgain) {
  support::testing::ScopedPrefix prefix;
  HANDLE m = CreateMutex(nullptr, FALSE, "Apply turn");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(FreeForAnotherThread("Apply turn"));
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(FreeForAnotherThread("Apply turn"));
  EXPECT_TRUE(FreeForAnotherThread("Another name"));
  // Taken twice, released twice.
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(FreeForAnotherThread("Apply turn"));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(FreeForAnotherThread("Apply turn"));
  EXPECT_FALSE(ReleaseMutex(m)) << "a mutex not owned cannot be released";
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED) << "a closed handle";
}

// The file lock is shared by everything using one open file: threads sharing a handle must
// still exclude each other.
TEST(NamedMutex, ThreadsSharingAHandleTakeTurns) {
  support::testing::ScopedPrefix prefix;
  HANDLE m = CreateMutex(nullptr, FALSE, "Apply turn");
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  DWORD tried = 0;
  std::thread([&] { tried = WaitForSingleObject(m, 0); }).join();
  EXPECT_EQ(tried, WAIT_TIMEOUT) << "owned by this thread";

  // A thread waiting for ever gets it once the owner lets go.
  std::thread other([&] {
    tried = WaitForSingleObject(m, INFINITE);
    if (tried == WAIT_OBJECT_0) ReleaseMutex(m);
  });
  EXPECT_TRUE(ReleaseMutex(m));
  other.join();
  EXPECT_EQ(tried, WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "free again";
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(NamedMutex, ClosingOrEndingTheOwnerLetsItGo) {
  support::testing::ScopedPrefix prefix;
  HANDLE m = CreateMutex(nullptr, FALSE, "Apply turn");
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  CloseHandle(m);
  EXPECT_TRUE(FreeForAnotherThread("Apply turn"));

  // A process that takes it and dies without releasing it.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(done[1]);  // so that the parent's close ends the wait below
    HANDLE h = CreateMutex(nullptr, FALSE, "Apply turn");
    char c = WaitForSingleObject(h, INFINITE) == WAIT_OBJECT_0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(FreeForAnotherThread("Apply turn")) << "owned by the other process";
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(FreeForAnotherThread("Apply turn")) << "its end let it go";
  for (int fd : {ready[0], ready[1], done[0]}) close(fd);
}

}  // namespace
