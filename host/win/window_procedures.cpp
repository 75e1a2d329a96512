// Window procedures: host procedures, bound objects, plain functions, and calling them.
#include "host/win/window_system.h"

namespace host::win {

namespace {
// Procedures running on this thread, counted without the desktop's lock: a
// procedure sent from another thread nests on the receiving thread's stack.
thread_local int tProcedureDepth = 0;

// This plain function wraps DefWindowProc, so the default procedure can be registered through
// WndProcFromFunction like any other function.
LRESULT DefaultProcThunk(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }
}  // namespace

bool AtProcedureNestingLimit() { return tProcedureDepth >= kMaxProcedureNesting; }

// WNDPROC values are numbers taken from nextProc, stepped by 0x10 and shared with BindWndProc, so
// each value lies in either procs or bindings. The procedure is held by a shared_ptr so a call in
// progress keeps it alive after ReleaseProcedure.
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

}  // namespace host::win

using namespace host::win;

WNDPROC BindWndProc(const WndProcBinding* binding) {
  if (!binding) return nullptr;
  auto& d = D();
  Lock lock(d.mutex);
  WNDPROC p = HandleFromValue<WNDPROC>(d.nextProc);
  d.nextProc += 0x10;
  // Only the pointer is stored, so the binding must outlive its WNDPROC until UnbindWndProc.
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
  // The lock is dropped while the procedure is made, so two threads may each make one. emplace
  // keeps the one stored first and the lookup returns it, so all callers get the same value.
  WNDPROC p = MakeProcedure(fn);
  auto& d = D();
  Lock lock(d.mutex);
  d.functionProcs.emplace(fn, p);
  return d.functionProcs[fn];
}

WNDPROC DefWindowProcPtr() {
  // The value is made once, on the first call; C++ static initialisation makes concurrent first
  // calls wait for it.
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
    // Bindings are looked up before procedures. The binding is copied and the procedure's
    // shared_ptr is taken so the call runs after the lock is released, which lets a procedure call
    // back into the window system.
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
  // A binding with no method answers 0.
  if (!fn && !binding.method) return 0;
  // The depth counter is raised for the length of the call and lowered on any exit.
  struct Nesting {
    Nesting() { ++tProcedureDepth; }
    ~Nesting() { --tProcedureDepth; }
  } nesting;
  if (fn) return (*fn)(hwnd, msg, wParam, lParam);
  return binding.method(binding.object, hwnd, msg, wParam, lParam);
}
