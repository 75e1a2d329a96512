// Windows: the handle table, the window tree and z-order, creation and destruction, geometry.
#include "host/win/window_system.h"

#include <cairo.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "host/win/controls_internal.h"
#include "platform/text.h"

namespace host::win {

// The window owns both cairo surfaces and releases whichever it holds.
Window::~Window() {
  if (surface) cairo_surface_destroy(surface);
  if (picture) cairo_surface_destroy(picture);
}

Desktop& D() {
  static Desktop* d = new Desktop;  // outlives static destructors of loaded modules
  return *d;
}

namespace {
// The last error is kept per thread; GetLastError and SetLastError read and write it.
thread_local DWORD tLastError = 0;
}  // namespace

void SetError(DWORD code) { tLastError = code; }

// The returned shared pointer keeps the Window alive after it leaves the table. Many callers
// already hold the desktop mutex when they call this, so that mutex must let the same thread lock
// it again.
std::shared_ptr<Window> FindWindowPtr(HWND hwnd) {
  auto& d = D();
  Lock lock(d.mutex);
  auto it = d.windows.find(HandleValue(hwnd));
  if (it == d.windows.end()) return nullptr;
  return it->second;
}

// The result holds edge widths, not coordinates. WS_CAPTION is WS_BORDER | WS_DLGFRAME, so a
// caption counts only when both bits are set, and a captioned window without a thick frame gets
// the 3-pixel dialog frame. WS_OVERLAPPEDWINDOW, with a thick frame and a caption, gives {4, 22,
// 4, 4}; a client edge adds 2 on every side.
RECT ClientInset(DWORD style, DWORD exStyle) {
  int b = 0;
  if (style & WS_THICKFRAME)
    b = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    b = 3;
  else if (style & WS_BORDER)
    b = 1;
  if (exStyle & WS_EX_CLIENTEDGE) b += 2;
  int caption = (style & WS_CAPTION) == WS_CAPTION ? ((exStyle & WS_EX_TOOLWINDOW) ? 15 : 18) : 0;
  return RECT{b, b + caption, b, b};
}

POINT ClientOriginOnScreen(const Window& w) {
  RECT r = WindowScreenRect(w);
  RECT in = ClientInset(w.style, w.exStyle);
  return POINT{r.left + in.left, r.top + in.top};
}

// Window trees may be as deep as their creator makes them: walks up and down them are loops.
RECT WindowScreenRect(const Window& w) {
  // A window's rect is in its parent's client coordinates, and a top-level window's rect is in
  // screen coordinates. Each ancestor's client origin is added in turn. A child at {5, 5, 25, 25}
  // in a top-level window at {100, 100, 300, 300} with inset {4, 22, 4, 4} lands at {109, 127,
  // 129, 147}.
  RECT r = w.rect;
  for (auto p = w.parent ? FindWindowPtr(w.parent) : nullptr; p;
       p = p->parent ? FindWindowPtr(p->parent) : nullptr) {
    RECT in = ClientInset(p->style, p->exStyle);
    LONG dx = p->rect.left + in.left, dy = p->rect.top + in.top;
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  }
  return r;
}

SIZE ClientSize(const Window& w) {
  RECT in = ClientInset(w.style, w.exStyle);
  // Insets larger than the window give 0 rather than a negative size.
  return SIZE{std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right),
              std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom)};
}

bool IsVisibleLocked(const Window& w) {
  // A window is visible only when it and every ancestor are visible and not minimised. An ancestor
  // missing from the table counts as hidden.
  if (!(w.style & WS_VISIBLE) || (w.style & WS_MINIMIZE)) return false;
  for (HWND up = w.parent; up;) {
    auto p = FindWindowPtr(up);
    if (!p || !(p->style & WS_VISIBLE) || (p->style & WS_MINIMIZE)) return false;
    up = p->parent;
  }
  return true;
}

std::vector<HWND>& SiblingList(Window& w) {
  // A window whose parent is not in the table falls back to the top-level list.
  if (w.parent)
    if (auto p = FindWindowPtr(w.parent)) return p->children;
  return D().topLevel;
}

