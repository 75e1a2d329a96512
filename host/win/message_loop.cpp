// Per-thread message queues: sending across threads, posting, and the loop that fires due timers.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/win/rect.h"
#include "host/win/remote_driver.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"

namespace host::win {

namespace {

// Ends the thread's queue: pending senders are released with 0, its windows
// leave the table (no messages: the thread that would handle them is gone).
struct QueueHolder {
  // Null until CurrentQueue first runs on this thread; set once and then kept for the thread's
  // lifetime.
  std::shared_ptr<Queue> queue;
  // Runs at thread exit, because the holder is thread_local, and does all its work under the
  // window system's mutex.
  ~QueueHolder() {
    if (!queue) return;
    auto& d = D();
    Lock lock(d.mutex);
    // Once this is false, SendMessage and PostMessage return 0 or FALSE for this queue, and
    // SendNotifyMessage returns FALSE, instead of queueing to a thread that is gone.
    queue->alive = false;
    for (auto& s : queue->sent) {
      s->done = true;
      if (s->sender) s->sender->cv.notify_all();
    }
    queue->sent.clear();
    // The iterator returned by erase keeps the walk going over the windows that remain.
    for (auto it = d.windows.begin(); it != d.windows.end();) {
      if (it->second->queue == queue) {
        auto& w = it->second;
        w->cls->windows--;
        auto& list = d.topLevel;
        list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
        if (d.foreground == w->handle) d.foreground = nullptr;
        it = d.windows.erase(it);
      } else {
        ++it;
      }
    }
    // Any window left may have listed a removed window as a child; handles that no longer resolve
    // are dropped from every children list.
    for (auto& [k, w] : d.windows)
      w->children.erase(std::remove_if(w->children.begin(), w->children.end(),
                                       [&](HWND c) { return !FindWindowPtr(c); }),
                        w->children.end());
    // With its entry gone, PostThreadMessage, UnparkThread and EarliestTimer no longer find this
    // thread.
    d.queues.erase(queue->thread);
  }
};
thread_local QueueHolder tQueue;

// A window filter matches the window itself or one that IsChild reports under it. A range of 0 to
// 0 means no range filter; lo = hi = WM_TIMER selects timer messages only.
bool InFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// The millisecond count is narrowed to DWORD, so the value wraps around once it passes DWORD's
// range.
DWORD NowMs() {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count());
}

}  // namespace

// Makes the calling thread's queue on first use. The early return needs no lock because the holder
// belongs to this thread alone.
std::shared_ptr<Queue> CurrentQueue() {
  if (tQueue.queue) return tQueue.queue;
  auto q = std::make_shared<Queue>();
  q->thread = std::this_thread::get_id();
  auto& d = D();
  Lock lock(d.mutex);
  // Thread ids come from a counter, in the order queues are made, not from the operating system.
  q->threadId = d.nextThreadId++;
  d.queues[q->thread] = q;
  tQueue.queue = q;
  return q;
}

// A thread blocked in its input source's WaitForInput is not waiting on cv, so both are woken.
void Wake(Queue& q) {
  q.cv.notify_all();
  if (q.source) q.source->Wake();
}

// Only condition variables are notified here; a thread waiting on an input source is not woken.
void WakeAll() {
  auto& d = D();
  Lock lock(d.mutex);
  for (auto& [k, q] : d.queues) q->cv.notify_all();
}

// The caller holds the lock. It is released around each window procedure, so procedures may send
// or post. The list is searched again from the start on every pass, because it may change while
// unlocked. With waitedOnly, messages whose sender does not wait stay queued in their order.
void ProcessIncomingSent(Lock& lock, Queue& self, bool waitedOnly) {
  for (;;) {
    auto it = waitedOnly ? std::find_if(self.sent.begin(), self.sent.end(),
                                        [](const auto& s) { return s->wait; })
                         : self.sent.begin();
    if (it == self.sent.end()) break;
    // This copy keeps the message alive after it leaves the list.
    auto s = *it;
    self.sent.erase(it);
    WNDPROC proc = nullptr;
    // The procedure is read under the lock; if the window is gone, proc stays null and the result
    // is 0.
    if (auto w = FindWindowPtr(s->hwnd)) proc = w->proc;
    lock.unlock();
    // Counted so that InSendMessage answers true inside the procedure.
    self.inSend++;
    LRESULT r = 0;
    // Refused here, the sender learns why from its own last error.
    if (AtProcedureNestingLimit())
      s->error = ERROR_STACK_OVERFLOW;
    else if (proc)
      r = CallWindowProc(proc, s->hwnd, s->msg, s->wParam, s->lParam);
    self.inSend--;
    lock.lock();
    // Written under the lock that the sender's wait loop checks, so its wakeup cannot be missed.
    // Notify messages have no sender to wake.
    s->result = r;
    s->done = true;
    if (s->sender) s->sender->cv.notify_all();
  }
}

