// Window surfaces, the default frame and erase, and the desktop composed from every window.
#include "host/win/painting.h"

#include "host/win/caption_buttons.h"
#include "host/win/gdi_objects.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host::win {

// Keeps the window's backing image at the window's size, with each side at least one pixel. Same
// size returns early and keeps the pixels. On a resize, a white image is made and the old one is
// copied onto it at the top-left, so growing shows white at the right and bottom and shrinking
// crops there.
void EnsureSurface(Window& w) {
  auto& d = D();
  Lock lock(d.mutex);
  int ww = std::max<LONG>(1, w.rect.right - w.rect.left),
      wh = std::max<LONG>(1, w.rect.bottom - w.rect.top);
  if (w.surface && cairo_image_surface_get_width(w.surface) == ww &&
      cairo_image_surface_get_height(w.surface) == wh)
    return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ww, wh);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (w.surface) {
    cairo_set_source_surface(cr, w.surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(w.surface);
  }
  cairo_destroy(cr);
  w.surface = s;
}

// Moves the pixels of `area`, given in client coordinates, by (dx, dy). Only pixels inside `area`
// change, and the parts the move leaves uncovered keep their old pixels. For example, dy = -10
// pulls each row up 10 pixels and leaves the bottom 10 rows of `area` unchanged.
void ScrollSurface(Window& w, const RECT& area, int dx, int dy) {
  EnsureSurface(w);
  auto& d = D();
  Lock lock(d.mutex);
  RECT in = ClientInset(w.style, w.exStyle);
  // The source and the target are the same image and the regions overlap, so the pixels are copied
  // first and the move reads from the copy.
  cairo_surface_t* copy = cairo_surface_create_similar_image(
      w.surface, CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(w.surface),
      cairo_image_surface_get_height(w.surface));
  cairo_t* c = cairo_create(copy);
  cairo_set_source_surface(c, w.surface, 0, 0);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_t* cr = cairo_create(w.surface);
  // The client inset turns `area` into surface coordinates, because the surface also holds the
  // frame.
  cairo_rectangle(cr, in.left + area.left, in.top + area.top, area.right - area.left,
                  area.bottom - area.top);
  cairo_clip(cr);
  cairo_set_source_surface(cr, copy, dx, dy);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(copy);
}

// Returns false when the class has no background brush or its colour cannot be read, so the caller
// can fall back to another erase.
bool EraseWithClassBrush(HWND hwnd, HDC hdc) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return false;
  COLORREF color;
  if (!w->cls->background || !BrushColor(w->cls->background, &color)) return false;
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH b = CreateSolidBrush(color);
  FillRect(hdc, &rc, b);
  DeleteObject(ToGdiObj(b));
  return true;
}

void PaintNothing(HWND hwnd) {
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
}

// Window state is copied under the lock and drawing runs after the lock is released. A window with
// no left or top inset has no frame, so nothing is drawn.
void PaintFrame(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return;
  DWORD style, ex;
  RECT in;
  std::u16string text;
  int ww, wh;
  {
    auto& d = D();
    Lock lock(d.mutex);
    style = w->style, ex = w->exStyle, text = w->text;
    in = ClientInset(style, ex);
    ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
  }
  if (in.left == 0 && in.top == 0) return;
  HDC dc = GetWindowDC(hwnd);
  bool active;
  {
    Lock lock(D().mutex);
    active = w->captionActive;
  }
  RECT all{0, 0, ww, wh};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &all, face);
  FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // The caption starts inside the border. A client edge takes 2 of the inset pixels, so an inset
    // of 4 with a client edge starts the caption at 2.
    int b = in.left - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0);
    RECT cap{b, b, ww - b, in.top - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0)};
    FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HFONT f = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, ToGdiObj(f));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    CaptionButtons buttons = CaptionButtonsOf(style, ex, ww);
    LONG textRight = cap.right - 2;
    // The title stops 2 pixels short of the leftmost caption button present. A button whose rect
    // is empty does not limit it.
    for (const RECT& b : {buttons.help, buttons.close})
      if (b.right > b.left) textRight = std::min(textRight, b.left - 2);
    RECT tr{cap.left + 4, cap.top, textRight, cap.bottom};
    DrawTextW(dc, text, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(ToGdiObj(f));
    PaintCaptionButtons(dc, buttons);
  }
  if (ex & WS_EX_CLIENTEDGE) {
    // The sunken edge lies 2 pixels outside the client area on every side.
    RECT edge{in.left - 2, in.top - 2, ww - in.right + 2, wh - in.bottom + 2};
    FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  ReleaseDC(hwnd, dc);
}

