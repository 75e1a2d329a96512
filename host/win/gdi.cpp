// GDI on cairo and pango: contexts, objects, lines, fills, text, icons, the desktop image.
#include "host/win/painting.h"
#include "host/win/utf8.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/text.h"

// glib's TRUE and FALSE macros would shadow the platform's constants.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <strings.h>
#undef TRUE
#undef FALSE

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <variant>

namespace host::win {

namespace {

// The low four bits of style choose solid, dot, dash, dash-dot or null wherever a pen is used;
// CreatePen makes width at least 1, and StrokeWithPen clamps it again.
struct Pen {
  int style = PS_SOLID, width = 1;
  COLORREF color = 0;
};
// null is set only by NULL_BRUSH: such a brush fills nothing in Rectangle and makes BrushColor
// fail, so FillRect and FrameRect draw nothing with it.
struct Brush {
  COLORREF color = 0;
  bool null = false;
};
// A copy of the caller's LOGFONT, its face name always terminated by CreateFontIndirect.
struct Font {
  LOGFONT lf;
};
// Pixels are premultiplied 0xAARRGGBB, row-major, width * height of them, the layout cairo's
// ARGB32 format reads, so DrawIconEx paints straight from this buffer.
struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint32_t> premultiplied;
};
using Object = std::variant<Pen, Brush, Font, Icon>;

// A stock object is never erased: DeleteObject answers TRUE and keeps it. selectedIn is raised and
// lowered by MakeDC, CreateCompatibleDC, SelectObject and DeleteDC, and DeleteObject refuses while
// it is above zero.
struct GdiObject {
  Object value;
  bool stock = false;
  int selectedIn = 0;  // contexts that have it selected
};

// One context per HDC, drawing through its own cairo context into a reference on a window surface,
// or into a private surface for memory contexts. Drawing coordinates become surface pixels by
// adding origin, which MakeDC applies with cairo_translate. The destructor drops the cairo context
// before the surface reference.
struct DC {
  HWND hwnd = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  POINT origin;  // of the drawing area inside the surface
  RECT clip;     // in drawing coordinates
  // Handles of the selected pen, brush and font; each one counts in its object's selectedIn.
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
  // Black text on a white, opaque background: text fills its box with bk until SetBkMode makes it
  // transparent.
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkMode = OPAQUE, charExtra = 0;
  UINT align = 0;
  // Current position for MoveToEx and LineTo; LineTo moves it to the line's end.
  POINT cur;
  ~DC() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

// One registry for all drawing objects and contexts behind a single mutex, which is not recursive:
// code holding it must not call anything that takes it again.
struct Gdi {
  std::mutex mutex;
  std::map<std::uintptr_t, GdiObject> objects;
  std::map<std::uintptr_t, std::unique_ptr<DC>> dcs;
  // Objects and contexts take handles from this one counter in steps of 4, so no value names both
  // an object and a context.
  std::uintptr_t next = 0x30000;
  // GetStockObject's handles by stock index, each made on first request.
  std::map<int, HGDIOBJ> stock;
  // GetSysColorBrush's handles by system colour index, each made on first request.
  std::map<int, HBRUSH> sysBrushes;
  // Per module, per resource id, the images of one icon in the sizes registered.
  std::map<HINSTANCE, std::map<UINT, std::vector<Icon>>> icons;
};

// Created once and never deleted, so it stays usable while static destructors run.
Gdi& G() {
  static Gdi* g = new Gdi;
  return *g;
}

// Takes the registry lock itself, so callers must not hold it.
HGDIOBJ AddObject(Object o, bool stock = false) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  HGDIOBJ h = HandleFromValue<HGDIOBJ>(g.next);
  g.next += 4;
  g.objects[HandleValue(h)] = GdiObject{std::move(o), stock, 0};
  return h;
}

// The one lookup of a drawing object: null for a dead handle or another kind.
template <class T>
T* FindObject(HGDIOBJ h) {
  // Does no locking: callers hold G().mutex for as long as they use the returned pointer.
  auto& g = G();
  auto it = g.objects.find(HandleValue(h));
  if (it == g.objects.end()) return nullptr;
  return std::get_if<T>(&it->second.value);
}

// The one lookup of a device context.
DC* FindDC(HDC h) {
  // Unlocked, like FindObject; callers hold the registry lock.
  auto it = G().dcs.find(HandleValue(h));
  return it == G().dcs.end() ? nullptr : it->second.get();
}

// COLORREF keeps red in its low byte; each channel is scaled to 0..1, so 128 becomes about 0.502.
void SetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Indexed by system colour index; GetSysColor answers 0 for an index past the end.
constexpr COLORREF kSysColors[] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(192, 192, 192), RGB(0, 0, 0),
    RGB(255, 255, 225),
};

// A class or control brush may be a system colour index + 1.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  // Values 1 to the table size are read as index + 1: COLOR_BTNFACE + 1 yields
  // kSysColors[COLOR_BTNFACE] without any lookup. Other values are looked up as brushes under the
  // registry lock, so callers must not hold it; null, dead, non-brush and null brushes all answer
  // false.
  std::uintptr_t v = HandleValue(brush);
  if (v >= 1 && v <= std::size(kSysColors)) {
    *color = kSysColors[v - 1];
    return true;
  }
  auto& g = G();
  std::lock_guard lock(g.mutex);
  Brush* b = FindObject<Brush>(ToGdiObj(brush));
  if (!b || b->null) return false;
  *color = b->color;
  return true;
}

// ---- Fonts -------------------------------------------------------------------------------

std::mutex gFontMutex;