namespace {

// The list is copied under the lock and delivered without it, since SendMessage and PostMessage
// take the lock themselves and procedures may change the list.
void DeliverToTopLevel(UINT msg, WPARAM wParam, LPARAM lParam, bool send) {
  std::vector<HWND> targets;
  {
    auto& d = D();
    Lock lock(d.mutex);
    targets = d.topLevel;
  }
  for (HWND h : targets) {
    if (send)
      SendMessage(h, msg, wParam, lParam);
    else
      PostMessage(h, msg, wParam, lParam);
  }
}

// GetKeyState answers as of the input this thread has taken, as on the platform.
void TrackKeyState(Queue& self, const MSG& m) {
  // An entry is 0x80 while down and 0 when up. Keys are indexed by the low byte of wParam;
  // left-button messages set entry 0x01, right-button ones 0x02. A double click counts as down.
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      self.keys[m.wParam & 0xFF] = 0x80;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      self.keys[m.wParam & 0xFF] = 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
      self.keys[0x01] = m.message == WM_LBUTTONUP ? 0 : 0x80;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      self.keys[0x02] = m.message == WM_RBUTTONUP ? 0 : 0x80;
      break;
  }
}

// Only messages in this range also go to other processes when broadcast.
bool IsRegisteredMessage(UINT msg) { return msg >= 0xC000 && msg <= 0xFFFF; }

// Takes the next message for GetMessage/PeekMessage; false when there is none.
bool NextMessage(Lock& lock, Queue& self, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  ProcessIncomingSent(lock, self);
  for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
    if (!InFilter(*it, hwnd, lo, hi)) continue;
    *out = *it;
    if (remove) {
      self.posted.erase(it);
      // Key state changes only when a message is removed, so peeking leaves GetKeyState as it was.
      TrackKeyState(self, *out);
    }
    // Set even on a peek that does not remove.
    self.lastMessageTime = out->time;
    return true;
  }
  // Quit is reported only with no range filter, whatever the window filter, and only after no
  // posted message matches.
  if (self.quit && (lo == 0 && hi == 0)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(self.quitCode), 0, NowMs(), D().cursor};
    // A peek without removal leaves the flag set, so the next GetMessage still ends.
    if (remove) self.quit = false;
    return true;
  }
  auto& d = D();
  // Paint is looked at only when the range includes WM_PAINT: windows of this queue that are
  // visible and have a non-empty update area.
  if (lo == 0 && hi == 0 ? true : (WM_PAINT >= lo && WM_PAINT <= hi)) {
    for (auto& [k, w] : d.windows) {
      if (w->queue.get() != &self || RectEmpty(w->update) || !IsVisibleLocked(*w)) continue;
      if (hwnd && w->handle != hwnd) continue;
      // Parents paint before their children, which may show or draw over what they painted.
      HWND first = w->handle;
      // With a window filter the walk is skipped, so that window is returned itself. Otherwise the
      // outermost ancestor that also qualifies wins: if child C and its parent P both need
      // painting, the message goes to P. It comes again for as long as an update area stays
      // non-empty.
      for (auto p = hwnd ? nullptr : FindWindowPtr(w->parent); p; p = FindWindowPtr(p->parent))
        if (p->queue.get() == &self && !RectEmpty(p->update) && IsVisibleLocked(*p))
          first = p->handle;
      *out = MSG{first, WM_PAINT, 0, 0, NowMs(), d.cursor};
      return true;
    }
  }
  // Among this queue's due timers, the earliest due wins; equal due times go to the lower order.
  if (lo == 0 && hi == 0 ? true : (WM_TIMER >= lo && WM_TIMER <= hi)) {
    WallTime now = Now();
    Timer* best = nullptr;
    for (auto& t : self.timers) {
      if (t.due > now || (hwnd && t.hwnd != hwnd)) continue;
      if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (best) {
      *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc),
                 NowMs(),    d.cursor};
      // The next due time counts from now, not from the old due time. With elapse 100 and due
      // 1000, a timer taken at 1250 is next due at 1350, so a late timer does not fire again to
      // catch up. A peek leaves it due.
      if (remove) best->due = now + std::chrono::milliseconds(best->elapse);
      return true;
    }
  }
  return false;
}

