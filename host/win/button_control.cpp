// The push BUTTON control: pressed look, click on release inside, the default frame.
#include <cstdint>

#include "host/win/controls_internal.h"
#include "host/win/dialogs_internal.h"
#include "host/win/window_system.h"
#include "platform/controls.h"
#include "platform/text.h"

namespace host::win {

namespace {

struct Button {
  bool pressed = false;
  HFONT font = nullptr;
};
ControlTable<Button>& Buttons() {
  static auto* t = new ControlTable<Button>;
  return *t;
}

void DrawEdge3D(HDC dc, RECT r, bool sunken) {
  HBRUSH light = GetSysColorBrush(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  HBRUSH dark = GetSysColorBrush(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
  RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
  RECT bottom{r.left, r.bottom - 1, r.right, r.bottom},
      right{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &top, light);
  FillRect(dc, &left, light);
  FillRect(dc, &bottom, dark);
  FillRect(dc, &right, dark);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (IsCheckBoxStyle(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE))))
    return CheckBoxProc(h, msg, w, l);
  auto& table = Buttons();
  if (msg == WM_NCCREATE) table.Create(h);
  auto b = table.Find(h);
  switch (msg) {
    case WM_NCDESTROY:
      table.Remove(h);
      return 0;
    case WM_SETTEXT: {
      // A new caption shows at once.
      LRESULT r = DefWindowProc(h, msg, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    // Enabled or disabled, the caption's colour changes: "Apply" must not stay grey.
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      if (b) b->font = HandleFromValue<HFONT>(w);
      return 0;
    case WM_GETFONT:
      return b ? static_cast<LRESULT>(HandleValue(b->font)) : 0;
    // A quick second click comes as a double click; a push button counts it as a press.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (b) b->pressed = true;
      SetCapture(h);
      // A pressed button takes the focus, so the field that had it hears it leave first; a
      // box that field then shows takes the capture, and the press is over.
      if (GetFocus() != h) SetFocus(h);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_CAPTURECHANGED:
      if (b && b->pressed && HandleFromValue<HWND>(static_cast<std::uintptr_t>(l)) != h) {
        b->pressed = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      bool was = b && b->pressed;
      if (b) b->pressed = false;
      ReleaseCapture();
      InvalidateRect(h, nullptr, TRUE);
      RECT rc;
      GetClientRect(h, &rc);
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      if (was && p.x >= 0 && p.y >= 0 && p.x < rc.right && p.y < rc.bottom)
        if (HWND parent = GetParent(h))
          SendMessage(parent, WM_COMMAND,
                      MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), BN_CLICKED),
                      reinterpret_cast<LPARAM>(h));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      bool def = (GetWindowLong(h, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
      if (def) FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
      RECT inner = def ? RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1} : rc;
      DrawEdge3D(dc, inner, b && b->pressed);
      if (b && b->font) SelectObject(dc, ToGdiObj(b->font));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      DrawTextW(dc, GetWindowTextW(h), &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterButtonClass() {
  RegisterSystemClass(WC_BUTTON, CS_DBLCLKS | CS_PARENTDC, &ButtonProc, nullptr,
                      LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
