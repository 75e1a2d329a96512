// Windows and classes: the handle table, the window tree, z-order, geometry, procedures.
#include "host/win/window_system.h"

#include <cairo.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "host/win/controls_internal.h"
#include "host/win/painting.h"
#include "platform/text.h"

namespace host::win {

Window::~Window() {
  if (surface) cairo_surface_destroy(surface);
}

Desktop& D() {
  static Desktop* d = new Desktop;  // outlives static destructors of loaded modules
  return *d;
}

namespace {
thread_local DWORD tLastError = 0;
// Procedures running on this thread, counted without the desktop's lock: a
// procedure sent from another thread nests on the receiving thread's stack.
thread_local int tProcedureDepth = 0;
}  // namespace

void SetError(DWORD code) { tLastError = code; }

bool AtProcedureNestingLimit() { return tProcedureDepth >= kMaxProcedureNesting; }

std::shared_ptr<Window> FindWindowPtr(HWND hwnd) {
  auto& d = D();
  Lock lock(d.mutex);
  auto it = d.windows.find(HandleValue(hwnd));
  if (it == d.windows.end()) return nullptr;
  return it->second;
}

WNDPROC MakeProcedure(Procedure proc) {
  auto& d = D();
  Lock lock(d.mutex);
  WNDPROC p = HandleFromValue<WNDPROC>(d.nextProc);
  d.nextProc += 0x10;
  d.procs[HandleValue(p)] = std::make_shared<Procedure>(std::move(proc));
  return p;
}

void ReleaseProcedure(WNDPROC proc) {
  auto& d = D();
  Lock lock(d.mutex);
  d.procs.erase(HandleValue(proc));
}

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

RECT WindowScreenRect(const Window& w) {
  RECT r = w.rect;
  if (w.parent) {
    if (auto p = FindWindowPtr(w.parent)) {
      POINT o = ClientOriginOnScreen(*p);
      r.left += o.x, r.right += o.x, r.top += o.y, r.bottom += o.y;
    }
  }
  return r;
}

void RegisterSystemClass(const char* name, UINT style, Procedure proc, HBRUSH background,
                         HCURSOR cursor) {
  WNDPROC p = MakeProcedure(std::move(proc));
  auto& d = D();
  Lock lock(d.mutex);
  for (auto& c : d.classes)
    if (c->system && strcasecmp(c->name.c_str(), name) == 0) return;
  auto c = std::make_shared<WindowClass>();
  c->name = name;
  c->style = style;
  c->proc = p;
  c->background = background;
  c->cursor = cursor;
  c->atom = d.nextAtom++;
  c->system = true;
  d.classes.push_back(c);
}

namespace {

LRESULT DefaultProcThunk(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

std::shared_ptr<WindowClass> FindClassLocked(std::string_view name, HINSTANCE instance,
                                             bool exactInstance) {
  auto& d = D();
  std::string n(name);
  std::shared_ptr<WindowClass> any;
  for (auto& c : d.classes) {
    if (strcasecmp(c->name.c_str(), n.c_str()) != 0) continue;
    if (c->instance == instance) return c;
    if (!exactInstance && (c->system || (c->style & CS_GLOBALCLASS) || !any)) any = c;
  }
  return exactInstance ? nullptr : any;
}

void NormaliseRect(RECT& r) {
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
}

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  NormaliseRect(r);
  return r;
}

SIZE ClientSize(const Window& w) {
  RECT in = ClientInset(w.style, w.exStyle);
  return SIZE{std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right),
              std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom)};
}

std::vector<HWND>& SiblingList(Window& w) {
  if (w.parent)
    if (auto p = FindWindowPtr(w.parent)) return p->children;
  return D().topLevel;
}

void RemoveFrom(std::vector<HWND>& v, HWND h) {
  v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

bool IsTopmost(HWND h) {
  auto w = FindWindowPtr(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Places a top-level window at the top of its band (topmost or not).
void PlaceTopLevelAtTop(Window& w) {
  auto& list = D().topLevel;
  RemoveFrom(list, w.handle);
  auto pos = list.begin();
  if (!(w.exStyle & WS_EX_TOPMOST))
    while (pos != list.end() && IsTopmost(*pos)) ++pos;
  list.insert(pos, w.handle);
}

// Owned windows stay above their owner, as the platform keeps them.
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
      ownerPos = std::find(list.begin(), list.end(), owner);
      list.insert(ownerPos, *it);
    }
  }
}