// This is the earliest due time of all the queue's timers, due or not, and nullopt when there are
// none.
std::optional<WallTime> NextTimerDue(const Queue& self) {
  std::optional<WallTime> next;
  for (auto& t : self.timers)
    if (!next || t.due < *next) next = t.due;
  return next;
}

// Nothing to take: waits for a message, the next timer, or input from the
// thread's display, whose connection is watched rather than polled.
void WaitIdle(Lock& lock, Queue& self) {
  // Idle, the thread draws nothing now: its windows' pictures are whole, and the display
  // shows them.
  if (InputSource* display = D().presenter) {
    ComposePictures(self);
    if (self.source != display) display->Wake();
  }
  auto due = NextTimerDue(self);
  if (InputSource* source = self.source) {
    // No timeout, which means waiting until woken, when there is no timer or the clock is virtual.
    // The time is rounded up so the wait does not end early: a timer due in 2.3 ms gives 3 ms. An
    // overdue timer gives 0.
    std::optional<std::chrono::milliseconds> timeout;
    if (due && !IsClockVirtual())
      timeout = std::max(std::chrono::milliseconds(0),
                         std::chrono::ceil<std::chrono::milliseconds>(*due - Now()));
    // The lock is released so that other threads can send or post; Wake reaches this wait through
    // the source's Wake.
    lock.unlock();
    source->WaitForInput(timeout);
    lock.lock();
    return;
  }
  // Without a source, the thread waits on cv. The WallTime gap is carried over to the steady
  // clock. Under a virtual clock it waits only for a notify.
  if (due && !IsClockVirtual())
    self.cv.wait_until(lock, std::chrono::steady_clock::now() + (*due - Now()));
  else
    self.cv.wait(lock);
}

}  // namespace

}  // namespace host::win

using namespace host::win;
using host::win::IsClockVirtual;
using host::win::Now;

// A broadcast returns 1. A window on the calling thread is called directly. For a window on
// another thread, the message is queued and this thread waits for it.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    DeliverToTopLevel(msg, wParam, lParam, true);
    if (IsRegisteredMessage(msg)) BroadcastToOtherProcesses(msg, wParam, lParam);
    return 1;
  }
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  // A direct call does not go through the sent list and does not raise inSend.
  if (w->queue == self) {
    WNDPROC proc = w->proc;
    lock.unlock();
    return CallWindowProc(proc, hwnd, msg, wParam, lParam);
  }
  // A gone thread gives 0 without setting an error.
  if (!w->queue->alive) return 0;
  auto s = std::make_shared<SentMessage>(
      SentMessage{hwnd, msg, wParam, lParam, 0, false, true, nullptr, 0});
  s->sender = self;
  w->queue->sent.push_back(s);
  Wake(*w->queue);
  // While waiting, this thread handles messages sent to it, so a target procedure that sends back
  // to it does not block both threads. done is checked under the lock after each wake.
  while (!s->done) {
    if (!self->sent.empty()) {
      ProcessIncomingSent(lock, *self);
      continue;
    }
    self->cv.wait(lock);
  }
  // An error set on the target thread, such as the nesting limit, becomes this thread's last
  // error.
  if (s->error) SetError(s->error);
  return s->result;
}

