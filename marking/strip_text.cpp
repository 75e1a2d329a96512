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

namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// Where the last line break is, or npos. Blocks are tested whole, without an early exit, so
// that the compiler can do each in a few vector steps: most bodies have none.
std::size_t LastLineBreak(std::u16string_view s) {
  constexpr std::size_t kBlock = 64;
  std::size_t end = s.size();
  while (end >= kBlock) {
    unsigned any = 0;
    for (std::size_t k = end - kBlock; k < end; ++k) {
      const unsigned c = s[k];
      any |= (c == u'\r') | (c == u'\n');
    }
    if (any) break;
    end -= kBlock;
  }
  while (end-- > 0)
    if (IsLineBreak(s[end])) return end;
  return std::u16string_view::npos;
}

}  // namespace

bool HasLineBreaks(std::u16string_view text) {
  return LastLineBreak(text) != std::u16string_view::npos;
}

std::size_t TagFreeLength(std::u16string_view html) {
  std::size_t n = 0;
  MarkupScanner scan(html);
  while (!scan.AtEnd()) {
    const MarkupPiece p = scan.Next();
    if (p.kind != MarkupPiece::Text && p.kind != MarkupPiece::Shown) continue;
    n += p.end - p.begin;
    for (std::size_t i = p.begin; i < p.end; ++i) n -= IsLineBreak(html[i]);
  }
  return n;
}

std::u16string StripMarkupLineBreaks(std::u16string markup) {
  const std::size_t last = LastLineBreak(markup);
  if (last == std::u16string_view::npos) return markup;
  const std::u16string_view html(markup);
  std::u16string out;
  out.reserve(html.size());
  MarkupScanner scan(html);
  while (!scan.AtEnd()) {
    MarkupPiece p = scan.Next();
    // Past the last line break the rest is copied as it stands.
    if (p.begin > last) {
      out.append(html.substr(p.begin));
      break;
    }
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
