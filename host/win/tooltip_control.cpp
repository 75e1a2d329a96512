// The tooltip control: tools over rectangles of windows, shown when the pointer rests on one.
#include <algorithm>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/window_system.h"
#include "platform/text.h"

namespace host::win {

namespace {

// The one timer, which delays showing a tip by Tooltip::delay milliseconds.
constexpr UINT_PTR kShowTimer = 1;

// A tool is keyed by hwnd and id together; rect is in hwnd's client coordinates and is ignored
// under TTF_IDISHWND, where the whole client area counts.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  std::u16string text;
};

// pending is the tool waiting for the timer and shown is the tool on screen, with -1 meaning none;
// both index tools, so erasing a tool has to shift them.
struct Tooltip {
  std::vector<Tool> tools;
  bool active = true;
  UINT delay = 500;
  int pending = -1, shown = -1;
};

// Created on first use and never destroyed.
ControlTable<Tooltip>& Tooltips() {
  static auto* t = new ControlTable<Tooltip>;
  return *t;
}

// A tool window subclassed for a tooltip: it reports the pointer to the
// tooltip and passes everything on. A tooltip that has gone is skipped.
struct Subclass {
  HWND tooltip = nullptr;
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  WNDPROC self = nullptr;
};

void Relay(HWND tooltip, HWND window, UINT msg, LPARAM l);

void SubclassTool(HWND tooltip, HWND window) {
  auto s = std::make_shared<Subclass>();
  s->tooltip = tooltip;
  s->window = window;
  // The lambda holds s by shared_ptr, so the Subclass lives as long as the procedure does.
  WNDPROC hook = MakeProcedure([s](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN)
      Relay(s->tooltip, h, msg, l);
    LRESULT r = CallWindowProc(s->previous, h, msg, w, l);
    // The window is gone: so is the hook (the call in progress keeps it alive).
    if (msg == WM_NCDESTROY) ReleaseProcedure(s->self);
    return r;
  });
  // self is stored after the procedure exists, so the hook can release itself on WM_NCDESTROY.
  s->self = hook;
  s->previous = SetWindowProc(window, hook);
}

// The first matching tool in add order wins; right and bottom are exclusive, so a 0,0,10,10 rect
// contains (9,9) but not (10,0).
int ToolAt(const Tooltip& t, HWND window, POINT p) {
  for (std::size_t i = 0; i < t.tools.size(); ++i) {
    const Tool& tool = t.tools[i];
    if (tool.hwnd != window) continue;
    RECT r = tool.rect;
    if (tool.flags & TTF_IDISHWND) GetClientRect(window, &r);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      return static_cast<int>(i);
  }
  return -1;
}

void Hide(HWND h, Tooltip& t) {
  t.shown = -1;
  KillTimer(h, kShowTimer);
  t.pending = -1;
  if (IsWindowVisible(h)) ShowWindow(h, SW_HIDE);
}

