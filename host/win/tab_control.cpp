// The tab control: a row of tabs over a raised page frame, hot tracking and selection changes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"
#include "platform/text.h"

namespace host::win {

namespace {

// Tabs fill the top kTabHeight pixels of the client area, each padded by kTabPadding on both
// sides, the first starting kStripLeft pixels from the left edge.
constexpr int kTabHeight = 20, kTabPadding = 6, kStripLeft = 2;

// One tab: its text held as UTF-16 and the caller's TCIF_PARAM value.
struct TabItem {
  std::u16string text;
  LPARAM param = 0;
};

// State of one tab control; current and hot are indices into items, or -1 for none.
struct Tabs {
  std::vector<TabItem> items;
  int current = -1;
  int hot = -1;
  bool leaveTracked = false;  // a WM_MOUSELEAVE is on its way
  HFONT font = nullptr;
};
ControlTable<Tabs>& TabTable() {
  static auto* t = new ControlTable<Tabs>;
  return *t;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// The tabs' rectangles in client coordinates, measured in the control's font.
std::vector<RECT> TabRects(HWND h, const Tabs& t) {
  // Tabs sit side by side with no gap, each spanning y 2 to kTabHeight; a text 40 wide gives width
  // 52, so the first tab is {2, 2, 54, 20} and the next starts at x 54.
  std::vector<RECT> rects;
  HDC dc = GetDC(h);
  if (t.font) SelectObject(dc, ToGdiObj(t.font));
  int x = kStripLeft;
  for (const TabItem& item : t.items) {
    SIZE size{};
    GetTextExtentPoint32W(dc, item.text, &size);
    int width = size.cx + 2 * kTabPadding;
    rects.push_back(RECT{x, 2, x + width, kTabHeight});
    x += width;
  }
  ReleaseDC(h, dc);
  return rects;
}

// The vertical test starts at 0 rather than at the tabs' top of 2, so the two pixels above a tab
// still count as that tab; a point on no tab gives -1.
int TabAt(HWND h, const Tabs& t, POINT p) {
  std::vector<RECT> rects = TabRects(h, t);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (p.x >= rects[i].left && p.x < rects[i].right && p.y >= 0 && p.y < rects[i].bottom)
      return static_cast<int>(i);
  return -1;
}

// The notification is sent, not posted, and the parent's answer returned; with no parent the
// answer is 0, which ChangeTo reads as consent.
LRESULT NotifyParent(HWND h, int code) {
  HWND parent = GetParent(h);
  if (!parent) return 0;
  NMHDR hdr;
  hdr.hwndFrom = h;
  hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  hdr.code = code;
  return SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// A change made by the person: the parent may refuse it, and hears of it after.
void ChangeTo(HWND h, Tabs& t, int index) {
  // An index out of range, such as current - 1 from VK_LEFT on the first tab, or the tab already
  // selected, does nothing and sends nothing.
  if (index < 0 || index >= static_cast<int>(t.items.size()) || index == t.current) return;
  // A nonzero answer to TCN_SELCHANGING vetoes the change before any state moves, and
  // TCN_SELCHANGE is then not sent.
  if (NotifyParent(h, TCN_SELCHANGING)) return;
  t.current = index;
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, TCN_SELCHANGE);
}

// A raised frame: light on the top and left, dark on the bottom and right.
void RaisedFrame(HDC dc, RECT r) {
  SysColorLine(dc, r.left, r.top, r.right - 1, r.top, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.left, r.top, r.left, r.bottom - 1, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, COLOR_3DDKSHADOW);
  SysColorLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, COLOR_3DDKSHADOW);
  // A second, lighter shadow one pixel inside the dark bottom and right edges gives the frame its
  // depth.
  SysColorLine(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, COLOR_BTNSHADOW);
  SysColorLine(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, COLOR_BTNSHADOW);
}

// Draws the outline open at the bottom with cut top corners, then the text centred in it; being
// hot changes only the text colour.
void PaintTab(HDC dc, RECT r, const TabItem& item, bool selected, bool hot) {
  // The selected tab stands out above the others and joins the page below.
  if (selected) r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
  // The left edge and top corners are light; the right side has a dark outer line and a shadow
  // line one pixel inside it.
  SysColorLine(dc, r.left, r.bottom, r.left, r.top + 2, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.left, r.top + 2, r.left + 2, r.top, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.left + 2, r.top, r.right - 2, r.top, COLOR_BTNHIGHLIGHT);
  SysColorLine(dc, r.right - 2, r.top + 1, r.right - 1, r.top + 2, COLOR_3DDKSHADOW);
  SysColorLine(dc, r.right - 1, r.top + 2, r.right - 1, r.bottom, COLOR_3DDKSHADOW);
  SysColorLine(dc, r.right - 2, r.top + 2, r.right - 2, r.bottom, COLOR_BTNSHADOW);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHT : COLOR_BTNTEXT));
  RECT text{r.left, r.top + 1, r.right, r.bottom};
  DrawTextW(dc, item.text, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// The order matters: page frame first, then the unselected tabs, then the gap and the selected
// tab, so the selected tab, widened by PaintTab, overlaps its neighbours.
void Paint(HWND h, const Tabs& t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  RaisedFrame(dc, RECT{rc.left, kTabHeight, rc.right, rc.bottom});
  // TabRects measures on its own DC with this same font, so the rectangles match the texts drawn
  // here.
  if (t.font) SelectObject(dc, ToGdiObj(t.font));
  std::vector<RECT> rects = TabRects(h, t);
  // Without TCS_HOTTRACK the hot index is still kept, but it never changes how a tab is drawn.
  bool hotTracking = StyleOf(h) & TCS_HOTTRACK;
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (static_cast<int>(i) != t.current)
      PaintTab(dc, rects[i], t.items[i], false, hotTracking && t.hot == static_cast<int>(i));
  if (t.current >= 0 && t.current < static_cast<int>(rects.size())) {
    const RECT& r = rects[static_cast<std::size_t>(t.current)];
    // The page's top edge is open under the selected tab.
    RECT gap{r.left - 1, kTabHeight, r.right + 1, kTabHeight + 1};
    FillRect(dc, &gap, GetSysColorBrush(COLOR_BTNFACE));
    PaintTab(dc, r, t.items[static_cast<std::size_t>(t.current)], true,
             hotTracking && t.hot == t.current);
    // The dotted focus outline appears only while the control has the focus, which is why
    // WM_SETFOCUS and WM_KILLFOCUS repaint; the pen is deselected before it is deleted.
    if (GetFocus() == h) {
      HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNTEXT));
      HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
      // Five points close the rectangle; the first LineTo goes to where MoveToEx already put the
      // pen.
      POINT corners[] = {{r.left + 2, r.top + 1},
                         {r.right - 3, r.top + 1},
                         {r.right - 3, r.bottom - 3},
                         {r.left + 2, r.bottom - 3},
                         {r.left + 2, r.top + 1}};
      MoveToEx(dc, corners[0].x, corners[0].y, nullptr);
      for (const POINT& p : corners) LineTo(dc, p.x, p.y);
      SelectObject(dc, old);
      DeleteObject(ToGdiObj(pen));
    }
  }
  EndPaint(h, &ps);
}

