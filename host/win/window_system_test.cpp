// Windows, classes, procedures, messages and timers of the window system.
#include <gtest/gtest.h>

#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "host/win/clock.h"
#include "host/win/window_recorder_testing.h"
#include "host/win/window_testing.h"
#include "platform/window.h"
#include "tests/support/scoped_prefix.h"

namespace {

using host::win::PumpMessages;
using host::win::testing::ExpectedMessage;
using host::win::testing::LoggedMessage;
using host::win::testing::MatchesSequence;
using host::win::testing::Messages;
using host::win::testing::MessagesOf;
using host::win::testing::Recorder;
using host::win::testing::VirtualClock;

// Registered messages and the broadcast channel live under the prefix: keep
// them out of the user's own.
class PrefixEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test of the binary, so every registered message and broadcast
  // channel the tests create falls under one ScopedPrefix; TearDown resets it after the last test
  // to end that scope.
  void SetUp() override { prefix_ = std::make_unique<support::testing::ScopedPrefix>(); }
  void TearDown() override { prefix_.reset(); }

 private:
  std::unique_ptr<support::testing::ScopedPrefix> prefix_;
};
// The pointer is kept only so the registration runs during static initialisation; gtest takes
// ownership of the environment it is given.
const auto* const kPrefixEnvironment = ::testing::AddGlobalTestEnvironment(new PrefixEnvironment);

