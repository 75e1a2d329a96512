// The stub of a window hook that may outlive its object's interest.
#include "helper/hook_relay.h"

HookRelay::HookRelay(StubMethod method, void* object)
    : method_(method), object_(object), stub_(CreateWndProcStub(&HookRelay::Relay, this)) {}

HookRelay::~HookRelay() { FreeWndProcStub(stub_); }

void HookRelay::Unhook(std::unique_ptr<HookRelay> relay, HWND window, WNDPROC previous) {
  if (!relay) return;
  if (!IsWindow(window) || GetWindowProc(window) == relay->stub_) {
    if (IsWindow(window)) SetWindowProc(window, previous);
    return;  // freed here
  }
  // A later hook still calls the stub: from now on it only passes messages on.
  relay->object_ = nullptr;
  relay->previous_ = previous;
  relay.release();
}

LRESULT HookRelay::Relay(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* relay = static_cast<HookRelay*>(self);
  // The object may free the relay while it handles the message: nothing of
  // the relay is touched after the call.
  if (relay->object_) return relay->method_(relay->object_, hwnd, msg, wParam, lParam);
  const WNDPROC previous = relay->previous_;
  if (msg == WM_DESTROY && GetWindowProc(hwnd) == relay->stub_) {
    SetWindowProc(hwnd, previous);
    delete relay;
  } else if (msg == WM_NCDESTROY) {
    // The window's last message: nobody calls the stub after it.
    LRESULT r = CallWindowProc(previous, hwnd, msg, wParam, lParam);
    delete relay;
    return r;
  }
  return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}