// A window on the same thread is handled at once through SendMessage. Otherwise the message is
// queued with no sender, and the call returns without waiting.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> targets;
    {
      auto& d = D();
      Lock lock(d.mutex);
      targets = d.topLevel;
    }
    for (HWND h : targets) SendNotifyMessage(h, msg, wParam, lParam);
    if (IsRegisteredMessage(msg)) BroadcastToOtherProcesses(msg, wParam, lParam);
    return TRUE;
  }
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto self = CurrentQueue();
  if (w->queue == self) {
    SendMessage(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  auto& d = D();
  Lock lock(d.mutex);
  if (!w->queue->alive) return FALSE;
  auto s = std::make_shared<SentMessage>(
      SentMessage{hwnd, msg, wParam, lParam, 0, false, true, nullptr, 0});
  // No one waits for it: ProcessIncomingSent notifies no sender, and ParkThread leaves it queued.
  s->wait = false;
  w->queue->sent.push_back(s);
  Wake(*w->queue);
  return TRUE;
}

// A null hwnd posts a thread message to the caller's own queue. The time and cursor are stamped
// when the message is posted.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    DeliverToTopLevel(msg, wParam, lParam, false);
    if (IsRegisteredMessage(msg)) BroadcastToOtherProcesses(msg, wParam, lParam);
    return TRUE;
  }
  std::shared_ptr<Queue> q;
  if (!hwnd) {
    q = CurrentQueue();
  } else {
    auto w = FindWindowPtr(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = w->queue;
  }
  auto& d = D();
  Lock lock(d.mutex);
  if (!q->alive) return FALSE;
  q->posted.push_back(MSG{hwnd, msg, wParam, lParam, NowMs(), d.cursor});
  Wake(*q);
  return TRUE;
}

// Ids are matched by linear search; an id with no queue sets ERROR_INVALID_PARAMETER_WIN.
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& d = D();
  Lock lock(d.mutex);
  for (auto& [k, q] : d.queues) {
    if (q->threadId != threadId) continue;
    q->posted.push_back(MSG{nullptr, msg, wParam, lParam, NowMs(), d.cursor});
    Wake(*q);
    return TRUE;
  }
  SetError(ERROR_INVALID_PARAMETER_WIN);
  return FALSE;
}

// Only a flag is set, so quit comes after every posted message; a second call replaces the exit
// code.
void PostQuitMessage(int exitCode) {
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  self->quit = true;
  self->quitCode = exitCode;
  Wake(*self);
}

// Returns -1 for a null msg or an invalid window, FALSE for WM_QUIT, and TRUE otherwise. Each turn
// tries to take a message, runs the idle checks, tries again and only then waits.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (hwnd && !IsWindow(hwnd)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  for (;;) {
    if (NextMessage(lock, *self, msg, hwnd, filterMin, filterMax, true))
      return msg->message == WM_QUIT ? FALSE : TRUE;
    lock.unlock();
    // The idle checks run without the lock, since they may send or post.
    RunIdleChecks();
    lock.lock();
    if (NextMessage(lock, *self, msg, hwnd, filterMin, filterMax, true))
      return msg->message == WM_QUIT ? FALSE : TRUE;
    // A program a session drives takes its next command when it has nothing to
    // do. The queue is looked at again under the lock before waiting, so that
    // nothing sent meanwhile is missed.
    if (IsRemoteDriverThread()) {
      lock.unlock();
      bool acted = RemoteDriverIdle();
      lock.lock();
      // Whatever the driver did may have queued messages, so the loop starts over.
      if (acted) continue;
      if (NextMessage(lock, *self, msg, hwnd, filterMin, filterMax, true))
        return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    // WaitIdle returns on any wake or timeout; the loop then looks again.
    WaitIdle(lock, *self);
  }
}

// Never waits, but still handles sent messages first; PM_REMOVE alone decides whether the message
// is taken.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  return NextMessage(lock, *self, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

