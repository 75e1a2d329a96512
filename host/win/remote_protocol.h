// The line protocol between a session and a program it drives: one command or
// answer a line, fields separated by tabs, with tab, line feed and backslash escaped.
#pragma once

#include <unistd.h>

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

// One line to the pipe, whole; false once the other end is gone.
inline bool WriteLine(int fd, const std::vector<std::string>& fields) {
  const std::string line = EncodeLine(fields);
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One line from the pipe, a byte at a time so nothing of the next line is taken; false once
// the other end is gone.
inline bool ReadLine(int fd, std::vector<std::string>* fields) {
  std::string line;
  char c;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') break;
    line += c;
  }
  *fields = DecodeLine(line);
  return true;
}

}  // namespace host::win
