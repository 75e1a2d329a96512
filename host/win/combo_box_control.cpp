// The COMBOBOX control: drop-down lists and editable drop-down combo boxes, sorted or not.
#include <algorithm>
#include <string>
#include <vector>

#include "host/win/combo_box_internal.h"
#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/combo_box.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/text.h"

namespace host::win {

namespace {

// Child id of the edit field; WM_COMMAND from the edit is recognised by this id.
constexpr int kEditId = 1001;
// Width in pixels of the drop-down button at the right end of the field.
constexpr int kButtonWidth = 16;

ControlTable<ComboBox>& Combos() {
  static auto* t = new ControlTable<ComboBox>;
  return *t;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
// The low two style bits choose the kind. Only CBS_DROPDOWN gets an edit field; every other kind
// paints its selected item itself.
bool Editable(HWND h) { return (StyleOf(h) & 0x3) == CBS_DROPDOWN; }

void Notify(HWND h, WORD code) {
  if (HWND parent = GetParent(h))
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code),
                reinterpret_cast<LPARAM>(h));
}

// The field is 6 pixels higher than an item, which leaves 3 pixels above and below. The edit child
// is placed inside that margin.
int FieldHeight(const ComboBox& c) { return c.itemHeight + 6; }

// The case-insensitive comparison the platform sorts and searches with.
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  // Only ASCII letters are folded to lower case; every other code unit is compared by value.
  auto lower = [](char16_t ch) { return ch < 128 ? static_cast<char16_t>(std::tolower(ch)) : ch; };
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    char16_t x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one string is a prefix of the other, the shorter sorts first: "ab" comes before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

LRESULT Insert(HWND h, ComboBox& c, int at, std::u16string text) {
  int index = at;
  // Any position outside 0..size, -1 and -2 included, appends.
  if (at < 0 || at > static_cast<int>(c.items.size())) index = static_cast<int>(c.items.size());
  // Only the sorted add (at == -2) under CBS_SORT searches. It stops at the first item that sorts
  // after the text, so equal items keep the order they were added in. With items "a" and "c",
  // adding "B" goes to index 1.
  if (StyleOf(h) & CBS_SORT && at == -2) {
    index = 0;
    while (index < static_cast<int>(c.items.size()) &&
           CompareNoCase(c.items[index].text, text) <= 0)
      ++index;
  }
  c.items.insert(c.items.begin() + index, {std::move(text), 0});
  // An insert at or before the selection moves the selection down, so the same item stays
  // selected.
  if (c.selected >= index) ++c.selected;
  return index;
}

// Finds an item from `after` + 1 on, wrapping; a prefix or the whole text.
int Find(const ComboBox& c, int after, const std::u16string& text, bool exact) {
  int n = static_cast<int>(c.items.size());
  for (int k = 1; k <= n; ++k) {
    // The search starts at after + 1 and wraps; any negative after starts it at 0. With 4 items
    // and after = 2, i visits 3, 0, 1, 2. An empty text matches the first item visited.
    int i = ((after < 0 ? -1 : after) + k) % n;
    const std::u16string& item = c.items[i].text;
    if (exact ? CompareNoCase(item, text) == 0
              : CompareNoCase(item.substr(0, text.size()), text) == 0)
      return i;
  }
  // CB_ERR when no item matches, including when the list is empty and the loop never runs.
  return CB_ERR;
}

void ShowSelection(HWND h, ComboBox& c) {
  if (c.edit) {
    // In an editable combo, the selected item's text is copied into the edit and all of it
    // selected. With no selection, the edit is emptied.
    SetWindowTextW(c.edit, c.selected >= 0 ? c.items[c.selected].text : u"");
    SendMessage(c.edit, EM_SETSEL, 0, -1);
  }
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT Select(HWND h, ComboBox& c, int index) {
  // An index of -1 passes this test, so it clears the selection and returns -1. Any other
  // out-of-range index also clears the selection and returns CB_ERR.
  if (index < -1 || index >= static_cast<int>(c.items.size())) {
    c.selected = -1;
    ShowSelection(h, c);
    return CB_ERR;
  }
  c.selected = index;
  ShowSelection(h, c);
  return index;
}

// A choice by the user: selection, text and the notification.
void Choose(HWND h, ComboBox& c, int index) {
  // Out-of-range or unchanged indexes do nothing and send no CBN_SELCHANGE. So Up on the first
  // item and Down on the last stay quiet.
  if (index < 0 || index >= static_cast<int>(c.items.size()) || index == c.selected) return;
  Select(h, c, index);
  Notify(h, CBN_SELCHANGE);
}

void Paint(HWND h, ComboBox& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  // Only the field is painted; after CreateParts the window is exactly that high.
  RECT field{0, 0, rc.right, FieldHeight(c)};
  FillRect(dc, &field, GetSysColorBrush(IsWindowEnabled(h) ? COLOR_WINDOW : COLOR_BTNFACE));
  FrameRect(dc, &field, GetSysColorBrush(COLOR_BTNSHADOW));
  RECT button{rc.right - kButtonWidth - 1, 1, rc.right - 1, field.bottom - 1};
  FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
  // The arrow of the button: a small triangle pointing down.
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ oldPen = SelectObject(dc, ToGdiObj(pen));
  // The arrow is centred in the button. Its four rows each lose one pixel per side, shrinking from
  // 7 pixels wide to 1, because LineTo leaves out the end point.
  int ax = (button.left + button.right) / 2, ay = (button.top + button.bottom) / 2 - 1;
  for (int i = 0; i < 4; ++i) {
    MoveToEx(dc, ax - 3 + i, ay + i, nullptr);
    LineTo(dc, ax + 4 - i, ay + i);
  }
  SelectObject(dc, oldPen);
  DeleteObject(ToGdiObj(pen));
  // A list-style combo draws its selected item itself, highlighted while focused; an editable one
  // leaves the text to its edit child.
  if (!c.edit && c.selected >= 0) {
    bool focused = GetFocus() == h;
    RECT text{3, 3, button.left - 2, field.bottom - 3};
    if (focused) FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (c.font) SelectObject(dc, ToGdiObj(c.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT inner{text.left + 1, text.top, text.right, text.bottom};
    DrawTextW(dc, c.items[c.selected].text, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  EndPaint(h, &ps);
}

int FontHeight(HFONT font) {
  // A memory DC is used only to measure the font. The result is at least 1, so an item is never
  // zero pixels high.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ToGdiObj(font));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  return std::max<int>(tm.tmHeight, 1);
}

// The total of field and list heights stays the same, and the list absorbs the change. With
// itemHeight 13 and listHeight 81 the total is 100; setting 16 gives field 22 and list 78. The
// width is read before the resize, so it does not change.
void SetItemHeight(HWND h, ComboBox& c, int height) {
  RECT r;
  GetClientRect(h, &r);
  int total = FieldHeight(c) + c.listHeight;
  c.itemHeight = height;
  c.listHeight = std::max(total - FieldHeight(c), 0);
  SetWindowPos(h, nullptr, 0, 0, r.right, FieldHeight(c),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (c.edit) MoveWindow(c.edit, 3, 3, r.right - kButtonWidth - 6, FieldHeight(c) - 6, TRUE);
}

void CreateParts(HWND h, ComboBox& c, const CREATESTRUCT& cs) {
  // The requested height is split between field and list: cy = 100 with itemHeight 13 gives a
  // 19-pixel field and an 81-pixel list. A cy smaller than the field gives a list of 0.
  c.listHeight = std::max(cs.cy - FieldHeight(c), 0);
  // The window is as high as its field; the rest of the height is the list's.
  SetWindowPos(h, nullptr, 0, 0, cs.cx, FieldHeight(c), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (Editable(h))
    c.edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                            cs.cx - kButtonWidth - 6, FieldHeight(c) - 6, h,
                            HandleFromValue<HMENU>(kEditId), nullptr, nullptr);
}

// A list's text is its selected item's.
LRESULT CopySelectedText(const ComboBox& c, WPARAM size, LPARAM buffer) {
  // Returns the number of characters copied, not counting the terminator, and cuts the text at
  // size - 1: size 4 with "Apple" copies "App".
  if (!buffer || size == 0) return 0;
  std::string t = c.selected >= 0 ? WideToAnsi(c.items[c.selected].text) : std::string();
  std::size_t n = std::min<std::size_t>(t.size(), size - 1);
  std::copy_n(t.data(), n, reinterpret_cast<char*>(buffer));
  reinterpret_cast<char*>(buffer)[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Keys move the highlight of an open list, else the selection itself.
LRESULT KeyDown(HWND h, ComboBox& c, WPARAM vk) {
  int n = static_cast<int>(c.items.size());
  if (!n) return 0;
  // While the list is open, Enter and Escape close it, passing true and false respectively. Up and
  // Down move the hot item, clamped to the first and last items.
  if (c.list) {
    if (vk == VK_RETURN) CloseDropDown(h, c, true);
    if (vk == VK_ESCAPE) CloseDropDown(h, c, false);
    if (vk == VK_DOWN || vk == VK_UP) {
      c.hot = std::clamp(c.hot + (vk == VK_DOWN ? 1 : -1), 0, n - 1);
      InvalidateRect(c.list, nullptr, TRUE);
    }
    return 0;
  }
  if (vk == 0x73 /* F4 */) {
    OpenDropDown(h, c);
    return 0;
  }
  // With no selection, both Down and Up choose item 0: -1 + 1 and max(-2, 0).
  if (vk == VK_DOWN) Choose(h, c, std::min(c.selected + 1, n - 1));
  if (vk == VK_UP) Choose(h, c, std::max(c.selected - 1, 0));
  if (vk == VK_HOME) Choose(h, c, 0);
  if (vk == VK_END) Choose(h, c, n - 1);
  return 0;
}

LRESULT ListMessages(HWND h, ComboBox& c, UINT msg, WPARAM w, LPARAM l, bool* handled) {
  *handled = true;
  // A null lParam is read as empty text.
  auto text = [&] { return AnsiToWide(l ? reinterpret_cast<const char*>(l) : ""); };
  int n = static_cast<int>(c.items.size());
  switch (msg) {
    case CB_ADDSTRING:
      // -2 marks a sorted add under CBS_SORT. Without that style, -2 is out of range and the item
      // goes at the end.
      return Insert(h, c, -2, text());
    case CB_INSERTSTRING:
      return Insert(h, c, static_cast<int>(w), text());
    case CB_DELETESTRING: {
      int i = static_cast<int>(w);
      if (i < 0 || i >= n) return CB_ERR;
      c.items.erase(c.items.begin() + i);
      // Removing the selected item clears the selection, and removing one above it shifts the
      // index up. The remaining count is returned.
      if (c.selected == i) Select(h, c, -1);
      if (c.selected > i) --c.selected;
      return n - 1;
    }
    case CB_RESETCONTENT:
      c.items.clear();
      Select(h, c, -1);
      return 0;
    case CB_GETCOUNT:
      return n;
    case CB_GETCURSEL:
      return c.selected;
    case CB_SETCURSEL:
      return Select(h, c, static_cast<int>(w));
    case CB_GETLBTEXTLEN:
      return static_cast<int>(w) >= 0 && static_cast<int>(w) < n
                 ? static_cast<LRESULT>(WideToAnsi(c.items[w].text).size())
                 : CB_ERR;
    case CB_GETLBTEXT: {
      if (static_cast<int>(w) < 0 || static_cast<int>(w) >= n || !l) return CB_ERR;
      std::string s = WideToAnsi(c.items[w].text);
      // Copies the ANSI text and its terminator, and returns the length without the terminator.
      std::copy(s.begin(), s.end(), reinterpret_cast<char*>(l));
      reinterpret_cast<char*>(l)[s.size()] = '\0';
      return static_cast<LRESULT>(s.size());
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return n ? Find(c, static_cast<int>(w), text(), msg == CB_FINDSTRINGEXACT) : CB_ERR;
    case CB_SELECTSTRING: {
      // CB_SELECTSTRING uses a prefix search and selects the item it finds. When nothing matches,
      // the selection is left as it was.
      int i = n ? Find(c, static_cast<int>(w), text(), false) : CB_ERR;
      return i == CB_ERR ? CB_ERR : Select(h, c, i);
    }
    case CB_GETITEMDATA:
      return static_cast<int>(w) >= 0 && static_cast<int>(w) < n ? c.items[w].data : CB_ERR;
    case CB_SETITEMDATA:
      if (static_cast<int>(w) < 0 || static_cast<int>(w) >= n) return CB_ERR;
      c.items[w].data = l;
      return 0;
    case CB_SETITEMHEIGHT:
      // Heights from 1 to 255 are accepted. itemHeightSet stops a later WM_SETFONT from replacing
      // the height.
      if (l <= 0 || l > 255) return CB_ERR;
      // The field and the items share one height here.
      c.itemHeightSet = true;
      SetItemHeight(h, c, static_cast<int>(l));
      return 0;
    case CB_GETITEMHEIGHT:
      return c.itemHeight;
    case CB_SHOWDROPDOWN:
      if (w)
        OpenDropDown(h, c);
      else
        CloseDropDown(h, c, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c.list != nullptr;
  }
  *handled = false;
  return 0;
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Combos();
  if (msg == WM_NCCREATE) table.Create(h);
  auto c = table.Find(h);
  if (msg == WM_NCDESTROY) {
    // The open drop-down list goes with the combo box, before its state is dropped.
    if (c && c->list) DestroyWindow(c->list);
    table.Remove(h);
    return 0;
  }
  if (!c) return DefWindowProc(h, msg, w, l);
  bool handled = false;
  // List messages are tried first; everything else falls through to the switch below.
  LRESULT r = ListMessages(h, *c, msg, w, l, &handled);
  if (handled) return r;
  switch (msg) {
    case WM_CREATE:
      CreateParts(h, *c, *reinterpret_cast<const CREATESTRUCT*>(l));
      return 0;
    case WM_SETFONT:
      c->font = HandleFromValue<HFONT>(w);
      if (c->edit) SendMessage(c->edit, WM_SETFONT, w, l);
      // The font's height becomes the item height unless CB_SETITEMHEIGHT has set one.
      if (!c->itemHeightSet) SetItemHeight(h, *c, FontHeight(c->font));
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(HandleValue(c->font));
    case WM_SETTEXT:
      if (c->edit) return SendMessage(c->edit, WM_SETTEXT, w, l);
      // A list shows only its items: the text selects the item that has it.
      {
        std::u16string t = AnsiToWide(reinterpret_cast<const char*>(l));
        // Matching is exact but case-insensitive. The result is TRUE when an item was selected and
        // FALSE otherwise, and on FALSE the old selection stays.
        int i = c->items.empty() ? CB_ERR : Find(*c, -1, t, true);
        if (i != CB_ERR) Select(h, *c, i);
        return i != CB_ERR;
      }
    case WM_GETTEXT:
      if (c->edit) return SendMessage(c->edit, WM_GETTEXT, w, l);
      return CopySelectedText(*c, w, l);
    case WM_GETTEXTLENGTH:
      if (c->edit) return SendMessage(c->edit, WM_GETTEXTLENGTH, w, l);
      return c->selected >= 0 ? static_cast<LRESULT>(WideToAnsi(c->items[c->selected].text).size())
                              : 0;
    case WM_COMMAND:
      // Edits in the child reach the parent as CBN_EDITCHANGE under the combo's own id.
      if (LOWORD(w) == kEditId && HIWORD(w) == EN_CHANGE) Notify(h, CBN_EDITCHANGE);
      return 0;
    case WM_GETDLGCODE:
      // An open list takes Enter and Escape for itself.
      return DLGC_WANTARROWS | (c->edit ? DLGC_WANTCHARS : 0) | (c->list ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
      // In an editable combo, focus passes on to the edit child.
      if (c->edit) SetFocus(c->edit);
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      return KeyDown(h, *c, w);
    case WM_LBUTTONDOWN:
      // A list-style combo takes focus itself; every click toggles the list between open and
      // closed.
      if (!c->edit) SetFocus(h);
      if (c->list)
        CloseDropDown(h, *c, false);
      else
        OpenDropDown(h, *c);
      return 0;
    case WM_ENABLE:
      // The edit child is enabled and disabled together with the combo.
      if (c->edit) EnableWindow(c->edit, static_cast<BOOL>(w));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(h, *c);
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

// Null when h has no combo state.
std::shared_ptr<ComboBox> FindComboBox(HWND h) { return Combos().Find(h); }

// Makes a user choice from outside this file, with the same range check and CBN_SELCHANGE as keys.
void ChooseComboItem(HWND h, ComboBox& c, int index) { Choose(h, c, index); }

void RegisterComboBoxClass() {
  // CS_DBLCLKS delivers double clicks to the procedure. The drop-down list's own class is
  // registered together with the combo box's.
  RegisterSystemClass(WC_COMBOBOX, CS_DBLCLKS | CS_PARENTDC, &ComboProc, nullptr,
                      LoadCursor(nullptr, IDC_ARROW));
  RegisterComboListClass();
}

}  // namespace host::win
