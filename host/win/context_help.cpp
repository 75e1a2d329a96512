// Context-help mode started by the caption's help button, and mouse-leave tracking: both are
// states of the input path rather than nested loops, as moving and sizing are.
#include <utility>

#include "host/win/caption_buttons.h"
#include "host/win/window_system.h"
#include "platform/dialog.h"

namespace host::win {

namespace {

constexpr BYTE kLeftButton = 0x01;

struct HelpMode {
  HWND window = nullptr;  // the top-level window whose help is asked for
  HCURSOR before = nullptr;
  bool swallowUp = false;  // the release of the press that ended the mode
};
HelpMode& Mode() {
  static auto* m = new HelpMode;
  return *m;
}

void SetQueueCursor(HWND hwnd, HCURSOR cursor, HCURSOR* before) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return;
  Lock lock(D().mutex);
  HCURSOR old = std::exchange(w->queue->cursor, cursor);
  if (before) *before = old;
}

// Ends the mode; answers the window it was for (null when there was none).
HWND EndMode() {
  HelpMode m;
  {
    Lock lock(D().mutex);
    m = std::exchange(Mode(), HelpMode{});
  }
  if (m.window) SetQueueCursor(m.window, m.before, nullptr);
  return m.window;
}

LPARAM PackPoint(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// The window a press at the point goes to, through transparent windows, and its hit code.
HWND WindowAt(POINT p, LRESULT* hit) {
  HWND target = WindowFromPoint(p);
  *hit = HTNOWHERE;
  if (!target) return nullptr;
  *hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(p));
  while (*hit == HTTRANSPARENT && (target = GetAncestor(target, GA_PARENT)))
    *hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(p));
  return target;
}

void SendHelpFor(HWND item, POINT cursor) {
  HELPINFO info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = (GetWindowLong(item, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(item) : 0;
  info.hItemHandle = item;
  info.dwContextId = GetWindowContextHelpId(item);
  info.MousePos = cursor;
  SendMessage(item, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

void EnterContextHelp(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) return;
  EndMode();
  HCURSOR before = nullptr;
  SetQueueCursor(root, LoadCursor(nullptr, IDC_HELP), &before);
  Lock lock(D().mutex);
  Mode() = HelpMode{root, before, false};
}

bool InContextHelp() {
  Lock lock(D().mutex);
  return Mode().window != nullptr;
}

bool ContextHelpButton(BYTE vk, bool down, POINT cursor) {
  HWND window;
  {
    Lock lock(D().mutex);
    window = Mode().window;
    if (!window) {
      if (down || !Mode().swallowUp) return false;
      Mode().swallowUp = false;
      return true;
    }
  }
  if (!down) return true;
  EndMode();
  {
    Lock lock(D().mutex);
    Mode().swallowUp = true;
  }
  if (vk != kLeftButton || !IsWindow(window)) return true;
  LRESULT hit;
  HWND item = WindowAt(cursor, &hit);
  if (item && hit == HTCLIENT && (item == window || IsChild(window, item)))
    SendHelpFor(item, cursor);
  return true;
}

bool ContextHelpKey(BYTE vk, bool up) {
  if (vk != VK_ESCAPE || !InContextHelp()) return false;
  if (!up) EndMode();
  return true;
}

void NoteWindowUnderPointer(HWND hwnd) {
  std::vector<HWND> left;
  {
    auto& d = D();
    Lock lock(d.mutex);
    for (auto& [id, q] : d.queues)
      if (q->leaveTracked && q->leaveTracked != hwnd)
        left.push_back(std::exchange(q->leaveTracked, nullptr));
  }
  for (HWND h : left) PostMessage(h, WM_MOUSELEAVE, 0, 0);
}

}  // namespace host::win

using namespace host::win;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return FALSE;
  }
  auto w = FindWindowPtr(track->hwndTrack);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!(track->dwFlags & TME_LEAVE)) return TRUE;
  if (track->dwFlags & TME_CANCEL) {
    Lock lock(D().mutex);
    if (w->queue->leaveTracked == track->hwndTrack) w->queue->leaveTracked = nullptr;
    return TRUE;
  }
  POINT cursor;
  GetCursorPos(&cursor);
  LRESULT hit;
  HWND under = WindowAt(cursor, &hit);
  // A pointer that is not over the window already has left it.
  if (under != track->hwndTrack || hit != HTCLIENT) {
    PostMessage(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  Lock lock(D().mutex);
  w->queue->leaveTracked = track->hwndTrack;
  return TRUE;
}
