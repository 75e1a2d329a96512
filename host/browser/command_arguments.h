// A session command's arguments and the optional words that may follow them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/browser/session_script.h"

namespace host::browser {

// The tokens of one line; the command's name is argument 0.
class Arguments {
 public:
  explicit Arguments(const std::vector<Token>& tokens) : t_(tokens) {}

  // Tokens including the name.
  std::size_t size() const { return t_.size(); }
  const std::string& name() const { return t_[0].text; }
  const std::string& operator[](std::size_t i) const { return t_[i].text; }
  bool quoted(std::size_t i) const { return t_[i].quoted; }
  // A fixed word such as `OK` or `none` counts only when it is not quoted.
  bool IsWord(std::size_t i, std::string_view word) const {
    return i < t_.size() && !t_[i].quoted && t_[i].text == word;
  }
  // std::stoi: its errors end the session as "a number was expected" or "... out of range".
  int Number(std::size_t i) const { return std::stoi(t_[i].text); }
  // Throws "NAME needs N argument(s)" when fewer than n follow the name.
  void Need(std::size_t n) const;
  // The URL of the first bare `in URL` from argument `from` on.
  std::optional<std::string> In(std::size_t from) const;

 private:
  const std::vector<Token>& t_;
};

// The optional words after a command's own arguments: flags such as `right` or `alt`, `nth N`
// and `in URL`.
struct TrailingWords {
  std::vector<std::string> flags;  // as written, in their order
  int nth = 1;

  bool Has(std::string_view flag) const;
};

// Reads the words from argument `from` on; anything else is "unknown word W". A last `in`
// without its URL is let pass only where `lastInPasses`, as drags always have.
TrailingWords ReadTrailingWords(const Arguments& a, std::size_t from,
                                std::initializer_list<std::string_view> flags,
                                bool lastInPasses = false);

}  // namespace host::browser
