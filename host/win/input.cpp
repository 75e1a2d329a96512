// Mouse and key input: synthesised events, their routing, the cursor, moving and sizing by mouse.
#include <algorithm>
#include <utility>

#include "host/win/caption_buttons.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"

namespace host::win {

namespace {

// Mouse buttons share the key table with keys, under these virtual key codes.
constexpr BYTE VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04;

// Builds the MK_ flags from the global key table, where 0x80 marks a key or button as down.
WPARAM MouseKeyState() {
  auto& d = D();
  WPARAM k = 0;
  if (d.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (d.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (d.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (d.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (d.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Each coordinate is cut to 16 bits, so a negative value lands in the high range of its word.
LPARAM PackPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// The queue whose input is being tracked (a move or size in progress), if any.
std::shared_ptr<Queue> TrackingQueue() {
  auto& d = D();
  Lock lock(d.mutex);
  // Answers the first queue with a tracked window. While it tracks, buttons and moves drive the
  // drag and reach no window.
  for (auto& [k, q] : d.queues)
    if (q->tracking.hwnd) return q;
  return nullptr;
}

HWND CaptureWindow() {
  auto& d = D();
  Lock lock(d.mutex);
  // The foreground thread's capture first, then any.
  if (d.foreground) {
    auto w = FindWindowPtr(d.foreground);
    if (w && w->queue->capture) return w->queue->capture;
  }
  for (auto& [k, q] : d.queues)
    if (q->capture) return q->capture;
  return nullptr;
}

// Which edges a drag on each sizing border moves, and the WM_SIZING edge it reports.
struct SizingEdge {
  LRESULT hit;
  WPARAM edge;
  bool left, top, right, bottom;
};
// Each sizing hit code moves its own edges; the corners move two edges.
constexpr SizingEdge kSizingEdges[] = {
    {HTLEFT, WMSZ_LEFT, true, false, false, false},
    {HTRIGHT, WMSZ_RIGHT, false, false, true, false},
    {HTTOP, WMSZ_TOP, false, true, false, false},
    {HTBOTTOM, WMSZ_BOTTOM, false, false, false, true},
    {HTTOPLEFT, WMSZ_TOPLEFT, true, true, false, false},
    {HTTOPRIGHT, WMSZ_TOPRIGHT, false, true, true, false},
    {HTBOTTOMLEFT, WMSZ_BOTTOMLEFT, true, false, false, true},
    {HTBOTTOMRIGHT, WMSZ_BOTTOMRIGHT, false, false, true, true},
};

// A hit code outside the table falls back to the bottom-right grip.
const SizingEdge& SizingEdgeOf(LRESULT hit) {
  for (auto& e : kSizingEdges)
    if (e.hit == hit) return e;
  return kSizingEdges[std::size(kSizingEdges) - 1];  // the bottom-right grip
}

// Keeps the size within what WM_GETMINMAXINFO allows: the edge that moves
// gives way, the opposite edge stays.
void ClampToTrackSize(HWND hwnd, RECT& r, const RECT& start) {
  // The defaults allow sizes from 1 by 1 up to the screen plus 8 pixels each way, before the
  // window adjusts them.
  MINMAXINFO mmi{};
  mmi.ptMaxSize = mmi.ptMaxTrackSize =
      POINT{GetSystemMetrics(SM_CXSCREEN) + 8, GetSystemMetrics(SM_CYSCREEN) + 8};
  mmi.ptMinTrackSize = POINT{1, 1};
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // The upper bound is raised to the minimum when the window sets a maximum below its minimum,
  // since std::clamp needs the bounds in order.
  LONG width = std::clamp(r.right - r.left, mmi.ptMinTrackSize.x,
                          std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  LONG height = std::clamp(r.bottom - r.top, mmi.ptMinTrackSize.y,
                           std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  // Example: a dragged bottom-right corner gives {150,140,1002,1002}. With limits of 600 by 400,
  // the width becomes 600 and the height 400. Left and top match the start, so right becomes 750
  // and bottom 540.
  if (r.left != start.left)
    r.left = r.right - width;
  else
    r.right = r.left + width;
  if (r.top != start.top)
    r.top = r.bottom - height;
  else
    r.bottom = r.top + height;
}

void TrackTo(Queue& q, POINT cursor) {
  // The tracking state is copied under the lock and the messages are sent without it, so window
  // procedures run unlocked.
  Tracking t;
  {
    Lock lock(D().mutex);
    t = q.tracking;
  }
  if (!FindWindowPtr(t.hwnd)) return;
  // The cursor's travel since the drag began is applied to the rectangle saved at the start, so
  // each move recomputes from that base.
  LONG dx = cursor.x - t.start.x, dy = cursor.y - t.start.y;
  RECT r = t.startRect;  // screen
  // A caption drag shifts the whole rectangle, and WM_MOVING may change it before it is applied.
  if (t.hit == HTCAPTION) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    SendMessage(t.hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
  } else {
    const SizingEdge& e = SizingEdgeOf(t.hit);
    if (e.left) r.left += dx;
    if (e.top) r.top += dy;
    if (e.right) r.right += dx;
    if (e.bottom) r.bottom += dy;
    // The clamp runs before WM_SIZING, so the window sees the limited rectangle and may still
    // alter it.
    ClampToTrackSize(t.hwnd, r, t.startRect);
    SendMessage(t.hwnd, WM_SIZING, e.edge, reinterpret_cast<LPARAM>(&r));
  }
  // For a child window, the parent's client origin in screen coordinates is found by converting
  // (0,0) and negating it. It is then subtracted to place the window within its parent.
  POINT origin{0, 0};
  HWND parent = GetAncestor(t.hwnd, GA_PARENT);
  if (parent) ScreenToClient(parent, &origin), origin.x = -origin.x, origin.y = -origin.y;
  // A caption drag keeps the size.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (t.hit == HTCAPTION ? SWP_NOSIZE : 0);
  SetWindowPos(t.hwnd, nullptr, r.left - origin.x, r.top - origin.y, r.right - r.left,
               r.bottom - r.top, flags);
}

void EndTracking(Queue& q) {
  // Tracking is cleared before WM_EXITSIZEMOVE, so input arriving meanwhile is routed normally.
  // The window may have been destroyed while tracked, hence the IsWindow check.
  HWND h;
  {
    auto& d = D();
    Lock lock(d.mutex);
    h = q.tracking.hwnd;
    q.tracking = {};
  }
  if (IsWindow(h)) SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

// Down and up messages for the three buttons: client, non-client, double click.
struct ButtonMessages {
  UINT down, up, dbl, ncDown, ncUp;
  BYTE vk;
};
constexpr ButtonMessages kButtons[] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, VK_LBUTTON},
    {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, VK_RBUTTON},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, VK_MBUTTON},
};

void Button(const ButtonMessages& b, bool down) {
  // Steps in order: the key table is updated first and context help may take the event. A tracked
  // drag swallows every button and ends on left-up. A capture window gets everything as client
  // input. Otherwise the window under the cursor is hit-tested.
  auto& d = D();
  POINT cursor;
  {
    Lock lock(d.mutex);
    cursor = d.cursor;
    d.keys[b.vk] = down ? 0x80 : 0;
  }
  if (ContextHelpButton(b.vk, down, cursor)) return;
  if (auto tq = TrackingQueue()) {
    if (!down && b.vk == VK_LBUTTON) EndTracking(*tq);
    return;
  }
  HWND target = CaptureWindow();
  LRESULT hit = HTCLIENT;
  if (!target) {
    target = WindowFromPoint(cursor);
    if (!target) return;
    hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(cursor));
    // A transparent answer hands the point to the parent.
    while (hit == HTTRANSPARENT && (target = GetAncestor(target, GA_PARENT)))
      hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(cursor));
    // No window, nowhere or an error drops the event. So does a transparent answer that climbs
    // past the last parent.
    if (!target || hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT) return;
  }
  // A press brings its top-level window forward, unless that window is already in front or its
  // extended style has that bit set.
  if (down) {
    HWND root = GetAncestor(target, GA_ROOT);
    if (root && GetForegroundWindow() != root && !(GetWindowLong(root, GWL_EXSTYLE) & 0x08000000))
      SetForegroundWindow(root);
  }
  // Read after the key table changed, so a down message carries its own button and an up message
  // does not.
  WPARAM keys = MouseKeyState();
  if (hit != HTCLIENT) {
    // Non-client messages carry the hit code and the screen point.
    PostMessage(target, down ? b.ncDown : b.ncUp, static_cast<WPARAM>(hit), PackPoint(cursor));
    return;
  }
  POINT client = cursor;
  ScreenToClient(target, &client);
  UINT msg = down ? b.down : b.up;
  // A press becomes a double click when all of these hold: the class has CS_DBLCLKS, the same
  // window and button were pressed last, the cursor is within 2 pixels each way, and the
  // double-click time has not passed. A double click clears the last window, so a third press
  // starts over.
  if (down) {
    Lock lock(d.mutex);
    bool dblClass = false;
    if (auto w = FindWindowPtr(target)) dblClass = (w->cls->style & CS_DBLCLKS) != 0;
    auto elapsed = Now() - d.lastClickTime;
    bool near = std::abs(cursor.x - d.lastClickPoint.x) <= 2 &&
                std::abs(cursor.y - d.lastClickPoint.y) <= 2;
    if (dblClass && d.lastClickWindow == target && d.lastClickButton == b.down && near &&
        elapsed <= std::chrono::milliseconds(GetDoubleClickTime())) {
      msg = b.dbl;
      d.lastClickWindow = nullptr;
    } else {
      d.lastClickWindow = target;
      d.lastClickButton = b.down;
      d.lastClickTime = Now();
      d.lastClickPoint = cursor;
    }
  }
  PostMessage(target, msg, keys, PackPoint(client));
}

}  // namespace

void StartTracking(HWND hwnd, LRESULT hit) {
  // The cursor and the window's screen rectangle are saved as the base that TrackTo measures
  // against. WM_ENTERSIZEMOVE is sent after the lock is let go.
  auto w = FindWindowPtr(hwnd);
  if (!w) return;
  {
    auto& d = D();
    Lock lock(d.mutex);
    w->queue->tracking = Tracking{hwnd, hit, d.cursor, WindowScreenRect(*w)};
  }
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
}

void MoveMouseTo(int x, int y) {
  // Absolute coordinates are screen pixels here, clamped by SetCursorPos.
  mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, static_cast<DWORD>(x), static_cast<DWORD>(y),
              0, 0);
}

void MouseButton(UINT button, bool down) {
  // Any button value other than the right and middle down messages stands for the left button.
  DWORD flag = button == WM_RBUTTONDOWN   ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
               : button == WM_MBUTTONDOWN ? (down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP)
                                          : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  mouse_event(flag, 0, 0, 0, 0);
}

void ClickAt(int x, int y, UINT button) {
  MoveMouseTo(x, y);
  MouseButton(button, true);
  MouseButton(button, false);
}

void PressKey(BYTE vk) {
  // The key up is posted right after the down; TranslateMessage later puts the character between
  // them.
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

void TypeText(std::u16string_view text) {
  // Characters are posted straight to the focus, or else to the foreground window, with a repeat
  // count of 1 and no key messages.
  HWND target = GetFocus();
  if (!target) target = GetForegroundWindow();
  if (!target) return;
  for (char16_t c : text) PostMessage(target, WM_CHAR, c, 1);
}

}  // namespace host::win

using namespace host::win;

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  auto& d = D();
  Lock lock(d.mutex);
  *pt = d.cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  auto& d = D();
  Lock lock(d.mutex);
  // The cursor stays on the screen: x 0 to 1279, y 0 to 1023.
  d.cursor = POINT{std::clamp(x, 0, GetSystemMetrics(SM_CXSCREEN) - 1),
                   std::clamp(y, 0, GetSystemMetrics(SM_CYSCREEN) - 1)};
  return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, UINT_PTR id) {
  // Cursors are not drawn; the handle names the system cursor.
  return HandleFromValue<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto q = CurrentQueue();
  Lock lock(D().mutex);
  // The cursor is kept per queue, and the previous one is answered.
  return std::exchange(q->cursor, cursor);
}

HCURSOR GetCursor() {
  auto q = CurrentQueue();
  Lock lock(D().mutex);
  return q->cursor;
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD, UINT_PTR) {
  if (flags & MOUSEEVENTF_MOVE) {
    POINT p;
    GetCursorPos(&p);
    if (flags & MOUSEEVENTF_ABSOLUTE)
      SetCursorPos(static_cast<int>(dx), static_cast<int>(dy));
    else
      SetCursorPos(p.x + static_cast<std::int32_t>(dx), p.y + static_cast<std::int32_t>(dy));
    POINT now;
    GetCursorPos(&now);
    // While a drag is tracked, a move only drives the drag. Otherwise it goes to the capture
    // window or to the window under the pointer, with no transparent hand-off as in Button.
    if (auto tq = TrackingQueue()) {
      TrackTo(*tq, now);
    } else {
      HWND target = CaptureWindow();
      LRESULT hit = HTCLIENT;
      if (!target && (target = WindowFromPoint(now)))
        hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(now));
      // The window under the pointer is noted only when the point lies in its client area.
      NoteWindowUnderPointer(target && hit == HTCLIENT ? target : nullptr);
      if (target && hit == HTCLIENT) {
        POINT c = now;
        ScreenToClient(target, &c);
        PostMessage(target, WM_MOUSEMOVE, MouseKeyState(), PackPoint(c));
      } else if (target && hit != HTNOWHERE && hit != HTTRANSPARENT) {
        PostMessage(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PackPoint(now));
      }
    }
  }
  // The move is handled before the buttons, so a call with both flags clicks at the new position.
  // A down and an up in one call come in that order.
  if (flags & MOUSEEVENTF_LEFTDOWN) Button(kButtons[0], true);
  if (flags & MOUSEEVENTF_LEFTUP) Button(kButtons[0], false);
  if (flags & MOUSEEVENTF_RIGHTDOWN) Button(kButtons[1], true);
  if (flags & MOUSEEVENTF_RIGHTUP) Button(kButtons[1], false);
  if (flags & MOUSEEVENTF_MIDDLEDOWN) Button(kButtons[2], true);
  if (flags & MOUSEEVENTF_MIDDLEUP) Button(kButtons[2], false);
}

void keybd_event(BYTE vk, BYTE scan, DWORD flags, UINT_PTR) {
  bool up = (flags & KEYEVENTF_KEYUP) != 0;
  {
    auto& d = D();
    Lock lock(d.mutex);
    // The global key table is updated even when context help then takes the key.
    d.keys[vk] = up ? 0 : 0x80;
  }
  if (ContextHelpKey(vk, up)) return;
  HWND target = nullptr;
  {
    HWND fg = GetForegroundWindow();
    auto w = FindWindowPtr(fg);
    auto& d = D();
    Lock lock(d.mutex);
    // Keys go to the focus of the foreground window's queue, or to the foreground window itself
    // when that queue has no focus.
    if (w) target = w->queue->focus ? w->queue->focus : fg;
  }
  if (!target) return;
  bool alt = GetAsyncKeyState(VK_MENU) < 0;
  // With Alt down, the key is posted as a system key message.
  UINT msg = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
  // The lParam holds a repeat count of 1 and the scan code in bits 16 to 23, with two high bits
  // set on release.
  LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16) | (up ? static_cast<LPARAM>(0xC0000000u) : 0);
  PostMessage(target, msg, vk, lp);
}

BOOL TranslateMessage(const MSG* msg) {
  // Only WM_KEYDOWN is translated. Shift and Ctrl are read from the calling thread's queue table,
  // not from the global table that keybd_event writes.
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WPARAM vk = msg->wParam;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  char16_t c = 0;
  // Letters: Ctrl gives 1 to 26 (A is 1), Shift gives the capital, and otherwise adding 32 gives
  // lower case, so 'B' gives 'b'. Digits need no Ctrl and ignore Shift. Space, backspace, tab and
  // escape use their key code as the character, and return gives '\r'.
  if (vk >= 'A' && vk <= 'Z')
    c = ctrl ? static_cast<char16_t>(vk - 'A' + 1) : static_cast<char16_t>(shift ? vk : vk + 32);
  else if (vk >= '0' && vk <= '9' && !ctrl)
    c = static_cast<char16_t>(vk);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
    c = vk == VK_RETURN ? u'\r' : static_cast<char16_t>(vk);
  if (!c) return FALSE;
  auto w = FindWindowPtr(msg->hwnd);
  if (!w) return FALSE;
  // The character comes next, before anything posted after the key.
  auto& d = D();
  Lock lock(d.mutex);
  // Pushed to the front, the character is read next, ahead of the key up that was already posted.
  w->queue->posted.push_front(MSG{msg->hwnd, WM_CHAR, c, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

short GetKeyState(int vk) {
  auto q = CurrentQueue();
  auto& d = D();
  Lock lock(d.mutex);
  // Only the down bit is reported, never a toggle bit; this reads the queue's table, while
  // GetAsyncKeyState reads the global one.
  return (vk >= 0 && vk < 256 && (q->keys[vk] & 0x80)) ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int vk) {
  auto& d = D();
  Lock lock(d.mutex);
  return (vk >= 0 && vk < 256 && (d.keys[vk] & 0x80)) ? static_cast<short>(0x8000) : 0;
}

int GetSystemMetrics(int index) {
  // The metrics are fixed, and any index not listed answers 0.
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return 1280;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
      return 1024;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 16;
    case SM_CYCAPTION:
      return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 19;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
  }
  return 0;
}

UINT GetDoubleClickTime() { return 500; }
