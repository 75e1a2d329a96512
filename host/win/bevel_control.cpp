// The bevel: a sunken or raised line or frame along its rectangle's edges; it takes no input.
#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"

namespace host::win {

namespace {

void Line(HDC dc, int x1, int y1, int x2, int y2, int color) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
  HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(pen));
}

// A sunken edge is a shadow line with a light line beside it, away from the
// light; a raised one the other way round.
void Paint(HWND h, HDC dc) {
  RECT r;
  GetClientRect(h, &r);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  int first = (style & BVS_RAISED) ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
  int second = (style & BVS_RAISED) ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
  int right = r.right - 1, bottom = r.bottom - 1;
  switch (style & BVS_SHAPEMASK) {
    case BVS_TOPLINE:
      Line(dc, 0, 0, r.right, 0, first);
      Line(dc, 0, 1, r.right, 1, second);
      break;
    case BVS_BOTTOMLINE:
      Line(dc, 0, bottom - 1, r.right, bottom - 1, first);
      Line(dc, 0, bottom, r.right, bottom, second);
      break;
    case BVS_LEFTLINE:
      Line(dc, 0, 0, 0, r.bottom, first);
      Line(dc, 1, 0, 1, r.bottom, second);
      break;
    case BVS_RIGHTLINE:
      Line(dc, right - 1, 0, right - 1, r.bottom, first);
      Line(dc, right, 0, right, r.bottom, second);
      break;
    case BVS_FRAME:
      // Two nested boxes: the groove of a group's frame.
      Line(dc, 0, 0, right, 0, first);
      Line(dc, 0, 0, 0, bottom, first);
      Line(dc, 1, 1, right - 1, 1, second);
      Line(dc, 1, 1, 1, bottom - 1, second);
      Line(dc, right - 1, 0, right - 1, bottom, first);
      Line(dc, 0, bottom - 1, right, bottom - 1, first);
      Line(dc, right, 0, right, r.bottom, second);
      Line(dc, 0, bottom, r.right, bottom, second);
      break;
    default:
      Line(dc, 0, 0, right, 0, first);
      Line(dc, 0, 0, 0, bottom, first);
      Line(dc, right, 0, right, r.bottom, second);
      Line(dc, 0, bottom, r.right, bottom, second);
      break;
  }
}

LRESULT BevelProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(h, &rc);
      HDC dc = HandleFromValue<HDC>(w);
      FillRect(dc, &rc, ParentBrush(h, WM_CTLCOLORSTATIC, dc, GetSysColorBrush(COLOR_BTNFACE)));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Paint(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterBevelClass() {
  RegisterSystemClass(WC_BEVEL, 0, &BevelProc, nullptr, LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