void RemoveFrom(std::vector<HWND>& v, HWND h) {
  v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

namespace {

bool IsTopmost(HWND h) {
  auto w = FindWindowPtr(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// The window and its descendants, parents before their children.
void CollectTree(HWND root, std::vector<HWND>& out) {
  // Children are pushed in reverse so they come off the stack in z-order. Handles no longer in the
  // table are skipped along with their subtrees.
  std::vector<HWND> todo{root};
  while (!todo.empty()) {
    HWND h = todo.back();
    todo.pop_back();
    auto w = FindWindowPtr(h);
    if (!w) continue;
    out.push_back(h);
    todo.insert(todo.end(), w->children.rbegin(), w->children.rend());
  }
}

}  // namespace

void PlaceTopLevelAtTop(Window& w) {
  auto& list = D().topLevel;
  RemoveFrom(list, w.handle);
  auto pos = list.begin();
  // A window without WS_EX_TOPMOST goes just below the run of topmost windows at the head. With
  // [T1, T2, A] where T1 and T2 are topmost, placing B gives [T1, T2, B, A].
  if (!(w.exStyle & WS_EX_TOPMOST))
    while (pos != list.end() && IsTopmost(*pos)) ++pos;
  list.insert(pos, w.handle);
}

// This runs under its caller's lock, as Restack holds it. Owned windows already above their owner
// stay where they are, and each one found below the owner is moved to just above it.
void RaiseOwned(HWND owner) {
  auto& d = D();
  std::vector<HWND> owned;
  for (HWND h : d.topLevel) {
    auto w = FindWindowPtr(h);
    if (w && w->owner == owner) owned.push_back(h);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    auto& list = d.topLevel;
    auto ownerPos = std::find(list.begin(), list.end(), owner);
    auto selfPos = std::find(list.begin(), list.end(), *it);
    if (ownerPos != list.end() && selfPos > ownerPos) {
      list.erase(selfPos);
      // The owner is searched for again because the erase shifted the list and invalidated
      // ownerPos.
      ownerPos = std::find(list.begin(), list.end(), owner);
      list.insert(ownerPos, *it);
    }
  }
}

}  // namespace host::win

using namespace host::win;

DWORD GetLastError() { return host::win::tLastError; }
void SetLastError(DWORD code) { host::win::tLastError = code; }

// ---- Creation and destruction -------------------------------------------------

namespace {

// A child's parent as given; a popup's owner is the top-level window above
// the one given. False, with the error set, when the handle is no window.
bool ResolveParentLocked(HWND parent, DWORD style, std::shared_ptr<Window>& out) {
  if (parent) out = FindWindowPtr(parent);
  if (!(style & WS_CHILD))
    while (out && out->parent) out = FindWindowPtr(out->parent);
  if ((parent || (style & WS_CHILD)) && !out) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

void ResolveDefaultPlacement(int& x, int& y, int& width, int& height) {
  // Each coordinate left at CW_USEDEFAULT becomes 0, and a default width or height becomes 400 or
  // 300; other values are kept. (CW_USEDEFAULT, 50, CW_USEDEFAULT, 120) gives (0, 50, 400, 120).
  if (x == CW_USEDEFAULT) x = 0, y = (y == CW_USEDEFAULT ? 0 : y);
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT) width = 400, height = (height == CW_USEDEFAULT ? 300 : height);
  if (height == CW_USEDEFAULT) height = 300;
}

// Gives the window its handle and links it into the table and the tree,
// at the top of its siblings.
void AddWindowLocked(const std::shared_ptr<Window>& w, Window* parent, HMENU menu) {
  auto& d = D();
  w->handle = HandleFromValue<HWND>(d.nextHandle);
  d.nextHandle += 2;
  // A child's menu argument becomes its id. The parent is non-null here because
  // ResolveParentLocked refused any child without one.
  if (w->style & WS_CHILD) {
    w->parent = parent->handle;
    w->id = static_cast<LONG_PTR>(HandleValue(menu));
    parent->children.insert(parent->children.begin(), w->handle);
  } else {
    w->owner = parent ? parent->handle : nullptr;
    // A window owned by a topmost one is topmost too: it stays above its owner.
    if (parent && (parent->exStyle & WS_EX_TOPMOST)) w->exStyle |= WS_EX_TOPMOST;
    // PlaceTopLevelAtTop then takes the window out again and puts it below the topmost band,
    // unless it is topmost itself.
    d.topLevel.insert(d.topLevel.begin(), w->handle);
    PlaceTopLevelAtTop(*w);
  }
  w->cls->windows++;
  d.windows[HandleValue(w->handle)] = w;
}

// WM_NCCREATE and WM_CREATE; a window that refuses either is destroyed.
bool SendCreationMessages(HWND h, CREATESTRUCT& cs) {
  // A zero answer to WM_NCCREATE or -1 to WM_CREATE refuses the window. A handler may also destroy
  // the window, which the IsWindow checks catch.
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return false;
  }
  if (!IsWindow(h)) return false;
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return false;
  }
  return IsWindow(h);
}

// The first WM_SIZE and WM_MOVE; the whole client area waits to be painted.
void SendInitialSizeAndMove(HWND h, int x, int y) {
  RECT rc;
  GetClientRect(h, &rc);
  SendMessage(h, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
  // The pending update covers the whole client area and is set under the desktop lock, as
  // InvalidateClient does.
  if (auto p = FindWindowPtr(h)) {
    Lock lock(D().mutex);
    p->update = RECT{0, 0, rc.right, rc.bottom};
    p->erase = true;
  }
  // WM_MOVE carries x and y as resolved, which are the window's top-left corner, not its client
  // origin.
  SendMessage(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::string_view windowName,
                    DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
  EnsureSystemClasses();
  if (!(style & WS_CHILD)) EnsureWindowedModalBoxes();
  auto w = std::make_shared<Window>();
  w->queue = CurrentQueue();
  // The copies give CREATESTRUCT terminated strings that stay valid through all creation messages.
  std::string nameCopy(windowName), classCopy(className);
  {
    Lock lock(D().mutex);
    w->cls = FindClassLocked(className, instance, false);
    if (!w->cls) {
      SetError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<Window> parentWin;
    if (!ResolveParentLocked(parent, style, parentWin)) return nullptr;
    ResolveDefaultPlacement(x, y, width, height);
    // The window is created hidden and shown at the end by ShowWindow, so a WS_VISIBLE style sends
    // WM_SHOWWINDOW after WM_CREATE.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->proc = w->cls->proc;
    w->instance = instance;
    // Extra bytes are rounded up to whole slots: 10 bytes with an 8-byte LONG_PTR make 2 slots,
    // all 0.
    w->extra.assign((w->cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    AddWindowLocked(w, parentWin.get(), menu);
  }
  // Creation messages are sent after the lock is released, since handlers call back into the
  // window system.
  if (!(style & WS_CHILD)) StartBroadcastListener();
  HWND h = w->handle;
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = w->parent ? w->parent : w->owner;
  cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = nameCopy.c_str();
  cs.lpszClass = classCopy.c_str();
  cs.dwExStyle = exStyle;
  if (!SendCreationMessages(h, cs)) return nullptr;
  SendInitialSizeAndMove(h, x, y);
  if (style & WS_VISIBLE) ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  // A handler may have destroyed the window while it was being shown.
  return IsWindow(h) ? h : nullptr;
}

namespace {

std::vector<HWND> ChildrenOf(HWND h) {
  auto w = FindWindowPtr(h);
  // This returns a copy, so handlers that add or remove children do not disturb a walk over the
  // list.
  return w ? w->children : std::vector<HWND>();
}

// Sends WM_DESTROY to a window and then to its children, parent first.
void SendDestroy(HWND root) {
  std::vector<HWND> todo{root};
  while (!todo.empty()) {
    HWND h = todo.back();
    todo.pop_back();
    SendMessage(h, WM_DESTROY, 0, 0);
    // The children are read after the message, so the walk sees any changes the handler made to
    // them.
    auto children = ChildrenOf(h);
    todo.insert(todo.end(), children.rbegin(), children.rend());
  }
}

// Sends WM_NCDESTROY to a window's children and then to the window, children first.
void SendNcDestroy(HWND root) {
  // Each level keeps a snapshot of its children and the index of the next one to visit, which
  // gives post-order without recursion.
  struct Level {
    HWND h;
    std::vector<HWND> children;
    std::size_t next = 0;
  };
  std::vector<Level> path;
  path.push_back({root, ChildrenOf(root)});
  while (!path.empty()) {
    if (path.back().next < path.back().children.size()) {
      HWND c = path.back().children[path.back().next++];
      path.push_back({c, ChildrenOf(c)});
      continue;
    }
    HWND h = path.back().h;
    path.pop_back();
    SendMessage(h, WM_NCDESTROY, 0, 0);
  }
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the thread whose queue owns the window may destroy it.
  if (w->queue != CurrentQueue()) {
    SetError(ERROR_WINDOW_OF_OTHER_THREAD);
    return FALSE;
  }
  // A destroy already under way, such as one reached again from a handler, reports success without
  // repeating anything.
  if (w->destroying) return TRUE;
  // Owned windows go first, as on the platform.
  std::vector<HWND> owned;
  {
    auto& d = D();
    Lock lock(d.mutex);
    std::vector<HWND> tree;
    CollectTree(hwnd, tree);
    // Marking the whole tree first keeps the windows being destroyed from being chosen for
    // activation.
    for (HWND t : tree)
      if (auto tw = FindWindowPtr(t)) tw->destroying = true;
    for (auto& [k, o] : d.windows)
      if (o->owner && std::find(tree.begin(), tree.end(), o->owner) != tree.end())
        owned.push_back(o->handle);
  }
  // Owned windows of any window in the tree are destroyed outside the lock, each through this full
  // path.
  for (HWND o : owned) DestroyWindow(o);
  // Hiding first passes activation and focus elsewhere while the window still exists.
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendDestroy(hwnd);
  SendNcDestroy(hwnd);
  auto& d = D();
  Lock lock(d.mutex);
  std::vector<HWND> tree;
  CollectTree(hwnd, tree);
  // Only the root is taken out of a sibling list; each descendant's entry disappears with its
  // parent's table entry.
  RemoveFrom(SiblingList(*w), hwnd);
  for (HWND t : tree) {
    auto tw = FindWindowPtr(t);
    if (!tw) continue;
    tw->cls->windows--;
    // Each window's timers and posted messages, and any queue or desktop state that names it, are
    // cleared before it leaves the table.
    auto& q = *tw->queue;
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const Timer& tm) { return tm.hwnd == t; }),
                   q.timers.end());
    q.posted.erase(
        std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == t; }),
        q.posted.end());
    if (q.focus == t) q.focus = nullptr;
    if (q.capture == t) q.capture = nullptr;
    if (q.active == t) q.active = nullptr;
    if (q.tracking.hwnd == t) q.tracking = {};
    if (d.foreground == t) d.foreground = nullptr;
    if (d.lastClickWindow == t) d.lastClickWindow = nullptr;
    RemoveFrom(d.topLevel, t);
    d.windows.erase(HandleValue(t));
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowPtr(hwnd) ? TRUE : FALSE; }

// Any ancestor counts, not only the direct parent. A window is not its own child, and owners are
// not followed.
BOOL IsChild(HWND parent, HWND hwnd) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowPtr(w->parent);
  }
  return FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  return w && IsVisibleLocked(*w);
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  // When the state did not change, no messages are sent; disabling a window that is already
  // disabled returns TRUE at once.
  if (wasDisabled == !enable) return wasDisabled;
  // A window being disabled ends what the mouse was doing in it (a pressed button, a drag).
  if (!enable) SendMessage(hwnd, WM_CANCELMODE, 0, 0);
  // Focus inside a window being disabled is dropped, not moved to another window.
  if (!enable && GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus()))) SetFocus(nullptr);
  SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

