// The bar's one hook per toolbar owner window, and the bar's per-thread state.
#include "bar/bar_hook.h"

#include <map>
#include <utility>

#include "bar/t_bar.h"

namespace {

// The hooks of this thread's windows: a browser window's windows all live on its thread.
std::map<HWND, BarHook*>& Hooks() {
  thread_local std::map<HWND, BarHook*> hooks;
  return hooks;
}

}  // namespace

void BarThreadState::reset() {
  siteWindow = nullptr;
  bandId = viewMode = 0;
  hasFocus = false;
  oldWndProc = hookStub = nullptr;
  hookedWindow = toolbarWindow = nullptr;
}

BarThreadState& CurrentBarState() {
  thread_local BarThreadState state;
  return state;
}

BarHook* BarHook::On(HWND window) {
  auto it = Hooks().find(window);
  if (it == Hooks().end()) return nullptr;
  // A handle of a window that went without its last message reaching us.
  if (!IsWindow(window)) return nullptr;
  return it->second;
}

BarHook* BarHook::Make(HWND window, WNDPROC previous) {
  if (BarHook* existing = On(window)) return existing;
  auto* hook = new BarHook(window, previous);
  Hooks()[window] = hook;
  return hook;
}

BarHook::BarHook(HWND window, WNDPROC previous)
    : window_(window), previous_(previous), stub_(CreateWndProcStub(&BarHook::Proc, this)) {}

BarHook::~BarHook() {
  auto it = Hooks().find(window_);
  if (it != Hooks().end() && it->second == this) Hooks().erase(it);
  BarThreadState& state = CurrentBarState();
  if (state.hookStub == stub_) {
    state.hookStub = state.oldWndProc = nullptr;
    state.hookedWindow = nullptr;
  }
  FreeWndProcStub(stub_);
}

LRESULT BarHook::Proc(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* hook = static_cast<BarHook*>(self);
  // Copied first: nested UI run by the bar may destroy the window and the hook with it.
  const WNDPROC previous = hook->previous_;
  if (msg == WM_DESTROY) return hook->destroying(hwnd, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The window's last message: nobody calls the stub after it.
    LRESULT r = CallWindowProc(previous, hwnd, msg, wParam, lParam);
    delete hook;
    return r;
  }
  if (TBar* bar = hook->bar_) bar->channelMessage(msg, wParam, lParam);
  return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

LRESULT BarHook::destroying(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = previous_;
  // Without the channel the bar would not hear its notes go.
  if (TBar* bar = std::exchange(bar_, nullptr)) bar->channelLost();
  Hooks().erase(window_);
  // Our procedure goes back only while our stub is on top; a hook installed
  // over ours still calls it, up to the window's last message.
  const bool onTop = GetWindowProc(hwnd) == stub_;
  if (onTop) SetWindowProc(hwnd, previous);
  BarThreadState& state = CurrentBarState();
  if (state.hookStub == stub_) {
    state.hookStub = nullptr;
    state.hookedWindow = nullptr;
  }
  LRESULT r = CallWindowProc(previous, hwnd, WM_DESTROY, wParam, lParam);
  if (state.oldWndProc == previous) state.oldWndProc = nullptr;
  if (onTop) delete this;
  return r;
}
