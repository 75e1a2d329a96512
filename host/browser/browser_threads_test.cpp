// Browser threads: each window's messages and timers stay with the thread that made it, and a
// driver runs the threads one at a time.
#include "host/browser/browser_threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/win/window_recorder_testing.h"
#include "host/win/window_testing.h"
#include "platform/gdi.h"

namespace host::browser {
namespace {

using host::win::testing::Recorder;
using host::win::testing::VirtualClock;
using std::chrono::milliseconds;

constexpr UINT kProbe = WM_USER + 1;
constexpr UINT_PTR kOwnersTimer = 7;

// A window made on a thread of its own; its procedure notes the thread each message ran on.
class OwnedWindow {
 public:
  explicit OwnedWindow(BrowserThreads& threads) : threads_(threads), owner_(threads.Start()) {
    threads_.Run(owner_, [this] {
      recorder_.emplace("ThreadsTestWindow");
      recorder_->answers[kProbe] = 77;
      recorder_->onMessage = [this](HWND, UINT m, WPARAM, LPARAM) {
        if (m == kProbe || m == WM_TIMER) ranOn.push_back(GetCurrentThreadId());
      };
      window_ = recorder_->Create(WS_POPUP);
    });
  }
  ~OwnedWindow() {
    threads_.Run(owner_, [this] {
      DestroyWindow(window_);
      recorder_.reset();
    });
    threads_.Stop(owner_);
  }
  HWND window() const { return window_; }
  DWORD owner() const { return owner_; }
  // The owner's turn: its due timers fire and its queue is emptied.
  void Turn() {
    threads_.Run(owner_, [] {
      host::win::AdvanceTimers(milliseconds(0));
      host::win::PumpMessages();
    });
  }
  std::vector<DWORD> ranOn;

 private:
  BrowserThreads& threads_;
  DWORD owner_;
  std::optional<Recorder> recorder_;
  HWND window_ = nullptr;
};

struct RoutingCase {
  const char* name;
  bool ownerSetsTimer;                   // the owner set kOwnersTimer on its window first
  std::function<bool(HWND)> fromDriver;  // what the driver's thread does; the API's answer
  bool accepted;
  DWORD error;         // GetLastError() after a refusal
  int ranWhileParked;  // messages the window handled before its thread's turn
  int ranAfterTurn;    // ... and once its thread had a turn, 150 ms later
};

class BrowserThreadsRouting : public VirtualClock {};

TEST_F(BrowserThreadsRouting, MessagesAndTimersStayWithTheWindowsThread) {
  const RoutingCase cases[] = {
      {"a sent message runs on the owner at once, the sender waiting", false,
       [](HWND w) { return SendMessage(w, kProbe, 0, 0) == 77; }, true, 0, 1, 1},
      {"a posted message waits for the owner's turn", false,
       [](HWND w) { return PostMessage(w, kProbe, 0, 0) != FALSE; }, true, 0, 0, 1},
      {"a message sent without waiting waits for the owner's turn too", false,
       [](HWND w) { return SendNotifyMessage(w, kProbe, 0, 0) != FALSE; }, true, 0, 0, 1},
      {"a timer on another thread's window is refused", false,
       [](HWND w) { return SetTimer(w, 1, 100, nullptr) != 0; }, false,
       ERROR_WINDOW_OF_OTHER_THREAD, 0, 0},
      {"another thread cannot kill the owner's timer, which fires on the owner", true,
       [](HWND w) { return KillTimer(w, kOwnersTimer) != FALSE; }, false, 0, 0, 1},
      {"the owner's timer does not fire when another thread's clock work runs", true,
       [](HWND) {
         host::win::AdvanceTimers(milliseconds(150));
         return true;
       },
       true, 0, 0, 1},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserThreads threads;
    OwnedWindow w(threads);
    if (c.ownerSetsTimer)
      threads.Run(w.owner(), [&w] { SetTimer(w.window(), kOwnersTimer, 100, nullptr); });
    const auto start = host::win::Now();
    SetLastError(0);
    EXPECT_EQ(c.fromDriver(w.window()), c.accepted);
    if (!c.accepted && c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(static_cast<int>(w.ranOn.size()), c.ranWhileParked);
    const auto later = start + milliseconds(150);
    if (host::win::Now() < later)
      host::win::AdvanceClock(std::chrono::duration_cast<milliseconds>(later - host::win::Now()));
    w.Turn();
    EXPECT_EQ(static_cast<int>(w.ranOn.size()), c.ranAfterTurn);
    for (DWORD t : w.ranOn) EXPECT_EQ(t, w.owner());
  }
}

TEST_F(BrowserThreadsRouting, TheEarliestTimerOfAnyThreadIsFoundWithItsThread) {
  BrowserThreads threads;
  OwnedWindow w(threads);
  const auto start = host::win::Now();
  UINT_PTR mine = SetTimer(nullptr, 0, 300, nullptr);
  threads.Run(w.owner(), [&w] { SetTimer(w.window(), kOwnersTimer, 200, nullptr); });
  struct {
    int notAfterMs;
    std::optional<DWORD> thread;
    int dueMs;
  } cases[] = {{100, std::nullopt, 0}, {250, w.owner(), 200}, {1000, w.owner(), 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notAfterMs);
    auto due = host::win::EarliestTimer(start + milliseconds(c.notAfterMs));
    ASSERT_EQ(due.has_value(), c.thread.has_value());
    if (!due) continue;
    EXPECT_EQ(due->threadId, *c.thread);
    EXPECT_EQ(due->due, start + milliseconds(c.dueMs));
  }
  // Once the owner's timer has fired it is due again after the driver's.
  host::win::AdvanceClock(milliseconds(200));
  w.Turn();
  auto next = host::win::EarliestTimer(start + milliseconds(1000));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->threadId, threads.driver());
  EXPECT_EQ(next->due, start + milliseconds(300));
  KillTimer(nullptr, mine);
}

// A subclass procedure put in by another thread: it runs where the window's messages run.
WNDPROC gPrevious = nullptr;
std::vector<DWORD> gHookRanOn;
LRESULT HookProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kProbe) gHookRanOn.push_back(GetCurrentThreadId());
  return CallWindowProc(gPrevious, h, m, w, l);
}

