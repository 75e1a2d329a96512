// Several processes write and read one hive at once.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/registry/hive.h"
#include "host/registry/prefix.h"
#include "platform/registry.h"
#include "tests/support/scoped_prefix.h"

// Passed to posix_spawn so that each worker inherits this process's environment.
extern char** environ;

namespace {

// Starts args[0] with args as its argv and returns -1 when posix_spawn fails. posix_spawn does no
// PATH search, so args[0] must be a path; the argv pointers point into args, which outlives the
// call.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

TEST(HiveStress, ConcurrentProcessesLoseNoAcknowledgedWrite) {
  support::testing::ScopedPrefix prefix;
  // Each writer sets two values per iteration. Each reader makes twice as many attempts as a
  // writer makes writes, so that reads overlap the writing.
  constexpr int kWriters = 4, kReaders = 2, kWrites = 150;
  // The hive exists before the workers race to create it.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Stress", KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);

  auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w)
    pids.push_back(Spawn(
        {HIVE_STRESS_WORKER, prefix.path(), "write", std::to_string(w), std::to_string(kWrites)}));
  for (int r = 0; r < kReaders; ++r)
    pids.push_back(Spawn({HIVE_STRESS_WORKER, prefix.path(), "read", std::to_string(r),
                          std::to_string(kWrites * 2)}));
  // ASSERT_GT catches a worker that failed to spawn. A worker exits 0 only when it counted no
  // failures.
  for (pid_t pid : pids) {
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker saw an error";
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Points this process at the test's prefix; UsePrefix reopens the hive at prefix/registry.db.
  host::registry::UsePrefix(prefix.path());
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Stress", KEY_READ, &key), ERROR_SUCCESS);
  int lost = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = "w" + std::to_string(w) + "-" + std::to_string(i), data;
      // A value counts as lost when it is missing or holds other data; each writer's own value
      // holds its own name, for example "w2-17".
      if (RegQueryValueEx(key, name, nullptr, &data) != ERROR_SUCCESS || data != name) ++lost;
    }
  }
  std::string shared;
  EXPECT_EQ(RegQueryValueEx(key, "shared", nullptr, &shared), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(lost, 0);
  // The shared value holds some writer's last write.
  bool someLast = false;
  // Writers run concurrently, so the final "shared" may be any writer's last write, "wN-149" for
  // some N.
  for (int w = 0; w < kWriters; ++w)
    someLast |= shared == "w" + std::to_string(w) + "-" + std::to_string(kWrites - 1);
  EXPECT_TRUE(someLast) << shared;
  EXPECT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
  std::printf("%d writers x %d writes (2 values each) with %d readers: lost %d, %.2f s\n", kWriters,
              kWrites, kReaders, lost, seconds);
}

}  // namespace