void Relay(HWND tooltip, HWND window, UINT msg, LPARAM l) {
  auto t = Tooltips().Find(tooltip);
  if (!t || !IsWindow(tooltip)) return;
  // A button press, or any message while the tooltip is deactivated, hides the tip.
  if (msg != WM_MOUSEMOVE || !t->active) {
    Hide(tooltip, *t);
    return;
  }
  int i = ToolAt(*t, window, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
  // While the pointer stays on the shown tool, nothing changes.
  if (i == t->shown && i >= 0) return;
  if (i < 0) {
    Hide(tooltip, *t);
    return;
  }
  // Moving from a shown tool to another one hides the tip and then starts a fresh delay.
  if (t->shown >= 0) Hide(tooltip, *t);
  // The timer restarts only when the pending tool changes, so moving within the pending tool does
  // not postpone the show.
  if (i != t->pending) {
    t->pending = i;
    SetTimer(tooltip, kShowTimer, t->delay, nullptr);
  }
}

void Show(HWND h, Tooltip& t) {
  KillTimer(h, kShowTimer);
  // An empty or out-of-range pending index shows nothing.
  if (t.pending < 0 || static_cast<std::size_t>(t.pending) >= t.tools.size()) return;
  t.shown = std::exchange(t.pending, -1);
  const Tool& tool = t.tools[static_cast<std::size_t>(t.shown)];
  SetWindowTextW(h, tool.text);
  HDC dc = GetDC(h);
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT measures the text into r, which starts empty, and draws nothing.
  DrawTextW(dc, tool.text, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ReleaseDC(h, dc);
  POINT cursor;
  GetCursorPos(&cursor);
  // Text measured at 60 by 16 gives a 68 by 20 window; x is clamped so its right edge stays on
  // screen, and y is 20 below the cursor unless that would pass the screen bottom: cursor.y 760 on
  // a 768 screen gives 760+20+20 > 768, so y = 738.
  int w = r.right + 8, height = r.bottom + 4;
  int x = std::min(cursor.x, GetSystemMetrics(SM_CXSCREEN) - w);
  int y = cursor.y + 20 + height > GetSystemMetrics(SM_CYSCREEN) ? cursor.y - height - 2
                                                                 : cursor.y + 20;
  SetWindowPos(h, HWND_TOPMOST, x, y, w, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  InvalidateRect(h, nullptr, TRUE);
}

Tool FromInfo(const TOOLINFO& info) {
  Tool tool;
  tool.flags = info.uFlags;
  tool.hwnd = info.hwnd;
  tool.id = info.uId;
  tool.rect = info.rect;
  // A null text pointer leaves the text empty.
  if (info.lpszText) tool.text = AnsiToWide(info.lpszText);
  return tool;
}

void Paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT rc;
  GetClientRect(h, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  // Draws the text that Show stored with SetWindowTextW.
  DrawTextW(dc, GetWindowTextW(h), &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  EndPaint(h, &ps);
}

std::vector<Tool>::iterator FindTool(Tooltip& t, const TOOLINFO* info) {
  return std::find_if(t.tools.begin(), t.tools.end(), [&](const Tool& x) {
    // A null info matches nothing, so callers get end().
    return info && x.hwnd == info->hwnd && x.id == info->uId;
  });
}

// A window is subclassed once, however many of its tools relay its mouse.
BOOL AddTool(HWND h, Tooltip& t, const TOOLINFO* info) {
  if (!info || !IsWindow(info->hwnd)) return FALSE;
  // Checked before the push, so the new tool does not count itself.
  bool subclassed = std::any_of(t.tools.begin(), t.tools.end(), [&](const Tool& x) {
    return x.hwnd == info->hwnd && (x.flags & TTF_SUBCLASS);
  });
  t.tools.push_back(FromInfo(*info));
  if ((info->uFlags & TTF_SUBCLASS) && !subclassed) SubclassTool(h, info->hwnd);
  return TRUE;
}

// The shown and pending tip keep pointing at their own tool.
void DeleteTool(HWND h, Tooltip& t, const TOOLINFO* info) {
  auto it = FindTool(t, info);
  if (it == t.tools.end()) return;
  int index = static_cast<int>(it - t.tools.begin());
  // The tip is hidden before the erase, and the indexes after the erased one shift down: for shown
  // at 3, deleting 1 makes it 2.
  if (t.shown == index || t.pending == index) Hide(h, t);
  t.tools.erase(it);
  if (t.shown > index) t.shown--;
  if (t.pending > index) t.pending--;
}

// Only the initial delay is kept; a negative one is the default.
void SetDelayTime(Tooltip& t, WPARAM which, LPARAM l) {
  if (which != TTDT_INITIAL && which != 0) return;
  // The low word is read as a signed 16-bit value, so 0xFFFF is -1 and gives 500, while 300 stays
  // 300.
  WORD delay = LOWORD(static_cast<std::uintptr_t>(l));
  t.delay = static_cast<UINT>(static_cast<std::int16_t>(delay) < 0 ? 500 : delay);
}

LRESULT TooltipProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto& table = Tooltips();
  // The table entry is created at WM_NCCREATE; messages before that, or after WM_NCDESTROY removes
  // it, go to DefWindowProc.
  if (msg == WM_NCCREATE) table.Create(h);
  auto tp = table.Find(h);
  if (!tp) return DefWindowProc(h, msg, w, l);
  Tooltip& t = *tp;
  switch (msg) {
    case WM_NCDESTROY:
      table.Remove(h);
      return 0;
    case WM_NCHITTEST:
      // Hit tests pass through the tip to the window under it.
      return HTTRANSPARENT;
    case WM_TIMER:
      if (w == kShowTimer) Show(h, t);
      return 0;
    case WM_PAINT:
      Paint(h);
      return 0;
    case TTM_ACTIVATE:
      t.active = w != 0;
      if (!t.active) Hide(h, t);
      return 0;
    case TTM_SETDELAYTIME:
      SetDelayTime(t, w, l);
      return 0;
    case TTM_ADDTOOLA:
      return AddTool(h, t, reinterpret_cast<const TOOLINFO*>(l));
    case TTM_DELTOOLA:
      DeleteTool(h, t, reinterpret_cast<const TOOLINFO*>(l));
      return 0;
    case TTM_NEWTOOLRECTA: {
      auto* info = reinterpret_cast<const TOOLINFO*>(l);
      auto it = FindTool(t, info);
      // A null info gives end(), so info is never dereferenced.
      if (it != t.tools.end()) it->rect = info->rect;
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(t.tools.size());
    case TTM_POP:
      Hide(h, t);
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

}  // namespace

void RegisterTooltipClass() {
  // The class has no background brush, because Paint fills the whole client area itself.
  RegisterSystemClass(TOOLTIPS_CLASS, CS_SAVEBITS, &TooltipProc, nullptr,
                      LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace host::win
