// Activation by class identifier through the registry: server libraries loaded once, their entries.
#pragma once

#include <string>
#include <vector>

#include "platform/browser.h"

namespace host::com {

// The library registered for a class (HKCR\CLSID\{...}\InprocServer32's default
// value); empty when the class or the value is missing.
std::string InprocServerPath(REFCLSID clsid);

// Asks the class's library for its class object, loading the library first if
// needed. On failure `error` (when given) says what went wrong in one line.
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv, std::string* error = nullptr);
// GetClassObject, then IClassFactory::CreateInstance.
HRESULT CreateInstance(REFCLSID clsid, REFIID riid, void** ppv, std::string* error = nullptr);

// Loads a library by path (kept loaded) and calls its DllRegisterServer or
// DllUnregisterServer. A library that cannot be loaded or lacks the entry
// answers a failure with `error` set.
HRESULT RegisterServer(const std::string& path, bool unregister, std::string* error = nullptr);

// Unloads every library whose DllCanUnloadNow answers S_OK; answers how many.
int FreeUnusedLibraries();
// The paths of the libraries loaded now, in load order.
std::vector<std::string> LoadedLibraries();

}  // namespace host::com