TEST_F(BrowserThreadsRouting, AHookPutInByAnotherThreadRunsOnTheWindowsThread) {
  BrowserThreads threads;
  OwnedWindow w(threads);
  gHookRanOn.clear();
  gPrevious = SetWindowProc(w.window(), WndProcFromFunction(&HookProc));
  ASSERT_NE(gPrevious, nullptr);
  EXPECT_EQ(SendMessage(w.window(), kProbe, 0, 0), 77);  // the hook passed it on
  PostMessage(w.window(), kProbe, 0, 0);
  EXPECT_EQ(gHookRanOn.size(), 1u);  // the posted one waits for the owner's turn
  w.Turn();
  EXPECT_EQ(gHookRanOn, (std::vector<DWORD>{w.owner(), w.owner()}));
  EXPECT_EQ(w.ranOn, (std::vector<DWORD>{w.owner(), w.owner()}));
  threads.Run(w.owner(), [&w] { SetWindowProc(w.window(), gPrevious); });
}

// State each thread keeps for itself; the count of those alive shows it goes with its thread.
int gAlive = 0;
struct PerThread {
  PerThread() { ++gAlive; }
  ~PerThread() { --gAlive; }
  int value = 0;
};
thread_local PerThread tState;

TEST(BrowserThreads, EachThreadKeepsItsOwnStateUntilItStops) {
  BrowserThreads threads;
  DWORD a = threads.Start(), b = threads.Start();
  threads.Run(a, [] { tState.value = 1; });
  threads.Run(b, [] { tState.value = 2; });
  int seenA = 0, seenB = 0;
  threads.Run(a, [&] { seenA = tState.value; });
  threads.Run(b, [&] { seenB = tState.value; });
  EXPECT_EQ(seenA, 1);
  EXPECT_EQ(seenB, 2);
  const int before = gAlive;
  threads.Stop(a);
  EXPECT_EQ(gAlive, before - 1);
  EXPECT_EQ(threads.ids(), (std::vector<DWORD>{threads.driver(), b}));
}

