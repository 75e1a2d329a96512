// Tag and line-break stripping in one pass each.
#include "marking/strip_text.h"

std::u16string StripTags(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  std::size_t depth = 0;
  for (char16_t c : html) {
    if (depth == 0) {
      if (c == u'<')
        depth = 1;
      else
        out.push_back(c);
    } else if (c == u'<') {
      ++depth;
    } else if (c == u'>') {
      --depth;
    }
  }
  return out;
}

std::u16string StripLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') out.push_back(c);
  return out;
}