// The Recorder has already registered "ClassRules", so registering that name again is refused. A
// class that still has a live window cannot be unregistered, and an unknown name fails both
// unregistering and creating.
TEST(WindowClasses, RegisterTwiceUnregisterWithWindowsAndUnknown) {
  Recorder r("ClassRules");
  ASSERT_NE(r.atom_, 0);
  WNDCLASS again;
  again.lpszClassName = "ClassRules";
  EXPECT_EQ(RegisterClass(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  HWND h = r.Create(WS_POPUP);
  ASSERT_TRUE(IsWindow(h));
  // The class still has window h, so the unregister must fail and leave the class in place for the
  // lookups below.
  EXPECT_FALSE(UnregisterClass("ClassRules", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(UnregisterClass("NoSuchClass", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                           nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(nullptr, "classrules", &info));  // names ignore case
  // The information found through the lowercase name must be the Recorder's own class, which shows
  // through its procedure.
  EXPECT_EQ(info.lpfnWndProc, r.proc_);
}

// The last argument of CreateWindowEx reaches WM_CREATE as lpCreateParams. Answering FALSE to
// WM_NCCREATE or -1 to WM_CREATE makes creation return null and leaves no live window.
TEST(WindowCreation, CreationMessagesCarryTheParameterAndNcCreateCanRefuse) {
  Recorder r("CreateMsgs");
  int marker = 7;
  void* seen = nullptr;
  r.onMessage = [&](HWND, UINT m, WPARAM, LPARAM l) {
    // For WM_CREATE, lParam points at the CREATESTRUCT, whose lpCreateParams is whatever the final
    // argument of Create carried, here &marker.
    if (m == WM_CREATE) seen = reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams;
  };
  HWND h = r.Create(WS_POPUP, nullptr, {0, 0, 50, 40}, 0, &marker);
  ASSERT_TRUE(h);
  EXPECT_EQ(seen, &marker);
  // MessagesOf keeps only the entries for h. Each expected entry gives a label, the window, the
  // message and its wParam, so WM_SIZE must carry SIZE_RESTORED.
  EXPECT_TRUE(MatchesSequence(MessagesOf(r.log, h), {
                                                        {"WM_NCCREATE", h, WM_NCCREATE, 0},
                                                        {"WM_CREATE", h, WM_CREATE, 0},
                                                        {"WM_SIZE", h, WM_SIZE, SIZE_RESTORED},
                                                        {"WM_MOVE", h, WM_MOVE, 0},
                                                    }));
  DestroyWindow(h);

  // answers maps a message to the value the Recorder's procedure returns for it.
  r.answers[WM_NCCREATE] = FALSE;
  r.log.clear();
  EXPECT_EQ(r.Create(WS_POPUP), nullptr);
  // WM_NCCREATE's refusal is removed first, so the second attempt is refused only by WM_CREATE's
  // -1.
  r.answers.erase(WM_NCCREATE);
  r.answers[WM_CREATE] = -1;
  EXPECT_EQ(r.Create(WS_POPUP), nullptr);
  // Every handle that the refused attempts logged must already be dead when CreateWindowEx returns
  // null.
  for (auto& m : r.log) EXPECT_FALSE(IsWindow(m.hwnd));
}

// Owned windows are destroyed completely first. Then WM_DESTROY goes down the child tree from
// parent to child, and WM_NCDESTROY comes back up from child to parent.
TEST(WindowDestruction, DestroyReachesParentBeforeChildrenAndKillsTheTree) {
  Recorder r("DestroyTree");
  r.watched = {WM_DESTROY, WM_NCDESTROY};
  HWND top = r.Create(WS_POPUP | WS_VISIBLE);
  HWND child = r.Create(WS_CHILD | WS_VISIBLE, top);
  HWND grandchild = r.Create(WS_CHILD | WS_VISIBLE, child);
  // WS_POPUP with a parent handle makes top the owner, not the parent, so this window is outside
  // top's child list.
  HWND owned = r.Create(WS_POPUP, top);
  bool treeAliveDuringDestroy = true;
  r.onMessage = [&](HWND h, UINT m, WPARAM, LPARAM) {
    if (m == WM_DESTROY && h == grandchild)
      treeAliveDuringDestroy = IsWindow(top) && IsWindow(child);
  };
  ASSERT_TRUE(top && child && grandchild && owned);
  ASSERT_TRUE(DestroyWindow(top));
  EXPECT_TRUE(MatchesSequence(r.log, {
                                         {"owned WM_DESTROY", owned, WM_DESTROY, 0},
                                         {"owned WM_NCDESTROY", owned, WM_NCDESTROY, 0},
                                         {"top WM_DESTROY", top, WM_DESTROY, 0},
                                         {"child WM_DESTROY", child, WM_DESTROY, 0},
                                         {"grandchild WM_DESTROY", grandchild, WM_DESTROY, 0},
                                         {"grandchild WM_NCDESTROY", grandchild, WM_NCDESTROY, 0},
                                         {"child WM_NCDESTROY", child, WM_NCDESTROY, 0},
                                         {"top WM_NCDESTROY", top, WM_NCDESTROY, 0},
                                     }));
  EXPECT_TRUE(treeAliveDuringDestroy);
  for (HWND h : {top, child, grandchild, owned}) EXPECT_FALSE(IsWindow(h));
}

// Runs `fn` on a thread of its own with a small stack, where a walk that recurses once a level
// overflows at a depth a unit test can build quickly.
void OnSmallStack(const std::function<void()>& fn) {
  // pthread is used directly because its attributes let the stack size be chosen. 1 << 20 is 1
  // MiB.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t t;
  auto run = [](void* f) -> void* {
    (*static_cast<const std::function<void()>*>(f))();
    return nullptr;
  };
  // The captureless lambda converts to the plain function that pthread_create needs, and fn's
  // address travels through its void*. fn stays alive on the caller's stack until the join below
  // returns.
  ASSERT_EQ(pthread_create(&t, &attr, run, const_cast<std::function<void()>*>(&fn)), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

// Builds a chain of 20000 nested windows on the 1 MiB stack and destroys it from the root. This
// passes only if destroying a tree does not use stack in proportion to its depth.
TEST(WindowDestruction, ATreeDeeperThanTheStackAllowsGoesWhole) {
  Recorder r("DeepTree");
  r.watched = {WM_DESTROY, WM_NCDESTROY};
  constexpr std::size_t kDepth = 20000;
  std::vector<HWND> chain;
  bool destroyed = false;
  OnSmallStack([&] {
    chain.push_back(r.Create(WS_POPUP));
    while (chain.size() < kDepth && chain.back()) chain.push_back(r.Create(WS_CHILD, chain.back()));
    destroyed = chain.back() && DestroyWindow(chain.front());
  });
  ASSERT_TRUE(destroyed);
  // Each window logs one WM_DESTROY and one WM_NCDESTROY: 2 × 20000 = 40000 entries.
  ASSERT_EQ(r.log.size(), 2 * kDepth);
  // Parents hear WM_DESTROY before their children, and WM_NCDESTROY after them.
  EXPECT_EQ(r.log[0].hwnd, chain.front());
  // Entries 0 to 19999 are the WM_DESTROYs from root to leaf and 20000 to 39999 the WM_NCDESTROYs
  // from leaf to root. So entry 19999 is the leaf's WM_DESTROY and entry 20000 its WM_NCDESTROY.
  EXPECT_EQ(r.log[kDepth - 1].hwnd, chain.back());
  EXPECT_EQ(r.log[kDepth - 1].msg, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(r.log[kDepth].hwnd, chain.back());
  EXPECT_EQ(r.log.back().hwnd, chain.front());
  EXPECT_EQ(r.log.back().msg, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_TRUE(std::none_of(chain.begin(), chain.end(), [](HWND h) { return IsWindow(h); }));
}

// A destroyed handle and a forged one must get the same answers. Each call returns its own failure
// value, and SendMessage also sets ERROR_INVALID_WINDOW_HANDLE.
TEST(WindowDestruction, StaleAndForeignHandlesAnswerLikeThePlatform) {
  Recorder r("StaleHandles");
  HWND h = r.Create(WS_POPUP);
  DestroyWindow(h);
  HWND forged = HandleFromValue<HWND>(0xDEADBEEF);
  for (HWND bad : {h, forged}) {
    // The error is cleared for each handle so that the code read after SendMessage comes from that
    // call alone.
    SetLastError(0);
    EXPECT_FALSE(IsWindow(bad));
    EXPECT_EQ(SendMessage(bad, WM_USER, 1, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessage(bad, WM_USER, 1, 2));
    EXPECT_EQ(GetParent(bad), nullptr);
    EXPECT_FALSE(SetWindowPos(bad, nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(GetWindowLong(bad, GWL_WNDPROC), 0);
    EXPECT_EQ(SetWindowLong(bad, GWL_USERDATA, 5), 0);
    RECT rc;
    EXPECT_FALSE(GetWindowRect(bad, &rc));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_EQ(SetTimer(bad, 1, 100, nullptr), 0u);
    EXPECT_EQ(SetFocus(bad), nullptr);
    // For a bad handle, ScrollWindowEx answers with the region code ERROR_REGION, not with a
    // last-error value.
    EXPECT_EQ(ScrollWindowEx(bad, 0, 5, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN),
              ERROR_REGION);
    EXPECT_EQ(GetWindowText(bad), "");
  }
  // An ended procedure is never called: the call answers 0.
  WndProcBinding b{nullptr, [](void*, HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; }};
  WNDPROC p = BindWndProc(&b);
  EXPECT_EQ(CallWindowProc(p, nullptr, WM_USER, 0, 0), 9);
  // Unbinding gives back the binding once. A second unbind of the same procedure finds nothing and
  // returns null.
  EXPECT_EQ(UnbindWndProc(p), &b);
  EXPECT_EQ(UnbindWndProc(p), nullptr);
  EXPECT_EQ(CallWindowProc(p, nullptr, WM_USER, 0, 0), 0);
}

// Two hooks on one window: the last installed sees a message first; each
// passes it on; each puts its predecessor back on WM_DESTROY.
struct Hook {
  // Both hooks push to the same trace, so their relative order shows in it.
  std::vector<std::string>* trace;
  std::string name;
  HWND window = nullptr;
  WNDPROC previous = nullptr, self = nullptr;
  // The binding holds this hook's own address, so a Hook must stay where it is once Install has
  // run. A copy would still route calls to the original.
  WndProcBinding binding{this, &Hook::Proc};
  void Install(HWND h) {
    window = h;
    self = BindWndProc(&binding);
    // SetWindowProc returns the procedure it replaced, and that becomes this hook's next link in
    // the chain.
    previous = SetWindowProc(h, self);
  }
  static LRESULT Proc(void* object, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* hook = static_cast<Hook*>(object);
    // Only these three messages are traced, so creation and the other default traffic pass through
    // without entries.
    if (m == WM_USER + 1 || m == 230520023u || m == WM_DESTROY) hook->trace->push_back(hook->name);
    if (m == WM_DESTROY) {
      // The predecessor goes back on the window and this hook's binding ends before WM_DESTROY is
      // passed on. By the time the call below runs, nothing of this hook is left on the window.
      SetWindowProc(hook->window, hook->previous);
      UnbindWndProc(hook->self);
      hook->self = nullptr;
      LRESULT r = CallWindowProc(hook->previous, h, m, w, l);
      hook->previous = nullptr;
      return r;
    }
    // Adds 1 on the way back: with the Recorder answering 100, two hooks make 102.
    if (m == WM_USER + 1) return CallWindowProc(hook->previous, h, m, w, l) + 1;
    return CallWindowProc(hook->previous, h, m, w, l);
  }
};

TEST(Subclassing, ChainOfTwoHooksOrderAndUnhookOnDestroy) {
  Recorder r("HookChain");
  r.watched = {WM_USER + 1, 230520023u, WM_DESTROY};
  r.answers[WM_USER + 1] = 100;
  HWND h = r.Create(WS_POPUP);
  std::vector<std::string> trace;
  Hook first{&trace, "first"}, second{&trace, "second"};
  first.Install(h);
  second.Install(h);
  // Installing second after first makes the chain second → first → the Recorder's procedure.
  EXPECT_EQ(second.previous, first.self);
  EXPECT_EQ(first.previous, r.proc_);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 102);
  // This must reach the Recorder through both hooks unchanged, with its wParam of 23.
  SendMessage(h, 230520023u, 23, 0);  // above 16 bits
  // The last hook installed sees each message first: second, then first, once for each of the two
  // messages.
  EXPECT_EQ((std::vector<std::string>{"second", "first", "second", "first"}), trace);
  EXPECT_TRUE(MatchesSequence(MessagesOf(r.log, h), {
                                                        {"WM_USER + 1", h, WM_USER + 1, 0},
                                                        {"above 16 bits", h, 230520023u, 23},
                                                    }));
  trace.clear();
  DestroyWindow(h);
  // second handles WM_DESTROY first and puts first.self back on the window. first then puts back
  // the Recorder's procedure, and both bindings end.
  EXPECT_EQ((std::vector<std::string>{"second", "first"}), trace);
  EXPECT_EQ(first.self, nullptr);
  EXPECT_EQ(second.self, nullptr);
  // Even after the unhooking, the Recorder's procedure still receives WM_DESTROY as its last
  // traced message.
  EXPECT_EQ(Messages(r, h).back(), WM_DESTROY);
}

TEST(DefaultProcedure, HitTestTextAndClose) {
  Recorder r("DefProc");
  HWND h =
      r.Create(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, nullptr, {100, 100, 300, 250});
  RECT wr;
  GetWindowRect(h, &wr);
  struct Case {
    const char* name;
    POINT pt;
    LRESULT hit;
  } cases[] = {
      {"client", {200, 200}, HTCLIENT},  {"caption", {200, 110}, HTCAPTION},
      {"left edge", {101, 200}, HTLEFT}, {"bottom right", {298, 248}, HTBOTTOMRIGHT},
      {"top edge", {200, 101}, HTTOP},   {"outside", {50, 50}, HTNOWHERE},
  };
  for (auto& c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.pt.x, c.pt.y)), c.hit) << c.name;
  EXPECT_TRUE(SetWindowText(h, "Caption text"));
  EXPECT_EQ(GetWindowText(h), "Caption text");
  char buf[5];
  // A 5-byte buffer takes 4 characters plus the terminator, and the answer is the 4 characters
  // copied. A buffer size of 0 copies nothing and answers 0.
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "Capt");
  EXPECT_EQ(SendMessage(h, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buf)), 0);
  // Left to the default handling, WM_CLOSE destroys the window.
  SendMessage(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

// Walks the whole top-level z-order from its first window and keeps only the handles asked about.
// Windows made elsewhere therefore do not change the order compared.
std::vector<HWND> TopLevelOrder(std::initializer_list<HWND> of) {
  std::vector<HWND> out;
  for (HWND h = GetWindow(*of.begin(), GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
    if (std::find(of.begin(), of.end(), h) != of.end()) out.push_back(h);
  return out;
}

TEST(ZOrder, TopBottomTopmostAndNotTopmost) {
  Recorder r("ZOrder");
  HWND a = r.Create(WS_POPUP | WS_VISIBLE), b = r.Create(WS_POPUP | WS_VISIBLE),
       c = r.Create(WS_POPUP | WS_VISIBLE);
  constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // Each new window goes to the top, so c, created last, comes first.
  EXPECT_EQ(TopLevelOrder({a, b, c}), (std::vector<HWND>{c, b, a}));
  // HWND_TOPMOST lifts a above every non-topmost window and sets WS_EX_TOPMOST on it.
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, kKeep);
  EXPECT_EQ(TopLevelOrder({a, b, c}), (std::vector<HWND>{a, c, b}));
  EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, kKeep);  // stays below the topmost band
  EXPECT_EQ(TopLevelOrder({a, b, c}), (std::vector<HWND>{a, b, c}));
  // Leaving the topmost band puts a at the top of the ordinary band, so it stays above b and c.
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
  EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(TopLevelOrder({a, b, c}), (std::vector<HWND>{a, b, c}));
  // HWND_BOTTOM puts a last, and SWP_HIDEWINDOW hides it in the same call.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, kKeep | SWP_HIDEWINDOW);
  EXPECT_EQ(TopLevelOrder({a, b, c}), (std::vector<HWND>{b, c, a}));
  EXPECT_FALSE(IsWindowVisible(a));
  // SWP_NOZORDER moves and sizes c but keeps its place. The rectangle comes from x, y, cx, cy: {5,
  // 6, 5 + 70, 6 + 80}.
  SetWindowPos(c, nullptr, 5, 6, 70, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(TopLevelOrder({a, b, c}), (std::vector<HWND>{b, c, a}));
  RECT rc;
  GetWindowRect(c, &rc);
  EXPECT_EQ(rc, (RECT{5, 6, 75, 86}));
  for (HWND h : {a, b, c}) DestroyWindow(h);
}

TEST(Geometry, ClientAreaAndMappingThroughNestedWindows) {
  Recorder r("Geometry");
  HWND top = r.Create(WS_POPUP | WS_CAPTION | WS_VISIBLE, nullptr, {100, 50, 400, 350});
  HWND child = r.Create(WS_CHILD | WS_VISIBLE, top, {10, 20, 110, 70});
  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  EXPECT_EQ(wr, (RECT{100, 50, 400, 350}));
  // The expected values come from a 3-pixel frame on each side and an 18-pixel caption. A 300 ×
  // 300 window gives a client area of 294 × 276.
  EXPECT_EQ(cr, (RECT{0, 0, 300 - 6, 300 - 6 - 18}));
  POINT p{5, 5};
  ClientToScreen(child, &p);
  // The child has no frame, so its client origin is its window origin. x: 100 + 3 + 10 + 5 = 118;
  // y: 50 + 3 + 18 + 20 + 5 = 96.
  EXPECT_EQ(p, (POINT{100 + 3 + 10 + 5, 50 + 3 + 18 + 20 + 5}));
  ScreenToClient(child, &p);
  EXPECT_EQ(p, (POINT{5, 5}));
  POINT pts[2] = {{0, 0}, {1, 1}};
  // From the child's client area to top's, every point shifts by the child's position. The return
  // value packs that shift as dx = 10 in the low word and dy = 20 in the high word.
  int shift = MapWindowPoints(child, top, pts, 2);
  EXPECT_EQ(pts[0], (POINT{10, 20}));
  EXPECT_EQ(pts[1], (POINT{11, 21}));
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(shift)), 10);
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(shift)), 20);
  EXPECT_EQ(GetParent(child), top);
  // Given a child window as its parent, a popup is owned by the child's top-level ancestor
  // instead.
  HWND owned = r.Create(WS_POPUP, child);
  EXPECT_EQ(GetParent(owned), top);  // the owner is the top-level ancestor
  DestroyWindow(top);
}

TEST(Scrolling, ScrollChildrenMovesChildWindowsAndInvalidatesTheUncovered) {
  Recorder r("Scroll");
  HWND top = r.Create(WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 200, 200});
  HWND a = r.Create(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
  HWND b = r.Create(WS_CHILD | WS_VISIBLE, top, {10, 100, 60, 150});
  // Handles what creation left pending before the first case runs. Each case then pumps again, so
  // the cases run one after another on the same windows.
  PumpMessages();
  // moveBy is how far each child's top edge must move, and result is the region kind
  // ScrollWindowEx must return.
  struct Case {
    const char* name;
    int dx, dy;
    UINT flags;
    int moveBy;
    int result;
  } cases[] = {
      {"children move", 0, -30, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE, -30, SIMPLEREGION},
      {"children stay", 0, -30, SW_INVALIDATE, 0, SIMPLEREGION},
      {"no offset", 0, 0, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE, 0, NULLREGION},
  };
  for (auto& c : cases) {
    RECT beforeA, beforeB, afterA, afterB, update;
    GetWindowRect(a, &beforeA);
    GetWindowRect(b, &beforeB);
    EXPECT_EQ(ScrollWindowEx(top, c.dx, c.dy, nullptr, nullptr, nullptr, &update, c.flags),
              c.result)
        << c.name;
    GetWindowRect(a, &afterA);
    GetWindowRect(b, &afterB);
    EXPECT_EQ(afterA.top - beforeA.top, c.moveBy) << c.name;
    EXPECT_EQ(afterB.top - beforeB.top, c.moveBy) << c.name;
    if (c.result == SIMPLEREGION) {
      // Scrolling a 200 × 200 client area up by 30 uncovers the bottom strip from y = 170 to 200.
      EXPECT_EQ(update, (RECT{0, 170, 200, 200})) << c.name;
      RECT pending;
      // With SW_INVALIDATE, that uncovered strip also stays pending in top's update region until
      // it is painted.
      EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE)) << c.name;
    }
    PumpMessages();
  }
  DestroyWindow(top);
}

// Posted messages come out in the order they were posted, including a thread message. A sent
// message runs at once, ahead of everything still queued.
TEST(Messages, PostedInOrderWideNumbersAndQuit) {
  Recorder r("Posting");
  r.watched = {WM_USER + 5, 230520022u, WM_APP};
  HWND h = r.Create(WS_POPUP);
  PostMessage(h, WM_USER + 5, 1, 0);
  PostMessage(h, 230520022u, 2, 0);
  PostMessage(nullptr, WM_APP, 3, 0);  // a thread message
  // Handled before the queue is pumped, so it comes first in the window's log.
  EXPECT_EQ(SendMessage(h, 230520022u, 0, 0), 0);
  MSG m;
  std::vector<UINT> got;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    // WM_PAINT is dispatched so that it gets handled, but it is left out of got: only the posted
    // messages' order is checked.
    if (m.message == WM_PAINT) {
      DispatchMessage(&m);
      continue;
    }
    got.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 5, 230520022u, WM_APP}));
  EXPECT_TRUE(MatchesSequence(MessagesOf(r.log, h), {
                                                        {"sent at once", h, 230520022u, 0},
                                                        {"posted first", h, WM_USER + 5, 1},
                                                        {"posted second", h, 230520022u, 2},
                                                    }));
  PostQuitMessage(4);
  // After PostQuitMessage, GetMessage answers FALSE and carries the exit code 4 in wParam.
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 4u);
  DestroyWindow(h);
}

