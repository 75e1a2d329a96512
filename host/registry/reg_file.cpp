// Export and import in the registry editor's text format.
#include "host/registry/reg_file.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "host/registry/hive.h"
#include "host/win/utf8.h"
#include "platform/registry.h"

namespace host {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

struct KeyPath {
  KeyId root = 0;
  std::vector<std::string> components;  // below the root, HKCR's prefix included
  std::string display;                  // the path with the root's full name
};

std::optional<KeyPath> ParseKeyPath(const std::string& path) {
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
  std::string root = Hive::Fold(parts[0]);
  KeyPath kp;
  if (root == "HKEY_CURRENT_USER" || root == "HKCU") {
    kp.root = kRootCurrentUser;
    kp.display = "HKEY_CURRENT_USER";
  } else if (root == "HKEY_LOCAL_MACHINE" || root == "HKLM") {
    kp.root = kRootLocalMachine;
    kp.display = "HKEY_LOCAL_MACHINE";
  } else if (root == "HKEY_CLASSES_ROOT" || root == "HKCR") {
    kp.root = kRootLocalMachine;
    kp.components = {"Software", "Classes"};
    kp.display = "HKEY_CLASSES_ROOT";
  } else {
    return std::nullopt;
  }
  kp.components.insert(kp.components.end(), parts.begin() + 1, parts.end());
  for (std::size_t i = 1; i < parts.size(); ++i) kp.display += "\\" + parts[i];
  return kp;
}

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
      if (line.size() > 76) {
        out += line + "\\\n";
        line = "  ";
      }
    }
  }
  return out + line;
}

std::string FormatValue(const HiveValue& v) {
  std::string name = v.name.empty() ? "@" : Quote(v.name);
  switch (v.type) {
    case REG_SZ:
      return name + "=" + Quote(v.data);
    case REG_DWORD:
      if (v.data.size() == 4) {
        std::uint32_t d = 0;
        for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.data[i]);
        char b[20];
        std::snprintf(b, sizeof b, "dword:%08x", d);
        return name + "=" + b;
      }
      [[fallthrough]];
    default: {
      std::string tag = v.type == REG_BINARY ? "hex:" : "hex(" + std::to_string(v.type) + "):";
      return HexData(name + "=" + tag, v.data);
    }
  }
}

LSTATUS ExportKey(KeyId id, const std::string& path, std::string* out) {
  Hive& hive = Hive::Instance();
  *out += "[" + path + "]\n";
  HiveValue v;
  for (DWORD i = 0;; ++i) {
    LSTATUS s = hive.EnumValue(id, i, &v);
    if (s == ERROR_NO_MORE_ITEMS) break;
    if (s != ERROR_SUCCESS) return s;
    *out += FormatValue(v) + "\n";
  }
  *out += "\n";
  std::string sub;
  for (DWORD i = 0;; ++i) {
    LSTATUS s = hive.EnumKey(id, i, &sub);
    if (s == ERROR_NO_MORE_ITEMS) break;
    if (s != ERROR_SUCCESS) return s;
    KeyId child = 0;
    s = hive.OpenKey(id, {sub}, false, &child, nullptr);
    if (s != ERROR_SUCCESS) return s;
    if ((s = ExportKey(child, path + "\\" + sub, out)) != ERROR_SUCCESS) return s;
  }
  return ERROR_SUCCESS;
}

// One change an import makes.
struct Operation {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  KeyPath key;
  HiveValue value;
};

std::optional<std::string> Unquote(const std::string& s, std::size_t* pos) {
  if (*pos >= s.size() || s[*pos] != '"') return std::nullopt;
  std::string r;
  for (std::size_t i = *pos + 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      r.push_back(s[++i]);
    } else if (s[i] == '"') {
      *pos = i + 1;
      return r;
    } else {
      r.push_back(s[i]);
    }
  }
  return std::nullopt;
}

std::optional<std::string> ParseHex(const std::string& s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    if (i + 1 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
      return std::nullopt;
    out.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
    i += 2;
    if (i < s.size() && s[i] != ',' && s[i] != ' ') return std::nullopt;
  }
  return out;
}

std::string ToUtf8(const std::string& raw) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
      static_cast<unsigned char>(raw[1]) == 0xFE) {
    std::u16string w;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
      w.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                        (static_cast<unsigned char>(raw[i + 1]) << 8)));
    return Utf16ToUtf8(w);
  }
  if (raw.rfind("\xEF\xBB\xBF", 0) == 0) return raw.substr(3);
  return raw;
}

}  // namespace

RegFileResult ExportRegistryKey(const std::string& keyPath, std::string* text) {
  auto kp = ParseKeyPath(keyPath);
  if (!kp) return {false, "not a registry key path: " + keyPath};
  KeyId id = 0;
  LSTATUS s = Hive::Instance().OpenKey(kp->root, kp->components, false, &id, nullptr);
  if (s != ERROR_SUCCESS) return {false, keyPath + ": " + RegErrorText(s)};
  std::string body;
  if ((s = ExportKey(id, kp->display, &body)) != ERROR_SUCCESS) return {false, RegErrorText(s)};
  *text = std::string(kHeader) + "\n\n" + body;
  return {};
}

