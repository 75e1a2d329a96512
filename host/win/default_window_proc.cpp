// The default window procedure and its hit testing of the frame.
#include <algorithm>
#include <cstring>

#include "host/win/painting.h"
#include "host/win/window_system.h"
#include "platform/text.h"

using namespace host::win;

namespace {

LRESULT HitTest(HWND hwnd, POINT pt) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return HTNOWHERE;
  RECT r = WindowScreenRect(*w);
  if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return HTNOWHERE;
  POINT c = ClientOriginOnScreen(*w);
  SIZE s = ClientSize(*w);
  if (pt.x >= c.x && pt.x < c.x + s.cx && pt.y >= c.y && pt.y < c.y + s.cy) return HTCLIENT;
  RECT in = ClientInset(w->style, w->exStyle);
  if (w->style & WS_THICKFRAME) {
    bool left = pt.x < r.left + 4, right = pt.x >= r.right - 4;
    bool top = pt.y < r.top + 4, bottom = pt.y >= r.bottom - 4;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < r.top + in.top) return HTCAPTION;
  return HTBORDER;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) {
        auto& d = D();
        Lock lock(d.mutex);
        w->text = AnsiToWide(cs->lpszName);
      }
      return TRUE;
    }
    case WM_NCHITTEST:
      return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      {
        auto& d = D();
        Lock lock(d.mutex);
        w->text = lParam ? AnsiToWide(reinterpret_cast<const char*>(lParam)) : std::u16string();
      }
      if ((w->style & WS_CAPTION) == WS_CAPTION) SendMessage(hwnd, WM_NCPAINT, 1, 0);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      std::string text;
      {
        auto& d = D();
        Lock lock(d.mutex);
        text = WideToAnsi(w->text);
      }
      std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      auto& d = D();
      Lock lock(d.mutex);
      return static_cast<LRESULT>(WideToAnsi(w->text).size());
    }
    case WM_ERASEBKGND:
      return EraseWithClassBrush(hwnd, HandleFromValue<HDC>(wParam)) ? 1 : 0;
    case WM_PAINT:
      PaintNothing(hwnd);
      return 0;
    case WM_NCPAINT:
      PaintFrame(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE)) {
        RECT r;
        {
          auto& d = D();
          Lock lock(d.mutex);
          r = w->rect;
          RECT in = ClientInset(w->style, w->exStyle);
          r.left += in.left, r.top += in.top;
        }
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        SendMessage(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
          StartTracking(hwnd, HTCAPTION);
          return 0;
        case SC_SIZE: {
          static constexpr LRESULT kEdgeHit[] = {HTBOTTOMRIGHT, HTLEFT,       HTRIGHT,
                                                 HTTOP,         HTTOPLEFT,    HTTOPRIGHT,
                                                 HTBOTTOM,      HTBOTTOMLEFT, HTBOTTOMRIGHT};
          StartTracking(hwnd, kEdgeHit[std::min<WPARAM>(wParam & 0xF, 8)]);
          return 0;
        }
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
      }
      return 0;
    case WM_NCLBUTTONDOWN: {
      switch (wParam) {
        case HTCAPTION:
          SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + 2, lParam);
          break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
          break;
      }
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_NCACTIVATE:
      PaintFrame(hwnd);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
      return static_cast<LRESULT>(HandleValue(DefaultControlBrush(msg)));
    case WM_SETCURSOR:
    case WM_GETMINMAXINFO:
      return 0;
  }
  return 0;
}
