// The STATIC control: text on the parent's static colour, word-wrapped.
#include <cstdint>

#include "host/win/controls_internal.h"
#include "host/win/dialogs_internal.h"
#include "host/win/window_system.h"
#include "platform/controls.h"
#include "platform/text.h"

namespace host::win {

namespace {

// Per-window state of a plain static; only the font from WM_SETFONT is kept, and while it is null
// painting uses the DC's own font.
struct Static {
  HFONT font = nullptr;
};
ControlTable<Static>& Statics() {
  static auto* t = new ControlTable<Static>;
  return *t;
}

// Every message for a style that IsFrameStaticStyle accepts goes to FrameStaticProc, so such
// windows never get an entry in the table.
LRESULT StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (IsFrameStaticStyle(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE))))
    return FrameStaticProc(h, msg, w, l);
  auto& table = Statics();
  // The entry is made on WM_NCCREATE so later messages, WM_SETFONT among them, find it; b stays
  // null for a window without an entry.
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
    case WM_SETFONT:
      if (b) b->font = HandleFromValue<HFONT>(w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      // The background is the brush the parent answers to WM_CTLCOLORSTATIC, with the button-face
      // brush passed as ParentBrush's fallback.
      FillRect(dc, &rc, ParentBrush(h, WM_CTLCOLORSTATIC, dc, GetSysColorBrush(COLOR_BTNFACE)));
      if (b && b->font) SelectObject(dc, ToGdiObj(b->font));
      SetBkMode(dc, TRANSPARENT);
      // Text wraps at words inside the client rectangle and is centred only with SS_CENTER; every
      // other style draws it left-aligned.
      DrawTextW(dc, GetWindowTextW(h), &rc,
                DT_WORDBREAK | ((GetWindowLong(h, GWL_STYLE) & SS_CENTER) ? DT_CENTER : 0));
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterStaticClass() {
  RegisterSystemClass(WC_STATIC, CS_PARENTDC, &StaticProc, nullptr, LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
