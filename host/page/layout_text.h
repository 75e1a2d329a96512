// How layout cuts text: the blanks it collapses and where a word (or a kept line) ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace host::page {

inline bool IsLayoutSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Where the word (preformatted: the line) that starts at i ends.
inline std::size_t WordEnd(std::u16string_view d, std::size_t i, bool pre) {
  while (i < d.size() && !(pre ? d[i] == u'\n' : IsLayoutSpace(d[i]))) ++i;
  return i;
}

}  // namespace host::page
