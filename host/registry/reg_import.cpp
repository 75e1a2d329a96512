// Parsing the registry editor's text into changes and applying them.
#include "host/registry/reg_import.h"

#include <algorithm>
#include <cctype>

#include "host/win/utf8.h"
#include "platform/registry.h"

namespace host::registry {

namespace {

// The importer also accepts "REGEDIT4" as a header.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

// Reads a quoted string that starts at *pos. A backslash makes the next character literal,
// whatever it is. On success *pos moves past the closing quote: for "a\"b"=1 the result is a"b and
// *pos points at '='. A missing opening quote or an unclosed string gives nullopt.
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

// Pairs of hex digits separated by commas, spaces or tabs. "00, 01" gives two bytes, while "0g"
// and "123" fail because each pair must be exactly two digits followed by a separator or the end.
// An empty input gives empty data.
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

// One to eight hex digits, which always fit 32 bits; "12345678x" fails.
bool IsHexNumber(const std::string& digits) {
  return !digits.empty() && digits.size() <= 8 &&
         digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Little-endian UTF-16 bytes as text, without the terminator.
std::u16string Utf16FromBytes(const std::string& bytes, std::size_t from) {
  std::u16string w;
  // An odd last byte is dropped here, and ToUtf8 reports it separately.
  for (std::size_t i = from; i + 1 < bytes.size(); i += 2)
    w.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return w;
}

}  // namespace

// Errors found while decoding or joining lines are kept by Refuse, and Run reports them before
// parsing anything.
RegImport::RegImport(const std::string& raw) { JoinLogicalLines(ToUtf8(raw)); }

// Only the first refusal is kept.
void RegImport::Refuse(int line, std::string why) {
  if (!textError_) textError_ = LineError{line, std::move(why)};
}

// Text errors come first. Every line is then parsed into ops_ before anything is written, so one
// bad line anywhere refuses the whole file. Only after that are all the operations applied in a
// single Batch.
RegFileResult RegImport::Run() {
  if (textError_)
    return {false, "line " + std::to_string(textError_->line) + ": " + textError_->why};
  for (const auto& [n, line] : lines_) {
    if (Step failed = ParseLine(n, line))
      return {false, "line " + std::to_string(failed->line) + ": " + failed->why};
  }
  // An empty file, or one of only blank and ';' lines, never sets header_.
  if (!header_) return {false, "not a registry file (no header)"};
  // One transaction: a failure on the way, or a kill, leaves the hive as it was.
  const LSTATUS s = Hive::Instance().Batch([&] {
    // The first operation that fails ends the lambda and passes its status to Batch.
    for (const Operation& op : ops_)
      if (const LSTATUS failed = Apply(op); failed != ERROR_SUCCESS) return failed;
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  });
  // The "nothing was imported" suffix is what the fault test looks for.
  if (s != ERROR_SUCCESS) return {false, RegErrorText(s) + "; nothing was imported"};
  return {};
}

// FF FE marks UTF-16LE, which is decoded after the mark. A UTF-8 byte order mark is stripped, and
// any other text is taken as it is.
std::string RegImport::ToUtf8(const std::string& raw) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
      static_cast<unsigned char>(raw[1]) == 0xFE) {
    std::string text = win::Utf16ToUtf8(Utf16FromBytes(raw, 2));
    // Half a character at the end: the file was cut, and what it said is unknown.
    if (raw.size() % 2 != 0)
      Refuse(static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1,
             "the file ends with half a UTF-16 character");
    return text;
  }
  if (raw.rfind("\xEF\xBB\xBF", 0) == 0) return raw.substr(3);
  return raw;
}

// Splits the text on LF and drops a trailing CR. Wrapped hex lines are joined into one logical
// line, numbered by its first physical line.
void RegImport::JoinLogicalLines(const std::string& text) {
  std::string current;
  int lineNo = 0, startNo = 1;
  std::size_t pos = 0;
  bool continuing = false;
  // Using <= lets text that ends in '\n' yield a last empty line, which ParseLine skips.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lineNo;
    if (!continuing) startNo = lineNo;
    if (continuing) {
      // Leading blanks of a continuation line are dropped, so "  02,03" adds "02,03".
      std::size_t i = line.find_first_not_of(" \t");
      line = i == std::string::npos ? "" : line.substr(i);
      // A blank last line while still continuing stops the loop with continuing still set, which
      // leads to the refusal below.
      if (line.empty() && end == text.size()) break;
    }
    current += line;
    // Only hex data is wrapped; a string may end with a backslash.
    continuing =
        !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
    if (continuing) {
      current.pop_back();
    } else {
      lines_.emplace_back(startNo, current);
      current.clear();
    }
    if (end == text.size()) break;
    pos = end + 1;
  }
  // A value still continued when the text ends is cut short: its bytes are not all there.
  if (continuing) Refuse(startNo, "the file ends inside a hex value");
  // A cut value is kept as a line too, but the refusal already recorded makes Run fail before it
  // is parsed.
  if (!current.empty()) lines_.emplace_back(startNo, current);
}

RegImport::Step RegImport::ParseLine(int n, const std::string& line) {
  // Empty lines and ';' comment lines are skipped, even before the header.
  if (line.empty() || line[0] == ';') return std::nullopt;
  if (!header_) {
    // The first line that is neither blank nor a comment must be the header.
    if (line != kHeader && line != "REGEDIT4")
      return LineError{n, "not a registry file (no header)"};
    header_ = true;
    return std::nullopt;
  }
  if (line[0] == '[') return ParseKeyLine(n, line);
  // key_ is cleared after a "[-...]" section, so values written under a deletion are refused.
  if (!key_) return LineError{n, "a value outside a key section"};
  return ParseValueLine(n, line);
}

