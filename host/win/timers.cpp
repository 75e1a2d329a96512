// Timers: window and thread timers, and firing those due on the virtual clock.
#include <algorithm>
#include <chrono>

#include "host/win/clock.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"

using namespace host::win;
using host::win::AdvanceClock;
using host::win::Now;
using host::win::WallTime;

// A window timer needs a window of the calling thread's queue; setting the same window and id
// again replaces the timer and restarts its interval.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  auto self = CurrentQueue();
  if (hwnd) {
    auto w = FindWindowPtr(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->queue != self) {
      SetError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  // Intervals below 10 ms are raised, so 0 becomes 10.
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  auto& d = D();
  Lock lock(d.mutex);
  if (!hwnd) {
    // A thread timer: an existing id is replaced, otherwise a new id is made.
    bool exists = std::any_of(self->timers.begin(), self->timers.end(),
                              [&](const Timer& t) { return !t.hwnd && t.id == id; });
    // A thread timer with id 0 or an id not in use gets a fresh id from nextThreadTimer, one
    // counter for all queues.
    if (!exists || id == 0) id = d.nextThreadTimer++;
  }
  auto it = std::find_if(self->timers.begin(), self->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // order breaks ties between timers due at the same instant, in the order they were last set.
  Timer t{hwnd, id, elapse, Now() + std::chrono::milliseconds(elapse), proc, d.timerOrder++};
  if (it != self->timers.end())
    *it = t;
  else
    self->timers.push_back(t);
  Wake(*self);
  // A window timer set with id 0 reports 1.
  return hwnd ? (id ? id : 1) : id;
}

// Matches both hwnd and id, so a thread timer needs a null hwnd here.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  auto it = std::find_if(self->timers.begin(), self->timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == self->timers.end()) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return FALSE;
  }
  self->timers.erase(it);
  // A WM_TIMER of this timer already queued is dropped as well.
  std::erase_if(self->posted, [&](const MSG& m) {
    return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id;
  });
  return TRUE;
}

namespace host::win {

// Fires, by due time and then set order, each timer of the calling thread's queue due by now plus
// by: the clock jumps to the due time, WM_TIMER is dispatched and the timer moves one interval on,
// so a 10 ms timer just set fires three times over 35 ms.
void AdvanceTimers(std::chrono::milliseconds by) {
  auto self = CurrentQueue();
  WallTime target = Now() + by;
  for (;;) {
    MSG m;
    {
      auto& d = D();
      Lock lock(d.mutex);
      Timer* best = nullptr;
      for (auto& t : self->timers) {
        if (t.due > target) continue;
        if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
      }
      // The earliest timer is searched for anew each round, since a handler may set or kill
      // timers.
      if (!best) break;
      if (best->due > Now())
        AdvanceClock(std::chrono::duration_cast<std::chrono::milliseconds>(best->due - Now()));
      m = MSG{best->hwnd,     WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc),
              GetTickCount(), d.cursor};
      best->due += std::chrono::milliseconds(best->elapse);
    }
    // Dispatched with the mutex released, since handlers may call SetTimer or KillTimer, which
    // take it.
    DispatchMessage(&m);
  }
  // The clock ends at the target even when the last timer was due earlier; then every queue is
  // woken.
  if (target > Now())
    AdvanceClock(std::chrono::duration_cast<std::chrono::milliseconds>(target - Now()));
  WakeAll();
}

}  // namespace host::win
