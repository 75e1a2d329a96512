// Showing, placing and stacking windows; window and client rectangles; mapping points.
#include <algorithm>

#include "host/win/window_system.h"

using namespace host::win;

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      bool wasMin = (w->style & WS_MINIMIZE) != 0;
      w->style |= WS_MINIMIZE | WS_VISIBLE;
      if (!wasMin) SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      if (GetActiveWindow() == hwnd) {
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      }
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (w->style & WS_MINIMIZE) {
        w->style &= ~WS_MINIMIZE;
        RECT rc;
        GetClientRect(hwnd, &rc);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      [[fallthrough]];
    default: {
      bool activate = !child && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA;
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                       (activate ? 0 : (SWP_NOACTIVATE | SWP_NOZORDER)));
      return wasVisible;
    }
  }
}

BOOL IsIconic(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  {
    auto& d = D();
    Lock lock(d.mutex);
    if (flags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
    if (flags & SWP_NOSIZE)
      pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
  }
  if (!(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || !(flags & SWP_NOSIZE) ||
      !(flags & SWP_NOMOVE))
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!IsWindow(hwnd)) return FALSE;
  bool sized = false, moved = false;
  {
    auto& d = D();
    Lock lock(d.mutex);
    RECT old = w->rect;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
      pos.cx = std::max(0, pos.cx);
      pos.cy = std::max(0, pos.cy);
      w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
      moved = old.left != w->rect.left || old.top != w->rect.top;
      sized = (old.right - old.left) != pos.cx || (old.bottom - old.top) != pos.cy;
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    if (!(flags & SWP_NOZORDER)) {
      auto& list = SiblingList(*w);
      HWND after = pos.hwndInsertAfter;
      if (!w->parent) {
        if (after == HWND_TOPMOST) {
          w->exStyle |= WS_EX_TOPMOST;
          after = HWND_TOP;
        } else if (after == HWND_NOTOPMOST) {
          w->exStyle &= ~WS_EX_TOPMOST;
          after = HWND_TOP;
        } else if (after == HWND_BOTTOM) {
          w->exStyle &= ~WS_EX_TOPMOST;
        }
      } else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        after = HWND_TOP;
      }
      if (after == HWND_TOP) {
        if (w->parent) {
          RemoveFrom(list, hwnd);
          list.insert(list.begin(), hwnd);
        } else {
          PlaceTopLevelAtTop(*w);
        }
      } else if (after == HWND_BOTTOM) {
        RemoveFrom(list, hwnd);
        list.push_back(hwnd);
      } else if (after != hwnd && std::find(list.begin(), list.end(), after) != list.end()) {
        RemoveFrom(list, hwnd);
        list.insert(std::find(list.begin(), list.end(), after) + 1, hwnd);
      }
      if (!w->parent && !(flags & SWP_NOOWNERZORDER) && after != HWND_BOTTOM) RaiseOwned(hwnd);
    }
    if (sized) {
      SIZE s = ClientSize(*w);
      w->update = RECT{0, 0, s.cx, s.cy};
      w->erase = true;
    }
    if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOREDRAW)) {
      SIZE s = ClientSize(*w);
      w->update = RECT{0, 0, s.cx, s.cy};
      w->erase = true;
    }
  }
  if (sized) EnsureSurface(*w);
  if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE))
    SetActiveWindow(hwnd);
  if (flags & SWP_HIDEWINDOW) {
    // Activation passes to the owner, else to the next window of the thread.
    if (GetActiveWindow() == hwnd) {
      HWND next = nullptr;
      {
        auto& d = D();
        Lock lock(d.mutex);
        auto usable = [&](HWND c) {
          auto cw = FindWindowPtr(c);
          return c != hwnd && cw && cw->queue == w->queue && !cw->destroying &&
                 IsVisibleLocked(*cw) && !(cw->style & WS_DISABLED);
        };
        if (w->owner && usable(w->owner)) next = w->owner;
        for (HWND c : d.topLevel)
          if (!next && usable(c)) next = c;
      }
      SetActiveWindow(next);
    }
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
  }
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) || sized)
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
  Wake(*w->queue);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (hwnd == GetDesktopWindow() && rect) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w || !rect) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = WindowScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (hwnd == GetDesktopWindow() && rect) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w || !rect) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SIZE s = ClientSize(*w);
  *rect = RECT{0, 0, s.cx, s.cy};
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  auto& d = D();
  Lock lock(d.mutex);
  POINT a{0, 0}, b{0, 0};
  if (from) {
    auto w = FindWindowPtr(from);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    a = ClientOriginOnScreen(*w);
  }
  if (to) {
    auto w = FindWindowPtr(to);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    b = ClientOriginOnScreen(*w);
  }
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  SetError(0);
  return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  MapWindowPoints(hwnd, nullptr, pt, 1);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  MapWindowPoints(nullptr, hwnd, pt, 1);
  return TRUE;
}
