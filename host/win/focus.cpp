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

namespace {

// The window of another thread that was in front hears that it lost activation when its
// thread next runs: its thread is not the one working now.
void NotifyDeactivated(HWND was, HWND now) {
  SendNotifyMessage(was, WM_NCACTIVATE, FALSE, 0);
  SendNotifyMessage(was, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(now));
}

}  // namespace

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
  HWND otherThreads = nullptr;  // another thread's window that was in front
  {
    auto& d = D();
    Lock lock(d.mutex);
    old = q->active;
    if (old == hwnd) return old;
    q->active = hwnd;
    if (auto f = FindWindowPtr(d.foreground); hwnd && f && f->queue != q) otherThreads = f->handle;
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
  if (otherThreads) NotifyDeactivated(otherThreads, hwnd);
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
    HWND before = GetForegroundWindow();
    if (before == root) return TRUE;
    auto other = FindWindowPtr(before);
    // This thread's active window may be `root` already while another thread's window, or
    // none (it was closed), is in front: activation alone would change nothing, so the
    // window comes to the front itself; another thread hears that its window lost
    // activation when it next runs.
    if (GetActiveWindow() != root) {
      SetActiveWindow(root);
    } else {
      {
        auto& d = D();
        Lock lock(d.mutex);
        d.foreground = root;
      }
      SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SendMessage(root, WM_NCACTIVATE, TRUE, 0);
      SendMessage(root, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(before));
    }
    if (other && other->queue != w->queue) NotifyDeactivated(before, root);
    return TRUE;
  }
  // A window of another thread is activated on its own thread; the window that was in front
  // hears that it lost activation, on its own thread too.
  HWND prev, before;
  bool beforeMine = false;
  {
    auto& d = D();
    Lock lock(d.mutex);
    prev = w->queue->active;
    before = d.foreground;
    if (auto b = FindWindowPtr(before))
      beforeMine = b->queue == CurrentQueue();
    else
      before = nullptr;
    w->queue->active = root;
    d.foreground = root;
  }
  if (before && before != root) {
    if (beforeMine) {
      SendMessage(before, WM_NCACTIVATE, FALSE, 0);
      SendMessage(before, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(root));
    } else {
      NotifyDeactivated(before, root);
    }
  }
  SendNotifyMessage(root, WM_NCACTIVATE, TRUE, 0);
  SendNotifyMessage(root, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(prev));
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