// Fonts keep their font map's caches alive: the caches are cleared before the
// map is let go, so that nothing of fontconfig's is left behind.
void ReleaseFontMap(PangoFontMap*& map) {
  // Passing the pointer by reference lets std::exchange clear the holder's copy before the unref,
  // so a second release of the same holder does nothing. The shutdown call applies only to
  // fontconfig-backed maps.
  if (!map) return;
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map));
  g_object_unref(std::exchange(map, nullptr));
}

// Each thread gets its own map in tFontMap, released when that thread ends.
struct FontMapHolder {
  PangoFontMap* map = nullptr;
  ~FontMapHolder() { ReleaseFontMap(map); }
};
thread_local FontMapHolder tFontMap;

#ifdef __SANITIZE_ADDRESS__
// Leak checking sees cairo's caches as lost at exit: they are released here,
// after the last drawing. fontconfig is not shut down: pango may still be
// matching fonts on a worker thread of its own, and FcFini under it aborts
// the process; the little fontconfig keeps is suppressed for the leak check
// instead (cmake/lsan_suppressions.cpp).
struct FontShutdown {
  // Releases only the map of the thread running static destruction.
  ~FontShutdown() {
    ReleaseFontMap(tFontMap.map);
    cairo_debug_reset_static_data();
  }
} gFontShutdown;
#endif

// Creates the calling thread's map on first use, with FreeType fonts; the map stays owned by
// tFontMap and callers take their own references from it.
PangoFontMap* FontMap() {
  std::lock_guard lock(gFontMutex);
  if (!tFontMap.map) tFontMap.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  return tFontMap.map;
}

// Faces of the platform mapped to installed ones: metric-compatible where one exists.
const char* FamilyFor(const char* face) {
  struct Map {
    const char* from;
    const char* to;
  };
  static constexpr Map kMap[] = {
      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},
      {"MS Shell Dlg", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},
      {"System", "Liberation Sans"},
  };
  // Matching ignores case; an unknown non-empty face passes through unchanged and an empty one
  // becomes Liberation Sans.
  for (auto& m : kMap)
    if (strcasecmp(face, m.from) == 0) return m.to;
  return *face ? face : "Liberation Sans";
}

// An 11-pixel em in MS Sans Serif, which FamilyFor maps to Liberation Sans; stock fonts use it,
// and so does any context whose font handle is not a live font.
LOGFONT DefaultFont() {
  LOGFONT lf;
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return lf;
}

PangoFontDescription* Describe(const LOGFONT& lf) {
  // The caller owns the returned description and frees it.
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, FamilyFor(lf.lfFaceName));
  // Negative heights are the character (em) height; positive ones the cell
  // height, of which the em takes about 7/8 for these faces.
  double px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight * 0.875 : 13;
  // So -11 gives 11 pixels, 16 gives 14 and 0 gives 13; the size is absolute, in pixels rather
  // than points.
  pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
  // A weight of 0 becomes 400, normal.
  pango_font_description_set_weight(d, static_cast<PangoWeight>(lf.lfWeight ? lf.lfWeight : 400));
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

struct Layout {
  PangoLayout* layout = nullptr;
  ~Layout() {
    if (layout) g_object_unref(layout);
  }
};

// A layout of the text in the context's font, with its underline, strike-out and spacing.
void MakeLayout(Layout& out, const DC& dc, std::u16string_view text) {
  // The font's LOGFONT is copied under the lock and the lock dropped before any pango work; a dead
  // or non-font handle leaves the default. Callers must not hold the registry lock.
  LOGFONT lf = DefaultFont();
  {
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (Font* f = FindObject<Font>(dc.font)) lf = f->lf;
  }
  PangoContext* ctx = pango_font_map_create_context(FontMap());
  cairo_font_options_t* opts = cairo_font_options_create();
  // Grey antialiasing, no hinting of outlines or metrics, and 96 dots per inch to match
  // GetDeviceCaps are set here rather than left to the context's defaults.
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, opts);
  cairo_font_options_destroy(opts);
  pango_cairo_context_set_resolution(ctx, 96);
  out.layout = pango_layout_new(ctx);
  // The layout holds its own reference to the context, so this one can go.
  g_object_unref(ctx);
  PangoFontDescription* d = Describe(lf);
  pango_layout_set_font_description(out.layout, d);
  pango_font_description_free(d);
  std::string utf8 = Utf16ToUtf8(text);
  pango_layout_set_text(out.layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (lf.lfUnderline)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  // The extra spacing from SetTextCharacterExtra is in pixels and is converted to pango units.
  if (dc.charExtra)
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(dc.charExtra * PANGO_SCALE));
  pango_layout_set_attributes(out.layout, attrs);
  pango_attr_list_unref(attrs);
}

SIZE LayoutSize(PangoLayout* layout) {
  int w = 0, h = 0;
  // Pixel size of the layout's logical extents, which sets text boxes and opaque backgrounds.
  pango_layout_get_pixel_size(layout, &w, &h);
  return SIZE{w, h};
}

// Pango's baseline is in pango units; dividing by PANGO_SCALE truncates to whole pixels.
int LayoutBaseline(PangoLayout* layout) { return pango_layout_get_baseline(layout) / PANGO_SCALE; }

// Draws a layout with its top-left at (x, y), the background filled when opaque.
void DrawLayout(DC& dc, PangoLayout* layout, int x, int y) {
  // The background box is the layout's own size, not any caller's rectangle; save and restore keep
  // the colour changes out of later drawing.
  SIZE s = LayoutSize(layout);
  cairo_save(dc.cr);
  if (dc.bkMode == OPAQUE) {
    SetColor(dc.cr, dc.bk);
    cairo_rectangle(dc.cr, x, y, s.cx, s.cy);
    cairo_fill(dc.cr);
  }
  SetColor(dc.cr, dc.text);
  cairo_move_to(dc.cr, x, y);
  pango_cairo_update_layout(dc.cr, layout);
  pango_cairo_show_layout(dc.cr, layout);
  cairo_restore(dc.cr);
}

