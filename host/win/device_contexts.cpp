// Device contexts: of a window, of its frame, in memory; painting and text attributes.
#include "host/win/gdi_objects.h"
#include "host/win/painting.h"
#include "host/win/window_system.h"

#include <cairo.h>

#include <algorithm>
#include <utility>

namespace host::win {

namespace {

// The parent of a shown child whose class draws on its parent's surface (CS_PARENTDC).
std::shared_ptr<Window> DrawingParent(const Window& w) {
  // Returns null unless the class has CS_PARENTDC, the window is a visible child, and its parent
  // handle still resolves to a window.
  auto& d = D();
  Lock lock(d.mutex);
  if (!(w.cls->style & CS_PARENTDC) || !(w.style & WS_CHILD) || !w.parent || !IsVisibleLocked(w))
    return nullptr;
  return FindWindowPtr(w.parent);
}

// The child's client area drawn on the parent's surface, clipped to the parent's client area.
void OnParentSurface(DC& dc, const Window& w, const Window& parent) {
  // Example: parent inset (4, 20), child at rect.left 10 with inset left 1 gives at.x = 11 and
  // origin x = 15. The clip then runs from -11 to the parent's client width minus 11. Both
  // surfaces gain a reference, and dc.own marks the context for the copy-back in DeleteDC.
  RECT pin = ClientInset(parent.style, parent.exStyle), in = ClientInset(w.style, w.exStyle);
  SIZE ps = ClientSize(parent), own = ClientSize(w);
  POINT at{w.rect.left + in.left, w.rect.top + in.top};  // in the parent's client area
  dc.surface = cairo_surface_reference(parent.surface);
  dc.origin = POINT{pin.left + at.x, pin.top + at.y};
  dc.clip = RECT{-at.x, -at.y, ps.cx - at.x, ps.cy - at.y};
  dc.own = cairo_surface_reference(w.surface);
  dc.ownOrigin = POINT{in.left, in.top};
  dc.ownSize = own;
}

// What the child drew inside its own client area becomes its own picture too.
void CopyToOwnSurface(const DC& dc) {
  // The flush makes pending drawing visible before reading. The source offset lines the child's
  // spot on the parent surface up with its own client origin. SOURCE replaces pixels instead of
  // blending over them.
  cairo_surface_flush(dc.surface);
  cairo_t* c = cairo_create(dc.own);
  cairo_rectangle(c, dc.ownOrigin.x, dc.ownOrigin.y, dc.ownSize.cx, dc.ownSize.cy);
  cairo_clip(c);
  cairo_set_source_surface(c, dc.surface, dc.ownOrigin.x - dc.origin.x,
                           dc.ownOrigin.y - dc.origin.y);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
}

// With whole set, the context covers the full window from 0,0 and never uses the parent's surface.
// Otherwise it starts at the client inset and is clipped to the client size, clamped at zero:
// width 200 with insets 4 and 4 gives 192. After the translate, drawing at (0,0) lands at the
// origin. Antialiasing is off, so pixels land exactly.
HDC MakeDC(HWND hwnd, bool whole) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Surfaces are ensured before the mutex is taken below.
  EnsureSurface(*w);
  auto dc = std::make_unique<DC>();
  dc->hwnd = hwnd;
  auto parent = whole ? nullptr : DrawingParent(*w);
  if (parent) {
    EnsureSurface(*parent);
    Lock lock(D().mutex);
    OnParentSurface(*dc, *w, *parent);
  } else {
    auto& d = D();
    Lock lock(d.mutex);
    dc->surface = cairo_surface_reference(w->surface);
    RECT in = ClientInset(w->style, w->exStyle);
    int ww = w->rect.right - w->rect.left, wh = w->rect.bottom - w->rect.top;
    dc->origin = whole ? POINT{0, 0} : POINT{in.left, in.top};
    dc->clip = whole ? RECT{0, 0, ww, wh}
                     : RECT{0, 0, std::max<LONG>(0, ww - in.left - in.right),
                            std::max<LONG>(0, wh - in.top - in.bottom)};
  }
  dc->cr = cairo_create(dc->surface);
  cairo_translate(dc->cr, dc->origin.x, dc->origin.y);
  cairo_rectangle(dc->cr, dc->clip.left, dc->clip.top, dc->clip.right - dc->clip.left,
                  dc->clip.bottom - dc->clip.top);
  cairo_clip(dc->cr);
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  return AddDC(std::move(dc));
}

}  // namespace

