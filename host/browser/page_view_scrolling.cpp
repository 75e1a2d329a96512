// Scrolling a page window: the wheel, the keys, and the vertical scroll bar drawn at its right
// edge while the page is taller than the window.
#include <algorithm>
#include <cmath>

#include "host/browser/address_bar.h"
#include "host/browser/browser_window.h"
#include "host/browser/page_view.h"
#include "platform/gdi.h"

namespace host::browser {

namespace {

constexpr int kBarWidth = 16, kMinThumb = 12;

bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  ::FillRect(dc, &r, b);
  DeleteObject(ToGdiObj(b));
}

// A raised box: face, light top and left, dark bottom and right.
void Raised(HDC dc, const RECT& r) {
  Fill(dc, r, RGB(224, 223, 227));
  HPEN light = CreatePen(0, 1, RGB(255, 255, 255)), dark = CreatePen(0, 1, RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(dc, ToGdiObj(light));
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, ToGdiObj(dark));
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(light));
  DeleteObject(ToGdiObj(dark));
}

// A small filled triangle pointing up or down in the middle of a box.
void Arrow(HDC dc, const RECT& r, bool up) {
  HPEN pen = CreatePen(0, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int row = 0; row < 4; ++row) {
    int y = up ? cy - 2 + row : cy + 1 - row;
    MoveToEx(dc, cx - row, y, nullptr);
    LineTo(dc, cx + row + 1, y);
  }
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(pen));
}

}  // namespace

int PageView::LineHeight() {
  page::FontSpec normal;
  auto& fonts = page::SharedFonts();
  return std::max(1, static_cast<int>(std::lround(fonts.Ascent(normal) + fonts.Descent(normal))));
}

void PageView::FitScrollBar() const {
  auto* d = doc();
  if (!d || !hwnd_) return;
  RECT c{};
  GetClientRect(hwnd_, &c);
  const int w = std::max<int>(1, c.right), h = std::max<int>(1, c.bottom);
  const bool narrowed = d->viewportWidth == w - kBarWidth;
  // A view given another size than its window's (a page measured whole) is left alone.
  if ((d->viewportWidth != w && !narrowed) || d->viewportHeight != h) return;
  // At the full width a page found taller is laid out again narrower, so it is only measured
  // as far as that takes; a narrowed view's layout is the one painted.
  const bool need =
      w > 3 * kBarWidth && (narrowed ? d->layout().contentHeight() > h : d->ContentTallerThan(h));
  if (need != narrowed) browser_->document()->page().SetViewport(need ? w - kBarWidth : w, h);
}

PageView::ScrollBarParts PageView::ScrollBar() const {
  ScrollBarParts p;
  auto* d = doc();
  if (!d || !hwnd_) return p;
  RECT c{};
  GetClientRect(hwnd_, &c);
  if (d->viewportWidth != c.right - kBarWidth || c.bottom < 2 * kBarWidth) return p;
  p.shown = true;
  const LONG x = c.right - kBarWidth;
  p.up = {x, 0, c.right, kBarWidth};
  p.down = {x, c.bottom - kBarWidth, c.right, c.bottom};
  p.track = {x, kBarWidth, c.right, c.bottom - kBarWidth};
  const long long track = p.track.bottom - p.track.top;
  const long long content = std::max(1, d->layout().contentHeight());
  const long long view = d->viewportHeight;
  const long long thumb = std::min(track, std::max<long long>(kMinThumb, track * view / content));
  const long long range = std::max(1LL, content - view);
  // Rounded both ways (here and in dragging), so that a thumb dragged back comes back exactly.
  const long long top =
      p.track.top +
      ((track - thumb) * std::clamp<long long>(d->scrollY, 0, range) * 2 + range) / (2 * range);
  p.thumb = {x, static_cast<LONG>(top), c.right, static_cast<LONG>(top + thumb)};
  return p;
}