// whole gives a window context over the frame at origin (0, 0); otherwise the context starts at
// the client inset and clips to the window size less the insets, never negative. A 400 x 300
// window with insets 4, 23, 4, 4 clips at 0, 0, 392, 273.
HDC MakeDC(HWND hwnd, bool whole) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The surface must exist at the window's current size before a reference to it is taken.
  EnsureSurface(*w);
  auto dc = std::make_unique<DC>();
  dc->hwnd = hwnd;
  {
    auto& d = D();
    Lock lock(d.mutex);
    // The reference keeps this surface alive for the context even if EnsureSurface later replaces
    // the window's.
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
  // With antialiasing off, rectangles and lines land on whole pixels.
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  // GetStockObject locks the registry itself, so the stock handles are fetched before the lock
  // below.
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->font = GetStockObject(SYSTEM_FONT);
  auto& g = G();
  std::lock_guard lock(g.mutex);
  HDC h = HandleFromValue<HDC>(g.next);
  g.next += 4;
  // Each selected stock object now counts this context.
  for (HGDIOBJ o : {dc->pen, dc->brush, dc->font}) g.objects[HandleValue(o)].selectedIn++;
  g.dcs[HandleValue(h)] = std::move(dc);
  return h;
}

// Runs `f` on a live context; answers `fail` for a dead one.
template <class R, class F>
R WithDC(HDC hdc, R fail, F f) {
  // Holds the registry lock while f runs and hands the lock to f, which must unlock before calling
  // anything that locks again, as the text functions do before building a layout. A dead context
  // sets the error and answers fail.
  auto& g = G();
  std::unique_lock lock(g.mutex);
  DC* dc = FindDC(hdc);
  if (!dc) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return fail;
  }
  return f(*dc, lock);
}

void StrokeWithPen(DC& dc, const Pen& pen) {
  SetColor(dc.cr, pen.color);
  // Width is at least 1 and the dash lengths scale with it: a 2-pixel dashed pen strokes 12 on, 4
  // off. Other styles, PS_SOLID among them, clear any dash. Butt caps keep the stroke from
  // reaching past the path's ends.
  double w = std::max(1, pen.width);
  cairo_set_line_width(dc.cr, w);
  cairo_set_line_cap(dc.cr, CAIRO_LINE_CAP_BUTT);
  double dot[] = {w, w}, dash[] = {6 * w, 2 * w}, dashdot[] = {6 * w, 2 * w, w, 2 * w};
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
      cairo_set_dash(dc.cr, nullptr, 0, 0);
  }
  cairo_stroke(dc.cr);
}

void Premultiply(const std::uint32_t* src, std::size_t n, std::vector<std::uint32_t>& out) {
  // Source pixels are straight 0xAARRGGBB; each colour channel becomes c * a / 255 rounded to
  // nearest, alpha kept: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t p = src[i], a = p >> 24;
    auto mul = [&](std::uint32_t c) { return (c * a + 127) / 255; };
    out[i] =
        (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
  }
}

}  // namespace

// ---- Window surfaces ----------------------------------------------------------------------

void EnsureSurface(Window& w) {
  // Each side is at least 1 pixel. A surface of the right size is kept; otherwise a new one is
  // filled white and the old content copied to its top-left, so a resize keeps what overlaps and
  // shows white in the new parts.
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

void ScrollSurface(Window& w, const RECT& area, int dx, int dy) {
  // area is in client coordinates, shifted by the inset onto the surface. The whole surface is
  // copied first because source and destination overlap; the copy is painted moved by (dx, dy)
  // inside area only, and pixels the move uncovers keep their old content.
  EnsureSurface(w);
  auto& d = D();
  Lock lock(d.mutex);
  RECT in = ClientInset(w.style, w.exStyle);
  cairo_surface_t* copy = cairo_surface_create_similar_image(
      w.surface, CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(w.surface),
      cairo_image_surface_get_height(w.surface));
  cairo_t* c = cairo_create(copy);
  cairo_set_source_surface(c, w.surface, 0, 0);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_t* cr = cairo_create(w.surface);
  cairo_rectangle(cr, in.left + area.left, in.top + area.top, area.right - area.left,
                  area.bottom - area.top);
  cairo_clip(cr);
  cairo_set_source_surface(cr, copy, dx, dy);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(copy);
}

bool EraseWithClassBrush(HWND hwnd, HDC hdc) {
  // Fails for a dead window, a class without background, or a background BrushColor cannot
  // resolve, such as a null brush. The temporary brush is never selected, so DeleteObject can
  // remove it.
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
  // BeginPaint takes and clears the update region and erase flag, which is all this does, besides
  // any WM_ERASEBKGND that BeginPaint sends.
  PAINTSTRUCT ps;
  BeginPaint(hwnd, &ps);
  EndPaint(hwnd, &ps);
}

void PaintFrame(HWND hwnd) {
  // The window's fields are copied under the window-system lock and released before drawing, since
  // the drawing calls take locks of their own. A window with no left or top inset has no frame,
  // and nothing is drawn.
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
  bool active = GetActiveWindow() == hwnd || GetForegroundWindow() == hwnd;
  RECT all{0, 0, ww, wh};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &all, face);
  FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // b is the frame's own width, the client edge's 2 pixels taken off the inset; the caption runs
    // from b down to where that edge begins.
    int b = in.left - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0);
    RECT cap{b, b, ww - b, in.top - ((ex & WS_EX_CLIENTEDGE) ? 2 : 0)};
    FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    HFONT f = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    // The bold caption font is selected only for the text and deselected before DeleteObject,
    // which refuses objects still selected.
    HGDIOBJ old = SelectObject(dc, ToGdiObj(f));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT tr{cap.left + 4, cap.top, cap.right - 2, cap.bottom};
    DrawTextW(dc, text, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(ToGdiObj(f));
  }
  if (ex & WS_EX_CLIENTEDGE) {
    // The client edge lies 2 pixels outside the client area on each side.
    RECT edge{in.left - 2, in.top - 2, ww - in.right + 2, wh - in.bottom + 2};
    FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  }
  ReleaseDC(hwnd, dc);
}

