// The explorer bar's class factory: the common class entries plus the keys
// that make the browser offer the bar as a vertical explorer bar.
#pragma once

#include <string>

#include "helper/com_server.h"

inline constexpr const char* kBarClassName = "Marginosbar";
inline constexpr const char* kBarDescription = "Margino";

class TBarFac : public TComObjectFactory {
 public:
  explicit TBarFac(Creator create);
  void UpdateRegistry(bool doRegister, ServerKind kind, const std::string& modulePath) override;
  // Below HKEY_CLASSES_ROOT: the class's vertical-bar category key.
  static std::string CategoryKey();
  // Below HKEY_LOCAL_MACHINE: the bar's key among the browser's explorer bars.
  static std::string ExplorerBarKey();
};
