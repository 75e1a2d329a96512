// The explorer bar's frame: caption strip, title and close button.
#include "host/browser/bar_frame.h"

#include <algorithm>

#include "host/browser/browser_window.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/text.h"

namespace host::browser {

namespace {

// Finds the open window whose bar area this is; the area of a closed window is passed over, so a
// late click on it closes nothing.
BrowserWindow* OwnerOf(HWND area) {
  for (BrowserWindow* w : OpenWindows())
    if (w->barArea() == area && !w->closed()) return w;
  return nullptr;
}

bool InCloseBox(HWND area, LPARAM at) {
  RECT c;
  GetClientRect(area, &c);
  const RECT box = BarCloseBox(c.right);
  // The box is half-open on its right and bottom edges: for an area 200 pixels wide, x runs from
  // 180 to 195 and y from 3 to 16.
  const int x = GET_X_LPARAM(at), y = GET_Y_LPARAM(at);
  return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

void Paint(HWND area) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(area, &ps);
  RECT c;
  GetClientRect(area, &c);
  RECT strip{0, 0, c.right, kBarCaptionHeight};
  FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const RECT box = BarCloseBox(c.right);
  // The title ends two pixels left of the close box, but never before its own start at 4 on a
  // narrow area.
  RECT title{4, 0, std::max<LONG>(4, box.left - 2), kBarCaptionHeight};
  DrawTextW(dc, GetWindowTextW(area), &title,
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  // A pressed button sinks by a pixel while the pointer holds it.
  const int sink = GetCapture() == area ? 1 : 0;
  // The pen is made for each paint and deleted only after it has been selected out again.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ oldPen = SelectObject(dc, ToGdiObj(pen));
  for (int d = 0; d < 2; ++d) {  // two pixels wide, as the platform's cross
    MoveToEx(dc, box.left + 4 + d + sink, box.top + 3 + sink, nullptr);
    LineTo(dc, box.right - 4 + d + sink, box.bottom - 3 + sink);
    MoveToEx(dc, box.right - 5 + d + sink, box.top + 3 + sink, nullptr);
    LineTo(dc, box.left + 3 + d + sink, box.bottom - 3 + sink);
  }
  SelectObject(dc, oldPen);
  DeleteObject(ToGdiObj(pen));
  EndPaint(area, &ps);
}

LRESULT BarFrameProc(HWND area, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      Paint(area);
      return 0;
    case WM_SETTEXT: {
      // The default handler stores the text first, so the repaint draws the new title.
      LRESULT r = DefWindowProc(area, msg, wParam, lParam);
      InvalidateRect(area, nullptr, TRUE);
      return r;
    }
    case WM_LBUTTONDOWN:
      if (InCloseBox(area, lParam)) {
        // Capture is taken only for a press inside the box, so WM_LBUTTONUP acts only on a press
        // that started there.
        SetCapture(area);
        InvalidateRect(area, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      // Closed only when the button is let go over it, as a push button is.
      if (GetCapture() == area) {
        ReleaseCapture();
        InvalidateRect(area, nullptr, FALSE);
        if (InCloseBox(area, lParam))
          if (BrowserWindow* w = OwnerOf(area)) w->CloseBar();
      }
      return 0;
  }
  return DefWindowProc(area, msg, wParam, lParam);
}

}  // namespace

void RegisterBarFrameClass() {
  WNDCLASS wc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpfnWndProc = WndProcFromFunction(&BarFrameProc);
  wc.lpszClassName = "BaseBar";
  RegisterClass(&wc);
}

// Sits below the caption strip, with width kept at least 1 and bottom at least one past the strip:
// BandRect(0, 10) gives {0, 20, 1, 21}.
RECT BandRect(int width, int height) {
  return RECT{0, kBarCaptionHeight, std::max(1, width), std::max(kBarCaptionHeight + 1, height)};
}

// 16 by 14 pixels, 4 from the right edge and 3 from the top: for width 200 it is {180, 3, 196,
// 17}.
RECT BarCloseBox(int width) { return RECT{width - 20, 3, width - 4, 17}; }

}  // namespace host::browser