HBRUSH DefaultControlBrush(UINT msg) {
  // Edits get the window colour; every other control-colour message gets button face.
  return GetSysColorBrush(msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
}

std::string FontFileFor(const std::string& face, bool bold, bool italic) {
  // Maps the face through FamilyFor as Describe does, lets fontconfig fill in its defaults, and
  // answers the matched file's path, or an empty string when nothing matches.
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(FamilyFor(face.c_str())));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(p);
  return file;
}

cairo_t* CairoOf(HDC hdc) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  // The pointer stays owned by the context and is null for a dead one.
  DC* dc = FindDC(hdc);
  return dc ? dc->cr : nullptr;
}

namespace {

void ComposeWindow(cairo_t* cr, const Window& w) {
  // Runs with the window-system lock held by its caller, as it reads the window table unlocked.
  // Paints the window's whole surface at its screen rectangle, then narrows the clip to the client
  // area before its children, so clips nest level by level. Children go in reverse, so the first
  // listed is painted last and lies on top.
  auto& d = D();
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
    auto c = d.windows.find(HandleValue(*it));
    if (c != d.windows.end()) ComposeWindow(cr, *c->second);
  }
  cairo_restore(cr);
}

}  // namespace

bool WriteDesktopPng(const std::string& path) {
  // Starts from the desktop colour and composes top-level windows in reverse, so the first in
  // topLevel ends on top; answers whether cairo wrote the file.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, GetSystemMetrics(SM_CXSCREEN),
                                                  GetSystemMetrics(SM_CYSCREEN));
  cairo_t* cr = cairo_create(s);
  SetColor(cr, GetSysColor(COLOR_BACKGROUND));
  cairo_paint(cr);
  {
    auto& d = D();
    Lock lock(d.mutex);
    for (auto it = d.topLevel.rbegin(); it != d.topLevel.rend(); ++it) {
      auto w = d.windows.find(HandleValue(*it));
      if (w != d.windows.end()) ComposeWindow(cr, *w->second);
    }
  }
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

void PaintAll() {
  // Only windows of the calling thread's queue are painted. Handles are collected under the lock
  // and painted after it is released, since UpdateWindow reaches window procedures that draw and
  // lock again; pending messages are pumped last.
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

using namespace host::win;

// ---- Contexts -------------------------------------------------------------------------------

HDC GetDC(HWND hwnd) { return MakeDC(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return MakeDC(hwnd, true); }

BOOL DeleteDC(HDC hdc) {
  // The context leaves the table under the lock but is destroyed, with its cairo objects, only
  // when dc goes out of scope after the lock is released. Its three selected objects each lose one
  // count.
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
  return TRUE;
}

// The window argument is not checked; the context alone decides.
int ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc) ? 1 : 0; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  // The update rectangle and erase flag are taken and cleared under the lock, so an invalidation
  // during painting starts a new round. fErase ends TRUE only when an erase was pending and
  // WM_ERASEBKGND answered 0, leaving it undone.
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

// FALSE for a null PAINTSTRUCT or a context already gone.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) { return ps && DeleteDC(ps->hdc); }

// It has no window; it selects and counts the stock objects as MakeDC does.
HDC CreateCompatibleDC(HDC) {
  // A memory context draws into a surface of its own, 1 x 1 until sized by use.
  auto dc = std::make_unique<DC>();
  dc->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  dc->cr = cairo_create(dc->surface);
  dc->clip = RECT{0, 0, 1, 1};
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->font = GetStockObject(SYSTEM_FONT);
  auto& g = G();
  std::lock_guard lock(g.mutex);
  HDC h = HandleFromValue<HDC>(g.next);
  g.next += 4;
  for (HGDIOBJ o : {dc->pen, dc->brush, dc->font}) g.objects[HandleValue(o)].selectedIn++;
  g.dcs[HandleValue(h)] = std::move(dc);
  return h;
}

int GetDeviceCaps(HDC, int index) {
  // 96 matches the resolution MakeLayout gives pango; unlisted indexes answer 0.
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

// ---- Objects ----------------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
  // Widths below 1 become 1 and the colour's top byte is dropped.
  return FromGdiObj<HPEN>(AddObject(Pen{style, std::max(1, width), color & 0xFFFFFF}));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return FromGdiObj<HBRUSH>(AddObject(Brush{color & 0xFFFFFF}));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  LOGFONT copy = *lf;
  // The face name is terminated whatever the caller passed.
  copy.lfFaceName[sizeof copy.lfFaceName - 1] = '\0';
  return FromGdiObj<HFONT>(AddObject(Font{copy}));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, std::string_view face) {
  LOGFONT lf;
  lf.lfHeight = height, lf.lfWidth = width, lf.lfEscapement = escapement;
  lf.lfOrientation = orientation, lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0, lf.lfUnderline = underline ? 1 : 0,
  lf.lfStrikeOut = strikeOut ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(charSet), lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision), lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // The face is cut to leave room for the terminator: in a buffer of N bytes at most N - 1
  // characters are kept.
  std::size_t n = std::min(face.size(), sizeof lf.lfFaceName - 1);
  std::memcpy(lf.lfFaceName, face.data(), n);
  return CreateFontIndirect(&lf);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  // The object's kind picks the slot it replaces; icons, dead handles and dead contexts are
  // refused with the error set. Counts move from the old object to the new one, so reselecting the
  // current object leaves its count unchanged. The previous handle is returned so callers can
  // restore it.
  auto& g = G();
  std::lock_guard lock(g.mutex);
  DC* dc = FindDC(hdc);
  auto it = g.objects.find(HandleValue(obj));
  if (!dc || it == g.objects.end() || std::holds_alternative<Icon>(it->second.value)) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return nullptr;
  }
  HGDIOBJ* slot = std::holds_alternative<Pen>(it->second.value)     ? &dc->pen
                  : std::holds_alternative<Brush>(it->second.value) ? &dc->brush
                                                                    : &dc->font;
  HGDIOBJ old = *slot;
  if (auto o = g.objects.find(HandleValue(old)); o != g.objects.end()) o->second.selectedIn--;
  it->second.selectedIn++;
  *slot = obj;
  return old;
}

