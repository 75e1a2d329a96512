// The BUTTON class's check boxes and group boxes, and the STATIC class's rectangles and frames.
#include "host/win/controls_internal.h"
#include "host/win/dialogs_internal.h"
#include "host/win/painting.h"
#include "host/win/window_system.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/text.h"

// cairo after the platform headers: glib's TRUE and FALSE would shadow the platform's.
#include <cairo.h>
#undef TRUE
#undef FALSE

namespace host::win {

namespace {

// Per-window state, kept in the table below and looked up by HWND. check is only ever compared
// with BST_CHECKED. pressed is true from a button-down on the box until the next button-up. font
// is whatever WM_SETFONT last passed, and null until then.
struct CheckBox {
  UINT check = BST_UNCHECKED;
  bool pressed = false;
  HFONT font = nullptr;
};
ControlTable<CheckBox>& CheckBoxes() {
  // Allocated on first use and never freed; every call returns the same table.
  static auto* t = new ControlTable<CheckBox>;
  return *t;
}

// Side of the square box in pixels. The box sits at the left edge, and the caption starts 4 pixels
// past it.
constexpr int kBoxSize = 13;

// Only the button-type bits of the style; the procedure tells automatic boxes and group boxes
// apart through this.
DWORD TypeOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK; }

void Notify(HWND h) {
  // A window without a parent sends no BN_CLICKED. The control id is cut to a WORD to fit the low
  // half of wParam.
  if (HWND parent = GetParent(h))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), BN_CLICKED),
                reinterpret_cast<LPARAM>(h));
}

// A click: an automatic box turns itself; every box tells its parent.
void Clicked(HWND h, CheckBox& b) {
  // Only BS_AUTOCHECKBOX toggles itself. A plain BS_CHECKBOX keeps its state, which then changes
  // only through BM_SETCHECK.
  if (TypeOf(h) == BS_AUTOCHECKBOX) {
    // Any value other than BST_CHECKED, an indeterminate one included, becomes checked.
    b.check = b.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    InvalidateRect(h, nullptr, TRUE);
  }
  Notify(h);
}

