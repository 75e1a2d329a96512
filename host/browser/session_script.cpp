// Cutting a session line into tokens.
#include "host/browser/session_script.h"

#include <cctype>

namespace host::browser {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

char Escaped(char e) {
  if (e == 'n') return '\n';
  if (e == 'r') return '\r';
  if (e == '"' || e == '\\') return e;
  throw ScriptError(std::string("unknown escape \\") + e);
}

// The text of a quoted token whose opening quote is at line[i]; i ends after the closing one.
std::string ReadQuoted(const std::string& line, std::size_t& i) {
  std::string text;
  for (++i; i < line.size();) {
    char d = line[i++];
    if (d == '"') return text;
    if (d != '\\') {
      text += d;
      continue;
    }
    if (i >= line.size()) throw ScriptError("a string ends with a lone backslash");
    text += Escaped(line[i++]);
  }
  throw ScriptError("a string is not closed");
}

// A colour written as #RRGGBB is a word, not the start of a comment.
bool IsColourWord(const std::string& line, std::size_t at) {
  if (line.size() < at + 7) return false;
  for (std::size_t k = at + 1; k < at + 7; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(line[k]))) return false;
  return line.size() == at + 7 || IsBlank(line[at + 7]);
}

}  // namespace

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> r;
  std::size_t i = 0;
  while (i < line.size()) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#' && !IsColourWord(line, i)) break;
    Token t;
    if (line[i] == '"') {
      t.quoted = true;
      t.text = ReadQuoted(line, i);
    } else {
      while (i < line.size() && !IsBlank(line[i])) t.text += line[i++];
    }
    r.push_back(t);
  }
  return r;
}

}  // namespace host::browser
