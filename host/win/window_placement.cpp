// Showing, placing and stacking windows; window and client rectangles; mapping points.
#include <algorithm>
#include <memory>
#include <utility>

#include "host/win/window_system.h"

using namespace host::win;

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // This previous visibility is the result for every command except SW_HIDE, which returns TRUE
  // only when it hid a visible window.
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      // The handler hears WM_SHOWWINDOW while the window is still visible. SetWindowPos then hides
      // it and passes on activation and focus.
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      bool wasMin = (w->style & WS_MINIMIZE) != 0;
      // Minimising sets the style bits directly rather than through SetWindowPos, so no
      // WM_WINDOWPOSCHANGED is sent. WM_SIZE goes out only on the first minimise, and an active
      // window is told it is inactive (high word 1 marks it minimised) although it remains the
      // active window.
      w->style |= WS_MINIMIZE | WS_VISIBLE;
      if (!wasMin) SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      if (GetActiveWindow() == hwnd) {
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      }
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // Restoring clears the flag, reports the client size packed in two 16-bit halves,
      // invalidates the whole window and then falls through to show it.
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
      // Children are never activated, and neither are windows shown with SW_SHOWNOACTIVATE or
      // SW_SHOWNA. Without activation the z-order is also left alone.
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

namespace {

// One SetWindowPos: the window is asked, changed, restacked and told, in
// the platform's order.
class WindowPlacement {
 public:
  // The shared pointer keeps the Window object alive even if a message handler destroys the
  // window. The handle is kept so IsWindow can test whether the window still exists.
  WindowPlacement(std::shared_ptr<Window> w, HWND hwnd, WINDOWPOS pos)
      : w_(std::move(w)), hwnd_(hwnd), flags_(pos.flags), pos_(pos) {}

  BOOL Run() {
    CompleteFromCurrentRect();
    // Every call except a pure show or hide asks the window first. The handler gets a pointer to
    // pos_, so its edits to position or size take effect. The logic reads flags_, so the handler's
    // edits to pos_.flags are not acted on.
    if (!(flags_ & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || !(flags_ & SWP_NOSIZE) ||
        !(flags_ & SWP_NOMOVE))
      SendMessage(hwnd_, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos_));
    // The WM_WINDOWPOSCHANGING handler may have destroyed the window.
    if (!IsWindow(hwnd_)) return FALSE;
    {
      Lock lock(D().mutex);
      ApplyRectAndVisibility();
      if (!(flags_ & SWP_NOZORDER)) Restack();
      // A size change invalidates the client area whatever the flags are; SWP_NOREDRAW only holds
      // back the invalidation that showing causes.
      if (sized_ || ((flags_ & SWP_SHOWWINDOW) && !(flags_ & SWP_NOREDRAW))) InvalidateClient();
    }
    if (sized_) EnsureSurface(*w_);
    if (!(flags_ & SWP_NOACTIVATE) && !(w_->style & WS_CHILD) && (w_->style & WS_VISIBLE))
      SetActiveWindow(hwnd_);
    if (flags_ & SWP_HIDEWINDOW) LetGoOfActivationAndFocus();
    Report();
    return TRUE;
  }

 private:
  // What the flags keep is filled in from the window as it stands.
  void CompleteFromCurrentRect() {
    Lock lock(D().mutex);
    const RECT& r = w_->rect;
    // For example, with SWP_NOMOVE and a rect of {10, 20, 110, 120}, x and y become 10 and 20
    // whatever the caller passed.
    if (flags_ & SWP_NOMOVE) pos_.x = r.left, pos_.y = r.top;
    if (flags_ & SWP_NOSIZE) pos_.cx = r.right - r.left, pos_.cy = r.bottom - r.top;
  }

  void ApplyRectAndVisibility() {
    RECT old = w_->rect;
    if (!(flags_ & SWP_NOMOVE) || !(flags_ & SWP_NOSIZE)) {
      // Negative sizes are clamped to zero. moved_ and sized_ stay false unless a move or size was
      // asked for. From {10, 10, 110, 110}, x 10, y 20, cx 100, cy 100 gives moved_ true and
      // sized_ false.
      pos_.cx = std::max(0, pos_.cx);
      pos_.cy = std::max(0, pos_.cy);
      w_->rect = RECT{pos_.x, pos_.y, pos_.x + pos_.cx, pos_.y + pos_.cy};
      moved_ = old.left != w_->rect.left || old.top != w_->rect.top;
      sized_ = (old.right - old.left) != pos_.cx || (old.bottom - old.top) != pos_.cy;
    }
    if (flags_ & SWP_SHOWWINDOW) w_->style |= WS_VISIBLE;
    if (flags_ & SWP_HIDEWINDOW) w_->style &= ~WS_VISIBLE;
  }

  // HWND_TOPMOST and HWND_NOTOPMOST move a top-level window between the
  // bands and mean HWND_TOP for a child.
  HWND TakeBand() {
    HWND after = pos_.hwndInsertAfter;
    if (w_->parent) return after == HWND_TOPMOST || after == HWND_NOTOPMOST ? HWND_TOP : after;
    if (after == HWND_TOPMOST) {
      w_->exStyle |= WS_EX_TOPMOST;
      return HWND_TOP;
    }
    // HWND_BOTTOM also takes a top-level window out of the topmost band.
    if (after == HWND_NOTOPMOST || after == HWND_BOTTOM) w_->exStyle &= ~WS_EX_TOPMOST;
    return after == HWND_NOTOPMOST ? HWND_TOP : after;
  }