BOOL DeleteObject(HGDIOBJ obj) {
  // Icons are left to DestroyIcon. A stock object answers TRUE but stays; a selected one answers
  // FALSE and stays.
  auto& g = G();
  std::lock_guard lock(g.mutex);
  auto it = g.objects.find(HandleValue(obj));
  if (it == g.objects.end() || std::holds_alternative<Icon>(it->second.value)) return FALSE;
  if (it->second.stock) return TRUE;
  if (it->second.selectedIn > 0) return FALSE;
  g.objects.erase(it);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  // The cache is checked under the lock, the object made without it because AddObject locks, and
  // emplace keeps whichever handle was stored first if two threads race. An unknown index answers
  // null and caches nothing. SYSTEM_FONT and DEFAULT_GUI_FONT are separate objects with the same
  // font.
  auto& g = G();
  {
    std::lock_guard lock(g.mutex);
    auto it = g.stock.find(index);
    if (it != g.stock.end()) return it->second;
  }
  Object o;
  switch (index) {
    case WHITE_BRUSH:
      o = Brush{RGB(255, 255, 255)};
      break;
    case LTGRAY_BRUSH:
      o = Brush{RGB(192, 192, 192)};
      break;
    case GRAY_BRUSH:
      o = Brush{RGB(128, 128, 128)};
      break;
    case BLACK_BRUSH:
      o = Brush{0};
      break;
    case NULL_BRUSH:
      o = Brush{0, true};
      break;
    case WHITE_PEN:
      o = Pen{PS_SOLID, 1, RGB(255, 255, 255)};
      break;
    case BLACK_PEN:
      o = Pen{PS_SOLID, 1, 0};
      break;
    case NULL_PEN:
      o = Pen{PS_NULL, 1, 0};
      break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      o = Font{DefaultFont()};
      break;
    default:
      return nullptr;
  }
  HGDIOBJ h = AddObject(std::move(o), true);
  std::lock_guard lock(g.mutex);
  return g.stock.emplace(index, h).first->second;
}

COLORREF GetSysColor(int index) {
  // Out-of-range indexes, negative ones included, answer 0.
  return index >= 0 && static_cast<std::size_t>(index) < std::size(kSysColors) ? kSysColors[index]
                                                                               : 0;
}

HBRUSH GetSysColorBrush(int index) {
  // One stock brush per index, made on first request as GetStockObject does, so DeleteObject never
  // removes it.
  auto& g = G();
  {
    std::lock_guard lock(g.mutex);
    auto it = g.sysBrushes.find(index);
    if (it != g.sysBrushes.end()) return it->second;
  }
  HBRUSH b = FromGdiObj<HBRUSH>(AddObject(Brush{GetSysColor(index)}, true));
  std::lock_guard lock(g.mutex);
  return g.sysBrushes.emplace(index, b).first->second;
}

// ---- Lines and fills
// ------------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    // The old position is written out only when previous is given.
    if (previous) *previous = dc.cur;
    dc.cur = POINT{x, y};
    return TRUE;
  });
}

