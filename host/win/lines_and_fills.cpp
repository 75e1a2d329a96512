// Lines, rectangles, fills and pixels in a device context.
#include "host/win/gdi_objects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host::win {

namespace {

// Strokes the path already built on dc.cr with the pen's colour, a width of at least 1 and butt
// caps, and scales the dash pattern by that width; for example, a width of 2 with PS_DASH gives 12
// units on and 4 off. cairo_stroke consumes the path.
void StrokeWithPen(DC& dc, const Pen& pen) {
  SetColor(dc.cr, pen.color);
  double w = std::max(1, pen.width);
  cairo_set_line_width(dc.cr, w);
  cairo_set_line_cap(dc.cr, CAIRO_LINE_CAP_BUTT);
  double dot[] = {w, w}, dash[] = {6 * w, 2 * w}, dashdot[] = {6 * w, 2 * w, w, 2 * w};
  // Only the low four bits of the style are compared, so other bits set in pen.style do not change
  // the pattern.
  switch (pen.style & 0xF) {
    case PS_DOT:
      cairo_set_dash(dc.cr, dot, 2, 0);
      break;
    case PS_DASH:
      cairo_set_dash(dc.cr, dash, 2, 0);
      break;
    case PS_DASHDOT:
      cairo_set_dash(dc.cr, dashdot, 4, 0);
      break;
    default:
      // The dash lives in the cairo context and lasts between calls, so a solid pen must clear a
      // pattern left by an earlier stroke.
      cairo_set_dash(dc.cr, nullptr, 0, 0);
  }
  cairo_stroke(dc.cr);
}

}  // namespace

}  // namespace host::win

using namespace host::win;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    if (previous) *previous = dc.cur;
    dc.cur = POINT{x, y};
    return TRUE;
  });
}

BOOL LineTo(HDC hdc, int x, int y) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    Pen pen;
    // When no Pen object is found for dc.pen, a default-constructed Pen is used instead.
    if (Pen* p = FindObject<Pen>(dc.pen)) pen = *p;
    POINT a = dc.cur, b{x, y};
    // The current position moves to the end point even when a null pen draws nothing.
    dc.cur = b;
    if ((pen.style & 0xF) == PS_NULL) return TRUE;
    // The end point is not drawn, as on the platform.
    if (a.y == b.y && pen.width <= 1 && (pen.style & 0xF) == PS_SOLID) {
      SetColor(dc.cr, pen.color);
      // The filled run covers a but not b. From 4 to 10 it covers x = 4..9, and from 10 to 4 it
      // starts at min 4 + 1 = 5 with width 6, so it covers x = 5..10.
      cairo_rectangle(dc.cr, std::min(a.x, b.x) + (b.x < a.x ? 1 : 0), a.y, std::abs(b.x - a.x), 1);
      cairo_fill(dc.cr);
    } else if (a.x == b.x && pen.width <= 1 && (pen.style & 0xF) == PS_SOLID) {
      SetColor(dc.cr, pen.color);
      cairo_rectangle(dc.cr, a.x, std::min(a.y, b.y) + (b.y < a.y ? 1 : 0), 1, std::abs(b.y - a.y));
      cairo_fill(dc.cr);
    } else {
      // In the general case the path runs through pixel centres (+0.5), and its end is pulled back
      // one unit along the unit direction (ex, ey) so the end pixel stays out. A zero-length line
      // gets ex = ey = 0 instead of dividing by zero.
      double len = std::hypot(b.x - a.x, b.y - a.y);
      double ex = len > 0 ? (b.x - a.x) / len : 0, ey = len > 0 ? (b.y - a.y) / len : 0;
      cairo_move_to(dc.cr, a.x + 0.5, a.y + 0.5);
      cairo_line_to(dc.cr, b.x + 0.5 - ex, b.y + 0.5 - ey);
      StrokeWithPen(dc, pen);
    }
    return TRUE;
  });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    // An empty or inverted rectangle draws nothing but still returns TRUE.
    if (right <= left || bottom <= top) return TRUE;
    if (Brush* b = FindObject<Brush>(dc.brush); b && !b->null) {
      SetColor(dc.cr, b->color);
      cairo_rectangle(dc.cr, left, top, right - left, bottom - top);
      cairo_fill(dc.cr);
    }
    if (Pen* p = FindObject<Pen>(dc.pen); p && (p->style & 0xF) != PS_NULL) {
      // The outline path is inset by half the width so the stroke stays inside the bounds; with
      // left 0, right 10 and w 2, the path runs at 1..9 and the stroke covers 0..10.
      double w = std::max(1, p->width), h = w / 2;
      cairo_rectangle(dc.cr, left + h, top + h, right - left - w, bottom - top - w);
      StrokeWithPen(dc, *p);
    }
    return TRUE;
  });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  // The brush colour is resolved before the DC is touched, so a null rect or an unresolved brush
  // returns 0 without drawing.
  if (!rect || !BrushColor(brush, &color)) return 0;
  return WithDC(hdc, 0, [&](DC& dc, auto&) {
    SetColor(dc.cr, color);
    cairo_rectangle(dc.cr, rect->left, rect->top, rect->right - rect->left,
                    rect->bottom - rect->top);
    cairo_fill(dc.cr);
    return 1;
  });
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  if (!rect || !BrushColor(brush, &color)) return 0;
  return WithDC(hdc, 0, [&](DC& dc, auto&) {
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    SetColor(dc.cr, color);
    // Half-pixel coordinates make the 1-wide stroke cover exactly the outer pixel ring; for 0..10
    // the path is 0.5..9.5, which covers pixels 0 through 9.
    cairo_rectangle(dc.cr, rect->left + 0.5, rect->top + 0.5, rect->right - rect->left - 1,
                    rect->bottom - rect->top - 1);
    cairo_set_line_width(dc.cr, 1);
    cairo_stroke(dc.cr);
    return 1;
  });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  return WithDC(hdc, CLR_INVALID, [&](DC& dc, auto&) {
    SetColor(dc.cr, color);
    cairo_rectangle(dc.cr, x, y, 1, 1);
    cairo_fill(dc.cr);
    // The result is the requested colour with only its low 24 bits kept, not a value read back
    // from the surface.
    return color & 0xFFFFFF;
  });
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  return WithDC(hdc, CLR_INVALID, [&](DC& dc, auto&) -> COLORREF {
    if (x < dc.clip.left || y < dc.clip.top || x >= dc.clip.right || y >= dc.clip.bottom)
      return CLR_INVALID;
    // Flushing makes pending cairo drawing reach the image data before it is read directly.
    cairo_surface_flush(dc.surface);
    // The DC origin turns DC coordinates into surface coordinates; the clip test above uses DC
    // coordinates.
    int sx = x + dc.origin.x, sy = y + dc.origin.y;
    if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(dc.surface) ||
        sy >= cairo_image_surface_get_height(dc.surface))
      return CLR_INVALID;
    // Rows are found through the stride, not width × 4, because cairo rows can be padded.
    auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(dc.surface) + sy * cairo_image_surface_get_stride(dc.surface));
    std::uint32_t p = row[sx];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  });
}
