// The invalid part of a window: invalidating, validating, scrolling and updating.
#include <algorithm>
#include <vector>

#include "host/win/rect.h"
#include "host/win/window_system.h"

using namespace host::win;

namespace {

// The part of the area that its content, shifted by (dx, dy), no longer covers.
RECT Uncovered(const RECT& area, int dx, int dy) {
  RECT out{};
  if (dx > 0)
    out = Union(out, RECT{area.left, area.top, std::min(area.right, area.left + dx), area.bottom});
  if (dx < 0)
    out = Union(out, RECT{std::max(area.left, area.right + dx), area.top, area.right, area.bottom});
  if (dy > 0)
    out = Union(out, RECT{area.left, area.top, area.right, std::min(area.bottom, area.top + dy)});
  if (dy < 0)
    out =
        Union(out, RECT{area.left, std::max(area.top, area.bottom + dy), area.right, area.bottom});
  return out;
}

}  // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, std::nullptr_t,
                   RECT* update, UINT flags) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR_REGION;
  }
  RECT area, uncovered;
  std::vector<std::pair<HWND, RECT>> moves;
  {
    auto& d = D();
    Lock lock(d.mutex);
    SIZE s = ClientSize(*w);
    // The scroll rect is clipped to the client area, and clip narrows it further.
    area = scroll ? Intersect(*scroll, RECT{0, 0, s.cx, s.cy}) : RECT{0, 0, s.cx, s.cy};
    if (clip) area = Intersect(area, *clip);
    if (flags & SW_SCROLLCHILDREN) {
      // Child rectangles are captured under the lock, and the children are moved only after the
      // lock is released.
      for (HWND c : w->children) {
        auto cw = FindWindowPtr(c);
        // With a scroll rect, only the children that overlap it move; without one, all children
        // move.
        if (!cw || (scroll && RectEmpty(Intersect(cw->rect, *scroll)))) continue;
        moves.emplace_back(c, cw->rect);
      }
    }
    uncovered = Uncovered(area, dx, dy);
  }
  // Nothing moves for a zero shift in both directions, and then uncovered is empty.
  if (dx || dy) ScrollSurface(*w, area, dx, dy);
  for (auto& [c, r] : moves)
    if (dx || dy)
      SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // update receives the uncovered strip even without SW_INVALIDATE.
  if (update) *update = uncovered;
  if ((flags & SW_INVALIDATE) && !RectEmpty(uncovered))
    InvalidateRect(hwnd, &uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
  // The strip is one rectangle, so the result is only NULLREGION or SIMPLEREGION.
  return RectEmpty(uncovered) ? NULLREGION : SIMPLEREGION;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto& d = D();
  Lock lock(d.mutex);
  std::vector<std::shared_ptr<Window>> targets;
  // A null hwnd invalidates every window in full, and any rect passed in is ignored.
  if (!hwnd) {
    for (auto& [k, w] : d.windows) targets.push_back(w);
    rect = nullptr;
  } else {
    auto w = FindWindowPtr(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    targets.push_back(w);
  }
  for (auto& w : targets) {
    SIZE s = ClientSize(*w);
    RECT all{0, 0, s.cx, s.cy};
    // Clipped to the client area: rect -10,-10,5,5 on a 100 by 100 window becomes 0,0,5,5.
    RECT r = rect ? Intersect(*rect, all) : all;
    if (RectEmpty(r)) continue;
    // The update area stays one rectangle, which grows through Union.
    w->update = Union(w->update, r);
    if (erase) w->erase = true;
    // Wakes the window's message queue.
    Wake(*w->queue);
  }
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  // The update area is kept as one rectangle: validating part of it keeps the rest whole.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top &&
                rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
    // A partial rect leaves the update area unchanged and still returns TRUE.
    w->update = RECT{};
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  // The erase argument is ignored, and the rect is filled whether or not anything is invalid.
  if (rect) *rect = w->update;
  return !RectEmpty(w->update);
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  bool pending;
  {
    auto& d = D();
    Lock lock(d.mutex);
    // An invisible window keeps its update area and gets no WM_PAINT.
    pending = !RectEmpty(w->update) && IsVisibleLocked(*w);
  }
  // WM_PAINT is sent directly, once the lock has been released.
  if (pending) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}