TEST(Messages, SendAcrossThreadsWaitsForTheOwnerAndServesNestedSends) {
  Recorder here("SendHere");
  here.answers[WM_USER + 2] = 55;
  HWND mine = here.Create(WS_POPUP);
  std::atomic<HWND> theirs{nullptr};
  std::atomic<DWORD> handledOn{0};
  // The worker creates its window on its own thread, so that thread owns it and must be the one
  // that handles WM_USER + 1.
  std::thread worker([&] {
    Recorder there("SendThere");
    there.onMessage = [&](HWND, UINT m, WPARAM, LPARAM) {
      if (m == WM_USER + 1) {
        handledOn = GetCurrentThreadId();
        // The sender is waiting: its window still answers.
        there.answers[WM_USER + 1] = 1000 + SendMessage(mine, WM_USER + 2, 0, 0);
      }
    };
    HWND h = there.Create(WS_POPUP);
    theirs = h;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    DestroyWindow(h);
  });
  while (!theirs) std::this_thread::yield();
  EXPECT_EQ(SendMessage(theirs, WM_USER + 1, 0, 0), 1055);
  EXPECT_NE(handledOn.load(), 0u);
  EXPECT_NE(handledOn.load(), GetCurrentThreadId());
  EXPECT_FALSE(DestroyWindow(theirs));  // only the owning thread may
  EXPECT_EQ(GetLastError(), ERROR_WINDOW_OF_OTHER_THREAD);
  DWORD tid = GetWindowThreadProcessId(theirs, nullptr);
  // WM_QUIT makes the worker's GetMessage return 0. Its loop then ends, and the worker destroys
  // the window on its own thread.
  PostThreadMessage(tid, WM_QUIT, 0, 0);
  worker.join();
  EXPECT_FALSE(IsWindow(theirs));
  DestroyWindow(mine);
}

