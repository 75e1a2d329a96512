// Cutting a session line into tokens.
#include "host/browser/session_script.h"

namespace host::browser {

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> r;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (i >= line.size()) throw ScriptError("a string ends with a lone backslash");
          char e = line[i++];
          if (e == 'n')
            t.text += '\n';
          else if (e == 'r')
            t.text += '\r';
          else if (e == '"' || e == '\\')
            t.text += e;
          else
            throw ScriptError(std::string("unknown escape \\") + e);
        } else {
          t.text += d;
        }
      }
      if (!closed) throw ScriptError("a string is not closed");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        t.text += line[i++];
    }
    r.push_back(t);
  }
  return r;
}

}  // namespace host::browser