void PageView::PaintScrollBar(HDC dc) {
  ScrollBarParts p = ScrollBar();
  if (!p.shown) return;
  Fill(dc, p.track, RGB(240, 240, 240));
  Raised(dc, p.up);
  Raised(dc, p.down);
  Arrow(dc, p.up, true);
  Arrow(dc, p.down, false);
  Raised(dc, p.thumb);
}

void PageView::ScrollTo(int y) {
  auto* d = doc();
  if (!d) return;
  int before = d->scrollY;
  d->scrollY = y;
  d->ClampScroll();
  int after = d->scrollY;
  d->scrollY = before;
  if (after != before) ScrollBy(after - before);
}

bool PageView::OnScrollBarDown(POINT pt) {
  ScrollBarParts p = ScrollBar();
  if (!p.shown || pt.x < p.track.left) return false;
  auto* d = doc();
  const int line = LineHeight(), page = std::max(line, d->viewportHeight - line);
  if (Inside(p.up, pt)) {
    ScrollTo(d->scrollY - line);
  } else if (Inside(p.down, pt)) {
    ScrollTo(d->scrollY + line);
  } else if (pt.y < p.thumb.top) {
    ScrollTo(d->scrollY - page);
  } else if (pt.y >= p.thumb.bottom) {
    ScrollTo(d->scrollY + page);
  } else {
    thumbDragging_ = true;
    thumbGrab_ = pt.y - p.thumb.top;
    SetCapture(hwnd_);
  }
  return true;
}

void PageView::OnThumbDrag(POINT pt) {
  ScrollBarParts p = ScrollBar();
  auto* d = doc();
  if (!p.shown || !d) return;
  const long long room = (p.track.bottom - p.track.top) - (p.thumb.bottom - p.thumb.top);
  if (room <= 0) return;
  const long long range = std::max(0, d->layout().contentHeight() - d->viewportHeight);
  const long long top = std::clamp<long long>(pt.y - thumbGrab_ - p.track.top, 0, room);
  // Rounded, so that the thumb dragged back to where it was scrolls back to the same place.
  ScrollTo(static_cast<int>((top * range + room / 2) / room));
}

bool PageView::OnKeyDown(WPARAM vk, bool alt) {
  auto* d = doc();
  if (!d || !window_) return false;
  if (alt) {
    // Alt+Left and Alt+Right step through the history; what they start may replace this page.
    if (vk == VK_LEFT) return window_->GoBack(), true;
    if (vk == VK_RIGHT) return window_->GoForward(), true;
    return false;
  }
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (ctrl && vk == 'F') return window_->ShowFindDialog(), true;
  if (ctrl && vk == 'L') {
    if (AddressBar* a = window_->addressBar()) a->Focus();
    return true;
  }
  const int line = LineHeight(), page = std::max(line, d->viewportHeight - line);
  const int y = d->scrollY;
  switch (vk) {
    case VK_UP:
      ScrollTo(y - line);
      return true;
    case VK_DOWN:
      ScrollTo(y + line);
      return true;
    case VK_PRIOR:
      ScrollTo(y - page);
      return true;
    case VK_NEXT:
      ScrollTo(y + page);
      return true;
    case VK_SPACE:
      if (ctrl) return false;
      ScrollTo(shift ? y - page : y + page);
      return true;
    case VK_HOME:
      ScrollTo(0);
      return true;
    case VK_END:
      ScrollTo(d->layout().contentHeight());
      return true;
    case VK_LEFT:
    case VK_RIGHT: {
      int before = d->scrollX;
      d->scrollX += vk == VK_LEFT ? -line : line;
      d->ClampScroll();
      if (d->scrollX != before) {
        InvalidateRect(hwnd_, nullptr, TRUE);
        ComPtr<BrowserDocument> keep = browser_->document();
        keep->page().FireEvent({.type = u"scroll"});
      }
      return true;
    }
    default:
      return false;
  }
}

void PageView::Reveal(std::size_t start, std::size_t end) {
  POINT ignored{};
  // The end first, then the start: a passage taller than the window shows its beginning.
  if (end > start) ScreenCaretOf(end, true, &ignored);
  ScreenCaretOf(start, false, &ignored);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

}  // namespace host::browser