void CollectTree(HWND h, std::vector<HWND>& out) {
  auto w = FindWindowPtr(h);
  if (!w) return;
  out.push_back(h);
  for (HWND c : w->children) CollectTree(c, out);
}

bool VisibleChain(const Window& w) {
  if (!(w.style & WS_VISIBLE) || (w.style & WS_MINIMIZE)) return false;
  if (!w.parent) return true;
  auto p = FindWindowPtr(w.parent);
  return p && VisibleChain(*p);
}

}  // namespace

bool IsVisibleLocked(const Window& w) { return VisibleChain(w); }

void EnsureSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterEditClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterToolbarClass();
    RegisterTooltipClass();
    RegisterModalBoxClass();
  });
}

}  // namespace host::win

using namespace host::win;

DWORD GetLastError() { return host::win::tLastError; }
void SetLastError(DWORD code) { host::win::tLastError = code; }

// ---- Procedures -------------------------------------------------------------

WNDPROC BindWndProc(const WndProcBinding* binding) {
  if (!binding) return nullptr;
  auto& d = D();
  Lock lock(d.mutex);
  WNDPROC p = HandleFromValue<WNDPROC>(d.nextProc);
  d.nextProc += 0x10;
  d.bindings[HandleValue(p)] = binding;
  return p;
}

const WndProcBinding* UnbindWndProc(WNDPROC proc) {
  auto& d = D();
  Lock lock(d.mutex);
  auto it = d.bindings.find(HandleValue(proc));
  if (it == d.bindings.end()) return nullptr;
  const WndProcBinding* b = it->second;
  d.bindings.erase(it);
  return b;
}

WNDPROC WndProcFromFunction(LRESULT (*fn)(HWND, UINT, WPARAM, LPARAM)) {
  if (!fn) return nullptr;
  {
    auto& d = D();
    Lock lock(d.mutex);
    auto it = d.functionProcs.find(fn);
    if (it != d.functionProcs.end()) return it->second;
  }
  WNDPROC p = MakeProcedure(fn);
  auto& d = D();
  Lock lock(d.mutex);
  d.functionProcs.emplace(fn, p);
  return d.functionProcs[fn];
}

WNDPROC DefWindowProcPtr() {
  static WNDPROC p = WndProcFromFunction(&host::win::DefaultProcThunk);
  return p;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (AtProcedureNestingLimit()) {
    SetError(ERROR_STACK_OVERFLOW);
    return 0;
  }
  WndProcBinding binding;
  std::shared_ptr<Procedure> fn;
  {
    auto& d = D();
    Lock lock(d.mutex);
    auto b = d.bindings.find(HandleValue(proc));
    if (b != d.bindings.end()) {
      binding = *b->second;
    } else {
      auto f = d.procs.find(HandleValue(proc));
      if (f == d.procs.end()) {
        SetError(ERROR_INVALID_PARAMETER_WIN);
        return 0;
      }
      fn = f->second;
    }
  }
  if (!fn && !binding.method) return 0;
  struct Nesting {
    Nesting() { ++tProcedureDepth; }
    ~Nesting() { --tProcedureDepth; }
  } nesting;
  if (fn) return (*fn)(hwnd, msg, wParam, lParam);
  return binding.method(binding.object, hwnd, msg, wParam, lParam);
}

