// A key path as the registry editor's text names it ("HKCU\Software\X").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/registry/hive.h"

namespace host::registry {

struct RegKeyPath {
  KeyId root = 0;
  std::vector<std::string> components;  // below the root, HKCR's prefix included
  std::string display;                  // the path with the root's full name
};

// Splits a path under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or
// HKEY_CLASSES_ROOT (or their short names); nothing for any other path or an
// empty component.
std::optional<RegKeyPath> ParseRegKeyPath(const std::string& path);

}  // namespace host::registry
