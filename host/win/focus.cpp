// Focus, activation, the foreground window and mouse capture.
#include <algorithm>
#include <utility>

#include "host/win/window_system.h"

using namespace host::win;

HWND GetFocus() {
  auto q = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  return q->focus;
}

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old;
  {
    auto& d = D();
    Lock lock(d.mutex);
    old = q->focus;
  }
  if (hwnd) {
    auto w = FindWindowPtr(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (w->queue != q || (w->style & WS_DISABLED)) return nullptr;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (GetActiveWindow() != root) {
      SetActiveWindow(root);
      if (!IsWindow(hwnd)) return nullptr;
    }
    {
      auto& d = D();
      Lock lock(d.mutex);
      old = q->focus;
    }
  }
  if (old == hwnd) return old;
  {
    auto& d = D();
    Lock lock(d.mutex);
    q->focus = hwnd;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetActiveWindow() {
  auto q = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  return q->active;
}

HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  if (hwnd) {
    auto w = FindWindowPtr(hwnd);
    if (!w || w->queue != q) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    hwnd = GetAncestor(hwnd, GA_ROOT);
  }
  HWND old;
  {
    auto& d = D();
    Lock lock(d.mutex);
    old = q->active;
    if (old == hwnd) return old;
    q->active = hwnd;
    if (hwnd)
      d.foreground = hwnd;
    else if (d.foreground == old)
      d.foreground = nullptr;
  }
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd)) {
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
                reinterpret_cast<LPARAM>(old));
  } else {
    HWND focus = GetFocus();
    if (focus) SetFocus(nullptr);
  }
  // Focus left inside the window that lost activation moves out of it.
  HWND focus = GetFocus();
  if (focus && old && (focus == old || IsChild(old, focus)) && GetActiveWindow() != old)
    SetFocus(hwnd && IsWindow(hwnd) ? hwnd : nullptr);
  return old;
}

HWND GetForegroundWindow() {
  auto& d = D();
  Lock lock(d.mutex);
  if (d.foreground && !FindWindowPtr(d.foreground)) d.foreground = nullptr;
  return d.foreground;
}

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (w->queue == CurrentQueue()) {
    SetActiveWindow(root);
    return TRUE;
  }
  // A window of another thread is activated on its own thread.
  {
    auto& d = D();
    Lock lock(d.mutex);
    HWND prev = w->queue->active;
    w->queue->active = root;
    d.foreground = root;
    lock.unlock();
    SendNotifyMessage(root, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(prev));
  }
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  auto w = FindWindowPtr(hwnd);
  if (!w || w->queue != q) return nullptr;
  HWND old;
  {
    auto& d = D();
    Lock lock(d.mutex);
    old = std::exchange(q->capture, hwnd);
  }
  if (old && old != hwnd && IsWindow(old))
    SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HWND GetCapture() {
  auto q = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  return q->capture;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old;
  {
    auto& d = D();
    Lock lock(d.mutex);
    old = std::exchange(q->capture, nullptr);
  }
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