  void Restack() {
    auto& list = SiblingList(*w_);
    HWND after = TakeBand();
    // Index 0 of the sibling list is the top of the z-order. A top-level window sent to HWND_TOP
    // goes above the others of its band. A named sibling gets this window placed just below it. A
    // handle that is no sibling, or the window itself, leaves the order unchanged.
    if (after == HWND_TOP) {
      if (w_->parent) {
        RemoveFrom(list, hwnd_);
        list.insert(list.begin(), hwnd_);
      } else {
        PlaceTopLevelAtTop(*w_);
      }
    } else if (after == HWND_BOTTOM) {
      RemoveFrom(list, hwnd_);
      list.push_back(hwnd_);
    } else if (after != hwnd_ && std::find(list.begin(), list.end(), after) != list.end()) {
      RemoveFrom(list, hwnd_);
      // The target is searched for again because removing hwnd_ invalidated the earlier iterators
      // and may have shifted it.
      list.insert(std::find(list.begin(), list.end(), after) + 1, hwnd_);
    }
    // Owned windows follow their owner up, unless SWP_NOOWNERZORDER is given or the owner went to
    // the bottom.
    if (!w_->parent && !(flags_ & SWP_NOOWNERZORDER) && after != HWND_BOTTOM) RaiseOwned(hwnd_);
  }

  void InvalidateClient() {
    SIZE s = ClientSize(*w_);
    // The whole client area replaces any update rectangle still pending.
    w_->update = RECT{0, 0, s.cx, s.cy};
    w_->erase = true;
  }

  // A window that hides passes activation to its owner, else to the next
  // usable window of its thread, and takes the focus with it.
  void LetGoOfActivationAndFocus() {
    if (GetActiveWindow() == hwnd_) SetActiveWindow(NextToActivate());
    HWND focus = GetFocus();
    if (focus && (focus == hwnd_ || IsChild(hwnd_, focus))) SetFocus(nullptr);
  }

  HWND NextToActivate() {
    Lock lock(D().mutex);
    auto usable = [&](HWND c) {
      auto cw = FindWindowPtr(c);
      // A usable window is another window of the same queue that is not being destroyed, is
      // visible up its parent chain and is enabled.
      return c != hwnd_ && cw && cw->queue == w_->queue && !cw->destroying &&
             IsVisibleLocked(*cw) && !(cw->style & WS_DISABLED);
    };
    if (w_->owner && usable(w_->owner)) return w_->owner;
    // Top-level windows are tried from the top of the z-order down.
    for (HWND c : D().topLevel)
      if (usable(c)) return c;
    return nullptr;
  }

  void Report() {
    // The flags are marked from what changed, not from what was asked, so a move to the same place
    // reports SWP_NOMOVE.
    if (!moved_) pos_.flags |= SWP_NOMOVE;
    if (!sized_) pos_.flags |= SWP_NOSIZE;
    SendMessage(hwnd_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos_));
    if ((flags_ & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) || sized_)
      SendMessage(hwnd_, WM_NCPAINT, 1, 0);
    Wake(*w_->queue);
  }

  std::shared_ptr<Window> w_;
  HWND hwnd_;
  UINT flags_;  // as the caller gave them
  WINDOWPOS pos_;
  bool moved_ = false, sized_ = false;
};

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return WindowPlacement(std::move(w), hwnd, WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags})
      .Run();
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  // Without SWP_NOACTIVATE, a visible top-level window is also activated.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// The desktop window answers with the screen, any other window with
// `rectOf` under the lock.
template <class F>
BOOL AnswerRect(HWND hwnd, RECT* rect, F rectOf) {
  // The desktop window is answered from system metrics, without the lock or the table.
  if (hwnd == GetDesktopWindow() && rect) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  Lock lock(D().mutex);
  auto w = FindWindowPtr(hwnd);
  // A null rect fails with the same invalid-handle error as an unknown window.
  if (!w || !rect) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = rectOf(*w);
  return TRUE;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  return AnswerRect(hwnd, rect, [](const Window& w) { return WindowScreenRect(w); });
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return AnswerRect(hwnd, rect, [](const Window& w) {
    SIZE s = ClientSize(w);
    return RECT{0, 0, s.cx, s.cy};
  });
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  auto& d = D();
  Lock lock(d.mutex);
  POINT a{0, 0}, b{0, 0};
  // A null handle on either side stands for the screen, whose origin is (0, 0).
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
  // The offset is from's client origin minus to's. From an origin of (50, 40) to one of (10, 10)
  // gives (40, 30), and the point (5, 5) becomes (45, 35).
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  // The error is cleared so that a zero result, meaning a zero offset, can be told apart from a
  // failure.
  SetError(0);
  // The offsets come back as two 16-bit halves, dx in the low word and dy in the high word, each
  // truncated to 16 bits.
  return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  // The handle is checked here because the result of MapWindowPoints is not examined.
  if (!pt || !IsWindow(hwnd)) return FALSE;
  MapWindowPoints(hwnd, nullptr, pt, 1);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  MapWindowPoints(nullptr, hwnd, pt, 1);
  return TRUE;
}