void PaintCheckBox(HWND h, HDC dc, const CheckBox& b) {
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, ParentBrush(h, WM_CTLCOLORBTN, dc, GetSysColorBrush(COLOR_BTNFACE)));
  // The box is centred vertically. For a 20-pixel-high client area, top = (20 - 13) / 2 = 3, so
  // the box covers rows 3 to 15.
  int top = (rc.bottom - kBoxSize) / 2;
  RECT box{0, top, kBoxSize, top + kBoxSize};
  // While the mouse is held down on the box, its inside is filled with the button face colour
  // instead of the window colour.
  FillRect(dc, &box, GetSysColorBrush(b.pressed ? COLOR_BTNFACE : COLOR_WINDOW));
  FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  if (b.check == BST_CHECKED) {
    // The tick is drawn only for BST_CHECKED; a disabled box draws it in grey.
    COLORREF ink = GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
    // The tick: three strokes a pixel apart, as the platform's mark.
    for (int d = 0; d < 3; ++d) {
      // With top = 3, the first stroke runs from (3,8) to (5,10) to (10,5). The other two strokes
      // are one and two pixels lower, which thickens the mark.
      MoveToEx(dc, 3, top + 5 + d, nullptr);
      LineTo(dc, 5, top + 7 + d);
      LineTo(dc, 10, top + 2 + d);
    }
    // The old pen goes back into the DC before the new pen is deleted, so the DC never holds a
    // deleted pen.
    SelectObject(dc, old);
    DeleteObject(ToGdiObj(pen));
  }
  // Without a font from WM_SETFONT, the DC keeps whatever font it already has.
  if (b.font) SelectObject(dc, ToGdiObj(b.font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // The caption starts 4 pixels right of the box and is centred over the whole client height.
  RECT text{kBoxSize + 4, 0, rc.right, rc.bottom};
  DrawTextW(dc, GetWindowTextW(h), &text, DT_SINGLELINE | DT_VCENTER);
}

// A group box is transparent: its inside shows what its parent painted there
// (a preview, say). The host composes windows from their own surfaces, so the
// parent's pixels are copied in.
void ShowParentThrough(HWND h, HDC dc) {
  HWND parent = GetParent(h);
  cairo_t* cr = CairoOf(dc);
  // The parent's DC is fetched only to reach its cairo surface. It is released at the end even
  // when either DC has no cairo context and nothing is copied.
  HDC pdc = parent ? GetDC(parent) : nullptr;
  cairo_t* pcr = pdc ? CairoOf(pdc) : nullptr;
  if (cr && pcr) {
    RECT r;
    GetWindowRect(h, &r);
    POINT at{r.left, r.top};
    ScreenToClient(parent, &at);
    double px = 0, py = 0;
    cairo_user_to_device(pcr, &px, &py);  // the parent's client origin on its surface
    double cx = 0, cy = 0;
    cairo_user_to_device(cr, &cx, &cy);
    cairo_save(cr);
    // The identity matrix makes the source offset below count in device pixels of this surface,
    // not in the DC's user coordinates.
    cairo_identity_matrix(cr);
    // The offset puts the group box's spot in the parent's surface at this DC's origin. With the
    // box at (10,20) in the parent's client area and both origins at device (0,0), the source is
    // placed at (-10,-20).
    cairo_set_source_surface(cr, cairo_get_target(pcr), cx - px - at.x, cy - py - at.y);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  if (pdc) ReleaseDC(parent, pdc);
}

void PaintGroupBox(HWND h, HDC dc, const CheckBox& b) {
  RECT rc;
  GetClientRect(h, &rc);
  // This brush is used only to clear the strip behind the caption; the rest of the inside keeps
  // the parent's copied pixels.
  HBRUSH back = ParentBrush(h, WM_CTLCOLORSTATIC, dc, GetSysColorBrush(COLOR_BTNFACE));
  ShowParentThrough(h, dc);
  if (b.font) SelectObject(dc, ToGdiObj(b.font));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The frame's top line runs through the middle of the caption line. With a font 13 pixels high,
  // line = 6.
  int line = tm.tmHeight / 2;
  // An etched frame: a shadow line with a highlight line inside it.
  RECT outer{rc.left, rc.top + line, rc.right - 1, rc.bottom - 1};
  // The highlight rectangle is the shadow one moved one pixel right and down. It is drawn first,
  // so the shadow drawn after it covers the overlap.
  RECT inner{rc.left + 1, rc.top + line + 1, rc.right, rc.bottom};
  FrameRect(dc, &inner, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  FrameRect(dc, &outer, GetSysColorBrush(COLOR_BTNSHADOW));
  std::u16string caption = GetWindowTextW(h);
  // With no caption, the frame stays unbroken.
  if (caption.empty()) return;
  SIZE size;
  GetTextExtentPoint32W(dc, caption, &size);
  // The cleared strip starts at x = 8 and is 4 pixels wider than the text, which starts at x = 10.
  // This leaves a 2-pixel gap in the frame on each side of the caption.
  RECT label{8, 0, 8 + size.cx + 4, tm.tmHeight};
  FillRect(dc, &label, back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  RECT text{10, 0, rc.right, tm.tmHeight};
  DrawTextW(dc, caption, &text, DT_SINGLELINE);
}

LRESULT MouseUp(HWND h, CheckBox& b, LPARAM l) {
  // A click counts only if the button went down on this control and comes up inside its client
  // area. Releasing outside cancels it.
  bool was = b.pressed;
  b.pressed = false;
  // Capture is released and the box repainted in both cases, so the pressed look always ends.
  ReleaseCapture();
  InvalidateRect(h, nullptr, TRUE);
  RECT rc;
  GetClientRect(h, &rc);
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  // The coordinates are signed client coordinates, so a release left of or above the window gives
  // negative values and fails the test.
  if (was && p.x >= 0 && p.y >= 0 && p.x < rc.right && p.y < rc.bottom) Clicked(h, b);
  return 0;
}

}  // namespace

// True for the three button types this file's procedure draws: check box, automatic check box and
// group box.
bool IsCheckBoxStyle(DWORD style) {
  DWORD type = style & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_GROUPBOX;
}

LRESULT CheckBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = CheckBoxes();
  // State is created on WM_NCCREATE. Any message that finds no state goes to DefWindowProc.
  if (msg == WM_NCCREATE) table.Create(h);
  auto b = table.Find(h);
  if (msg == WM_NCDESTROY) {
    // The state is dropped, and 0 is returned without calling DefWindowProc.
    table.Remove(h);
    return 0;
  }
  if (!b) return DefWindowProc(h, msg, w, l);
  // The type is read from the style on every message, so a style change takes effect at once.
  bool group = TypeOf(h) == BS_GROUPBOX;
  switch (msg) {
    case WM_SETFONT:
      b->font = HandleFromValue<HFONT>(w);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(HandleValue(b->font));
    case WM_GETDLGCODE:
      // For dialog navigation, a group box presents itself as a static and the check boxes as
      // buttons.
      return group ? DLGC_STATIC : DLGC_BUTTON;
    case WM_NCHITTEST:
      // A group box lets clicks through to what lies under it.
      if (group) return HTTRANSPARENT;
      break;
    case BM_GETCHECK:
      return group ? 0 : b->check;
    case BM_SETCHECK:
      // wParam is stored as it is. A repaint happens only when the value changes.
      if (!group && b->check != w) {
        b->check = static_cast<UINT>(w);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case BM_CLICK:
      // BM_CLICK on a disabled box is ignored. Otherwise it acts like a mouse click: an automatic
      // box toggles, and BN_CLICKED is sent.
      if (!group && IsWindowEnabled(h)) Clicked(h, *b);
      return 0;
    // A quick second click is a click too.
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
      if (group) return 0;
      b->pressed = true;
      // With the mouse captured, the button-up arrives here even when it happens outside the box,
      // and MouseUp then discards it.
      SetCapture(h);
      SetFocus(h);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP:
      return group ? 0 : MouseUp(h, *b, l);
    case WM_ENABLE:
      // The repaint switches the text and tick between normal and grey colours.
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (group)
        PaintGroupBox(h, dc, *b);
      else
        PaintCheckBox(h, dc, *b);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

// True for the three static types that FrameStaticProc paints.
bool IsFrameStaticStyle(DWORD style) {
  DWORD type = style & SS_TYPEMASK;
  return type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_BLACKFRAME;
}

// Keeps no state: everything it draws comes from the style and the client rectangle at paint time.
LRESULT FrameStaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      DWORD type = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & SS_TYPEMASK;
      // A black frame draws only a one-pixel outline and leaves the inside unpainted. Black and
      // grey rectangles fill the whole client area.
      if (type == SS_BLACKFRAME)
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
      else
        FillRect(dc, &rc,
                 GetSysColorBrush(type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME));
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace host::win