// A window whose procedure handles WM_USER + 9 by calling `again` and
// answering one more than it got: the outermost answer counts the levels
// that ran. It notes how deep it went and the first refusal it saw.
class Reentrant {
 public:
  // Only the pointer to the class name is kept, so className must outlive the object; string
  // literals do.
  explicit Reentrant(const char* className) : name_(className) {
    proc_ = BindWndProc(&binding_);
    WNDCLASS wc;
    wc.lpfnWndProc = proc_;
    wc.lpszClassName = className;
    RegisterClass(&wc);
  }
  // Every window of the class must be destroyed before this runs, or the unregister is refused
  // with ERROR_CLASS_HAS_WINDOWS.
  ~Reentrant() {
    UnregisterClass(name_, nullptr);
    UnbindWndProc(proc_);
  }
  HWND Create() {
    return CreateWindowEx(0, name_, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  // Must be set before WM_USER + 9 arrives, because calling an empty std::function throws
  // std::bad_function_call.
  std::function<LRESULT(HWND)> again;
  int depth = 0;
  int deepest = 0;
  DWORD refusal = 0;  // the last error of the first call that answered 0

 private:
  static LRESULT Proc(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* r = static_cast<Reentrant*>(self);
    if (m != WM_USER + 9) return DefWindowProc(h, m, w, l);
    // depth counts the levels running at this moment, and deepest keeps the largest count seen.
    r->deepest = std::max(r->deepest, ++r->depth);
    // Cleared so that, when again answers 0, GetLastError holds only what that call set.
    // ERROR_STACK_OVERFLOW then marks the refused call.
    SetLastError(0);
    LRESULT got = r->again(h);
    if (got == 0 && r->refusal == 0) r->refusal = GetLastError();
    --r->depth;
    // Each level adds 1 to the answer it got. The refused call answers 0, so 64 running levels
    // make the outermost answer 64.
    return got + 1;
  }
  const char* name_;
  WndProcBinding binding_{this, &Reentrant::Proc};
  WNDPROC proc_ = nullptr;
};

// A procedure re-entered by SendMessage to its own window and one re-entered by CallWindowProc
// both count toward the same per-thread limit of kMaxProcedureNesting.
TEST(Messages, AProcedureThatCallsItselfAgainStopsAtTheNestingLimit) {
  struct Case {
    const char* name;
    std::function<LRESULT(HWND)> again;
  };
  const Case cases[] = {
      {"SendMessage", [](HWND h) { return SendMessage(h, WM_USER + 9, 0, 0); }},
      {"CallWindowProc",
       [](HWND h) { return CallWindowProc(GetWindowProc(h), h, WM_USER + 9, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reentrant r("Reentrant");
    HWND h = r.Create();
    r.again = c.again;
    // At level 64, again is refused with 0. The 64 levels that ran each add 1, giving 64.
    EXPECT_EQ(SendMessage(h, WM_USER + 9, 0, 0), 64) << "levels that ran";
    EXPECT_EQ(r.deepest, 64);
    EXPECT_EQ(r.refusal, ERROR_STACK_OVERFLOW);
    // Every level was unwound: the next message runs at the top again.
    r.again = [](HWND) { return LRESULT{41}; };
    r.deepest = 0;
    SetLastError(0);
    EXPECT_EQ(SendMessage(h, WM_USER + 9, 0, 0), 42);
    EXPECT_EQ(r.deepest, 1);
    EXPECT_EQ(GetLastError(), 0u);
    DestroyWindow(h);
  }
}

TEST(Messages, SendsBetweenTwoThreadsStopAtTheLimitOfEachThread) {
  Reentrant here("PingHere");
  HWND mine = here.Create();
  std::atomic<HWND> theirs{nullptr};
  std::atomic<int> deepestThere{0};
  std::atomic<DWORD> refusalThere{0};
  std::thread worker([&] {
    Reentrant there("PongThere");
    there.again = [&](HWND) { return SendMessage(mine, WM_USER + 9, 0, 0); };
    HWND h = there.Create();
    theirs = h;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    deepestThere = there.deepest;
    refusalThere = there.refusal;
    DestroyWindow(h);
  });
  while (!theirs) std::this_thread::yield();
  // Set only once theirs is known. Each level on this thread sends to the worker's window, and
  // each level there sends back to mine.
  here.again = [&](HWND) { return SendMessage(theirs, WM_USER + 9, 0, 0); };
  // Each round trip nests once on either thread, 64 times on each.
  EXPECT_EQ(SendMessage(mine, WM_USER + 9, 0, 0), 128);
  EXPECT_EQ(here.deepest, 64);
  EXPECT_EQ(here.refusal, 0u) << "the refusal is the other thread's";
  PostThreadMessage(GetWindowThreadProcessId(theirs, nullptr), WM_QUIT, 0, 0);
  worker.join();
  EXPECT_EQ(deepestThere.load(), 64);
  EXPECT_EQ(refusalThere.load(), ERROR_STACK_OVERFLOW);
  DestroyWindow(mine);
}

TEST(Messages, NotifyAcrossThreadsReturnsAtOnceAndAThreadEndReleasesItsWindows) {
  std::atomic<HWND> theirs{nullptr};
  std::atomic<int> notified{0};
  std::atomic<bool> release{false};
  std::thread worker([&] {
    Recorder there("NotifyThere");
    there.onMessage = [&](HWND, UINT m, WPARAM w, LPARAM) {
      if (m == WM_USER + 4) notified = static_cast<int>(w);
    };
    theirs = there.Create(WS_POPUP);
    MSG m;
    // The loop ends only once the thread has been released and the notification has arrived. The
    // WM_NULL posted after the release wakes GetMessage so that the condition is checked again.
    while (!release || notified == 0) {
      if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
      DispatchMessage(&m);
    }
    // The thread ends with its window still there.
  });
  while (!theirs) std::this_thread::yield();
  // SendNotifyMessage returns without waiting for the worker to handle the message.
  EXPECT_TRUE(SendNotifyMessage(theirs, WM_USER + 4, 9, 0));
  release = true;
  PostMessage(theirs, WM_NULL, 0, 0);
  worker.join();
  EXPECT_EQ(notified.load(), 9);
  // No DestroyWindow was called: the window ended along with its thread.
  EXPECT_FALSE(IsWindow(theirs));
  EXPECT_EQ(SendMessage(theirs, WM_USER, 0, 0), 0);  // no owner thread to wait for
}

TEST(Messages, BroadcastReachesTopLevelWindowsOnly) {
  Recorder r("Broadcast");
  r.watched = {WM_USER + 6};
  // a is hidden and b is shown, yet the broadcast must reach both, and it must not reach b's
  // child.
  HWND a = r.Create(WS_POPUP), b = r.Create(WS_POPUP | WS_VISIBLE);
  HWND child = r.Create(WS_CHILD, b);
  SendMessage(HWND_BROADCAST, WM_USER + 6, 0, 0);
  PostMessage(HWND_BROADCAST, WM_USER + 6, 0, 0);
  // Delivers the posted copies, so each top-level window logs one sent and one posted message.
  PumpMessages();
  EXPECT_EQ(Messages(r, a).size(), 2u);
  EXPECT_EQ(Messages(r, b).size(), 2u);
  EXPECT_TRUE(Messages(r, child).empty());
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(Messages, NestedLoopInsideAProcedure) {
  Recorder r("Nested");
  std::vector<std::string> trace;
  bool done = false;
  r.onMessage = [&](HWND h, UINT m, WPARAM, LPARAM) {
    if (m == WM_USER + 1) {
      trace.push_back("enter");
      PostMessage(h, WM_USER + 2, 0, 0);
      PostMessage(h, WM_USER + 3, 0, 0);
      MSG msg;
      while (!done && GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
      trace.push_back("leave");
    }
    if (m == WM_USER + 2) trace.push_back("inner");
    if (m == WM_USER + 3) done = true;
  };
  HWND h = r.Create(WS_POPUP);
  SendMessage(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"enter", "inner", "leave"}));
  DestroyWindow(h);
}

TEST(WindowData, UserDataExtraBytesAndStyles) {
  WNDCLASS wc;
  wc.lpszClassName = "WithExtra";
  // Two LONG_PTR slots of extra bytes: offsets 0 and sizeof(LONG_PTR) are valid, and 2 *
  // sizeof(LONG_PTR) is past the end.
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND h = CreateWindowEx(0, "WithExtra", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
  // SetWindowLong returns the previous value, which is 0 for a new window.
  EXPECT_EQ(SetWindowLong(h, GWL_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLong(h, GWL_USERDATA), 1234);
  EXPECT_EQ(SetWindowLong(h, sizeof(LONG_PTR), -7), 0);
  EXPECT_EQ(GetWindowLong(h, sizeof(LONG_PTR)), -7);
  SetLastError(0);
  EXPECT_EQ(GetWindowLong(h, 2 * sizeof(LONG_PTR)), 0);  // past the extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER_WIN);
  // Visibility changes only through its calls.
  SetWindowLong(h, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_BORDER);
  EXPECT_FALSE(IsWindowVisible(h));
  // Other style bits written this way do take effect, unlike WS_VISIBLE.
  EXPECT_TRUE(GetWindowLong(h, GWL_STYLE) & WS_BORDER);
  // With no procedure given in the class, the window's procedure is the default one.
  EXPECT_EQ(GetWindowProc(h), DefWindowProcPtr());
  DestroyWindow(h);
  UnregisterClass("WithExtra", nullptr);
}

// A plain global, because a TIMERPROC is a plain function pointer and cannot capture the test's
// trace.
std::vector<std::string>* gTimerTrace;
void ThreadTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  // to_string(id > 0) gives "1" for any nonzero id, so the trace does not depend on which id
  // SetTimer chose.
  gTimerTrace->push_back("thread" + std::to_string(id > 0));
}

TEST_F(VirtualClock, AdvanceFiresExactlyTheDueTimersInOrder) {
  Recorder r("Timers");
  std::vector<std::string> trace;
  gTimerTrace = &trace;
  DWORD start = GetTickCount();
  r.onMessage = [&](HWND, UINT m, WPARAM w, LPARAM) {
    if (m == WM_TIMER)
      trace.push_back("w" + std::to_string(w) + "@" + std::to_string(GetTickCount() - start));
  };
  HWND h = r.Create(WS_POPUP);
  // A window timer answers with the id it was given, even one as large as 99999.
  ASSERT_EQ(SetTimer(h, 99999, 111, nullptr), 99999u);
  // With no window, SetTimer chooses the id and returns it; 0 would mean failure.
  UINT_PTR tid = SetTimer(nullptr, 0, 250, &ThreadTimerProc);
  ASSERT_NE(tid, 0u);
  // 110 ms is 1 ms short of the first due time, so nothing fires.
  host::win::AdvanceTimers(std::chrono::milliseconds(110));
  EXPECT_TRUE(trace.empty());
  // Up to 600 ms, the 111-ms timer is due at 111, 222, 333, 444 and 555, and the 250-ms timer at
  // 250 and 500. They fire merged in due order, and GetTickCount inside WM_TIMER reports each
  // one's due time.
  host::win::AdvanceTimers(std::chrono::milliseconds(490));  // to 600 ms
  EXPECT_EQ(trace, (std::vector<std::string>{"w99999@111", "w99999@222", "thread1", "w99999@333",
                                             "w99999@444", "thread1", "w99999@555"}));
  EXPECT_EQ(GetTickCount() - start, 600u);
  trace.clear();
  EXPECT_TRUE(KillTimer(h, 99999));
  // A second KillTimer of the same timer fails because it is already gone.
  EXPECT_FALSE(KillTimer(h, 99999));
  EXPECT_TRUE(KillTimer(nullptr, tid));
  host::win::AdvanceTimers(std::chrono::milliseconds(1000));
  EXPECT_TRUE(trace.empty());
  // Resetting a timer restarts its period.
  SetTimer(h, 7, 100, nullptr);
  host::win::AdvanceTimers(std::chrono::milliseconds(60));
  SetTimer(h, 7, 100, nullptr);
  host::win::AdvanceTimers(std::chrono::milliseconds(60));
  EXPECT_TRUE(trace.empty());
  host::win::AdvanceTimers(std::chrono::milliseconds(40));
  EXPECT_EQ(trace.size(), 1u);
  // A destroyed window's timers go with it.
  DestroyWindow(h);
  // Had timer 7 outlived its window, 500 more milliseconds would have fired it five times.
  host::win::AdvanceTimers(std::chrono::milliseconds(500));
  EXPECT_EQ(trace.size(), 1u);
}

TEST(RegisteredMessages, OneNameOneNumber) {
  UINT a = RegisterWindowMessage("Margino Test Message A");
  UINT b = RegisterWindowMessage("Margino Test Message B");
  // Two different names get two numbers, both within 0xC000 to 0xFFFF. A name that differs only in
  // case gets the same number back.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage("margino test message a"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

}  // namespace
