// The default window procedure and its hit testing of the frame.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "host/win/caption_buttons.h"
#include "host/win/painting.h"
#include "host/win/window_system.h"
#include "platform/dialog.h"
#include "platform/text.h"

using namespace host::win;

namespace {

// Classifies a screen point, holding D().mutex throughout. A point outside the window rect gives
// HTNOWHERE and one inside the client area gives HTCLIENT. Next comes a 4-pixel sizing band when
// WS_THICKFRAME is set, then the caption strip with its buttons. Any other frame point gives
// HTBORDER.
LRESULT HitTest(HWND hwnd, POINT pt) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return HTNOWHERE;
  RECT r = WindowScreenRect(*w);
  // Right and bottom edges are exclusive, so a point at x == r.right is already outside.
  if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return HTNOWHERE;
  POINT c = ClientOriginOnScreen(*w);
  SIZE s = ClientSize(*w);
  if (pt.x >= c.x && pt.x < c.x + s.cx && pt.y >= c.y && pt.y < c.y + s.cy) return HTCLIENT;
  RECT in = ClientInset(w->style, w->exStyle);
  if (w->style & WS_THICKFRAME) {
    // The band is measured from the outer window rect, not from the inset: with r.left = 100, x
    // from 100 to 103 is the left edge. Corners are tested first, so a point in both the top and
    // left bands gives HTTOPLEFT.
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
  // WS_CAPTION spans two style bits and both must be set. The strip is the top inset's height.
  // Buttons are hit-tested with window-relative coordinates, e.g. pt.x = 150 and r.left = 100
  // gives x = 50.
  if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < r.top + in.top) {
    CaptionButtons buttons = CaptionButtonsOf(w->style, w->exStyle, r.right - r.left);
    LRESULT hit = CaptionButtonHit(buttons, POINT{pt.x - r.left, pt.y - r.top});
    return hit != HTNOWHERE ? hit : HTCAPTION;
  }
  // Reached for frame points outside any band or caption, including every edge of a frame without
  // WS_THICKFRAME.
  return HTBORDER;
}

}  // namespace

namespace {

// One call of the default procedure: a step for each message it answers.
class DefaultProcedure {
 public:
  // Holds the window that DefWindowProc looked up, for the one message being handled.
  DefaultProcedure(HWND hwnd, std::shared_ptr<Window> w) : hwnd_(hwnd), w_(std::move(w)) {}

  // Messages not listed here fall through and answer 0.
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_NCCREATE:
        return NcCreate(reinterpret_cast<const CREATESTRUCT*>(lParam));
      case WM_NCHITTEST:
        return HitTest(hwnd_, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      case WM_CLOSE:
        DestroyWindow(hwnd_);
        return 0;
      case WM_SETTEXT:
        return SetText(reinterpret_cast<const char*>(lParam));
      case WM_GETTEXT:
        return GetText(wParam, reinterpret_cast<char*>(lParam));
      case WM_GETTEXTLENGTH:
        // The length counts bytes of the ANSI conversion, the same text GetText copies from.
        return static_cast<LRESULT>(AnsiText().size());
      case WM_ERASEBKGND:
        // Answering 1 when the class brush erased the background makes BeginPaint report fErase as
        // FALSE.
        return EraseWithClassBrush(hwnd_, HandleFromValue<HDC>(wParam)) ? 1 : 0;
      case WM_PAINT:
        PaintNothing(hwnd_);
        return 0;
      case WM_NCPAINT:
        PaintFrame(hwnd_);
        return 0;
      case WM_WINDOWPOSCHANGED:
        return WindowPosChanged(reinterpret_cast<const WINDOWPOS*>(lParam));
      case WM_SYSCOMMAND:
        return SysCommand(wParam);
      case WM_CANCELMODE:
        // Capture is released only when it belongs to this window or one of its descendants, so
        // another window's capture is left alone.
        if (HWND c = GetCapture(); c && (c == hwnd_ || IsChild(hwnd_, c))) ReleaseCapture();
        return 0;
      case WM_HELP:
        // A child's request goes up to its parent, as far as a window that answers it.
        if ((w_->style & WS_CHILD) && w_->parent)
          return SendMessage(w_->parent, msg, wParam, lParam);
        return 0;
      case WM_NCLBUTTONDOWN:
        return NcLButtonDown(wParam, lParam);
      case WM_MOUSEACTIVATE:
        return 1;  // MA_ACTIVATE
      case WM_NCACTIVATE: {
        // Only the foreground window's caption shows active, whichever thread draws it.
        Lock lock(D().mutex);
        // The lock is released before PaintFrame, so the frame is painted without holding the
        // mutex.
        w_->captionActive = wParam != FALSE;
        lock.unlock();
        PaintFrame(hwnd_);
        return TRUE;
      }
      case WM_ACTIVATE:
        // Focus is set only on activation (not WA_INACTIVE) while the window is not minimized,
        // which a nonzero high word signals.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd_);
        return 0;
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
        return static_cast<LRESULT>(HandleValue(DefaultControlBrush(msg)));
    }
    return 0;
  }

