// Reading a session command's arguments.
#include "host/browser/command_arguments.h"

#include <algorithm>

namespace host::browser {

void Arguments::Need(std::size_t n) const {
  // `t_` holds the name too, so n arguments need n+1 tokens. Example: Need(3) on `customize move
  // Home` (3 tokens) throws.
  if (t_.size() < n + 1) throw ScriptError(name() + " needs " + std::to_string(n) + " argument(s)");
}

std::optional<std::string> Arguments::In(std::size_t from) const {
  // The loop stops one token before the end, so a final `in` with no URL after it is not taken. A
  // quoted "in" never counts.
  for (std::size_t i = from; i + 1 < t_.size(); ++i)
    if (IsWord(i, "in")) return t_[i + 1].text;
  return std::nullopt;
}

bool TrailingWords::Has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

TrailingWords ReadTrailingWords(const Arguments& a, std::size_t from,
                                std::initializer_list<std::string_view> flags, bool lastInPasses) {
  TrailingWords r;
  for (std::size_t i = from; i < a.size(); ++i) {
    const std::string& w = a[i];
    bool more = i + 1 < a.size();
    if (std::find(flags.begin(), flags.end(), w) != flags.end())
      r.flags.push_back(w);
    else if (w == "nth" && more)
      r.nth = a.Number(++i);
    else if (w == "in" && (more || lastInPasses))
      ++i;
    else
      throw ScriptError("unknown word " + w);
  }
  return r;
}

}  // namespace host::browser