BOOL LineTo(HDC hdc, int x, int y) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    // A dead pen handle draws with the default solid black 1-pixel pen. The current position moves
    // even for a null pen.
    Pen pen;
    if (Pen* p = FindObject<Pen>(dc.pen)) pen = *p;
    POINT a = dc.cur, b{x, y};
    dc.cur = b;
    if ((pen.style & 0xF) == PS_NULL) return TRUE;
    // The end point is not drawn, as on the platform.
    if (a.y == b.y && pen.width <= 1 && (pen.style & 0xF) == PS_SOLID) {
      SetColor(dc.cr, pen.color);
      // From (0, 5) to (4, 5) fills x 0 to 3; from (4, 5) back to (0, 5) the start shifts by one
      // and fills x 1 to 4, so the end pixel is left out either way.
      cairo_rectangle(dc.cr, std::min(a.x, b.x) + (b.x < a.x ? 1 : 0), a.y, std::abs(b.x - a.x), 1);
      cairo_fill(dc.cr);
    } else if (a.x == b.x && pen.width <= 1 && (pen.style & 0xF) == PS_SOLID) {
      SetColor(dc.cr, pen.color);
      cairo_rectangle(dc.cr, a.x, std::min(a.y, b.y) + (b.y < a.y ? 1 : 0), 1, std::abs(b.y - a.y));
      cairo_fill(dc.cr);
    } else {
      // Other lines run through pixel centres and stop one unit short along their direction so the
      // end pixel stays undrawn; a zero-length line has no direction and, with butt caps, strokes
      // nothing.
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
    // An empty or inverted box draws nothing but succeeds. The brush fills the whole box, then the
    // outline is inset by half the pen width so the stroke stays inside: a 1-pixel pen strokes
    // from left + 0.5 with width right - left - 1.
    if (right <= left || bottom <= top) return TRUE;
    if (Brush* b = FindObject<Brush>(dc.brush); b && !b->null) {
      SetColor(dc.cr, b->color);
      cairo_rectangle(dc.cr, left, top, right - left, bottom - top);
      cairo_fill(dc.cr);
    }
    if (Pen* p = FindObject<Pen>(dc.pen); p && (p->style & 0xF) != PS_NULL) {
      double w = std::max(1, p->width), h = w / 2;
      cairo_rectangle(dc.cr, left + h, top + h, right - left - w, bottom - top - w);
      StrokeWithPen(dc, *p);
    }
    return TRUE;
  });
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  // BrushColor takes the registry lock, so it runs before WithDC takes it again. Right and bottom
  // are exclusive.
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
    // A 1-pixel border along the rectangle's inner edge, stroked through pixel centres; an empty
    // rectangle succeeds without drawing.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    SetColor(dc.cr, color);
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
    // Answers the colour asked for with its top byte dropped, not the pixel as it ends up.
    return color & 0xFFFFFF;
  });
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  return WithDC(hdc, CLR_INVALID, [&](DC& dc, auto&) -> COLORREF {
    // Points outside the clip or the surface answer CLR_INVALID. The flush makes pending cairo
    // drawing visible in the raw memory read below, where each RGB24 pixel is a native 32-bit word
    // with red in bits 16 to 23.
    if (x < dc.clip.left || y < dc.clip.top || x >= dc.clip.right || y >= dc.clip.bottom)
      return CLR_INVALID;
    cairo_surface_flush(dc.surface);
    int sx = x + dc.origin.x, sy = y + dc.origin.y;
    if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(dc.surface) ||
        sy >= cairo_image_surface_get_height(dc.surface))
      return CLR_INVALID;
    auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(dc.surface) + sy * cairo_image_surface_get_stride(dc.surface));
    std::uint32_t p = row[sx];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  });
}

// ---- Text attributes
// -------------------------------------------------------------------------------

#define MARGINO_DC_ATTR(Setter, Getter, Type, field, fail)                                \
  Type Setter(HDC hdc, Type v) {                                                          \
    return WithDC(hdc, static_cast<Type>(fail),                                           \
                  [&](DC& dc, auto&) { return std::exchange(dc.field, v); });             \
  }                                                                                       \
  Type Getter(HDC hdc) {                                                                  \
    return WithDC(hdc, static_cast<Type>(fail), [&](DC& dc, auto&) { return dc.field; }); \
  }
// Each setter answers the old value and each getter the current one; a dead context answers the
// failure value given.
MARGINO_DC_ATTR(SetBkMode, GetBkMode, int, bkMode, 0)
MARGINO_DC_ATTR(SetBkColor, GetBkColor, COLORREF, bk, CLR_INVALID)
MARGINO_DC_ATTR(SetTextColor, GetTextColor, COLORREF, text, CLR_INVALID)
MARGINO_DC_ATTR(SetTextAlign, GetTextAlign, UINT, align, 0xFFFFFFFF)
#undef MARGINO_DC_ATTR

int SetTextCharacterExtra(HDC hdc, int extra) {
  // The previous extra is answered; MakeLayout turns the new one into letter spacing.
  return WithDC(hdc, static_cast<int>(0x80000000),
                [&](DC& dc, auto&) { return std::exchange(dc.charExtra, extra); });
}

// ---- Text
// ---------------------------------------------------------------------------------------------

BOOL TextOutW(HDC hdc, int x, int y, std::u16string_view text) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto& lock) {
    // The lock is dropped first because MakeLayout takes it. Centre and baseline are tested with
    // their whole masks before right and bottom: with x at 100 and a text 40 wide, centring starts
    // it at 80.
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, text);
    SIZE s = LayoutSize(l.layout);
    int left = x, top = y;
    if ((dc.align & TA_CENTER) == TA_CENTER)
      left = x - s.cx / 2;
    else if (dc.align & TA_RIGHT)
      left = x - s.cx;
    if ((dc.align & TA_BASELINE) == TA_BASELINE)
      top = y - LayoutBaseline(l.layout);
    else if (dc.align & TA_BOTTOM)
      top = y - s.cy;
    DrawLayout(dc, l.layout, left, top);
    return TRUE;
  });
}

BOOL TextOut(HDC hdc, int x, int y, std::string_view text) {
  // The ANSI text is widened and drawn as TextOutW draws it.
  return TextOutW(hdc, x, y, AnsiToWide(text));
}

