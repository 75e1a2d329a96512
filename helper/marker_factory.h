// The marker's class factory: the common class entries plus the key that
// lists the marker among the browser's helper objects.
#pragma once

#include "helper/com_server.h"
#include "platform/browser.h"

inline constexpr const char* kMarkerClassName = "Marginos";
inline constexpr const char* kMarkerDescription =
    "Marginos browser plug-in for marking text and attaching notes in web pages";

class TmarkerFac : public TComObjectFactory {
 public:
  explicit TmarkerFac(Creator create);
  void UpdateRegistry(bool doRegister, ServerKind kind, const std::string& modulePath) override;
  // The helper-object key below HKEY_LOCAL_MACHINE.
  static std::string HelperKey();
};
