// Small text helpers of the CSS code: letter case, blanks and words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::page::css_text {

// Only ASCII A to Z move up by 32 to a to z; every other code unit, including non-ASCII capitals,
// is copied unchanged into the returned string.
inline std::u16string Lower(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return r;
}

// Strips space, tab, LF and CR from both ends and returns a view into the caller's characters, so
// they must outlive the result; an all-blank input yields an empty view.
inline std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() &&
         (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\n' || s.front() == u'\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r'))
    s.remove_suffix(1);
  return s;
}

// Splits on the space character only, so tabs and line breaks stay inside words; runs of spaces
// yield no empty words: u"  a  bc " gives {u"a", u"bc"}.
inline std::vector<std::u16string_view> Words(std::u16string_view s) {
  std::vector<std::u16string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u' ') ++i;
    std::size_t b = i;
    while (i < s.size() && s[i] != u' ') ++i;
    if (i > b) w.push_back(s.substr(b, i - b));
  }
  return w;
}

}  // namespace host::page::css_text