RegFileResult ImportRegistryText(const std::string& raw) {
  std::string text = ToUtf8(raw);
  // Logical lines: CR dropped, a trailing backslash continues the line.
  std::vector<std::pair<int, std::string>> lines;
  {
    std::string current;
    int lineNo = 0, startNo = 1;
    std::size_t pos = 0;
    bool continuing = false;
    while (pos <= text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++lineNo;
      if (!continuing) startNo = lineNo;
      if (continuing) {
        std::size_t i = line.find_first_not_of(" \t");
        line = i == std::string::npos ? "" : line.substr(i);
      }
      current += line;
      // Only hex data is wrapped; a string may end with a backslash.
      continuing =
          !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
      if (continuing) {
        current.pop_back();
      } else {
        lines.emplace_back(startNo, current);
        current.clear();
      }
      if (end == text.size()) break;
      pos = end + 1;
    }
    if (!current.empty()) lines.emplace_back(startNo, current);
  }

  std::vector<Operation> ops;
  std::optional<KeyPath> key;  // null while inside a deleted key's section
  bool header = false;
  auto fail = [](int n, const std::string& why) {
    return RegFileResult{false, "line " + std::to_string(n) + ": " + why};
  };
  for (const auto& [n, line] : lines) {
    if (line.empty() || line[0] == ';') continue;
    if (!header) {
      if (line != kHeader && line != "REGEDIT4") return fail(n, "not a registry file (no header)");
      header = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return fail(n, "a key line must end with ']'");
      bool del = line.size() > 1 && line[1] == '-';
      std::string path = line.substr(del ? 2 : 1, line.size() - (del ? 3 : 2));
      auto kp = ParseKeyPath(path);
      if (!kp) return fail(n, "not a registry key path: " + path);
      if (kp->components.empty()) return fail(n, "a root key cannot be created or deleted");
      ops.push_back({del ? Operation::kDeleteKey : Operation::kCreateKey, *kp, {}});
      key = del ? std::nullopt : kp;
      continue;
    }
    if (!key) return fail(n, "a value outside a key section");
    std::size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
      pos = 1;
    } else {
      auto q = Unquote(line, &pos);
      if (!q) return fail(n, "a value name must be quoted");
      name = *q;
    }
    if (pos >= line.size() || line[pos] != '=') return fail(n, "'=' expected after the name");
    std::string rest = line.substr(pos + 1);
    HiveValue v;
    v.name = name;
    if (rest == "-") {
      ops.push_back({Operation::kDeleteValue, *key, v});
      continue;
    }
    if (!rest.empty() && rest[0] == '"') {
      std::size_t p = 0;
      auto q = Unquote(rest, &p);
      if (!q || p != rest.size()) return fail(n, "malformed string value");
      v.type = REG_SZ;
      v.data = *q;
    } else if (rest.rfind("dword:", 0) == 0) {
      std::string digits = rest.substr(6);
      if (digits.empty() || digits.size() > 8 ||
          digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fail(n, "malformed dword value");
      std::uint32_t d = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
      v.type = REG_DWORD;
      for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((d >> (8 * i)) & 0xFF));
    } else if (rest.rfind("hex", 0) == 0) {
      std::size_t colon = rest.find(':');
      if (colon == std::string::npos) return fail(n, "malformed hex value");
      std::string tag = rest.substr(0, colon);
      if (tag == "hex") {
        v.type = REG_BINARY;
      } else if (tag.size() > 5 && tag.rfind("hex(", 0) == 0 && tag.back() == ')') {
        std::string t = tag.substr(4, tag.size() - 5);
        if (t.empty() || t.size() > 8 ||
            t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
          return fail(n, "malformed hex type");
        v.type = static_cast<DWORD>(std::stoul(t, nullptr, 16));
      } else {
        return fail(n, "malformed hex value");
      }
      auto bytes = ParseHex(rest.substr(colon + 1));
      if (!bytes) return fail(n, "malformed hex bytes");
      v.data = *bytes;
      if (v.type == REG_SZ) {  // hex(1): text as the platform stores it, UTF-16 with terminator
        std::u16string w;
        for (std::size_t i = 0; i + 1 < v.data.size(); i += 2)
          w.push_back(static_cast<char16_t>(static_cast<unsigned char>(v.data[i]) |
                                            (static_cast<unsigned char>(v.data[i + 1]) << 8)));
        while (!w.empty() && w.back() == 0) w.pop_back();
        v.data = Utf16ToUtf8(w);
      }
    } else {
      return fail(n, "unknown value type");
    }
    ops.push_back({Operation::kSetValue, *key, v});
  }
  if (!header) return {false, "not a registry file (no header)"};

  Hive& hive = Hive::Instance();
  for (const auto& op : ops) {
    LSTATUS s = ERROR_SUCCESS;
    KeyId id = 0;
    switch (op.kind) {
      case Operation::kCreateKey:
        s = hive.OpenKey(op.key.root, op.key.components, true, &id, nullptr);
        break;
      case Operation::kDeleteKey:
        s = hive.DeleteKey(op.key.root, op.key.components, true);
        if (s == ERROR_FILE_NOT_FOUND) s = ERROR_SUCCESS;
        break;
      case Operation::kSetValue:
      case Operation::kDeleteValue:
        s = hive.OpenKey(op.key.root, op.key.components, true, &id, nullptr);
        if (s == ERROR_SUCCESS)
          s = op.kind == Operation::kSetValue ? hive.SetValue(id, op.value)
                                              : hive.DeleteValue(id, op.value.name);
        if (s == ERROR_FILE_NOT_FOUND && op.kind == Operation::kDeleteValue) s = ERROR_SUCCESS;
        break;
    }
    if (s != ERROR_SUCCESS) return {false, RegErrorText(s)};
  }
  return {};
}

}  // namespace host
