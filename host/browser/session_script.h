// The session language's words: a line cut into tokens, and the two ways a line can go wrong.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace host::browser {

struct Token {
  std::string text;
  bool quoted = false;
};

// The script itself is wrong: the session ends with exit code 2.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// An expectation did not hold: the session ends with exit code 1.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Words split at blanks, "quoted text" with \" \\ \r \n, a `#` ends the line. Throws ScriptError.
std::vector<Token> Tokenize(const std::string& line);

}  // namespace host::browser
