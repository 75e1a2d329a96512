// Splitting registry key paths into a root and components.
#include "host/registry/reg_key_path.h"

namespace host::registry {

// Trailing text after a backslash that ends the path is allowed; an empty component anywhere else
// fails the whole parse. Examples: "HKCU\\" gives just the root, "HKCU\\\\X" and "\\HKCU" give
// nothing, and "" gives nothing because parts stays empty.
std::optional<RegKeyPath> ParseRegKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end == start && end != path.size()) return std::nullopt;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  // Only the root is passed through Hive::Fold before the name comparisons below; the components
  // keep the spelling the text gave them.
  std::string root = Hive::Fold(parts[0]);
  RegKeyPath kp;
  if (root == "HKEY_CURRENT_USER" || root == "HKCU") {
    kp.root = kRootCurrentUser;
    kp.display = "HKEY_CURRENT_USER";
  } else if (root == "HKEY_LOCAL_MACHINE" || root == "HKLM") {
    kp.root = kRootLocalMachine;
    kp.display = "HKEY_LOCAL_MACHINE";
  } else if (root == "HKEY_CLASSES_ROOT" || root == "HKCR") {
    // The host keeps no per-user classes: HKCR is HKLM's Software\Classes.
    kp.root = kRootLocalMachine;
    kp.components = {"Software", "Classes"};
    kp.display = "HKEY_CLASSES_ROOT";
  } else {
    return std::nullopt;
  }
  // The components are appended after any HKCR prefix. For example, "hkcr\\CLSID" gives
  // {"Software", "Classes", "CLSID"}, and its display is "HKEY_CLASSES_ROOT\\CLSID".
  kp.components.insert(kp.components.end(), parts.begin() + 1, parts.end());
  for (std::size_t i = 1; i < parts.size(); ++i) kp.display += "\\" + parts[i];
  return kp;
}

}  // namespace host::registry