HWND GetParent(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A child answers with its parent and a popup with its owner. An overlapped window answers null
  // even when it has an owner.
  if (w->style & WS_CHILD) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  auto p = newParent ? FindWindowPtr(newParent) : nullptr;
  if (!w || (newParent && !p)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A window cannot become a child of its own descendant.
  for (auto a = p; a; a = a->parent ? FindWindowPtr(a->parent) : nullptr)
    if (a == w) return nullptr;
  // A refused move returns null without setting an error. The WS_CHILD bit of the style is left as
  // it was.
  HWND old = w->parent;
  // The screen rectangle is kept. Moving a window at screen {109, 127, 129, 147} under a parent
  // whose client origin is (200, 50) gives {-91, 77, -71, 97}.
  RECT screen = WindowScreenRect(*w);
  RemoveFrom(SiblingList(*w), hwnd);
  w->parent = newParent;
  if (p) {
    POINT o = ClientOriginOnScreen(*p);
    w->rect = RECT{screen.left - o.x, screen.top - o.y, screen.right - o.x, screen.bottom - o.y};
    p->children.insert(p->children.begin(), hwnd);
  } else {
    w->rect = screen;
    // Without a parent, the window goes to the very front of the top-level list, ahead of any
    // topmost windows.
    d.topLevel.insert(d.topLevel.begin(), hwnd);
  }
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  while (w->parent) w = FindWindowPtr(w->parent);
  // Any flag other than GA_PARENT first climbs to the top-level window; GA_ROOTOWNER then follows
  // owners while they exist in the table.
  if (flags == GA_ROOTOWNER)
    while (w->owner && FindWindowPtr(w->owner)) w = FindWindowPtr(w->owner);
  return w->handle;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  auto& list = SiblingList(*w);
  // The list runs from the top of the z-order, so GW_HWNDFIRST is the topmost sibling and
  // GW_HWNDNEXT is the one below.
  auto pos = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST:
      return list.front();
    case GW_HWNDLAST:
      return list.back();
    case GW_HWNDNEXT:
      return pos + 1 < list.end() ? *(pos + 1) : nullptr;
    case GW_HWNDPREV:
      return pos != list.begin() && pos != list.end() ? *(pos - 1) : nullptr;
  }
  return nullptr;
}

