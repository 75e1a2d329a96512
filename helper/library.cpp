// The plug-in library's four exports and the factories it makes when loaded.
#include "bar/bar_factory.h"
#include "bar/t_bar.h"
#include "helper/com_server.h"
#include "helper/marker.h"
#include "helper/marker_factory.h"
#include "platform/system.h"
#include "resources/string_table.h"

namespace {

// Made when the library loads, before any export can run, with TMarker::Create and TBar::Create as
// their creation functions.
TmarkerFac gMarkerFactory(TMarker::Create);
TBarFac gBarFactory(TBar::Create);

// The file path of this loaded module, given to both registration and unregistration.
std::string ModulePath() { return GetModuleFileName(ThisModule()); }

}  // namespace

extern "C" {

// Each export hands over to the shared server code; registration runs as ServerKind::kLibrary with
// this module's path.
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                 void** ppv) {
  return ServerGetClassObject(clsid, riid, ppv);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return ServerCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return ServerRegister(ServerKind::kLibrary, ModulePath());
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return ServerUnregister(ServerKind::kLibrary, ModulePath());
}
}