// ---- Classes ----------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return 0;
  }
  WNDPROC proc = wc->lpfnWndProc ? wc->lpfnWndProc : DefWindowProcPtr();
  auto& d = D();
  Lock lock(d.mutex);
  if (FindClassLocked(wc->lpszClassName, wc->hInstance, true)) {
    SetError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = proc;
  c->clsExtra = std::max(0, wc->cbClsExtra);
  c->wndExtra = std::max(0, wc->cbWndExtra);
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->atom = d.nextAtom++;
  d.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClass(std::string_view className, HINSTANCE instance) {
  auto& d = D();
  Lock lock(d.mutex);
  auto c = FindClassLocked(className, instance, true);
  if (!c || c->system) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (c->windows > 0) {
    SetError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  d.classes.erase(std::remove(d.classes.begin(), d.classes.end(), c), d.classes.end());
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, std::string_view className, WNDCLASS* wc) {
  EnsureSystemClasses();
  auto& d = D();
  Lock lock(d.mutex);
  auto c = FindClassLocked(className, instance, false);
  if (!c || (!c->system && c->instance != instance && !(c->style & CS_GLOBALCLASS))) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (wc) {
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = c->name.c_str();
  }
  return TRUE;
}

std::string GetClassName(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  return w ? w->cls->name : std::string();
}

// ---- Creation and destruction -------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, std::string_view className, std::string_view windowName,
                    DWORD style, int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
  EnsureSystemClasses();
  if (!(style & WS_CHILD)) EnsureWindowedModalBoxes();
  auto queue = CurrentQueue();
  auto w = std::make_shared<Window>();
  std::string nameCopy(windowName), classCopy(className);
  {
    auto& d = D();
    Lock lock(d.mutex);
    auto cls = FindClassLocked(className, instance, false);
    if (!cls) {
      SetError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<Window> parentWin;
    if (parent) {
      parentWin = FindWindowPtr(parent);
      if (!parentWin) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if ((style & WS_CHILD) && !parentWin) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (!(style & WS_CHILD) && parentWin) {
      // The owner of a popup is always a top-level window.
      while (parentWin && parentWin->parent) parentWin = FindWindowPtr(parentWin->parent);
      if (!parentWin) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    if (x == CW_USEDEFAULT) x = 0, y = (y == CW_USEDEFAULT ? 0 : y);
    if (y == CW_USEDEFAULT) y = 0;
    if (width == CW_USEDEFAULT) width = 400, height = (height == CW_USEDEFAULT ? 300 : height);
    if (height == CW_USEDEFAULT) height = 300;
    w->handle = HandleFromValue<HWND>(d.nextHandle);
    d.nextHandle += 2;
    w->cls = cls;
    w->queue = queue;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (style & WS_CHILD) {
      w->parent = parentWin->handle;
      w->id = static_cast<LONG_PTR>(HandleValue(menu));
      parentWin->children.insert(parentWin->children.begin(), w->handle);
    } else {
      w->owner = parentWin ? parentWin->handle : nullptr;
      d.topLevel.insert(d.topLevel.begin(), w->handle);
      PlaceTopLevelAtTop(*w);
    }
    w->proc = cls->proc;
    w->instance = instance;
    w->extra.assign((cls->wndExtra + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
    cls->windows++;
    d.windows[HandleValue(w->handle)] = w;
  }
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
  if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  RECT rc;
  GetClientRect(h, &rc);
  SendMessage(h, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
  {
    auto& d = D();
    Lock lock(d.mutex);
    if (auto p = FindWindowPtr(h)) {
      p->update = RECT{0, 0, rc.right, rc.bottom};
      p->erase = true;
    }
  }
  SendMessage(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  if (style & WS_VISIBLE) ShowWindow(h, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  return IsWindow(h) ? h : nullptr;
}

namespace {

// Sends WM_DESTROY to a window and then to its children, parent first.
void SendDestroy(HWND h) {
  SendMessage(h, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  if (auto w = FindWindowPtr(h)) children = w->children;
  for (HWND c : children) SendDestroy(c);
}

void SendNcDestroy(HWND h) {
  std::vector<HWND> children;
  if (auto w = FindWindowPtr(h)) children = w->children;
  for (HWND c : children) SendNcDestroy(c);
  SendMessage(h, WM_NCDESTROY, 0, 0);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->queue != CurrentQueue()) {
    SetError(ERROR_WINDOW_OF_OTHER_THREAD);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  // Owned windows go first, as on the platform.
  std::vector<HWND> owned;
  {
    auto& d = D();
    Lock lock(d.mutex);
    std::vector<HWND> tree;
    CollectTree(hwnd, tree);
    for (HWND t : tree)
      if (auto tw = FindWindowPtr(t)) tw->destroying = true;
    for (auto& [k, o] : d.windows)
      if (o->owner && std::find(tree.begin(), tree.end(), o->owner) != tree.end())
        owned.push_back(o->handle);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendDestroy(hwnd);
  SendNcDestroy(hwnd);
  auto& d = D();
  Lock lock(d.mutex);
  std::vector<HWND> tree;
  CollectTree(hwnd, tree);
  RemoveFrom(SiblingList(*w), hwnd);
  for (HWND t : tree) {
    auto tw = FindWindowPtr(t);
    if (!tw) continue;
    tw->cls->windows--;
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
  return w && VisibleChain(*w);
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
  if (wasDisabled == !enable) return wasDisabled;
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
  HWND old = w->parent;
  RECT screen = WindowScreenRect(*w);
  RemoveFrom(SiblingList(*w), hwnd);
  w->parent = newParent;
  if (p) {
    POINT o = ClientOriginOnScreen(*p);
    w->rect = RECT{screen.left - o.x, screen.top - o.y, screen.right - o.x, screen.bottom - o.y};
    p->children.insert(p->children.begin(), hwnd);
  } else {
    w->rect = screen;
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
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->queue->threadId;
}

namespace {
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
    if (!top || !VisibleChain(*top)) continue;
    auto& w = *top;
    RECT r = w.rect;
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
      if (HWND c = ChildAtLocked(w, pt)) return c;
      return h;
    }
  }
  return nullptr;
}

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

// ---- Showing, placing, z-order -------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  bool child = (w->style & WS_CHILD) != 0;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      bool wasMin = (w->style & WS_MINIMIZE) != 0;
      w->style |= WS_MINIMIZE | WS_VISIBLE;
      if (!wasMin) SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      if (GetActiveWindow() == hwnd) {
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
      }
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (w->style & WS_MINIMIZE) {
        w->style &= ~WS_MINIMIZE;
        RECT rc;
        GetClientRect(hwnd, &rc);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      [[fallthrough]];
    default: {
      bool activate = !child && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA;
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                       (activate ? 0 : (SWP_NOACTIVATE | SWP_NOZORDER)));
      return wasVisible;
    }
  }
}

BOOL IsIconic(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
  {
    auto& d = D();
    Lock lock(d.mutex);
    if (flags & SWP_NOMOVE) pos.x = w->rect.left, pos.y = w->rect.top;
    if (flags & SWP_NOSIZE)
      pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
  }
  if (!(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || !(flags & SWP_NOSIZE) ||
      !(flags & SWP_NOMOVE))
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!IsWindow(hwnd)) return FALSE;
  bool sized = false, moved = false;
  {
    auto& d = D();
    Lock lock(d.mutex);
    RECT old = w->rect;
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
      pos.cx = std::max(0, pos.cx);
      pos.cy = std::max(0, pos.cy);
      w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
      moved = old.left != w->rect.left || old.top != w->rect.top;
      sized = (old.right - old.left) != pos.cx || (old.bottom - old.top) != pos.cy;
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    if (!(flags & SWP_NOZORDER)) {
      auto& list = SiblingList(*w);
      HWND after = pos.hwndInsertAfter;
      if (!w->parent) {
        if (after == HWND_TOPMOST) {
          w->exStyle |= WS_EX_TOPMOST;
          after = HWND_TOP;
        } else if (after == HWND_NOTOPMOST) {
          w->exStyle &= ~WS_EX_TOPMOST;
          after = HWND_TOP;
        } else if (after == HWND_BOTTOM) {
          w->exStyle &= ~WS_EX_TOPMOST;
        }
      } else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        after = HWND_TOP;
      }
      if (after == HWND_TOP) {
        if (w->parent) {
          RemoveFrom(list, hwnd);
          list.insert(list.begin(), hwnd);
        } else {
          PlaceTopLevelAtTop(*w);
        }
      } else if (after == HWND_BOTTOM) {
        RemoveFrom(list, hwnd);
        list.push_back(hwnd);
      } else if (after != hwnd && std::find(list.begin(), list.end(), after) != list.end()) {
        RemoveFrom(list, hwnd);
        list.insert(std::find(list.begin(), list.end(), after) + 1, hwnd);
      }
      if (!w->parent && !(flags & SWP_NOOWNERZORDER) && after != HWND_BOTTOM) RaiseOwned(hwnd);
    }
    if (sized) {
      SIZE s = ClientSize(*w);
      w->update = RECT{0, 0, s.cx, s.cy};
      w->erase = true;
    }
    if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOREDRAW)) {
      SIZE s = ClientSize(*w);
      w->update = RECT{0, 0, s.cx, s.cy};
      w->erase = true;
    }
  }
  if (sized) EnsureSurface(*w);
  if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE))
    SetActiveWindow(hwnd);
  if (flags & SWP_HIDEWINDOW) {
    // Activation passes to the owner, else to the next window of the thread.
    if (GetActiveWindow() == hwnd) {
      HWND next = nullptr;
      {
        auto& d = D();
        Lock lock(d.mutex);
        auto usable = [&](HWND c) {
          auto cw = FindWindowPtr(c);
          return c != hwnd && cw && cw->queue == w->queue && !cw->destroying &&
                 VisibleChain(*cw) && !(cw->style & WS_DISABLED);
        };
        if (w->owner && usable(w->owner)) next = w->owner;
        for (HWND c : d.topLevel)
          if (!next && usable(c)) next = c;
      }
      SetActiveWindow(next);
    }
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
  }
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) || sized)
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
  Wake(*w->queue);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (hwnd == GetDesktopWindow() && rect) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w || !rect) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = WindowScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  if (hwnd == GetDesktopWindow() && rect) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w || !rect) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SIZE s = ClientSize(*w);
  *rect = RECT{0, 0, s.cx, s.cy};
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  auto& d = D();
  Lock lock(d.mutex);
  POINT a{0, 0}, b{0, 0};
  if (from) {
    auto w = FindWindowPtr(from);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    a = ClientOriginOnScreen(*w);
  }
  if (to) {
    auto w = FindWindowPtr(to);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    b = ClientOriginOnScreen(*w);
  }
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  SetError(0);
  return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  MapWindowPoints(hwnd, nullptr, pt, 1);
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt || !IsWindow(hwnd)) return FALSE;
  MapWindowPoints(nullptr, hwnd, pt, 1);
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, std::nullptr_t,
                   RECT* update, UINT flags) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR_REGION;
  }
  RECT area, uncovered{};
  std::vector<std::pair<HWND, RECT>> moves;
  {
    auto& d = D();
    Lock lock(d.mutex);
    SIZE s = ClientSize(*w);
    area = scroll ? Intersect(*scroll, RECT{0, 0, s.cx, s.cy}) : RECT{0, 0, s.cx, s.cy};
    if (clip) area = Intersect(area, *clip);
    if (flags & SW_SCROLLCHILDREN) {
      for (HWND c : w->children) {
        auto cw = FindWindowPtr(c);
        if (!cw || (scroll && RectEmpty(Intersect(cw->rect, *scroll)))) continue;
        moves.emplace_back(c, cw->rect);
      }
    }
    if (dx || dy) {
      RECT shifted{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
      // The part of the area that the shifted content no longer covers.
      if (dx > 0)
        uncovered = Union(uncovered, RECT{area.left, area.top, std::min(area.right, area.left + dx),
                                          area.bottom});
      if (dx < 0)
        uncovered = Union(uncovered, RECT{std::max(area.left, area.right + dx), area.top,
                                          area.right, area.bottom});
      if (dy > 0)
        uncovered = Union(
            uncovered, RECT{area.left, area.top, area.right, std::min(area.bottom, area.top + dy)});
      if (dy < 0)
        uncovered = Union(uncovered, RECT{area.left, std::max(area.top, area.bottom + dy),
                                          area.right, area.bottom});
      (void)shifted;
    }
  }
  if (dx || dy) ScrollSurface(*w, area, dx, dy);
  for (auto& [c, r] : moves)
    if (dx || dy)
      SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (update) *update = uncovered;
  if ((flags & SW_INVALIDATE) && !RectEmpty(uncovered))
    InvalidateRect(hwnd, &uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
  return RectEmpty(uncovered) ? NULLREGION : SIMPLEREGION;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto& d = D();
  Lock lock(d.mutex);
  std::vector<std::shared_ptr<Window>> targets;
  if (!hwnd) {
    for (auto& [k, w] : d.windows) targets.push_back(w);
    rect = nullptr;
  } else {
    auto w = FindWindowPtr(hwnd);
    if (!w) {
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    targets.push_back(w);
  }
  for (auto& w : targets) {
    SIZE s = ClientSize(*w);
    RECT all{0, 0, s.cx, s.cy};
    RECT r = rect ? Intersect(*rect, all) : all;
    if (RectEmpty(r)) continue;
    w->update = Union(w->update, r);
    if (erase) w->erase = true;
    Wake(*w->queue);
  }
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  // The update area is kept as one rectangle: validating part of it keeps the rest whole.
  if (!rect || (rect->left <= w->update.left && rect->top <= w->update.top &&
                rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
    w->update = RECT{};
    w->erase = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->update;
  return !RectEmpty(w->update);
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  if (!w) return FALSE;
  bool pending;
  {
    auto& d = D();
    Lock lock(d.mutex);
    pending = !RectEmpty(w->update) && VisibleChain(*w);
  }
  if (pending) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// ---- Text and window data ------------------------------------------------------

BOOL SetWindowText(HWND hwnd, std::string_view text) {
  std::string copy(text);
  return IsWindow(hwnd) && SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

std::string GetWindowText(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  if (n <= 0) return {};
  std::string buf(static_cast<std::size_t>(n) + 1, '\0');
  LRESULT got = SendMessage(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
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
  auto w = FindWindowPtr(hwnd);
  if (!w) return {};
  // Controls keep their own text; the default keeps the window's.
  return AnsiToWide(GetWindowText(hwnd));
}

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
  if (index >= 0 && static_cast<std::size_t>(index) % sizeof(LONG_PTR) == 0 &&
      static_cast<std::size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
    return w->extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)];
  SetError(ERROR_INVALID_PARAMETER_WIN);
  return 0;
}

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
  if (index >= 0 && static_cast<std::size_t>(index) % sizeof(LONG_PTR) == 0 &&
      static_cast<std::size_t>(index) / sizeof(LONG_PTR) < w->extra.size())
    return std::exchange(w->extra[static_cast<std::size_t>(index) / sizeof(LONG_PTR)], value);
  SetError(ERROR_INVALID_PARAMETER_WIN);
  return 0;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(parent);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (auto cw = FindWindowPtr(c); cw && cw->id == id) return c;
  return nullptr;
}

// ---- The default window procedure ------------------------------------------------

namespace {

LRESULT HitTest(HWND hwnd, POINT pt) {
  auto& d = D();
  Lock lock(d.mutex);
  auto w = FindWindowPtr(hwnd);
  if (!w) return HTNOWHERE;
  RECT r = WindowScreenRect(*w);
  if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return HTNOWHERE;
  POINT c = ClientOriginOnScreen(*w);
  SIZE s = ClientSize(*w);
  if (pt.x >= c.x && pt.x < c.x + s.cx && pt.y >= c.y && pt.y < c.y + s.cy) return HTCLIENT;
  RECT in = ClientInset(w->style, w->exStyle);
  if (w->style & WS_THICKFRAME) {
    bool left = pt.x < r.left + 4, right = pt.x >= r.right - 4;
    bool top = pt.y < r.top + 4, bottom = pt.y >= r.bottom - 4;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < r.top + in.top) return HTCAPTION;
  return HTBORDER;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowPtr(hwnd);
  if (!w) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) {
        auto& d = D();
        Lock lock(d.mutex);
        w->text = AnsiToWide(cs->lpszName);
      }
      return TRUE;
    }
    case WM_NCHITTEST:
      return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      {
        auto& d = D();
        Lock lock(d.mutex);
        w->text = lParam ? AnsiToWide(reinterpret_cast<const char*>(lParam)) : std::u16string();
      }
      if ((w->style & WS_CAPTION) == WS_CAPTION) SendMessage(hwnd, WM_NCPAINT, 1, 0);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      std::string text;
      {
        auto& d = D();
        Lock lock(d.mutex);
        text = WideToAnsi(w->text);
      }
      std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      auto& d = D();
      Lock lock(d.mutex);
      return static_cast<LRESULT>(WideToAnsi(w->text).size());
    }
    case WM_ERASEBKGND:
      return EraseWithClassBrush(hwnd, HandleFromValue<HDC>(wParam)) ? 1 : 0;
    case WM_PAINT:
      PaintNothing(hwnd);
      return 0;
    case WM_NCPAINT:
      PaintFrame(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE)) {
        RECT r;
        {
          auto& d = D();
          Lock lock(d.mutex);
          r = w->rect;
          RECT in = ClientInset(w->style, w->exStyle);
          r.left += in.left, r.top += in.top;
        }
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        SendMessage(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(rc.right), static_cast<WORD>(rc.bottom)));
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
          StartTracking(hwnd, HTCAPTION);
          return 0;
        case SC_SIZE: {
          static constexpr LRESULT kEdgeHit[] = {HTBOTTOMRIGHT, HTLEFT,       HTRIGHT,
                                                 HTTOP,         HTTOPLEFT,    HTTOPRIGHT,
                                                 HTBOTTOM,      HTBOTTOMLEFT, HTBOTTOMRIGHT};
          StartTracking(hwnd, kEdgeHit[std::min<WPARAM>(wParam & 0xF, 8)]);
          return 0;
        }
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
      }
      return 0;
    case WM_NCLBUTTONDOWN: {
      switch (wParam) {
        case HTCAPTION:
          SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + 2, lParam);
          break;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
          break;
      }
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_NCACTIVATE:
      PaintFrame(hwnd);
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
      return static_cast<LRESULT>(HandleValue(DefaultControlBrush(msg)));
    case WM_SETCURSOR:
    case WM_GETMINMAXINFO:
      return 0;
  }
  return 0;
}