HWND GetDesktopWindow() { return HandleFromValue<HWND>(0x10000); }

HWND FindWindow(std::string_view className, std::string_view windowName) {
  auto& d = D();
  Lock lock(d.mutex);
  // Titles are compared as wide text and class names case-insensitively. An empty argument matches
  // anything, and the first top-level match in z-order wins.
  std::u16string title = AnsiToWide(windowName);
  for (HWND h : d.topLevel) {
    auto w = FindWindowPtr(h);
    if (!w) continue;
    if (!className.empty() && strcasecmp(w->cls->name.c_str(), std::string(className).c_str()) != 0)
      continue;
    if (!windowName.empty() && w->text != title) continue;
    return h;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return 0;
  // Every window reports this process.
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->queue->threadId;
}

namespace {
// The result is the first visible child in z-order whose screen rectangle holds the point, then
// the deepest such descendant within it. Right and bottom edges are excluded, WS_EX_TRANSPARENT
// children are passed over, and only each child's own WS_VISIBLE bit is checked.
HWND ChildAtLocked(const Window& parent, POINT screen) {
  for (HWND c : parent.children) {
    auto child = FindWindowPtr(c);
    if (!child) continue;
    auto& cw = *child;
    if (!(cw.style & WS_VISIBLE) || (cw.exStyle & WS_EX_TRANSPARENT)) continue;
    RECT r = WindowScreenRect(cw);
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
      if (HWND deeper = ChildAtLocked(cw, screen)) return deeper;
      return c;
    }
  }
  return nullptr;
}
}  // namespace

