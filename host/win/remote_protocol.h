// The line protocol between a session and a program it drives: one command or
// answer a line, fields separated by tabs, with tab, line feed and backslash escaped.
#pragma once

#include <string>
#include <vector>

namespace host::win {

// The environment variable that hands a driven program its two pipe ends:
// "READ_FD,WRITE_FD".
inline constexpr const char* kRemoteDriverVariable = "MARGINO_DRIVER";

inline std::string EncodeLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    for (char c : fields[i]) {
      if (c == '\\')
        line += "\\\\";
      else if (c == '\t')
        line += "\\t";
      else if (c == '\n')
        line += "\\n";
      else
        line += c;
    }
  }
  return line + '\n';
}

inline std::vector<std::string> DecodeLine(const std::string& line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char n = line[++i];
      fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
    } else if (c != '\n') {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace host::win
