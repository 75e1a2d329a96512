// The registry editor's text format ("Windows Registry Editor Version 5.00"):
// export of a key with its subkeys, and import.
#pragma once

#include <string>

namespace host::registry {

struct RegFileResult {
  bool ok = true;
  std::string error;  // with the line number for a malformed file
};

// Exports `keyPath` (e.g. "HKEY_CURRENT_USER\Software\X"; HKCU, HKLM and HKCR
// are accepted for the roots) with its subkeys. The text is UTF-8 with
// line feeds; names and strings keep every character the hive holds.
RegFileResult ExportRegistryKey(const std::string& keyPath, std::string* text);

// Imports a file's text (UTF-8, or UTF-16 with its byte order mark; CR LF or
// LF). The whole text is checked before anything is written.
RegFileResult ImportRegistryText(const std::string& text);

}  // namespace host::registry
