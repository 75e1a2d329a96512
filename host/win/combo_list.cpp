// The drop-down list of a combo box: a pop-up under the field that holds the mouse while open.
#include <algorithm>
#include <utility>

#include "host/win/combo_box_internal.h"
#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/combo_box.h"
#include "platform/gdi.h"
#include "platform/text.h"

namespace host::win {

namespace {

// The class name that RegisterComboListClass registers and OpenDropDown creates windows with.
constexpr const char* kListClass = "ComboLBox";

// The list window keeps its combo box in its user data.
HWND ComboOf(HWND list) {
  // OpenDropDown stores the combo box here right after creating the list. Before that the value is
  // zero and ListProc falls through to DefWindowProc.
  return HandleFromValue<HWND>(static_cast<std::uintptr_t>(GetWindowLong(list, GWL_USERDATA)));
}

// Rows are itemHeight tall from the top of the client area. With 16-pixel rows, y = 40 gives row
// 2. Points outside the client area, or below the last item, give -1. The max guards against
// dividing by a zero height.
int ItemAt(const ComboBox& c, POINT p, HWND list) {
  RECT rc;
  GetClientRect(list, &rc);
  if (p.x < 0 || p.y < 0 || p.x >= rc.right || p.y >= rc.bottom) return -1;
  int i = p.y / std::max(c.itemHeight, 1);
  return i < static_cast<int>(c.items.size()) ? i : -1;
}

// Fills the background, then draws each row. The hot row gets highlight colours, and text is inset
// 2 pixels. Rows below the client area are still drawn but fall outside it.
void PaintList(HWND list, const ComboBox& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  RECT rc;
  GetClientRect(list, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
  if (c.font) SelectObject(dc, ToGdiObj(c.font));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(c.items.size()); ++i) {
    RECT item{0, i * c.itemHeight, rc.right, (i + 1) * c.itemHeight};
    bool hot = i == c.hot;
    if (hot) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{item.left + 2, item.top, item.right, item.bottom};
    DrawTextW(dc, c.items[i].text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  EndPaint(list, &ps);
}

LRESULT ListProc(HWND list, UINT msg, WPARAM w, LPARAM l) {
  // State is looked up on every message, and the counted reference keeps it alive if CloseDropDown
  // destroys this window mid-call.
  HWND combo = ComboOf(list);
  auto c = combo ? FindComboBox(combo) : nullptr;
  if (!c) return DefWindowProc(list, msg, w, l);
  POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  switch (msg) {
    case WM_MOUSEMOVE: {
      int i = ItemAt(*c, p, list);
      // Only a move onto a different real row repaints. Leaving the rows keeps the last highlight.
      if (i >= 0 && i != c->hot) {
        c->hot = i;
        InvalidateRect(list, nullptr, TRUE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // A press outside the list closes it without a choice.
      if (ItemAt(*c, p, list) < 0) CloseDropDown(combo, *c, false);
      return 0;
    // A release outside every row leaves the list open. A release on a row makes it the highlight
    // and chooses it.
    case WM_LBUTTONUP: {
      int i = ItemAt(*c, p, list);
      if (i >= 0) {
        c->hot = i;
        CloseDropDown(combo, *c, true);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // CloseDropDown clears c->list before releasing capture. The WM_CAPTURECHANGED that release
      // causes therefore fails this test and does not close twice.
      if (c->list == list && HandleFromValue<HWND>(static_cast<std::uintptr_t>(l)) != list)
        CloseDropDown(combo, *c, false);
      return 0;
    case WM_MOUSEACTIVATE:
      // Also keeps a click from activating the pop-up.
      return 3;  // MA_NOACTIVATE: the focus stays in the combo box
    case WM_PAINT:
      PaintList(list, *c);
      return 0;
  }
  return DefWindowProc(list, msg, w, l);
}

}  // namespace

void OpenDropDown(HWND combo, ComboBox& c) {
  // An already open list, or one with no items, does nothing and sends no CBN_DROPDOWN.
  if (c.list || c.items.empty()) return;
  SendMessage(GetParent(combo), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(combo)), CBN_DROPDOWN),
              reinterpret_cast<LPARAM>(combo));
  RECT field;
  GetWindowRect(combo, &field);
  // Rows are counted after CBN_DROPDOWN returns, so the height reflects the items as they stand
  // after the parent's reply.
  int rows = static_cast<int>(c.items.size());
  int room = std::max(c.listHeight, c.itemHeight);
  // The list shows all rows up to the room, plus 2 for the border. With room 100 and 16-pixel
  // rows, 5 items give min(80, 100) + 2 = 82, and 10 items give 102.
  int height = std::min(rows * c.itemHeight, std::max(room, c.itemHeight)) + 2;
  // The highlight starts on the current selection, which may be -1.
  c.hot = c.selected;
  c.list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kListClass, "", WS_POPUP | WS_BORDER,
                          field.left, field.bottom, field.right - field.left, height, combo,
                          nullptr, nullptr, nullptr);
  // If creation fails, c.list stays null and the control counts as closed.
  if (!c.list) return;
  // The combo box is stored before the list is shown or captures the mouse, so ListProc can find
  // its state for every mouse message.
  SetWindowLong(c.list, GWL_USERDATA, static_cast<LONG_PTR>(HandleValue(combo)));
  ShowWindow(c.list, SW_SHOWNA);
  // Capture sends every press to the list, even outside it, which is how WM_LBUTTONDOWN sees
  // points outside the rows.
  SetCapture(c.list);
}

void CloseDropDown(HWND combo, ComboBox& c, bool choose) {
  // Clearing c.list first makes re-entrant calls, from capture loss or destruction, stop at the
  // null check.
  HWND list = std::exchange(c.list, nullptr);
  if (!list) return;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  // The list never holds the focus: it stays with (or returns to) the combo box.
  if (choose) {
    // The highlight is passed on as it stands, even when no row was ever highlighted.
    SetFocus(combo);
    ChooseComboItem(combo, c, c.hot);
  }
  // CBN_CLOSEUP always follows any CBN_SELCHANGE from the choice above.
  SendMessage(GetParent(combo), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(combo)), CBN_CLOSEUP),
              reinterpret_cast<LPARAM>(combo));
}

void RegisterComboListClass() {
  // List windows use the arrow cursor.
  RegisterSystemClass(kListClass, CS_SAVEBITS, &ListProc, nullptr, LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
