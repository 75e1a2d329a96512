// libFuzzer target: a page and its annotation file restored as the marker restores them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "tests/fuzz/restore_check.h"

namespace {
std::unique_ptr<restore_fuzz::RestoreWorld> world;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world = std::make_unique<restore_fuzz::RestoreWorld>();
  // The prefix's folder goes with the process, however the run ends normally.
  std::atexit([] { world.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = world->Check(
      restore_fuzz::SplitInput(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!problem.empty()) {
    std::fprintf(stderr, "restore: %s\n%s\n", problem.c_str(), world->detail().c_str());
    std::abort();
  }
  return 0;
}
