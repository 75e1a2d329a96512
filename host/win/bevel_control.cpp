// The bevel: a sunken or raised line or frame along its rectangle's edges; it takes no input.
#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"

namespace host::win {

namespace {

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
      SysColorLine(dc, 0, 0, r.right, 0, first);
      SysColorLine(dc, 0, 1, r.right, 1, second);
      break;
    case BVS_BOTTOMLINE:
      SysColorLine(dc, 0, bottom - 1, r.right, bottom - 1, first);
      SysColorLine(dc, 0, bottom, r.right, bottom, second);
      break;
    case BVS_LEFTLINE:
      SysColorLine(dc, 0, 0, 0, r.bottom, first);
      SysColorLine(dc, 1, 0, 1, r.bottom, second);
      break;
    case BVS_RIGHTLINE:
      SysColorLine(dc, right - 1, 0, right - 1, r.bottom, first);
      SysColorLine(dc, right, 0, right, r.bottom, second);
      break;
    case BVS_FRAME:
      // Two nested boxes: the groove of a group's frame.
      SysColorLine(dc, 0, 0, right, 0, first);
      SysColorLine(dc, 0, 0, 0, bottom, first);
      SysColorLine(dc, 1, 1, right - 1, 1, second);
      SysColorLine(dc, 1, 1, 1, bottom - 1, second);
      SysColorLine(dc, right - 1, 0, right - 1, bottom, first);
      SysColorLine(dc, 0, bottom - 1, right, bottom - 1, first);
      SysColorLine(dc, right, 0, right, r.bottom, second);
      SysColorLine(dc, 0, bottom, r.right, bottom, second);
      break;
    default:
      SysColorLine(dc, 0, 0, right, 0, first);
      SysColorLine(dc, 0, 0, 0, bottom, first);
      SysColorLine(dc, right, 0, right, r.bottom, second);
      SysColorLine(dc, 0, bottom, r.right, bottom, second);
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