 private:
  // A null CREATESTRUCT or name leaves the text as it is. TRUE lets creation go on.
  LRESULT NcCreate(const CREATESTRUCT* cs) {
    if (cs && cs->lpszName) {
      Lock lock(D().mutex);
      w_->text = AnsiToWide(cs->lpszName);
    }
    return TRUE;
  }

  LRESULT SetText(const char* text) {
    {
      Lock lock(D().mutex);
      // A null text clears the title.
      w_->text = text ? AnsiToWide(text) : std::u16string();
    }
    // Only captioned windows repaint their frame, so the new title shows at once.
    if ((w_->style & WS_CAPTION) == WS_CAPTION) SendMessage(hwnd_, WM_NCPAINT, 1, 0);
    return TRUE;
  }

  std::string AnsiText() {
    Lock lock(D().mutex);
    return WideToAnsi(w_->text);
  }

  // The size counts the terminator. With size 5 and text "Hello", n is 4, the buffer gets "Hell"
  // plus '\0', and 4 is returned. A null buffer or zero size returns 0 and writes nothing.
  LRESULT GetText(WPARAM size, char* buffer) {
    if (!buffer || size == 0) return 0;
    std::string text = AnsiText();
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
  }

  // A move or size made by SetWindowPos is reported as WM_MOVE and WM_SIZE.
  LRESULT WindowPosChanged(const WINDOWPOS* pos) {
    if (!pos) return 0;
    // WM_MOVE carries the client origin: the window rect plus the inset, e.g. rect.left 100 with
    // inset 3 gives 103. The WORD casts keep only 16 bits of each coordinate.
    if (!(pos->flags & SWP_NOMOVE)) {
      RECT r;
      {
        Lock lock(D().mutex);
        r = w_->rect;
        RECT in = ClientInset(w_->style, w_->exStyle);
        r.left += in.left, r.top += in.top;
      }
      SendMessage(hwnd_, WM_MOVE, 0,
                  MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
    }
    if (!(pos->flags & SWP_NOSIZE)) {
      RECT rc;
      // The client rect starts at 0,0, so its right and bottom are the client width and height.
      GetClientRect(hwnd_, &rc);
      SendMessage(hwnd_, WM_SIZE, IsIconic(hwnd_) ? SIZE_MINIMIZED : SIZE_RESTORED,
                  MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
    }
    return 0;
  }

  LRESULT SysCommand(WPARAM command) {
    // The low four bits are masked off, so SC_MOVE + 2 and SC_MOVE both start a move.
    switch (command & 0xFFF0) {
      case SC_MOVE:
        StartTracking(hwnd_, HTCAPTION);
        break;
      case SC_SIZE: {
        // The low digit names the edge, as WM_NCLBUTTONDOWN below encodes it.
        static constexpr LRESULT kEdgeHit[] = {HTBOTTOMRIGHT, HTLEFT,       HTRIGHT,
                                               HTTOP,         HTTOPLEFT,    HTTOPRIGHT,
                                               HTBOTTOM,      HTBOTTOMLEFT, HTBOTTOMRIGHT};
        // The index is clamped to 8, so digits 9 to 15 also give HTBOTTOMRIGHT. Example: HTTOP
        // arrives as SC_SIZE + 3, which selects kEdgeHit[3] = HTTOP.
        StartTracking(hwnd_, kEdgeHit[std::min<WPARAM>(command & 0xF, 8)]);
        break;
      }
      case SC_CLOSE:
        SendMessage(hwnd_, WM_CLOSE, 0, 0);
        break;
      case SC_MINIMIZE:
        ShowWindow(hwnd_, SW_MINIMIZE);
        break;
      case SC_RESTORE:
        ShowWindow(hwnd_, SW_RESTORE);
        break;
      case SC_CONTEXTHELP:
        EnterContextHelp(hwnd_);
        break;
    }
    return 0;
  }

  // A press on the caption moves the window, one on a sizing border sizes it.
  LRESULT NcLButtonDown(WPARAM hit, LPARAM point) {
    switch (hit) {
      case HTCAPTION:
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_MOVE + 2, point);
        break;
      case HTCLOSE:
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, point);
        break;
      case HTHELP:
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_CONTEXTHELP, point);
        break;
      case HTLEFT:
      case HTRIGHT:
      case HTTOP:
      case HTTOPLEFT:
      case HTTOPRIGHT:
      case HTBOTTOM:
      case HTBOTTOMLEFT:
      case HTBOTTOMRIGHT:
        // The offset maps HTLEFT through HTBOTTOMRIGHT to digits 1 through 8, matching kEdgeHit's
        // order.
        SendMessage(hwnd_, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), point);
        break;
    }
    return 0;
  }

  HWND hwnd_;
  std::shared_ptr<Window> w_;
};

}  // namespace

// An unknown handle sets ERROR_INVALID_WINDOW_HANDLE and answers 0. The shared_ptr keeps the
// Window alive for the whole call.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return DefaultProcedure(hwnd, std::move(w)).Handle(msg, wParam, lParam);
}
