// Window text, window longs and dialog item identifiers.
#include <algorithm>
#include <utility>

#include "host/win/window_system.h"
#include "platform/text.h"

using namespace host::win;

// The view is copied into a std::string so the pointer sent with WM_SETTEXT names text that ends
// with a terminating zero. A handle that is no window gets no message and FALSE.
BOOL SetWindowText(HWND hwnd, std::string_view text) {
  std::string copy(text);
  return IsWindow(hwnd) && SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

std::string GetWindowText(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  if (n <= 0) return {};
  // The buffer is one byte longer than the reported length, which leaves room for the terminator
  // that WM_GETTEXT writes.
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  LRESULT got = SendMessage(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  // The reply is clamped to 0..n, so a procedure that claims more than it wrote cannot grow the
  // string. With n = 5, a reply of 9 gives 5 characters and a reply of -1 gives none.
  buf.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, n)));
  return buf;
}

int GetWindowTextLength(HWND hwnd) {
  return IsWindow(hwnd) ? static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL SetWindowTextW(HWND hwnd, std::u16string_view text) {
  return SetWindowText(hwnd, WideToAnsi(text));
}

std::u16string GetWindowTextW(HWND hwnd) {
  // The window is looked up only so that an unknown handle gets an empty string.
  auto w = FindWindowPtr(hwnd);
  if (!w) return {};
  // Controls keep their own text; the default keeps the window's.
  return AnsiToWide(GetWindowText(hwnd));
}

namespace {

// The class's extra window bytes, addressed in whole LONG_PTRs; null past them.
LONG_PTR* ExtraSlot(Window& w, int index) {
  // The index is a byte offset into the extra bytes and must be a non-negative multiple of
  // sizeof(LONG_PTR). With 8-byte LONG_PTRs, index 16 gives slot 2, index 4 gives null, and an
  // index past the allocated slots also gives null.
  if (index < 0 || static_cast<std::size_t>(index) % sizeof(LONG_PTR) != 0) return nullptr;
  std::size_t i = static_cast<std::size_t>(index) / sizeof(LONG_PTR);
  return i < w.extra.size() ? &w.extra[i] : nullptr;
}

}  // namespace

// The GWL_ codes are served from the window's own fields, and every other index reads an extra
// slot. A failure returns 0 with the error set, but success does not clear the error, so a stored
// zero and a failure look the same.
LONG_PTR GetWindowLong(HWND hwnd, int index) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC:
      return static_cast<LONG_PTR>(HandleValue(w->proc));
    case GWL_HINSTANCE:
      return static_cast<LONG_PTR>(HandleValue(w->instance));
    case GWL_HWNDPARENT:
      // A child reports its parent, and any other window reports its owner.
      return static_cast<LONG_PTR>(HandleValue(w->parent ? w->parent : w->owner));
    case GWL_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    case GWL_USERDATA:
      return w->userData;
  }
  if (LONG_PTR* slot = ExtraSlot(*w, index)) return *slot;
  SetError(ERROR_INVALID_PARAMETER_WIN);
  return 0;
}

// Each case returns the previous value of what it changes.
LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = static_cast<LONG_PTR>(HandleValue(w->proc));
      w->proc = HandleFromValue<WNDPROC>(static_cast<std::uintptr_t>(value));
      return old;
    case GWL_HWNDPARENT:
      old = static_cast<LONG_PTR>(HandleValue(w->owner));
      // A child's owner stays as it was; only a window without a parent takes the new owner.
      if (!w->parent) w->owner = HandleFromValue<HWND>(static_cast<std::uintptr_t>(value));
      return old;
    case GWL_ID:
      return std::exchange(w->id, value);
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      // Visibility, parenthood and minimised state change only through their calls.
      w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_CHILD | WS_MINIMIZE)) |
                 (w->style & (WS_VISIBLE | WS_CHILD | WS_MINIMIZE));
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      return old;
    case GWL_USERDATA:
      return std::exchange(w->userData, value);
  }
  if (LONG_PTR* slot = ExtraSlot(*w, index)) return std::exchange(*slot, value);
  SetError(ERROR_INVALID_PARAMETER_WIN);
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  // Only a child answers with its id. A top-level window gives 0 even after its GWL_ID slot was
  // set.
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(parent);
  if (!w) return nullptr;
  // Only direct children are searched, in z-order, so when two children share an id the upper one
  // is found.
  for (HWND c : w->children)
    if (auto cw = FindWindowPtr(c); cw && cw->id == id) return c;
  return nullptr;
}
