// Counting on the known markup up to where a measured markup departs from it.
#include "marking/markup_counter.h"

#include <algorithm>
#include <cstring>

#include "marking/strip_text.h"

namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// How many characters two strings agree in from their starts: blocks at a time, as the byte
// compare does them fastest.
std::size_t CommonLength(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock * sizeof(char16_t)) == 0)
    i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

std::size_t Counted(std::u16string_view text) {
  std::size_t n = text.size();
  for (char16_t c : text) n -= IsLineBreak(c);
  return n;
}

}  // namespace

// The pieces are read once, as far as the measured markups reach.
void MarkupCounter::ScanPast(std::size_t at) {
  while (!scan_.AtEnd() && scanned_ <= at) {
    const MarkupPiece p = scan_.Next();
    scanned_ = p.end;
    if (p.kind != MarkupPiece::Text && p.kind != MarkupPiece::Shown) continue;
    if (p.kind == MarkupPiece::Text) texts_.push_back({p.begin, p.end, counted_});
    counted_ += Counted(std::u16string_view(known_).substr(p.begin, p.end - p.begin));
  }
}

// Where the count of the shared beginning can stop and the rest be read afresh with the same
// result: inside or at the end of a text piece, where the scanner has nothing pending and
// what it decided before looked no further. Only the line feed that a PRE, LISTING or
// TEXTAREA start tag takes in ("&#10;" right after it) is looked for past a tag, so a text
// starting with "&" is cut only where those five characters are shared.
std::size_t MarkupCounter::SplitBefore(std::size_t shared, std::size_t* counted) {
  ScanPast(shared);
  auto it = std::partition_point(texts_.begin(), texts_.end(),
                                 [&](const TextPiece& t) { return t.begin < shared; });
  while (it != texts_.begin()) {
    --it;
    const std::size_t x = std::min(shared, it->end);
    if (known_[it->begin] == u'&' && x - it->begin < 5) continue;
    *counted = it->before + Counted(std::u16string_view(known_).substr(it->begin, x - it->begin));
    return x;
  }
  *counted = 0;
  return 0;
}

std::size_t MarkupCounter::TagFreeLength(std::u16string_view markup) {
  std::size_t counted = 0;
  const std::size_t split = SplitBefore(CommonLength(markup, known_), &counted);
  return counted + ::TagFreeLength(markup.substr(split));
}
