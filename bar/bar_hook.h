// The bar's hook on the toolbar owner window and the state of the bar of this thread's browser
// window.
#pragma once

#include <cstdint>

#include "bar/barutil.h"
#include "platform/browser.h"

class TBar;

// The state of the bar of the browser window this thread serves, as the bar
// last set it. Reset when a bar object is made and when a bar gets a site.
// The site's interfaces, and what a bar reads back, are the bar object's own:
// one thread may serve several browser windows, whose bars must not take each
// other's site, hooked window or focus.
struct BarThreadState {
  HWND siteWindow = nullptr;
  std::uint32_t bandId = 0;
  std::uint32_t viewMode = 0;
  bool hasFocus = false;
  WNDPROC oldWndProc = nullptr;
  WNDPROC hookStub = nullptr;
  HWND hookedWindow = nullptr;
  HWND toolbarWindow = nullptr;

  void reset();
};

BarThreadState& CurrentBarState();

// One hook per toolbar owner window, whichever bar object made it. A bar
// object made later in the same browser window (the reset above forgets the
// hook, the window keeps it) takes the existing hook over instead of hooking
// again, so the chain never holds our stub twice and cannot loop. The hook
// calls only the bar attached to it; a bar detaches before it is freed or
// closed. The record itself lives until the window's last message, so a hook
// installed over ours never calls freed memory.
class BarHook {
 public:
  // This thread's hook on the window, if the bar has one there.
  static BarHook* On(HWND window);
  // Makes the hook for `window`, whose procedure was `previous`; the caller
  // installs stub(). Answers the existing one if the window has it already.
  static BarHook* Make(HWND window, WNDPROC previous);

  BarHook(const BarHook&) = delete;
  BarHook& operator=(const BarHook&) = delete;

  WNDPROC stub() const { return stub_; }
  WNDPROC previous() const { return previous_; }
  HWND window() const { return window_; }
  TBar* bar() const { return bar_; }
  // The bar that hears the channel from now on (replacing any other).
  void attach(TBar* bar) { bar_ = bar; }
  // The bar lets go; nothing happens if another bar has taken over.
  void detach(TBar* bar) {
    if (bar_ == bar) bar_ = nullptr;
  }

 private:
  BarHook(HWND window, WNDPROC previous);
  ~BarHook();
  static LRESULT Proc(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT destroying(HWND hwnd, WPARAM wParam, LPARAM lParam);

  HWND window_;
  WNDPROC previous_;
  WNDPROC stub_;
  TBar* bar_ = nullptr;
  bool inChain_ = true;  // our stub may still be called
};