int DrawTextW(HDC hdc, std::u16string_view text, RECT* rect, UINT format) {
  if (!rect) return 0;
  std::u16string shown;
  // Unless DT_NOPREFIX, each '&' is dropped and the character after it kept as is, so "&Save"
  // shows "Save" and "&&" one '&'; a last lone '&' stays. Single-line text turns CR and LF into
  // spaces; otherwise CR goes and LF breaks lines.
  if (format & DT_NOPREFIX) {
    shown = text;
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'&' && i + 1 < text.size()) ++i;
      shown += text[i];
    }
  }
  if (format & DT_SINGLELINE)
    std::replace_if(
        shown.begin(), shown.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  else
    std::erase(shown, u'\r');
  return WithDC(hdc, 0, [&](DC& dc, auto& lock) {
    // Dropped before MakeLayout, which takes the registry lock.
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, shown);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      // Word wrap gets the rectangle's width, at least 1 pixel.
      pango_layout_set_width(l.layout, std::max<LONG>(1, rect->right - rect->left) * PANGO_SCALE);
      pango_layout_set_wrap(l.layout, PANGO_WRAP_WORD);
    }
    pango_layout_set_alignment(l.layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                         : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
    SIZE s = LayoutSize(l.layout);
    // DT_CALCRECT only moves the rectangle's right and bottom to fit the text, draws nothing, and
    // answers the height.
    if (format & DT_CALCRECT) {
      rect->right = rect->left + s.cx;
      rect->bottom = rect->top + s.cy;
      return static_cast<int>(s.cy);
    }
    int x = rect->left, y = rect->top;
    if (format & DT_CENTER)
      x = rect->left + (rect->right - rect->left - s.cx) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - s.cx;
    if (format & DT_SINGLELINE) {
      // Vertical placement applies to single lines only: a 13-pixel line in a 20-pixel rectangle
      // starts at top + 3.
      if (format & DT_VCENTER)
        y = rect->top + (rect->bottom - rect->top - s.cy) / 2;
      else if (format & DT_BOTTOM)
        y = rect->bottom - s.cy;
    }
    // Wrapped text is aligned by pango within the set width, so the layout itself starts at the
    // left edge.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) x = rect->left;
    cairo_save(dc.cr);
    // The clip is undone by the restore below.
    if (!(format & DT_NOCLIP)) {
      cairo_rectangle(dc.cr, rect->left, rect->top, rect->right - rect->left,
                      rect->bottom - rect->top);
      cairo_clip(dc.cr);
    }
    DrawLayout(dc, l.layout, x, y);
    cairo_restore(dc.cr);
    return static_cast<int>(s.cy);
  });
}

int DrawText(HDC hdc, std::string_view text, RECT* rect, UINT format) {
  return DrawTextW(hdc, AnsiToWide(text), rect, format);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  if (!tm) return FALSE;
  // The layout of "x" serves only to reach the font's metrics. Ascent and descent round up to
  // whole pixels and internal leading is height less the rounded em, never below 0: an 11-pixel em
  // with ascent 11 and descent 3 gives height 14 and leading 3. The average width rounds to
  // nearest; the maximum is taken as twice it.
  return WithDC(hdc, FALSE, [&](DC& dc, auto& lock) {
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, u"x");
    PangoContext* ctx = pango_layout_get_context(l.layout);
    const PangoFontDescription* desc = pango_layout_get_font_description(l.layout);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
    LOGFONT lf = DefaultFont();
    {
      std::lock_guard g(G().mutex);
      if (Font* f = FindObject<Font>(dc.font)) lf = f->lf;
    }
    tm->tmAscent = (pango_font_metrics_get_ascent(m) + PANGO_SCALE - 1) / PANGO_SCALE;
    tm->tmDescent = (pango_font_metrics_get_descent(m) + PANGO_SCALE - 1) / PANGO_SCALE;
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    double em = pango_font_description_get_size(desc) / double(PANGO_SCALE);
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - static_cast<LONG>(std::lround(em)));
    tm->tmExternalLeading = 0;
    tm->tmAveCharWidth =
        (pango_font_metrics_get_approximate_char_width(m) + PANGO_SCALE / 2) / PANGO_SCALE;
    tm->tmMaxCharWidth = tm->tmAveCharWidth * 2;
    tm->tmWeight = lf.lfWeight;
    tm->tmItalic = lf.lfItalic, tm->tmUnderlined = lf.lfUnderline, tm->tmStruckOut = lf.lfStrikeOut;
    pango_font_metrics_unref(m);
    return TRUE;
  });
}

BOOL GetTextExtentPoint32W(HDC hdc, std::u16string_view text, SIZE* size) {
  if (!size) return FALSE;
  return WithDC(hdc, FALSE, [&](DC& dc, auto& lock) {
    lock.unlock();
    Layout l;
    MakeLayout(l, dc, text);
    *size = LayoutSize(l.layout);
    // For empty text the width is forced to 0 while cy keeps the layout's height.
    if (text.empty()) size->cx = 0;
    return TRUE;
  });
}