// Edit controls get the window colour; every other control message gets the button face.
HBRUSH DefaultControlBrush(UINT msg) {
  return GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
}

// Paints the window's image at its screen rect, then clips to its client area and paints its
// children inside it. The first child in the list is painted last, so it ends on top. A hidden,
// minimized or imageless window is skipped together with all its children. save and restore keep
// the clips from reaching sibling windows.
void ComposeWindow(cairo_t* cr, const Window& w) {
  if (!(w.style & WS_VISIBLE) || (w.style & WS_MINIMIZE) || !w.surface) return;
  RECT r = WindowScreenRect(w);
  cairo_save(cr);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
  cairo_set_source_surface(cr, w.surface, r.left, r.top);
  cairo_paint(cr);
  POINT o = ClientOriginOnScreen(w);
  RECT in = ClientInset(w.style, w.exStyle);
  cairo_rectangle(cr, o.x, o.y, r.right - r.left - in.left - in.right,
                  r.bottom - r.top - in.top - in.bottom);
  cairo_clip(cr);
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    if (auto c = FindWindowPtr(*it)) ComposeWindow(cr, *c);
  }
  cairo_restore(cr);
}

// Rebuilds a separate picture for each visible top-level window on this queue, holding the
// window's own image and its children's. Any previous picture is replaced, and the whole pass
// holds the lock.
void ComposePictures(const Queue& self) {
  auto& d = D();
  Lock lock(d.mutex);
  for (HWND h : d.topLevel) {
    auto w = FindWindowPtr(h);
    if (!w || w->queue.get() != &self || !IsVisibleLocked(*w) || !w->surface) continue;
    RECT r = WindowScreenRect(*w);
    cairo_surface_t* pic =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max<LONG>(1, r.right - r.left),
                                   std::max<LONG>(1, r.bottom - r.top));
    cairo_t* cr = cairo_create(pic);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The translation makes the window's screen origin the picture's origin. A window at (100, 50)
    // draws its top-left pixel at (0, 0).
    cairo_translate(cr, -r.left, -r.top);
    ComposeWindow(cr, *w);
    cairo_destroy(cr);
    cairo_surface_flush(pic);
    if (w->picture) cairo_surface_destroy(w->picture);
    w->picture = pic;
    w->pictureRect = r;
  }
}

namespace {

// The top-level list is painted from back to front, so its first window ends up topmost. The
// caller owns the returned surface.
cairo_surface_t* ComposeDesktop() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, GetSystemMetrics(SM_CXSCREEN),
                                                  GetSystemMetrics(SM_CYSCREEN));
  cairo_t* cr = cairo_create(s);
  SetColor(cr, GetSysColor(COLOR_BACKGROUND));
  cairo_paint(cr);
  {
    auto& d = D();
    Lock lock(d.mutex);
    for (auto it = d.topLevel.rbegin(); it != d.topLevel.rend(); ++it) {
      if (auto w = FindWindowPtr(*it)) ComposeWindow(cr, *w);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

}  // namespace

// Returns false if cairo cannot write the file.
bool WriteDesktopPng(const std::string& path) {
  cairo_surface_t* s = ComposeDesktop();
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Pixels are listed row by row from the top-left of `screen`, and any pixel outside the screen
// gives CLR_INVALID. y is clamped only so the row pointer stays inside the buffer. For a rect from
// x = -1 to 1 on row 0, the result is CLR_INVALID followed by the pixel at (0, 0).
std::vector<COLORREF> DesktopPixels(const RECT& screen) {
  cairo_surface_t* s = ComposeDesktop();
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  std::vector<COLORREF> out;
  for (LONG y = screen.top; y < screen.bottom; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                       std::clamp<LONG>(y, 0, h - 1) *
                                                           cairo_image_surface_get_stride(s));
    for (LONG x = screen.left; x < screen.right; ++x) {
      bool on = x >= 0 && y >= 0 && x < w && y < h;
      std::uint32_t p = on ? row[x] : 0;
      // In RGB24 each pixel is a 32-bit word with red in bits 16–23, green in 8–15 and blue in
      // 0–7.
      out.push_back(on ? RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) : CLR_INVALID);
    }
  }
  cairo_surface_destroy(s);
  return out;
}

// Handles are collected under the lock and the windows are updated after it is released. Messages
// are then pumped so that the painting they queued also runs.
void PaintAll() {
  std::vector<HWND> pending;
  {
    auto self = CurrentQueue();
    auto& d = D();
    Lock lock(d.mutex);
    for (auto& [k, w] : d.windows)
      if (w->queue == self) pending.push_back(w->handle);
  }
  for (HWND h : pending) UpdateWindow(h);
  PumpMessages();
}

}  // namespace host::win