// Returns the index the tab actually went to; -1 without an item structure.
LRESULT InsertItem(HWND h, Tabs& t, WPARAM index, const TCITEM* item) {
  if (!item) return -1;
  TabItem tab;
  // Text and param are taken only when their mask bits are set; otherwise the text stays empty and
  // the param 0.
  if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = AnsiToWide(item->pszText);
  if (item->mask & TCIF_PARAM) tab.param = item->lParam;
  // The index is clamped, so 99 with three tabs appends at 3.
  std::size_t at = std::min<std::size_t>(index, t.items.size());
  t.items.insert(t.items.begin() + static_cast<std::ptrdiff_t>(at), tab);
  // The first tab is selected; later insertions keep the selected tab selected.
  if (t.current < 0)
    t.current = 0;
  else if (static_cast<int>(at) <= t.current)
    ++t.current;
  InvalidateRect(h, nullptr, TRUE);
  return static_cast<LRESULT>(at);
}

// Setting changes only the masked fields and repaints; getting copies the text converted to ANSI,
// cut to cchTextMax - 1 bytes plus a terminator, so cchTextMax 4 with "Files" gives "Fil".
LRESULT ItemAccess(HWND h, Tabs& t, UINT msg, WPARAM index, TCITEM* item) {
  if (!item || index >= t.items.size()) return FALSE;
  TabItem& tab = t.items[index];
  if (msg == TCM_SETITEMA) {
    if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = AnsiToWide(item->pszText);
    if (item->mask & TCIF_PARAM) tab.param = item->lParam;
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  }
  // cchTextMax must be positive so that subtracting one still leaves room for the terminator.
  if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    std::string text = WideToAnsi(tab.text);
    std::size_t n =
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(item->cchTextMax) - 1);
    std::memcpy(item->pszText, text.data(), n);
    item->pszText[n] = '\0';
  }
  if (item->mask & TCIF_PARAM) item->lParam = tab.param;
  return TRUE;
}

