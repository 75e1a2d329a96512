// Export in the registry editor's text format; import is RegImport's.
#include "host/registry/reg_file.h"

#include <cstdio>

#include "host/registry/hive.h"
#include "host/registry/reg_import.h"
#include "host/registry/reg_key_path.h"
#include "platform/registry.h"

namespace host::registry {

namespace {

// The same header that RegImport requires, alongside "REGEDIT4".
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

std::string Quote(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') r.push_back('\\');
    r.push_back(c);
  }
  return r + "\"";
}

// "hex:" data, wrapped the way the registry editor wraps it.
std::string HexData(const std::string& prefix, const std::string& data) {
  std::string line = prefix;
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(data[i]));
    line += b;
    if (i + 1 < data.size()) {
      line += ",";
      // Once a line passes 76 characters it breaks after a comma, with a trailing backslash and a
      // two-space indent. The importer joins such lines because they contain "=hex". The last byte
      // gets no comma, so no line ends in a dangling wrap.
      if (line.size() > 76) {
        out += line + "\\\n";
        line = "  ";
      }
    }
  }
  return out + line;
}

std::string FormatValue(const HiveValue& v) {
  // The empty name is the key's default value, written as @, which the importer reads back as an
  // empty name.
  std::string name = v.name.empty() ? "@" : Quote(v.name);
  switch (v.type) {
    case REG_SZ:
      return name + "=" + Quote(v.data);
    case REG_DWORD:
      // Only a four-byte dword is written as dword:, reading the bytes little-endian; for example,
      // 2a 00 00 00 becomes dword:0000002a. Any other size falls through to the hex form.
      if (v.data.size() == 4) {
        std::uint32_t d = 0;
        for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.data[i]);
        char b[20];
        std::snprintf(b, sizeof b, "dword:%08x", d);
        return name + "=" + b;
      }
      [[fallthrough]];
    default: {
      // REG_BINARY is tagged "hex:"; every other type is tagged "hex(...):" with its number.
      std::string tag = v.type == REG_BINARY ? "hex:" : "hex(" + std::to_string(v.type) + "):";
      return HexData(name + "=" + tag, v.data);
    }
  }
}

// The key and its subkeys, parents first, by a stack of keys still to write: hives that some
// other program made deeper than any limit are written too.
LSTATUS ExportKey(KeyId root, const std::string& rootPath, std::string* out) {
  Hive& hive = Hive::Instance();
  // A stack of (key, path) pairs. Subkeys are pushed in reverse, so the first one listed is popped
  // first, which writes each parent before its children and the subtrees in listed order.
  std::vector<std::pair<KeyId, std::string>> todo{{root, rootPath}};
  std::vector<HiveValue> values;
  std::vector<std::pair<std::string, KeyId>> subkeys;
  while (!todo.empty()) {
    auto [id, path] = std::move(todo.back());
    todo.pop_back();
    // The first listing error stops the export with that status; the caller then discards the
    // partial text.
    LSTATUS s = hive.ListValues(id, &values);
    if (s == ERROR_SUCCESS) s = hive.ListSubkeys(id, &subkeys);
    if (s != ERROR_SUCCESS) return s;
    *out += "[" + path + "]\n";
    for (const HiveValue& v : values) *out += FormatValue(v) + "\n";
    *out += "\n";
    for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
      todo.push_back({it->second, path + "\\" + it->first});
  }
  return ERROR_SUCCESS;
}

}  // namespace

RegFileResult ExportRegistryKey(const std::string& keyPath, std::string* text) {
  auto kp = ParseRegKeyPath(keyPath);
  // The parsed path's display form is the long root name, so "HKLM\\Long" is exported under
  // "[HKEY_LOCAL_MACHINE\\Long]".
  if (!kp) return {false, "not a registry key path: " + keyPath};
  KeyId id = 0;
  // Opened with create set to false, so a missing key is reported as an error instead of being
  // made.
  LSTATUS s = Hive::Instance().OpenKey(kp->root, kp->components, false, &id, nullptr);
  if (s != ERROR_SUCCESS) return {false, keyPath + ": " + RegErrorText(s)};
  std::string body;
  if ((s = ExportKey(id, kp->display, &body)) != ERROR_SUCCESS) return {false, RegErrorText(s)};
  *text = std::string(kHeader) + "\n\n" + body;
  return {};
}

// Decoding, parsing and applying the file all happen inside RegImport.
RegFileResult ImportRegistryText(const std::string& raw) { return RegImport(raw).Run(); }

}  // namespace host::registry