// Answers null for a handle not in the table.
cairo_t* CairoOf(HDC hdc) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  DC* dc = FindDC(hdc);
  return dc ? dc->cr : nullptr;
}

}  // namespace host::win

using namespace host::win;

HDC GetDC(HWND hwnd) { return MakeDC(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return MakeDC(hwnd, true); }

// Unknown handles give FALSE. The context leaves the table and its selected pen, brush and font
// lose one selection count under G().mutex. The copy-back to the child's surface runs after the
// lock is released.
BOOL DeleteDC(HDC hdc) {
  auto& g = G();
  std::unique_ptr<DC> dc;
  {
    std::lock_guard lock(g.mutex);
    auto it = g.dcs.find(HandleValue(hdc));
    if (it == g.dcs.end()) return FALSE;
    dc = std::move(it->second);
    g.dcs.erase(it);
    for (HGDIOBJ o : {dc->pen, dc->brush, dc->font}) {
      auto obj = g.objects.find(HandleValue(o));
      if (obj != g.objects.end()) obj->second.selectedIn--;
    }
  }
  if (dc->own) CopyToOwnSurface(*dc);
  return TRUE;
}

// The window argument is ignored: the context alone identifies what to release.
int ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc) ? 1 : 0; }

// The update rect and erase flag are taken and cleared under the lock, so a second BeginPaint gets
// an empty rect. fErase is TRUE only when erasing was due and WM_ERASEBKGND answered 0. A null
// PAINTSTRUCT also reports ERROR_INVALID_WINDOW_HANDLE.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = FindWindowPtr(hwnd);
  if (!w || !ps) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool erase;
  {
    auto& d = D();
    Lock lock(d.mutex);
    ps->rcPaint = w->update;
    erase = w->erase;
    w->update = RECT{};
    w->erase = false;
  }
  ps->hdc = GetDC(hwnd);
  ps->fErase = erase ? !SendMessage(hwnd, WM_ERASEBKGND, HandleValue(ps->hdc), 0) : FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) { return ps && DeleteDC(ps->hdc); }

HDC CreateCompatibleDC(HDC) {
  // A memory context draws into a surface of its own, 1 x 1 until sized by use.
  auto dc = std::make_unique<DC>();
  dc->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  dc->cr = cairo_create(dc->surface);
  dc->clip = RECT{0, 0, 1, 1};
  return AddDC(std::move(dc));
}

// Fixed answers; any other index gives 0.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
      return 32;
  }
  return 0;
}

// Each setter stores the new value and returns the previous one through std::exchange. The fail
// value is what WithDC is given to answer when the call fails.
#define MARGINO_DC_ATTR(Setter, Getter, Type, field, fail)                                \
  Type Setter(HDC hdc, Type v) {                                                          \
    return WithDC(hdc, static_cast<Type>(fail),                                           \
                  [&](DC& dc, auto&) { return std::exchange(dc.field, v); });             \
  }                                                                                       \
  Type Getter(HDC hdc) {                                                                  \
    return WithDC(hdc, static_cast<Type>(fail), [&](DC& dc, auto&) { return dc.field; }); \
  }
MARGINO_DC_ATTR(SetBkMode, GetBkMode, int, bkMode, 0)
MARGINO_DC_ATTR(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID)
MARGINO_DC_ATTR(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID)
MARGINO_DC_ATTR(SetTextAlign, GetTextAlign, UINT, align, 0xFFFFFFFF)
#undef MARGINO_DC_ATTR

int SetTextCharacterExtra(HDC hdc, int extra) {
  // Returns the previous extra character spacing.
  return WithDC(hdc, static_cast<int>(0x80000000),
                [&](DC& dc, auto&) { return std::exchange(dc.charExtra, extra); });
}