HWND WindowFromPoint(POINT pt) {
  auto& d = D();
  Lock lock(d.mutex);
  for (HWND h : d.topLevel) {
    auto top = FindWindowPtr(h);
    if (!top || !IsVisibleLocked(*top)) continue;
    auto& w = *top;
    // A top-level window's rect is already in screen coordinates.
    RECT r = w.rect;
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
      if (HWND c = ChildAtLocked(w, pt)) return c;
      return h;
    }
  }
  return nullptr;
}

// The point is in the parent's client coordinates, as are its children's rects. A point outside
// the client area gives null. Inside it, the first direct child in z-order that holds the point
// wins, hidden and disabled children included, and the parent itself is returned when none does.
HWND ChildWindowFromPoint(HWND parent, POINT clientPt) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(parent);
  if (!w) return nullptr;
  RECT rc;
  SIZE s = ClientSize(*w);
  rc = RECT{0, 0, s.cx, s.cy};
  if (clientPt.x < rc.left || clientPt.y < rc.top || clientPt.x >= rc.right ||
      clientPt.y >= rc.bottom)
    return nullptr;
  for (HWND c : w->children) {
    auto cw = FindWindowPtr(c);
    if (!cw) continue;
    RECT r = cw->rect;
    if (clientPt.x >= r.left && clientPt.x < r.right && clientPt.y >= r.top &&
        clientPt.y < r.bottom)
      return c;
  }
  return parent;
}
