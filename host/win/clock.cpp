// The host's clock.
#include "host/win/clock.h"

#include <atomic>
#include <mutex>

namespace host::win {

namespace {
// One mutex guards both the flag and the virtual time, so a reader never sees the flag without its
// matching time.
std::mutex gMutex;
bool gVirtual = false;
WallTime gVirtualNow;
}  // namespace

WallTime Now() {
  std::lock_guard lock(gMutex);
  // Under a virtual clock, Now returns the same value until AdvanceClock or UseVirtualClock moves
  // it.
  return gVirtual ? gVirtualNow : std::chrono::system_clock::now();
}

void UseVirtualClock(WallTime start) {
  std::lock_guard lock(gMutex);
  gVirtual = true;
  gVirtualNow = start;
}

void UseRealClock() {
  std::lock_guard lock(gMutex);
  gVirtual = false;
}

bool IsClockVirtual() {
  std::lock_guard lock(gMutex);
  return gVirtual;
}

void AdvanceClock(std::chrono::milliseconds by) {
  std::lock_guard lock(gMutex);
  // While real time is in use, the step is dropped, not saved for later.
  if (gVirtual) gVirtualNow += by;
}

}  // namespace host::win
