// The drawing-object and device-context tables that the GDI files share, and text layout.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

typedef struct _PangoLayout PangoLayout;

namespace host::win {

void SetError(DWORD code);  // window_system.h

struct Pen {
  int style = PS_SOLID, width = 1;
  COLORREF color = 0;
};
struct Brush {
  COLORREF color = 0;
  bool null = false;
};
struct Font {
  LOGFONT lf;
};
struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint32_t> premultiplied;
};
using Object = std::variant<Pen, Brush, Font, Icon>;

struct GdiObject {
  Object value;
  bool stock = false;
  int selectedIn = 0;  // contexts that have it selected
};

struct DC {
  HWND hwnd = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  POINT origin;  // of the drawing area inside the surface
  RECT clip;     // in drawing coordinates
  HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkMode = OPAQUE, charExtra = 0;
  UINT align = 0;
  POINT cur;
  // A window of a CS_PARENTDC class draws on its parent's surface; what falls in its own
  // client area is copied to its own surface when the context is let go.
  cairo_surface_t* own = nullptr;
  POINT ownOrigin{};  // the client area inside the window's own surface
  SIZE ownSize{};
  ~DC() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (own) cairo_surface_destroy(own);
  }
};

struct Gdi {
  std::mutex mutex;
  std::map<std::uintptr_t, GdiObject> objects;
  std::map<std::uintptr_t, std::unique_ptr<DC>> dcs;
  std::uintptr_t next = 0x30000;
  std::map<int, HGDIOBJ> stock;
  std::map<int, HBRUSH> sysBrushes;
  std::map<HINSTANCE, std::map<UINT, std::vector<Icon>>> icons;
};

inline Gdi& G() {
  static Gdi* g = new Gdi;
  return *g;
}

HGDIOBJ AddObject(Object o, bool stock = false);
// Registers a context with its default objects selected.
HDC AddDC(std::unique_ptr<DC> dc);

// The one lookup of a drawing object, under the table's lock: null for a dead
// handle or another kind.
template <class T>
T* FindObject(HGDIOBJ h) {
  auto& g = G();
  auto it = g.objects.find(HandleValue(h));
  if (it == g.objects.end()) return nullptr;
  return std::get_if<T>(&it->second.value);
}

// The one lookup of a device context, under the table's lock.
inline DC* FindDC(HDC h) {
  auto it = G().dcs.find(HandleValue(h));
  return it == G().dcs.end() ? nullptr : it->second.get();
}

// Runs `f` on a live context; answers `fail` for a dead one.
template <class R, class F>
R WithDC(HDC hdc, R fail, F f) {
  auto& g = G();
  std::unique_lock lock(g.mutex);
  DC* dc = FindDC(hdc);
  if (!dc) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return fail;
  }
  return f(*dc, lock);
}

void SetColor(cairo_t* cr, COLORREF c);
// A class or control brush may be a system colour index + 1.
bool BrushColor(HBRUSH brush, COLORREF* color);

// Text in a context's font (fonts.cpp).
LOGFONT DefaultFont();
struct Layout {
  PangoLayout* layout = nullptr;
  ~Layout();
};
// A layout of the text in the context's font, with its underline, strike-out and spacing.
void MakeLayout(Layout& out, const DC& dc, std::u16string_view text);
SIZE LayoutSize(PangoLayout* layout);
int LayoutBaseline(PangoLayout* layout);
// Draws a layout with its top-left at (x, y), the background filled when opaque.
void DrawLayout(DC& dc, PangoLayout* layout, int x, int y);

}  // namespace host::win
