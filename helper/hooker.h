// The hook on the page window: it hands the window's menu messages to the
// marker, which adds its items to the page's context menu and learns the choice.
#pragma once

#include <atomic>
#include <memory>

#include "helper/hook_relay.h"
#include "platform/com.h"
#include "platform/window.h"

class TMarker;

class THooker final : public IUnknown {
 public:
  // Hooks the window; the hook keeps itself alive until the window is destroyed.
  static ComPtr<THooker> Create(TMarker* marker, HWND window);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // The marker goes, or serves another browser window: the hook stays in the
  // window's chain until the window goes, but only passes messages on.
  void markerGone() { marker = nullptr; }

 private:
  THooker(TMarker* marker, HWND window);
  ~THooker() = default;

  LRESULT hookWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // The marker's part of a message; nothing it raises leaves the procedure.
  void toMarker(UINT msg, WPARAM param, LPARAM lParam);
  void unhook();

  TMarker* marker;  // not counted
  WNDPROC oldWndProc = nullptr;
  std::unique_ptr<HookRelay> stub;
  HWND window;
  ComPtr<THooker> self_;
  std::atomic<ULONG> refs_{0};
};
