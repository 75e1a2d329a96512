// The note window's messages and painting.
#include "model/my_doc.h"
#include "model/notes_in_page.h"
#include "notewindow/t_note.h"
#include "resources/string_table.h"

namespace {

// Positions read as the window system packs them: unsigned 16-bit halves.
LONG XOf(LPARAM l) { return LOWORD(static_cast<std::uintptr_t>(l)); }
LONG YOf(LPARAM l) { return HIWORD(static_cast<std::uintptr_t>(l)); }

LONG WindowWidth(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return r.right - r.left;
}

void Line(HDC dc, std::initializer_list<POINT> points) {
  auto p = points.begin();
  MoveToEx(dc, p->x, p->y, nullptr);
  for (++p; p != points.end(); ++p) LineTo(dc, p->x, p->y);
}

void DrawOwnIcon(HDC dc, UINT id, int x, int y) {
  HICON icon = LoadImage(ThisModule(), id, IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR);
  if (!icon) return;
  DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

}  // namespace

// A point counts as in the title row when its client y lies from 4 to 15 inclusive; callers pass
// the lParam of mouse messages, so these are client coordinates.
bool TNote::inTitleRow(LPARAM l) const {
  const LONG y = YOf(l);
  return y >= 4 && y <= 15;
}

// Each button's span is measured from the window's outer width: at 200 wide, Close covers x
// 185..197 and Delete 171..183, while the scroll icon always sits at 3..17 from the left.
bool TNote::inArea(Button button, LPARAM l) const {
  const LONG x = XOf(l), w = WindowWidth(window_);
  switch (button) {
    case kCloseButton:
      return x >= w - 15 && x <= w - 3;
    case kDeleteButton:
      return x >= w - 29 && x <= w - 17;
    case kScrollButton:
      break;
  }
  return x >= 3 && x <= 17;
}

// Cases that break fall through to DefWindowProc; those that return an answer skip it.
LRESULT TNote::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The size the system settled on is laid out again, and the SWP_NOMOVE flag that WM_SIZING set
    // during a drag is cleared once the size arrives.
    case WM_SIZE:
      if (hwnd == window_) layout(-1, -1, -1, -1);
      sizingFlag = 0;
      break;
    case WM_SIZING:
      sizingFlag = SWP_NOMOVE;
      break;
    // Focus given to the note window goes on to its edit, so typing lands in the text.
    case WM_SETFOCUS:
      SetFocus(edit_);
      break;
    // Losing focus repaints the edit, and edit focus changes below repaint the frame, because
    // paintTitleRow picks the strip's colour from where the focus is.
    case WM_KILLFOCUS:
      InvalidateRect(edit_, nullptr, TRUE);
      break;
    case WM_PAINT:
      paint();
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{60, 60};
      info->ptMaxTrackSize = POINT{600, 400};
      return 0;
    }
    case WM_NCHITTEST:
      return hitTest(hwnd, lParam);
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == edit_) {
        const WORD code = HIWORD(wParam);
        if (code == EN_SETFOCUS || code == EN_KILLFOCUS) InvalidateRect(window_, nullptr, TRUE);
        // The edit draws on a transparent background, so the whole edit is erased on each change
        // or scroll to keep old glyphs from showing through.
        if (code == EN_UPDATE || code == EN_HSCROLL || code == EN_VSCROLL)
          InvalidateRect(edit_, nullptr, TRUE);
      }
      break;
    // The edit's background is painted with the note's own brush, and its text is drawn without a
    // fill.
    case WM_CTLCOLOREDIT:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return static_cast<LRESULT>(HandleValue(noteBrush));
    case WM_LBUTTONDOWN:
      buttonDown(hwnd, lParam);
      break;
    case WM_LBUTTONUP:
      // Closed or deleted: neither the object nor its window is there any more.
      if (buttonUp(lParam)) return 0;
      break;
    // A double click on the scroll icon of a floating window closes it; every double click answers
    // 0 without reaching DefWindowProc.
    case WM_LBUTTONDBLCLK:
      if (!docked_ && inTitleRow(lParam) && inArea(kScrollButton, lParam)) close();
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Works on screen coordinates: the lower-right 13-pixel square sizes the window (only its height
// when docked), and on a floating window the strip x left+23..right-33, y top+3..top+15 drags it.
// At 100..300, (200,108) is caption and (290,108) stays client for the Close button.
LRESULT TNote::hitTest(HWND hwnd, LPARAM lParam) {
  LRESULT hit = DefWindowProc(hwnd, WM_NCHITTEST, 0, lParam);
  RECT r;
  GetWindowRect(hwnd, &r);
  const LONG x = XOf(lParam), y = YOf(lParam);
  if (x > r.right - 14 && y > r.bottom - 14) hit = docked_ ? HTBOTTOM : HTBOTTOMRIGHT;
  if (!docked_ && y > r.top + 2 && y < r.top + 16 && x > r.left + 22 && x < r.right - 32)
    hit = HTCAPTION;
  return hit;
}

// A press on a floating title row only marks the button under it with 5 and repaints its pressed
// icon; any other press starts the system's move loop, or its size loop when docked.
void TNote::buttonDown(HWND hwnd, LPARAM lParam) {
  if (GetCapture() == hwnd) return;
  SetCapture(hwnd);
  if (!docked_ && inTitleRow(lParam)) {
    std::int32_t* pressed = inArea(kCloseButton, lParam)    ? &closePressed
                            : inArea(kDeleteButton, lParam) ? &deletePressed
                            : inArea(kScrollButton, lParam) ? &scrollPressed
                                                            : nullptr;
    if (pressed) {
      *pressed = 5;
      InvalidateRect(window_, nullptr, TRUE);
    }
    return;
  }
  SendMessage(hwnd, WM_SYSCOMMAND, docked_ ? SC_SIZE : SC_MOVE, lParam);
}

// The button acts only if the release lands on the same button that was pressed; Close and Delete
// free the object and answer true so that no member is touched afterwards.
bool TNote::buttonUp(LPARAM lParam) {
  if (GetCapture() == window_) ReleaseCapture();
  if (inTitleRow(lParam) && (closePressed || deletePressed || scrollPressed)) {
    if (inArea(kCloseButton, lParam) && closePressed == 5) {
      close();
      return true;
    }
    if (inArea(kDeleteButton, lParam) && deletePressed == 5) {
      // Without a shown note, Delete falls back to closing the window.
      if (shownNote)
        deleteAnnotation(*shownNote);
      else
        close();
      return true;
    }
    if (inArea(kScrollButton, lParam) && scrollPressed == 5) {
      if (shownNote) scrollToNote(*shownNote, true);
      return false;
    }
  }
  closePressed = deletePressed = 0;
  InvalidateRect(window_, nullptr, TRUE);
  return false;
}

// Grey top and left edges with black right and bottom edges frame the client area; the
// frame-coloured diagonals form the sizing grip, and a line separates the stamp row at the bottom.
void TNote::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT client;
  GetClientRect(window_, &client);
  const LONG w = client.right, h = client.bottom;

  HPEN grey = CreatePen(PS_SOLID, 1, RGB(127, 127, 127));
  HGDIOBJ oldPen = SelectObject(dc, ToGdiObj(grey));
  Line(dc, {{0, h}, {0, 0}, {w, 0}});

  HGDIOBJ oldFont = SelectObject(dc, ToGdiObj(titleFont));
  SetBkMode(dc, TRANSPARENT);
  RECT stampRect{10, h - 13, w - 15, h - 1};
  DrawTextW(dc, stamp, &stampRect, DT_SINGLELINE | DT_VCENTER);

  SelectObject(dc, GetStockObject(BLACK_PEN));
  Line(dc, {{w - 1, 1}, {w - 1, h - 1}, {0, h - 1}});

  if (!docked_) paintTitleRow(dc, w);

  HPEN frame = CreatePen(PS_SOLID, 1, frameColour_);
  SelectObject(dc, ToGdiObj(frame));
  Line(dc, {{w - 14, h - 2}, {w - 2, h - 14}});
  Line(dc, {{w - 11, h - 2}, {w - 2, h - 11}});
  Line(dc, {{w - 8, h - 2}, {w - 2, h - 8}});
  Line(dc, {{10, h - 14}, {w - 11, h - 14}});

  if (!docked_) {
    DrawOwnIcon(dc, kScrollIcon, 3, 3);
    DrawOwnIcon(dc, closePressed ? kClosePressedIcon : kCloseIcon, w - 15, 4);
    DrawOwnIcon(dc, deletePressed ? kDeletePressedIcon : kDeleteIcon, w - 29, 4);
  }

  // The old pen and font go back into the device context before the created pens are deleted,
  // since a pen still selected there cannot be deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(ToGdiObj(grey));
  DeleteObject(ToGdiObj(frame));
  EndPaint(window_, &ps);
}

// The strip x 19..w-33, y 3..15 takes the system's active-caption brush when the window or its
// edit has focus, and a fresh brush in the frame colour otherwise; only that fresh brush is
// deleted.
void TNote::paintTitleRow(HDC dc, LONG w) {
  HWND focus = GetFocus();
  const bool focused = focus && (focus == window_ || focus == edit_);
  HBRUSH own = focused ? nullptr : CreateSolidBrush(frameColour_);
  RECT strip{19, 3, w - 32, 16};
  FillRect(dc, &strip, focused ? GetSysColorBrush(COLOR_ACTIVECAPTION) : own);
  if (own) DeleteObject(ToGdiObj(own));
}
