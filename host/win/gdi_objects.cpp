// Pens, brushes, fonts and stock objects: the table of drawing-object handles.
#include "host/win/gdi_objects.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace host::win {

// Handles come from one shared counter in steps of 4 under g.mutex, so object and DC handles never
// collide; every new entry starts with a selection count of 0.
HGDIOBJ AddObject(Object o, bool stock) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  HGDIOBJ h = HandleFromValue<HGDIOBJ>(g.next);
  g.next += 4;
  g.objects[HandleValue(h)] = GdiObject{std::move(o), stock, 0};
  return h;
}

HDC AddDC(std::unique_ptr<DC> dc) {
  dc->pen = GetStockObject(BLACK_PEN);
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->font = GetStockObject(SYSTEM_FONT);
  auto& g = G();
  std::lock_guard lock(g.mutex);
  HDC h = HandleFromValue<HDC>(g.next);
  g.next += 4;
  // Each default counts as selected in the new DC, so it has to be replaced through SelectObject
  // before its count drops.
  for (HGDIOBJ o : {dc->pen, dc->brush, dc->font}) g.objects[HandleValue(o)].selectedIn++;
  g.dcs[HandleValue(h)] = std::move(dc);
  return h;
}

void SetColor(cairo_t* cr, COLORREF c) {
  // Each 0–255 channel is scaled to cairo's 0–1 range; for example, 128 becomes about 0.502.
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// The table is indexed by system colour index and read by GetSysColor and BrushColor.
constexpr COLORREF kSysColors[] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(192, 192, 192), RGB(0, 0, 0),
    RGB(255, 255, 225),
};

bool BrushColor(HBRUSH brush, COLORREF* color) {
  std::uintptr_t v = HandleValue(brush);
  // Handle values 1 to 25 are read as system colour index plus one, so handle 6 gives
  // kSysColors[5], which is white.
  if (v >= 1 && v <= std::size(kSysColors)) {
    *color = kSysColors[v - 1];
    return true;
  }
  auto& g = G();
  std::lock_guard lock(g.mutex);
  Brush* b = FindObject<Brush>(ToGdiObj(brush));
  // Unknown handles and null brushes give false and leave *color untouched.
  if (!b || b->null) return false;
  *color = b->color;
  return true;
}

}  // namespace host::win

using namespace host::win;

HPEN CreatePen(int style, int width, COLORREF color) {
  // The width is raised to at least 1, and the colour is cut to its low 24 RGB bits.
  return FromGdiObj<HPEN>(AddObject(Pen{style, std::max(1, width), color & 0xFFFFFF}));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return FromGdiObj<HBRUSH>(AddObject(Brush{color & 0xFFFFFF}));
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  LOGFONT copy = *lf;
  // The last byte is forced to zero so the face name is always terminated.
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
  // At most 31 bytes of the face are copied, leaving the final byte for CreateFontIndirect to
  // clear.
  std::size_t n = std::min(face.size(), sizeof lf.lfFaceName - 1);
  std::memcpy(lf.lfFaceName, face.data(), n);
  return CreateFontIndirect(&lf);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  DC* dc = FindDC(hdc);
  auto it = g.objects.find(HandleValue(obj));
  // Icons and unknown handles cannot be selected; anything that is not a pen or brush goes into
  // the font slot.
  if (!dc || it == g.objects.end() || std::holds_alternative<Icon>(it->second.value)) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return nullptr;
  }
  HGDIOBJ* slot = std::holds_alternative<Pen>(it->second.value)     ? &dc->pen
                  : std::holds_alternative<Brush>(it->second.value) ? &dc->brush
                                                                    : &dc->font;
  HGDIOBJ old = *slot;
  // Decrementing the old object before incrementing the new one keeps the count unchanged when an
  // object is reselected into the same DC.
  if (auto o = g.objects.find(HandleValue(old)); o != g.objects.end()) o->second.selectedIn--;
  it->second.selectedIn++;
  *slot = obj;
  return old;
}

BOOL DeleteObject(HGDIOBJ obj) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  auto it = g.objects.find(HandleValue(obj));
  if (it == g.objects.end() || std::holds_alternative<Icon>(it->second.value)) return FALSE;
  // A stock object reports success but stays in the table.
  if (it->second.stock) return TRUE;
  // An object still selected in any DC is refused.
  if (it->second.selectedIn > 0) return FALSE;
  g.objects.erase(it);
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  auto& g = G();
  {
    std::lock_guard lock(g.mutex);
    auto it = g.stock.find(index);
    if (it != g.stock.end()) return it->second;
  }
  // The object is built and added outside the lock because AddObject locks g.mutex itself.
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
    // Unlisted indices give nullptr and cache nothing.
    default:
      return nullptr;
  }
  HGDIOBJ h = AddObject(std::move(o), true);
  std::lock_guard lock(g.mutex);
  // If another thread cached this index first, emplace keeps the earlier handle and returns it,
  // and the object just added stays unused in the table.
  return g.stock.emplace(index, h).first->second;
}

COLORREF GetSysColor(int index) {
  // Out-of-range indices give 0, which is black.
  return index >= 0 && static_cast<std::size_t>(index) < std::size(kSysColors) ? kSysColors[index]
                                                                               : 0;
}

HBRUSH GetSysColorBrush(int index) {
  auto& g = G();
  {
    std::lock_guard lock(g.mutex);
    auto it = g.sysBrushes.find(index);
    if (it != g.sysBrushes.end()) return it->second;
  }
  // An out-of-range index still gets a cached black brush of its own.
  HBRUSH b = FromGdiObj<HBRUSH>(AddObject(Brush{GetSysColor(index)}, true));
  std::lock_guard lock(g.mutex);
  return g.sysBrushes.emplace(index, b).first->second;
}
