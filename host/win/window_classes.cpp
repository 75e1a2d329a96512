// Window classes: the host's own and those a module registers.
#include <strings.h>

#include <algorithm>
#include <mutex>

#include "host/win/combo_box_internal.h"
#include "host/win/controls_internal.h"
#include "host/win/dialogs_internal.h"
#include "host/win/menu_window.h"
#include "host/win/remote_driver.h"
#include "host/win/window_system.h"
#include "platform/controls.h"

namespace host::win {

void RegisterSystemClass(const char* name, UINT style, Procedure proc, HBRUSH background,
                         HCURSOR cursor) {
  // Built before the lock is taken.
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
  // Atoms come from one shared counter that only increases, so each class added here gets a new
  // one.
  c->atom = d.nextAtom++;
  c->system = true;
  d.classes.push_back(c);
}

// The caller must hold d.mutex. An exact instance match is returned at once; otherwise, unless
// exactInstance is set, a fallback is kept: a system or CS_GLOBALCLASS class replaces any earlier
// candidate, and another class is taken only when there is none. For a query from module B, a
// non-global "edit" from module A followed by the system "EDIT" gives the system class.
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

void EnsureSystemClasses() {
  static std::once_flag once;
  // Runs once per process; the remote driver is set up after all the built-in classes exist.
  std::call_once(once, [] {
    RegisterEditClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterToolbarClass();
    RegisterTooltipClass();
    RegisterModalBoxClass();
    RegisterMenuWindowClass();
    RegisterDialogClass();
    RegisterComboBoxClass();
    RegisterTabClass();
    RegisterPanelClass();
    RegisterBevelClass();
    EnsureRemoteDriver();
  });
}

}  // namespace host::win

using namespace host::win;

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return 0;
  }
  // A null procedure falls back to the default window procedure.
  WNDPROC proc = wc->lpfnWndProc ? wc->lpfnWndProc : DefWindowProcPtr();
  auto& d = D();
  Lock lock(d.mutex);
  // The same name under another instance is allowed; only the same name and instance is rejected.
  if (FindClassLocked(wc->lpszClassName, wc->hInstance, true)) {
    SetError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = proc;
  // Negative extra byte counts become 0.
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
  // System classes cannot be unregistered.
  if (!c || c->system) {
    SetError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class with live windows stays registered.
  if (c->windows > 0) {
    SetError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  d.classes.erase(std::remove(d.classes.begin(), d.classes.end(), c), d.classes.end());
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, std::string_view className, WNDCLASS* wc) {
  // The built-in classes are made to exist before the lookup.
  EnsureSystemClasses();
  auto& d = D();
  Lock lock(d.mutex);
  auto c = FindClassLocked(className, instance, false);
  // A fallback class that belongs to another module is rejected unless it is global.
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
    // Points into the stored class name.
    wc->lpszClassName = c->name.c_str();
  }
  return TRUE;
}

std::string GetClassName(HWND hwnd) {
  auto w = FindWindowPtr(hwnd);
  // An unknown window gives an empty name.
  return w ? w->cls->name : std::string();
}

// The control classes are there from the start; asking for them is harmless.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
  // dwSize has to equal the structure size; anything else fails without registering anything.
  if (!icc || icc->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  EnsureSystemClasses();
  return TRUE;
}

void InitCommonControls() { EnsureSystemClasses(); }
