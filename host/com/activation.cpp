// Server libraries are loaded once per process and unloaded only when they say they can be.
#include "host/com/activation.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <list>
#include <mutex>

#include "host/com/class_objects.h"
#include "platform/registry.h"

namespace host::com {
namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using SimpleFn = HRESULT (*)();

// One loaded server library: its canonical path is the lookup key, beside the dlopen handle and
// the two entry points looked up once at load time; either entry point is null when the library
// does not export it.
struct Library {
  std::string path;
  void* handle = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  SimpleFn canUnloadNow = nullptr;
};

// Function-local statics are built on first use, so the lock and the table exist before any caller
// reaches them, whatever the order of static initialization.
std::mutex& LibrariesMutex() {
  static std::mutex m;
  return m;
}
// A list, so that a loaded library keeps its place while others come and go.
std::list<Library>& Libraries() {
  static std::list<Library> libs;
  return libs;
}

// Resolves links and relative parts so that two spellings of one file share one Library entry;
// when realpath fails, the path is kept as given and dlopen reports the failure.
std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

// Finds or loads a library; null with `error` set when it cannot be loaded.
Library* Load(const std::string& path, std::string* error) {
  std::string canonical = Canonical(path);
  std::lock_guard lock(LibrariesMutex());
  for (auto& lib : Libraries())
    if (lib.path == canonical) return &lib;
  // Clears any earlier error text so that the dlerror call after a failed dlopen describes this
  // load.
  dlerror();
  // RTLD_NOW resolves every symbol now, so a library with missing dependencies fails here rather
  // than at a later call; RTLD_LOCAL keeps its symbols from resolving other libraries' references.
  void* h = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    if (error) *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  Library lib;
  lib.path = canonical;
  lib.handle = h;
  lib.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(h, "DllGetClassObject"));
  lib.canUnloadNow = reinterpret_cast<SimpleFn>(dlsym(h, "DllCanUnloadNow"));
  // The returned pointer is to the list node, which std::list keeps at one address until
  // FreeUnusedLibraries erases it.
  Libraries().push_back(lib);
  return &Libraries().back();
}

// Per-thread nesting count of OleInitialize calls.
thread_local int oleInitCount = 0;

}  // namespace

std::string InprocServerPath(REFCLSID clsid) {
  HKEY key = nullptr;
  std::string sub = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, sub, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string data;
  DWORD type = 0;
  // The empty value name reads the key's default value.
  LSTATUS st = RegQueryValueEx(key, "", &type, &data);
  RegCloseKey(key);
  // Only a REG_SZ value counts; NULs stored after the string are stripped, so "lib.so\0" becomes
  // "lib.so".
  if (st != ERROR_SUCCESS || type != REG_SZ) return {};
  while (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv, std::string* error) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::string path = InprocServerPath(clsid);
  if (path.empty()) {
    if (error) *error = "class " + GuidToString(clsid) + " is not registered";
    return REGDB_E_CLASSNOTREG;
  }
  std::string why;
  Library* lib = Load(path, &why);
  if (!lib) {
    if (error) *error = "class " + GuidToString(clsid) + ": " + why;
    return CO_E_DLLNOTFOUND;
  }
  if (!lib->getClassObject) {
    if (error) *error = "class " + GuidToString(clsid) + ": " + path + " has no DllGetClassObject";
    return CO_E_ERRORINDLL;
  }
  HRESULT hr = lib->getClassObject(clsid, riid, ppv);
  if (FAILED(hr)) {
    if (ppv) *ppv = nullptr;
    if (error)
      *error = "class " + GuidToString(clsid) + ": DllGetClassObject of " + path +
               " failed: " + ComError(hr).what();
  }
  return hr;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID riid, void** ppv, std::string* error) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  // Only the registry path is used here; objects offered at run time are consulted by
  // CoCreateInstance alone.
  HRESULT hr =
      GetClassObject(clsid, IClassFactory::kIID, factory.ReleaseAndGetVoidAddress(), error);
  if (FAILED(hr)) return hr;
  // A success code with no pointer still counts as failure.
  if (!factory) {
    if (error) *error = "class " + GuidToString(clsid) + ": no class factory";
    return E_NOINTERFACE;
  }
  hr = factory->CreateInstance(nullptr, riid, ppv);
  if (FAILED(hr)) {
    *ppv = nullptr;
    if (error)
      *error = "class " + GuidToString(clsid) + ": CreateInstance failed: " + ComError(hr).what();
  }
  return hr;
}

// The library stays in the same table GetClassObject uses and leaves only through
// FreeUnusedLibraries.
HRESULT RegisterServer(const std::string& path, bool unregister, std::string* error) {
  Library* lib = Load(path, error);
  if (!lib) return CO_E_DLLNOTFOUND;
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<SimpleFn>(dlsym(lib->handle, entry));
  if (!fn) {
    if (error) *error = path + " has no " + entry;
    return CO_E_ERRORINDLL;
  }
  // The entry's own HRESULT is returned unchanged.
  return fn();
}

int FreeUnusedLibraries() {
  std::lock_guard lock(LibrariesMutex());
  auto& libs = Libraries();
  int n = 0;
  for (auto it = libs.begin(); it != libs.end();) {
    // A library without DllCanUnloadNow never says it may go.
    if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
      // dlclose runs before the node is erased, while the handle is still at hand; erase returns
      // the next node, so no library is skipped.
      dlclose(it->handle);
      it = libs.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

std::vector<std::string> LoadedLibraries() {
  std::lock_guard lock(LibrariesMutex());
  std::vector<std::string> r;
  for (auto& lib : Libraries()) r.push_back(lib.path);
  return r;
}

}  // namespace host::com

// The first call on a thread answers S_OK and later ones S_FALSE; Initialize, Initialize,
// Uninitialize leaves the count at 1, so one more Initialize answers S_FALSE.
HRESULT OleInitialize(void*) { return host::com::oleInitCount++ == 0 ? S_OK : S_FALSE; }
void OleUninitialize() {
  // Extra calls stop at zero instead of going negative.
  if (host::com::oleInitCount > 0) --host::com::oleInitCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // Objects offered through CoRegisterClassObject come before the registry, matched by class and
  // any shared context bit.
  if (IUnknown* offered = host::com::TakeOfferedClassObject(clsid, context)) {
    IClassFactory* factory = nullptr;
    HRESULT hr = offered->QueryInterface(IClassFactory::kIID, reinterpret_cast<void**>(&factory));
    // The offered reference is dropped once the factory reference is obtained or refused.
    offered->Release();
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, riid, ppv);
    factory->Release();
    return hr;
  }
  // Without the in-process bit, only offered objects can answer.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  return host::com::CreateInstance(clsid, riid, ppv);
}

void CoFreeUnusedLibraries() { host::com::FreeUnusedLibraries(); }