TEST(BrowserThreads, WorkHandsWorkBackAndFailuresReachTheCaller) {
  BrowserThreads threads;
  DWORD a = threads.Start();
  std::vector<DWORD> order;
  // The driver, waiting for a, still does what a hands it.
  threads.Run(a, [&] {
    order.push_back(GetCurrentThreadId());
    threads.Run(threads.driver(), [&] { order.push_back(GetCurrentThreadId()); });
    order.push_back(GetCurrentThreadId());
  });
  EXPECT_EQ(order, (std::vector<DWORD>{a, threads.driver(), a}));
  EXPECT_THROW(threads.Run(a, [] { throw std::runtime_error("failed on the window's thread"); }),
               std::runtime_error);
  EXPECT_THROW(threads.Run(0xDEAD, [] {}), std::invalid_argument);
  // A thread that failed goes on taking work.
  bool ran = false;
  threads.Run(a, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Two captioned windows, each made on its own thread; only the one in front shows its caption
// active, whichever thread brought it there and whichever thread paints.
class CaptionsOfTwoThreads : public ::testing::Test {
 protected:
  static constexpr RECT kFirst{40, 40, 340, 240}, kSecond{400, 40, 700, 240};

  void SetUp() override {
    second_ = threads_.Start();
    threads_.Run(second_, [this] {
      secondClass_.emplace("CaptionOfTheSecondThread");
      secondWindow_ = secondClass_->Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, kSecond);
    });
    firstClass_.emplace("CaptionOfTheFirstThread");
    firstWindow_ = firstClass_->Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, kFirst);
  }
  void TearDown() override {
    DestroyWindow(firstWindow_);
    firstClass_.reset();
    threads_.Run(second_, [this] {
      DestroyWindow(secondWindow_);
      secondClass_.reset();
    });
  }
  // Each thread's turn: what was sent to it and its painting.
  void Turns() {
    for (DWORD t : threads_.ids()) threads_.Run(t, [] { host::win::PaintAll(); });
  }
  // Whether the desktop shows the window's caption in the active caption's colour: a point of
  // the caption's bar left of its buttons, where no title is written.
  static bool CaptionActive(const RECT& r) {
    COLORREF c =
        host::win::DesktopPixels(RECT{r.left + 150, r.top + 10, r.left + 151, r.top + 11})[0];
    EXPECT_TRUE(c == GetSysColor(COLOR_ACTIVECAPTION) || c == GetSysColor(COLOR_INACTIVECAPTION))
        << std::hex << c;
    return c == GetSysColor(COLOR_ACTIVECAPTION);
  }

  BrowserThreads threads_;
  DWORD second_ = 0;
  std::optional<Recorder> firstClass_, secondClass_;
  HWND firstWindow_ = nullptr, secondWindow_ = nullptr;
};

TEST_F(CaptionsOfTwoThreads, OnlyTheForegroundWindowsCaptionIsActive) {
  struct Step {
    const char* name;
    std::function<void()> act;
    bool firstActive, secondActive;
  };
  const Step steps[] = {
      {"the first thread brings its window to the front",
       [this] { SetForegroundWindow(firstWindow_); }, true, false},
      {"the second thread brings its window to the front",
       [this] { threads_.Run(second_, [this] { SetForegroundWindow(secondWindow_); }); }, false,
       true},
      {"the first thread brings its still active window back",
       [this] { SetForegroundWindow(firstWindow_); }, true, false},
      {"the first thread brings the second thread's window to the front",
       [this] { SetForegroundWindow(secondWindow_); }, false, true},
      {"the second thread brings the first thread's window to the front",
       [this] { threads_.Run(second_, [this] { SetForegroundWindow(firstWindow_); }); }, true,
       false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    Turns();
    EXPECT_EQ(CaptionActive(kFirst), step.firstActive);
    EXPECT_EQ(CaptionActive(kSecond), step.secondActive);
  }
}

}  // namespace
}  // namespace host::browser