BOOL GetTextExtentPoint32(HDC hdc, std::string_view text, SIZE* size) {
  return GetTextExtentPoint32W(hdc, AnsiToWide(text), size);
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product is taken in 64 bits so it cannot overflow before dividing. MulDiv(5, 1, 2) gives
  // (5 + 1) / 2 = 3 and MulDiv(-5, 1, 2) gives -3. A zero denominator or a quotient outside int
  // answers -1.
  long long p = static_cast<long long>(number) * numerator;
  // Rounds half away from zero, as the platform does.
  long long q = (std::llabs(p) + std::llabs(static_cast<long long>(denominator)) / 2) /
                std::llabs(static_cast<long long>(denominator));
  if ((p < 0) != (denominator < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

// ---- Icons
// --------------------------------------------------------------------------------------------

void RegisterIconTable(HINSTANCE module, const IconResource* table, std::size_t count) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  // Registering an id again replaces its images; images without size or pixels are skipped. A null
  // table still creates an empty entry for the module.
  auto& m = g.icons[module];
  for (std::size_t i = 0; table && i < count; ++i) {
    auto& list = m[table[i].id];
    list.clear();
    for (std::size_t j = 0; j < table[i].count; ++j) {
      const IconImage& img = table[i].images[j];
      if (img.width <= 0 || img.height <= 0 || !img.pixels) continue;
      Icon icon{img.width, img.height, {}};
      Premultiply(img.pixels, static_cast<std::size_t>(img.width) * img.height, icon.premultiplied);
      list.push_back(std::move(icon));
    }
  }
}

void UnregisterIconTable(HINSTANCE module) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  g.icons.erase(module);
}

HICON LoadImage(HINSTANCE module, UINT id, UINT type, int cx, int cy, UINT) {
  // Only icons load. With no size the first image is taken; otherwise the smallest sum of width
  // and height differences wins, cy 0 counting as cx, and ties keep the earlier. For images of 16,
  // 32 and 48 and a request of 24 the scores are 16, 16 and 48, so 16 is chosen. The chosen image
  // is copied into a new object, so each load gives its own handle to destroy.
  if (type != IMAGE_ICON) return nullptr;
  Icon chosen;
  {
    auto& g = G();
    std::lock_guard lock(g.mutex);
    auto m = g.icons.find(module);
    if (m == g.icons.end()) return nullptr;
    auto it = m->second.find(id);
    if (it == m->second.end() || it->second.empty()) return nullptr;
    const Icon* best = &it->second.front();
    if (cx > 0 || cy > 0) {
      int bestScore = INT32_MAX;
      for (auto& i : it->second) {
        int score = std::abs(i.width - cx) + std::abs(i.height - (cy ? cy : cx));
        if (score < bestScore) bestScore = score, best = &i;
      }
    }
    chosen = *best;
  }
  return FromGdiObj<HICON>(AddObject(std::move(chosen)));
}

HICON LoadIcon(HINSTANCE module, UINT id) { return LoadImage(module, id, IMAGE_ICON, 0, 0, 0); }

BOOL DestroyIcon(HICON icon) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  auto it = g.objects.find(HandleValue(icon));
  // Only icon handles are removed here, as DeleteObject refuses them.
  if (it == g.objects.end() || !std::holds_alternative<Icon>(it->second.value)) return FALSE;
  g.objects.erase(it);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    Icon* i = FindObject<Icon>(ToGdiObj(icon));
    if (!i) return FALSE;
    // The surface wraps the icon's own pixels without copying, and the registry lock held through
    // WithDC keeps the icon alive until the surface is gone. Scaling happens only when both cx and
    // cy are positive; nearest filtering keeps hard pixel edges, and premultiplied alpha blends
    // over what is there.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(i->premultiplied.data()), CAIRO_FORMAT_ARGB32, i->width,
        i->height, i->width * 4);
    cairo_save(dc.cr);
    cairo_translate(dc.cr, x, y);
    if (cx > 0 && cy > 0) cairo_scale(dc.cr, double(cx) / i->width, double(cy) / i->height);
    cairo_set_source_surface(dc.cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(dc.cr), CAIRO_FILTER_NEAREST);
    cairo_paint(dc.cr);
    cairo_restore(dc.cr);
    cairo_surface_destroy(s);
    return TRUE;
  });
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // Draws at the icon's own size.
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// ---- Image lists
// ----------------------------------------------------------------------------------------

namespace host::win {
namespace {
struct ImageList {
  // 16 x 16 unless ImageList_Create says otherwise.
  int cx = 16, cy = 16;
  std::vector<Icon> images;  // each scaled to cx x cy
};
struct ImageLists {
  // A lock of its own, apart from the drawing registry's; ImageList_ReplaceIcon never holds both.
  std::mutex mutex;
  std::map<std::uintptr_t, ImageList> table;
  std::uintptr_t next = 0x60010;
};
ImageLists& IL() {
  // Created once and never deleted, like the drawing registry.
  static ImageLists* l = new ImageLists;
  return *l;
}
// The one lookup of an image list handle.
ImageList* FindList(HIMAGELIST h) {
  // Unlocked; callers hold IL().mutex.
  auto it = IL().table.find(HandleValue(h));
  return it == IL().table.end() ? nullptr : &it->second;
}
Icon Scaled(const Icon& src, int cx, int cy) {
  // Nearest neighbour: destination (x, y) takes source (x * width / cx, y * height / cy), so going
  // from 32 to 16 pixels, destination column 5 reads column 10.
  Icon out{cx, cy, std::vector<std::uint32_t>(static_cast<std::size_t>(cx) * cy)};
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      out.premultiplied[static_cast<std::size_t>(y) * cx + x] =
          src.premultiplied[static_cast<std::size_t>(y * src.height / cy) * src.width +
                            x * src.width / cx];
  return out;
}
}  // namespace
}  // namespace host::win

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  // Each side must be 1 to 256; flags and growth arguments are ignored.
  if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256) return nullptr;
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  HIMAGELIST h = HandleFromValue<HIMAGELIST>(l.next);
  l.next += 4;
  l.table[HandleValue(h)] = ImageList{cx, cy, {}};
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  return l.table.erase(HandleValue(list)) ? TRUE : FALSE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  Icon copy;
  {
    auto& g = G();
    std::lock_guard lock(g.mutex);
    Icon* i = FindObject<Icon>(ToGdiObj(icon));
    if (!i) return -1;
    copy = *i;
  }
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  ImageList* il = FindList(list);
  if (!il) return -1;
  Icon fitted = Scaled(copy, il->cx, il->cy);
  if (index == -1) {
    il->images.push_back(std::move(fitted));
    return static_cast<int>(il->images.size()) - 1;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= il->images.size()) return -1;
  il->images[static_cast<std::size_t>(index)] = std::move(fitted);
  return index;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  ImageList* il = FindList(list);
  // 0 for a dead list.
  return il ? static_cast<int>(il->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  ImageList* il = FindList(list);
  if (!il || !cx || !cy) return FALSE;
  *cx = il->cx, *cy = il->cy;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT) {
  Icon image;
  {
    auto& l = IL();
    std::lock_guard lock(l.mutex);
    ImageList* il = FindList(list);
    if (!il || index < 0 || static_cast<std::size_t>(index) >= il->images.size()) return FALSE;
    image = il->images[static_cast<std::size_t>(index)];
  }
  HICON temp = FromGdiObj<HICON>(AddObject(std::move(image)));
  BOOL ok = DrawIcon(hdc, x, y, temp);
  DestroyIcon(temp);
  return ok;
}
