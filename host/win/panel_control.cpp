// The panel: a surface that holds controls and passes their messages on to its own parent.
#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"

namespace host::win {

namespace {

// The controls on a panel belong to the window that laid the panel out: what
// they tell their parent goes on up to it.
bool PassedOn(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_HELP:
      return true;
  }
  return false;
}

LRESULT PanelProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (PassedOn(msg)) {
    HWND parent = GetParent(h);
    if (parent) return SendMessage(parent, msg, w, l);
    return msg == WM_COMMAND || msg == WM_NOTIFY || msg == WM_HELP ? 0
                                                                   : DefWindowProc(h, msg, w, l);
  }
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(HandleFromValue<HDC>(w), &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterPanelClass() {
  RegisterSystemClass(WC_PANEL, 0, &PanelProc, GetSysColorBrush(COLOR_BTNFACE),
                      LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
