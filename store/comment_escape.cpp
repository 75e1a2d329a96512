// Escapes the comment terminators inside record values and restores them.
#include "store/comment_escape.h"

namespace store {
namespace {

// Whether the text so far ends where a ">" would close a comment.
bool AfterCommentDashes(std::string_view done) {
  if (done.ends_with("--")) return true;
  return done.ends_with("--!");
}

}  // namespace

std::string EscapeCommentValue(std::string_view value) {
  // Most values carry no "--" at all.
  if (value.find("--") == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size() + 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // The context is the original text before i, which the decoder rebuilds.
    if ((c == '>' || c == '&') && AfterCommentDashes(value.substr(0, i)))
      out += c == '>' ? "&gt;" : "&amp;";
    else
      out.push_back(c);
  }
  return out;
}

std::string UnescapeCommentValue(std::string_view text) {
  if (text.find("--") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '&' && AfterCommentDashes(out)) {
      const std::string_view rest = text.substr(i);
      if (rest.starts_with("&gt;")) {
        out.push_back('>');
        i += 4;
        continue;
      }
      if (rest.starts_with("&amp;")) {
        out.push_back('&');
        i += 5;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace store
