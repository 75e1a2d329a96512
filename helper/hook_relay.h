// The stub through which an object hooks a window, able to stay in the
// window's chain after the object has let go of it.
#pragma once

#include <memory>

#include "bar/barutil.h"

// Every message reaches method(object, ...) until the object lets go
// (Unhook). A hook installed later over this one still calls this stub then,
// so the relay cannot simply vanish: it stays, passes every message on to the
// procedure it replaced, and frees itself after the window's last message.
class HookRelay {
 public:
  HookRelay(StubMethod method, void* object);
  ~HookRelay();
  HookRelay(const HookRelay&) = delete;
  HookRelay& operator=(const HookRelay&) = delete;

  // The window procedure to install.
  WNDPROC stub() const { return stub_; }

  // The object lets go of `window`, where the stub replaced `previous`. While
  // the stub is still the window's procedure, `previous` goes back and the
  // relay is freed; otherwise the relay stays as above. The object is not
  // called again either way.
  static void Unhook(std::unique_ptr<HookRelay> relay, HWND window, WNDPROC previous);

 private:
  static LRESULT Relay(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  StubMethod method_;
  void* object_;
  WNDPROC previous_ = nullptr;  // where messages go once the object has let go
  WNDPROC stub_ = nullptr;
};