RegImport::Step RegImport::ParseKeyLine(int n, const std::string& line) {
  // "[-X]" deletes X. The substring drops the brackets and the dash, so "[-HKEY_CURRENT_USER\\A]"
  // gives "HKEY_CURRENT_USER\\A".
  if (line.back() != ']') return LineError{n, "a key line must end with ']'"};
  const bool del = line.size() > 1 && line[1] == '-';
  std::string path = line.substr(del ? 2 : 1, line.size() - (del ? 3 : 2));
  if (path.find('\0') != std::string::npos) return LineError{n, "a key name cannot hold NUL"};
  auto kp = ParseRegKeyPath(path);
  if (!kp) return LineError{n, "not a registry key path: " + path};
  // A path that has a root but no components is the root key itself.
  if (kp->components.empty()) return LineError{n, "a root key cannot be created or deleted"};
  ops_.push_back({del ? Operation::kDeleteKey : Operation::kCreateKey, *kp, {}});
  // Only a creating section opens a key for the value lines that follow it.
  key_ = del ? std::nullopt : kp;
  return std::nullopt;
}

RegImport::Step RegImport::ParseValueLine(int n, const std::string& line) {
  std::size_t pos = 0;
  HiveValue v;
  // '@' is the default value, whose name stays empty.
  if (line[0] == '@') {
    pos = 1;
  } else {
    auto q = Unquote(line, &pos);
    if (!q) return LineError{n, "a value name must be quoted"};
    if (q->find('\0') != std::string::npos) return LineError{n, "a value name cannot hold NUL"};
    v.name = *q;
  }
  if (pos >= line.size() || line[pos] != '=') return LineError{n, "'=' expected after the name"};
  const std::string rest = line.substr(pos + 1);
  // "=-" deletes the value.
  if (rest == "-") {
    ops_.push_back({Operation::kDeleteValue, *key_, v});
    return std::nullopt;
  }
  if (Step failed = ParseData(n, rest, &v)) return failed;
  ops_.push_back({Operation::kSetValue, *key_, v});
  return std::nullopt;
}

RegImport::Step RegImport::ParseData(int n, const std::string& rest, HiveValue* v) {
  // A quoted string with nothing after its closing quote.
  if (!rest.empty() && rest[0] == '"') {
    std::size_t p = 0;
    auto q = Unquote(rest, &p);
    if (!q || p != rest.size()) return LineError{n, "malformed string value"};
    v->type = REG_SZ;
    v->data = *q;
    return std::nullopt;
  }
  if (rest.rfind("dword:", 0) == 0) {
    const std::string digits = rest.substr(6);
    if (!IsHexNumber(digits)) return LineError{n, "malformed dword value"};
    // At most eight digits, so stoul cannot overflow. Stored little-endian, so 0000002a becomes 2a
    // 00 00 00.
    const auto d = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    v->type = REG_DWORD;
    for (int i = 0; i < 4; ++i) v->data.push_back(static_cast<char>((d >> (8 * i)) & 0xFF));
    return std::nullopt;
  }
  if (rest.rfind("hex", 0) == 0) return ParseHexData(n, rest, v);
  return LineError{n, "unknown value type"};
}

RegImport::Step RegImport::ParseHexData(int n, const std::string& rest, HiveValue* v) {
  const std::size_t colon = rest.find(':');
  if (colon == std::string::npos) return LineError{n, "malformed hex value"};
  const std::string tag = rest.substr(0, colon);
  if (tag == "hex") {
    v->type = REG_BINARY;
  } else if (tag.size() > 5 && tag.rfind("hex(", 0) == 0 && tag.back() == ')') {
    const std::string t = tag.substr(4, tag.size() - 5);
    if (!IsHexNumber(t)) return LineError{n, "malformed hex type"};
    v->type = static_cast<DWORD>(std::stoul(t, nullptr, 16));
  } else {
    return LineError{n, "malformed hex value"};
  }
  auto bytes = ParseHex(rest.substr(colon + 1));
  if (!bytes) return LineError{n, "malformed hex bytes"};
  v->data = *bytes;
  if (v->type == REG_SZ) {  // hex(1): text as the platform stores it, UTF-16 with terminator
    // Trailing zero units are dropped before conversion, so the bytes 41 00 00 00 become "A".
    std::u16string w = Utf16FromBytes(v->data, 0);
    while (!w.empty() && w.back() == 0) w.pop_back();
    v->data = win::Utf16ToUtf8(w);
  }
  return std::nullopt;
}

// Creating a key, or setting or deleting a value, opens the key with create set, so a missing key
// is made first. Deleting a key that is already missing counts as success.
LSTATUS RegImport::Apply(const Operation& op) {
  Hive& hive = Hive::Instance();
  KeyId id = 0;
  switch (op.kind) {
    case Operation::kCreateKey:
      return hive.OpenKey(op.key.root, op.key.components, true, &id, nullptr);
    case Operation::kDeleteKey: {
      const LSTATUS s = hive.DeleteKey(op.key.root, op.key.components, true);
      return s == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : s;
    }
    case Operation::kSetValue:
    case Operation::kDeleteValue: {
      LSTATUS s = hive.OpenKey(op.key.root, op.key.components, true, &id, nullptr);
      if (s == ERROR_SUCCESS)
        s = op.kind == Operation::kSetValue ? hive.SetValue(id, op.value)
                                            : hive.DeleteValue(id, op.value.name);
      // A value that is already gone is deleted.
      return s == ERROR_FILE_NOT_FOUND && op.kind == Operation::kDeleteValue ? ERROR_SUCCESS : s;
    }
  }
  // Reached only for a kind that the switch does not name.
  return ERROR_SUCCESS;
}

}  // namespace host::registry
