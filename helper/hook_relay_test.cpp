// A window hook that its object leaves, on top of the chain or under a later hook.
#include "helper/hook_relay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/window.h"

namespace {

// The object behind the relay: notes the messages it is given.
struct Client {
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    seen.push_back(msg);
    return CallWindowProc(previous, hwnd, msg, wParam, lParam);
  }
  WNDPROC previous = nullptr;
  std::vector<UINT> seen;
};

// A hook over the relay's; `restores` puts its previous procedure back at WM_DESTROY.
struct Later {
  static LRESULT Proc(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* later = static_cast<Later*>(self);
    if (m == WM_DESTROY && later->restores) SetWindowProc(h, later->previous);
    return CallWindowProc(later->previous, h, m, w, l);
  }
  bool restores = false;
  WndProcBinding binding{this, &Later::Proc};
  WNDPROC proc = BindWndProc(&binding);
  WNDPROC previous = nullptr;
  ~Later() { UnbindWndProc(proc); }
};

HWND NewWindow() {
  static const ATOM atom = [] {
    WNDCLASS wc;
    wc.lpszClassName = "HookRelayTest";
    return RegisterClass(&wc);
  }();
  EXPECT_NE(atom, 0);
  return CreateWindowEx(0, "HookRelayTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        nullptr);
}

TEST(HookRelay, TheObjectSeesMessagesUntilItLetsGo) {
  HWND hwnd = NewWindow();
  const WNDPROC original = GetWindowProc(hwnd);
  Client client;
  auto relay = std::make_unique<HookRelay>(StubMethodOf<&Client::Proc>, &client);
  client.previous = SetWindowProc(hwnd, relay->stub());
  EXPECT_TRUE(SetWindowText(hwnd, "abc"));
  EXPECT_EQ(client.seen, std::vector<UINT>{WM_SETTEXT});
  // On top of the chain: the window's procedure goes back and the relay goes.
  HookRelay::Unhook(std::move(relay), hwnd, client.previous);
  EXPECT_EQ(GetWindowProc(hwnd), original);
  EXPECT_EQ(GetWindowTextLength(hwnd), 3);
  EXPECT_EQ(client.seen.size(), 1u);
  DestroyWindow(hwnd);
}

TEST(HookRelay, UnderALaterHookItPassesMessagesOnUntilTheWindowGoes) {
  struct Case {
    const char* name;
    bool laterRestores;  // the relay is on top again at WM_DESTROY, or never
  };
  for (const Case& c : {Case{"the later hook puts the relay back", true},
                        Case{"the later hook stays to the end", false}}) {
    SCOPED_TRACE(c.name);
    HWND hwnd = NewWindow();
    Client client;
    auto relay = std::make_unique<HookRelay>(StubMethodOf<&Client::Proc>, &client);
    const WNDPROC stub = relay->stub();
    client.previous = SetWindowProc(hwnd, stub);
    Later later;
    later.restores = c.laterRestores;
    later.previous = SetWindowProc(hwnd, later.proc);

    HookRelay::Unhook(std::move(relay), hwnd, client.previous);
    EXPECT_EQ(GetWindowProc(hwnd), later.proc) << "the later hook keeps its place";
    EXPECT_TRUE(SetWindowText(hwnd, "abcd"));
    EXPECT_EQ(GetWindowTextLength(hwnd), 4) << "the chain reaches the window's own procedure";
    EXPECT_TRUE(client.seen.empty()) << "the object is not called after it let go";
    // The relay frees itself with the window (LeakSanitizer watches); its stub is then gone.
    EXPECT_TRUE(DestroyWindow(hwnd));
    SetLastError(0);
    EXPECT_EQ(CallWindowProc(stub, hwnd, WM_NULL, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER_WIN);
  }
}

TEST(HookRelay, AWindowAlreadyGoneFreesTheRelayAtOnce) {
  HWND hwnd = NewWindow();
  Client client;
  auto relay = std::make_unique<HookRelay>(StubMethodOf<&Client::Proc>, &client);
  const WNDPROC stub = relay->stub();
  DestroyWindow(hwnd);
  HookRelay::Unhook(std::move(relay), hwnd, nullptr);
  SetLastError(0);
  EXPECT_EQ(CallWindowProc(stub, hwnd, WM_NULL, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER_WIN);
}

}  // namespace
