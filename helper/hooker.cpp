// The hook on the page window.
#include "helper/hooker.h"

#include "helper/marker.h"
#include "helper/page_menu.h"

ComPtr<THooker> THooker::Create(TMarker* marker, HWND window) {
  ComPtr<THooker> hook(new THooker(marker, window));
  hook->self_ = hook;
  hook->stub = std::make_unique<HookRelay>(StubMethodOf<&THooker::hookWndProc>, hook.Get());
  hook->oldWndProc = SetWindowProc(window, hook->stub->stub());
  return hook;
}

THooker::THooker(TMarker* marker, HWND window) : marker(marker), window(window) {}

HRESULT THooker::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid != IID_IUnknown) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG THooker::AddRef() { return ++refs_; }

ULONG THooker::Release() {
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

void THooker::unhook() {
  // A hook installed after this one keeps its place (the stub then only passes messages on).
  HookRelay::Unhook(std::move(stub), window, oldWndProc);
}

void THooker::toMarker(UINT msg, WPARAM param, LPARAM lParam) {
  if (!marker) return;
  try {
    marker->pageMenuMessage(msg, param, lParam);
  } catch (...) {
    // The message is still handled as the window expects.
  }
}

LRESULT THooker::hookWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = oldWndProc;
  switch (msg) {
    case WM_DESTROY: {
      ComPtr<THooker> keep(this);
      unhook();
      const LRESULT r = CallWindowProc(previous, hwnd, msg, wParam, lParam);
      self_ = nullptr;
      return r;
    }
    case WM_NCHITTEST:
    case WM_MENUSELECT:
      toMarker(msg, wParam, lParam);
      break;
    case WM_TIMER:
      if (wParam == PageMenu::kChoiceTimer)
        toMarker(static_cast<UINT>(PageMenu::kChoiceTimer), HandleValue(hwnd), lParam);
      break;
    case WM_INITMENUPOPUP:
      // The page window's own procedure never sees the menu being prepared.
      if (!marker) break;
      toMarker(msg, wParam, lParam);
      return 0;
    case WM_UNINITMENUPOPUP:
      toMarker(msg, HandleValue(hwnd), lParam);
      break;
    default:
      break;
  }
  return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}
