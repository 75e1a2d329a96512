// Settings reads and writes on the hive: one process alone, and one of four
// processes writing the same key at once.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/registry/prefix.h"
#include "settings/margino_opts.h"

// Passed to posix_spawn, so the workers get this process's environment.
extern char** environ;

namespace {

// mkdtemp turns the XXXXXX into a unique new folder, and UsePrefix points later settings calls at
// it; if no folder can be made, the run aborts.
std::string FreshPrefix() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "margino-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) std::abort();
  host::registry::UsePrefix(tmpl);
  return tmpl;
}

// Other processes that write the hive until they are stopped.
class BackgroundWriters {
 public:
  // Starts n workers, each given the prefix, "write", its index and 100000000; with n = 0 none
  // start. A failed spawn is not kept, so fewer writers can run without any error.
  BackgroundWriters(const std::string& prefix, int n) {
    for (int i = 0; i < n; ++i) {
      std::string id = std::to_string(i);
      char* argv[] = {const_cast<char*>(HIVE_STRESS_WORKER),
                      const_cast<char*>(prefix.c_str()),
                      const_cast<char*>("write"),
                      id.data(),
                      const_cast<char*>("100000000"),
                      nullptr};
      pid_t pid = -1;
      if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
    }
  }
  // All are killed before any is waited for, so they stop together and none is left a zombie.
  ~BackgroundWriters() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

void BM_ReadConfigValue(benchmark::State& state) {
  std::string prefix = FreshPrefix();
  WriteConfigValue("TeMabg", "#FFFF66");
  // The argument counts this process: processes=4 starts 3 writers, processes=1 none.
  BackgroundWriters others(prefix, static_cast<int>(state.range(0)) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(ReadConfigValue("TeMabg"));
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(prefix);
}

void BM_WriteConfigValue(benchmark::State& state) {
  std::string prefix = FreshPrefix();
  BackgroundWriters others(prefix, static_cast<int>(state.range(0)) - 1);
  long i = 0;
  // Each write stores a new value: 0, 1, 2 and so on.
  for (auto _ : state) WriteConfigValue("TeMabg", std::to_string(i++));
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(prefix);
}

void BM_ReadMarkerStyle(benchmark::State& state) {
  std::string prefix = FreshPrefix();
  for (auto _ : state) benchmark::DoNotOptimize(ReadMarkerStyle("TeMa"));
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove_all(prefix);
}

// Real time, so that time spent waiting on the other processes is counted.
BENCHMARK(BM_ReadConfigValue)->ArgName("processes")->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_WriteConfigValue)->ArgName("processes")->Arg(1)->Arg(4)->UseRealTime();
// No writers; styles are read from an empty new prefix.
BENCHMARK(BM_ReadMarkerStyle);

}  // namespace
