// Tag and line-break stripping in one pass each.
#include "marking/strip_text.h"

#include <algorithm>

#include "marking/markup_scan.h"

std::u16string StripTags(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  MarkupScanner scan(html);
  while (!scan.AtEnd()) {
    MarkupPiece p = scan.Next();
    if (p.kind == MarkupPiece::Text || p.kind == MarkupPiece::Shown)
      out.append(html.substr(p.begin, p.end - p.begin));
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

std::u16string StripMarkupLineBreaks(std::u16string_view html) {
  std::u16string out;
  out.reserve(html.size());
  MarkupScanner scan(html);
  while (!scan.AtEnd()) {
    MarkupPiece p = scan.Next();
    const std::u16string_view piece = html.substr(p.begin, p.end - p.begin);
    if (p.kind != MarkupPiece::Text && p.kind != MarkupPiece::Tag) {
      out.append(piece);
      continue;
    }
    for (std::size_t i = 0; i < piece.size();) {
      std::size_t j = std::min(piece.find_first_of(u"\r\n", i), piece.size());
      out.append(piece.substr(i, j - i));
      i = j + 1;
    }
  }
  return out;
}
