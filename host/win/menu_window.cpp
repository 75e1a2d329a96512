// The window of an open popup menu: its lines drawn, one of them highlighted.
#include "host/win/menu_window.h"

#include <algorithm>

#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/gdi.h"

namespace host::win {

namespace {

// The platform's class name of menu windows.
constexpr char kMenuClass[] = "#32768";
// The platform's values, which platform/ does not declare.
constexpr DWORD kExNoActivate = 0x08000000;  // WS_EX_NOACTIVATE
constexpr LRESULT kMouseNoActivate = 3;      // MA_NOACTIVATE
// Sizes in pixels: kTextMargin is the space left of the text and kArrowRoom the space kept on the
// right for a submenu arrow.
constexpr int kLineHeight = 20, kSeparatorHeight = 8, kTextMargin = 20, kArrowRoom = 16;

struct MenuPicture {
  std::vector<MenuLine> lines;
  // The highlighted field is an index into lines; -1, or any index that is out of range,
  // highlights nothing.
  int highlighted = -1;
};

ControlTable<MenuPicture>& Pictures() {
  // The table is allocated once and never freed, so no static destructor runs for it.
  static auto* t = new ControlTable<MenuPicture>;
  return *t;
}

int LineHeight(const MenuLine& line) { return line.separator ? kSeparatorHeight : kLineHeight; }

// The line's rectangle in the window's client area.
RECT LineRect(HWND h, const MenuPicture& p, int position) {
  RECT client;
  GetClientRect(h, &client);
  // top is the sum of the heights above the line. For lines {item, separator, item}, position 2
  // gives 20 + 8 = 28 and the rect 28..48. A position past the end gets height 0.
  int top = 0;
  for (int i = 0; i < position && i < static_cast<int>(p.lines.size()); ++i)
    top += LineHeight(p.lines[static_cast<std::size_t>(i)]);
  const int height = position < static_cast<int>(p.lines.size())
                         ? LineHeight(p.lines[static_cast<std::size_t>(position)])
                         : 0;
  return RECT{0, top, client.right, top + height};
}

// Measured in the window's own device context, with the font it paints with.
SIZE Measure(HWND h, const std::vector<MenuLine>& lines) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{0, 0};
  for (const MenuLine& line : lines) {
    size.cy += LineHeight(line);
    if (line.separator) continue;
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures; r.right receives the text width, since r starts at 0.
    DrawTextW(dc, line.text, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    size.cx = std::max<LONG>(size.cx, r.right);
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // Separators add only height; the width is the widest text plus both margins and the arrow room.
  size.cx += 2 * kTextMargin + kArrowRoom;
  return size;
}

void DrawArrow(HDC dc, const RECT& line, COLORREF color) {
  HPEN pen = CreatePen(0, 1, color);
  HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
  const int x = line.right - 12, middle = (line.top + line.bottom) / 2;
  // Four vertical strokes, each two pixels shorter than the last, form a right-pointing triangle;
  // because LineTo leaves out the end pixel, they cover 7, 5, 3 and 1 pixels.
  for (int k = 0; k < 4; ++k) {
    MoveToEx(dc, x + k, middle - 3 + k, nullptr);
    LineTo(dc, x + k, middle + 4 - k);
  }
  // The old object is selected back before DeleteObject, so the pen is not selected in the DC when
  // it is deleted.
  SelectObject(dc, old);
  DeleteObject(ToGdiObj(pen));
}

void DrawLine(HDC dc, const RECT& r, const MenuLine& line, bool highlighted) {
  if (line.separator) {
    RECT rule{r.left + 2, (r.top + r.bottom) / 2 - 1, r.right - 2, (r.top + r.bottom) / 2};
    FillRect(dc, &rule, GetSysColorBrush(COLOR_BTNSHADOW));
    return;
  }
  if (highlighted) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
  // Grayed text keeps the gray colour even on a highlighted line.
  const COLORREF color = line.grayed   ? GetSysColor(COLOR_GRAYTEXT)
                         : highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                       : GetSysColor(COLOR_MENUTEXT);
  SetTextColor(dc, color);
  RECT text{r.left + kTextMargin, r.top, r.right - kArrowRoom, r.bottom};
  DrawTextW(dc, line.text, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (line.popup) DrawArrow(dc, r, color);
}

void Paint(HWND h, const MenuPicture& p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT client;
  GetClientRect(h, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // A transparent background lets the highlight fill show behind the text.
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(p.lines.size()); ++i) {
    const RECT r = LineRect(h, p, i);
    DrawLine(dc, r, p.lines[static_cast<std::size_t>(i)], i == p.highlighted);
  }
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

LRESULT MenuWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Pictures();
  // State is created at WM_NCCREATE and removed at WM_NCDESTROY; any message for a window without
  // state goes to DefWindowProc.
  if (msg == WM_NCCREATE) table.Create(h);
  auto p = table.Find(h);
  if (!p) return DefWindowProc(h, msg, w, l);
  switch (msg) {
    case WM_NCDESTROY:
      table.Remove(h);
      return 0;
    case WM_MOUSEACTIVATE:
      // Clicking the menu does not activate it, so the owner window keeps activation.
      return kMouseNoActivate;
    case WM_PAINT:
      Paint(h, *p);
      return 0;
    default:
      return DefWindowProc(h, msg, w, l);
  }
}

}  // namespace

HWND ShowMenuWindow(std::vector<MenuLine> lines, POINT at) {
  EnsureSystemClasses();
  // The window is first created at 1×1 because Measure needs the window's own DC.
  HWND h =
      CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | kExNoActivate, kMenuClass, "",
                     WS_POPUP | WS_BORDER, at.x, at.y, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  // The frame adds a pixel on each side.
  const SIZE size = Measure(h, lines);
  const int width = size.cx + 2, height = size.cy + 2;
  // A menu that would run past the screen's right or bottom edge is flipped to open left or up,
  // clamped at 0; for example, at.x 1000 with width 200 on an 1100-wide screen becomes 800.
  if (at.x + width > GetSystemMetrics(SM_CXSCREEN)) at.x = std::max(0, at.x - width);
  if (at.y + height > GetSystemMetrics(SM_CYSCREEN)) at.y = std::max(0, at.y - height);
  // The lines move into the picture only after Measure has read them.
  if (auto p = Pictures().Find(h)) p->lines = std::move(lines);
  SetWindowPos(h, HWND_TOPMOST, at.x, at.y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return h;
}

void HighlightMenuLine(HWND menuWindow, int position) {
  auto p = Pictures().Find(menuWindow);
  // Setting the same position again skips the repaint.
  if (!p || p->highlighted == position) return;
  p->highlighted = position;
  InvalidateRect(menuWindow, nullptr, TRUE);
}

POINT SubmenuCorner(HWND menuWindow, int position) {
  auto p = Pictures().Find(menuWindow);
  RECT window{};
  GetWindowRect(menuWindow, &window);
  if (!p) return POINT{window.right, window.top};
  const RECT line = LineRect(menuWindow, *p, position);
  // The corner sits 2 pixels in from the right edge of this window and level with the line's top;
  // for a window without state it is the window's top-right corner.
  return POINT{window.right - 2, window.top + line.top};
}

int MenuLineAt(HWND menuWindow, POINT screen) {
  auto p = Pictures().Find(menuWindow);
  RECT window{};
  if (!p || !GetWindowRect(menuWindow, &window) || screen.x < window.left ||
      screen.x >= window.right || screen.y < window.top || screen.y >= window.bottom)
    return kOutsideMenu;
  POINT client = screen;
  ScreenToClient(menuWindow, &client);
  for (int i = 0; i < static_cast<int>(p->lines.size()); ++i) {
    const RECT r = LineRect(menuWindow, *p, i);
    if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom)
      return p->lines[static_cast<std::size_t>(i)].separator ? kOnNoLine : i;
  }
  return kOnNoLine;
}

void RegisterMenuWindowClass() {
  // CS_SAVEBITS is set on the class, which uses the arrow cursor.
  RegisterSystemClass(kMenuClass, CS_SAVEBITS, &MenuWindowProc, nullptr,
                      LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