// -2 marks a message this doesn't answer; TabProc turns it into 0.
LRESULT Messages(HWND h, Tabs& t, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(t.items.size());
    case TCM_INSERTITEMA:
      return InsertItem(h, t, w, reinterpret_cast<const TCITEM*>(l));
    case TCM_GETITEMA:
    case TCM_SETITEMA:
      return ItemAccess(h, t, msg, w, reinterpret_cast<TCITEM*>(l));
    case TCM_DELETEITEM:
      if (w >= t.items.size()) return FALSE;
      t.items.erase(t.items.begin() + static_cast<std::ptrdiff_t>(w));
      // Deleting a tab before the selected one moves the selection down with it; deleting the
      // selected last tab selects the new last one, and deleting the only tab leaves -1.
      if (t.current >= static_cast<int>(t.items.size()) || static_cast<int>(w) < t.current)
        --t.current;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      t.items.clear();
      t.current = t.hot = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETCURSEL:
      return t.current;
    // No notifications are sent; the previous selection is returned, or -1 with nothing changed
    // for an index out of range.
    case TCM_SETCURSEL: {
      int previous = t.current;
      if (static_cast<std::size_t>(w) >= t.items.size()) return -1;
      t.current = static_cast<int>(w);
      InvalidateRect(h, nullptr, TRUE);
      return previous;
    }
    case TCM_GETHOTITEM:
      return t.hot;
    // Rectangles are measured anew in the current font, in client coordinates.
    case TCM_GETITEMRECT: {
      std::vector<RECT> rects = TabRects(h, t);
      if (w >= rects.size() || !l) return FALSE;
      *reinterpret_cast<RECT*>(l) = rects[w];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(l);
      if (!r) return 0;
      int d = w ? -1 : 1;  // wParam TRUE: from the page's rectangle to the window's
      // With FALSE, a window rectangle {0, 0, 200, 150} becomes the page {2, 22, 198, 148}; TRUE
      // applies the same amounts the other way.
      r->left += 2 * d, r->right -= 2 * d, r->bottom -= 2 * d, r->top += (kTabHeight + 2) * d;
      return 0;
    }
  }
  return -2;
}

LRESULT TabProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = TabTable();
  if (msg == WM_NCCREATE) table.Create(h);
  auto t = table.Find(h);
  // Before WM_NCCREATE makes the entry and after WM_NCDESTROY removes it, every message goes to
  // DefWindowProc.
  if (!t) return DefWindowProc(h, msg, w, l);
  // All of the first 256 TCM_ messages stay here: any that Messages doesn't answer returns 0
  // without reaching DefWindowProc.
  if (msg >= TCM_FIRST && msg < TCM_FIRST + 0x100) {
    LRESULT r = Messages(h, *t, msg, w, l);
    return r == -2 ? 0 : r;
  }
  switch (msg) {
    case WM_NCDESTROY:
      table.Remove(h);
      return 0;
    case WM_SETFONT:
      t->font = HandleFromValue<HFONT>(w);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(HandleValue(t->font));
    case WM_GETDLGCODE:
      // Asking for arrow keys lets them reach WM_KEYDOWN inside dialogs, where they move the
      // selection.
      return DLGC_WANTARROWS;
    case WM_PAINT:
      Paint(h, *t);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE: {
      // The hot index follows the pointer even without TCS_HOTTRACK; only the repaint depends on
      // the style.
      int hot = TabAt(h, *t, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (hot != t->hot) {
        t->hot = hot;
        if (StyleOf(h) & TCS_HOTTRACK) InvalidateRect(h, nullptr, TRUE);
      }
      // The hot tab goes dark again when the pointer leaves the control.
      if (hot >= 0 && !t->leaveTracked) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = h;
        // If TrackMouseEvent fails, leaveTracked stays false, so the next move over a tab asks
        // again.
        t->leaveTracked = TrackMouseEvent(&track) != FALSE;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      // A leave request fires once, so the flag is cleared for the next move over a tab to ask
      // again.
      t->leaveTracked = false;
      if (t->hot >= 0) {
        t->hot = -1;
        if (StyleOf(h) & TCS_HOTTRACK) InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A click outside every tab neither takes the focus nor changes the selection.
      int index = TabAt(h, *t, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (index < 0) return 0;
      // With TCS_FOCUSNEVER the focus stays where it was, while the click still selects.
      if (!(StyleOf(h) & TCS_FOCUSNEVER)) SetFocus(h);
      ChangeTo(h, *t, index);
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_LEFT) ChangeTo(h, *t, t->current - 1);
      if (w == VK_RIGHT) ChangeTo(h, *t, t->current + 1);
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

// CS_DBLCLKS turns fast second clicks into WM_LBUTTONDBLCLK, which TabProc handles like a press.
void RegisterTabClass() {
  RegisterSystemClass(WC_TABCONTROL, CS_DBLCLKS, &TabProc, nullptr, LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
