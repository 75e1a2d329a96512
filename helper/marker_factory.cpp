// The marker's class factory and its helper-object key.
#include "helper/marker_factory.h"

#include "platform/registry.h"
#include "settings/margino_opts.h"

// The factory registers under CLSID_Marker with the marker's class name and description, and hands
// the creator function to the common factory.
TmarkerFac::TmarkerFac(Creator create)
    : TComObjectFactory(CLSID_Marker, kMarkerClassName, kMarkerDescription, std::move(create)) {}

std::string TmarkerFac::HelperKey() {
  // Example: the helper-objects key followed by a backslash and the marker's class id as a string,
  // so the marker's entry is one subkey below that key.
  return std::string(kBrowserHelperObjectsKey) + "\\" + GuidToString(CLSID_Marker);
}

void TmarkerFac::UpdateRegistry(bool doRegister, ServerKind kind, const std::string& modulePath) {
  if (doRegister) {
    // The common class entries are written first, so a failure to create the helper key throws
    // with those entries already in place.
    TComObjectFactory::UpdateRegistry(true, kind, modulePath);
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, HelperKey(), KEY_WRITE, &key) != ERROR_SUCCESS)
      throw RegistrationError(
          "Erzeugung von Schl\xFC"
          "ssel " +
          HelperKey() + " misslungen");
    RegCloseKey(key);
  } else {
    // Unregistering removes the class entries and then the helper key together with everything
    // below it.
    TComObjectFactory::UpdateRegistry(false, kind, modulePath);
    RegDeleteTree(HKEY_LOCAL_MACHINE, HelperKey());
  }
}
