// Import of the registry editor's text format: the whole text is parsed into
// changes first, so that a malformed file writes nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/registry/hive.h"
#include "host/registry/reg_file.h"
#include "host/registry/reg_key_path.h"

namespace host::registry {

class RegImport {
 public:
  // Text in UTF-8, or UTF-16 with its byte order mark; CR LF or LF.
  explicit RegImport(const std::string& raw);

  // Parses every line, then applies the changes to the hive in order.
  RegFileResult Run();

 private:
  // One change an import makes.
  struct Operation {
    enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
    RegKeyPath key;
    HiveValue value;
  };
  // A line's failure: its number and why.
  struct LineError {
    int line;
    std::string why;
  };
  using Step = std::optional<LineError>;

  std::string ToUtf8(const std::string& raw);
  // Notes the first fault of the text itself, found before any line is parsed.
  void Refuse(int line, std::string why);
  // Logical lines with the number each starts on: CR dropped, a hex line
  // ending in a backslash continued on the next.
  void JoinLogicalLines(const std::string& text);
  Step ParseLine(int n, const std::string& line);
  Step ParseKeyLine(int n, const std::string& line);
  Step ParseValueLine(int n, const std::string& line);
  // The data after '=': a string, a dword or hex bytes with their type.
  Step ParseData(int n, const std::string& rest, HiveValue* value);
  Step ParseHexData(int n, const std::string& rest, HiveValue* value);
  LSTATUS Apply(const Operation& op);

  std::vector<std::pair<int, std::string>> lines_;
  std::vector<Operation> ops_;
  std::optional<RegKeyPath> key_;  // null while inside a deleted key's section
  bool header_ = false;
  std::optional<LineError> textError_;
};

}  // namespace host::registry