// The message found is left in place for the next GetMessage or PeekMessage; sent messages are
// handled meanwhile.
BOOL WaitMessage() {
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  MSG m;
  while (!NextMessage(lock, *self, &m, nullptr, 0, 0, false)) WaitIdle(lock, *self);
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A timer message whose lParam carries a procedure goes to that procedure, which gets the
  // message time as its last argument, not to the window.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only a timer that still exists with this procedure is called.
    bool live = false;
    {
      auto self = CurrentQueue();
      auto& d = D();
      Lock lock(d.mutex);
      for (auto& t : self->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) live = true;
    }
    if (live) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  // Thread messages have no window and are not dispatched.
  if (!msg->hwnd) return 0;
  auto w = FindWindowPtr(msg->hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WNDPROC proc;
  {
    auto& d = D();
    Lock lock(d.mutex);
    // The procedure is read under the lock and called without it.
    proc = w->proc;
  }
  LRESULT r = CallWindowProc(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  return r;
}

BOOL InSendMessage() { return CurrentQueue()->inSend > 0; }
// This is the counter id from CurrentQueue, so a queue is made if the thread has none.
DWORD GetCurrentThreadId() { return CurrentQueue()->threadId; }
DWORD GetMessageTime() { return CurrentQueue()->lastMessageTime; }
// Uses the same clock as the message times.
DWORD GetTickCount() { return host::win::NowMs(); }

namespace host::win {

namespace {

// A check belongs to the thread that set it and runs only on that thread.
struct IdleCheck {
  std::thread::id thread;
  std::function<void()> check;
};
struct IdleChecks {
  std::mutex mutex;
  std::map<const void*, IdleCheck> checks;
};
// Made once and never destroyed, so it is still usable during static destruction and at thread
// exit.
IdleChecks& TheIdleChecks() {
  static auto* c = new IdleChecks;
  return *c;
}

}  // namespace

// Setting a key again replaces its check and ties it to the calling thread; an empty function
// removes it.
void SetIdleCheck(const void* key, std::function<void()> check) {
  auto& c = TheIdleChecks();
  std::lock_guard lock(c.mutex);
  if (check)
    c.checks[key] = IdleCheck{std::this_thread::get_id(), std::move(check)};
  else
    c.checks.erase(key);
}

// The keys are gathered first, then each check runs without the mutex, so a check may call
// SetIdleCheck. Checks run in the map's key order.
void RunIdleChecks() {
  auto& c = TheIdleChecks();
  std::vector<const void*> mine;
  {
    std::lock_guard lock(c.mutex);
    for (auto& [key, check] : c.checks)
      if (check.thread == std::this_thread::get_id()) mine.push_back(key);
  }
  // A check may remove itself or another: each is looked up again before it runs.
  for (const void* key : mine) {
    std::function<void()> check;
    {
      std::lock_guard lock(c.mutex);
      auto it = c.checks.find(key);
      if (it == c.checks.end()) continue;
      // The copy stays valid even if the check is removed while it runs.
      check = it->second.check;
    }
    check();
  }
}

// Blocks until ready() is true, handling only sends whose sender waits. ready() is called with the
// window system's lock held.
void ParkThread(const std::function<bool()>& ready) {
  auto self = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  auto waited = [&] {
    return std::any_of(self->sent.begin(), self->sent.end(), [](const auto& s) { return s->wait; });
  };
  for (;;) {
    // A message sent without waiting (SendNotifyMessage) is left for the thread's next turn:
    // handled now, it would run beside the thread that is working.
    ProcessIncomingSent(lock, *self, true);
    if (ready()) return;
    // Sent messages and UnparkThread both notify under the lock: none is missed.
    if (!waited()) self->cv.wait(lock);
  }
}

// Only wakes the parked thread to test ready() again; returns false for an unknown id.
bool UnparkThread(DWORD threadId) {
  auto& d = D();
  Lock lock(d.mutex);
  for (auto& [k, q] : d.queues) {
    if (q->threadId != threadId) continue;
    q->cv.notify_all();
    return true;
  }
  return false;
}

// Looks across every thread for the timer due soonest but not after notAfter, breaking ties by
// lower order, and reports its due time and thread id.
std::optional<DueTimer> EarliestTimer(WallTime notAfter) {
  auto& d = D();
  Lock lock(d.mutex);
  std::optional<DueTimer> best;
  std::uint64_t bestOrder = 0;
  for (auto& [k, q] : d.queues)
    for (auto& t : q->timers) {
      if (t.due > notAfter) continue;
      if (best && (t.due > best->due || (t.due == best->due && t.order > bestOrder))) continue;
      best = DueTimer{t.due, q->threadId};
      bestOrder = t.order;
    }
  return best;
}

// Drains the queue without waiting and returns how many messages were dispatched.
int PumpMessages() {
  int n = 0;
  MSG m;
  for (;;) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      RunIdleChecks();
      if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) break;
    }
    if (m.message == WM_QUIT) {
      // WM_QUIT is posted again, so an outer GetMessage loop still ends; it is not counted.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
    ++n;
  }
  return n;
}

}  // namespace host::win
