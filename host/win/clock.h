// The host's clock: real time for a person, a virtual clock for sessions and tests.
#pragma once

#include <chrono>
#include <cstdint>

namespace host::win {

// Milliseconds since the Unix epoch, local wall time as the host sees it.
using WallTime = std::chrono::system_clock::time_point;

// The wall time now: real time unless a virtual clock is set.
WallTime Now();

// Makes the clock virtual, starting at `start`; it moves only by Advance.
void UseVirtualClock(WallTime start);
// Back to real time.
void UseRealClock();
bool IsClockVirtual();
// Moves a virtual clock forward; no effect on real time.
void AdvanceClock(std::chrono::milliseconds by);

}  // namespace host::win
