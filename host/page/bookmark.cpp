// Bookmark format and checks.
#include "host/page/bookmark.h"

#include <cstdint>
#include <string_view>

namespace host::page {
namespace {

// Makes and checks bookmarks for a range [start, end) of a UTF-16 text. MakeBookmark writes
// "MGB1:", then the start, end and hash of the covered text in hex. It then appends the low 32
// bits of the hash of everything written so far as a checksum. ResolveBookmark checks the same
// fields in reverse order: the prefix, the checksum, three fields that parse, a range inside the
// text, and the hash of the text now at that range. Fnv hashes each code unit as its low byte and
// then its high byte, so every bit of each character counts.
std::uint64_t Fnv(std::u16string_view s, std::uint64_t h = 1469598103934665603ull) {
  for (char16_t c : s) {
    h ^= static_cast<std::uint64_t>(c & 0xFF);
    h *= 1099511628211ull;
    h ^= static_cast<std::uint64_t>(c >> 8);
    h *= 1099511628211ull;
  }
  return h;
}

std::u16string Hex(std::uint64_t v) {
  static const char16_t* kDigits = u"0123456789abcdef";
  std::u16string r;
  do {
    // Digits are put in front, lowest first, in lower case with no leading zeros. The do-while
    // makes 0 come out as "0", and 255 comes out as "ff".
    r.insert(r.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  return r;
}

bool ParseHex(std::u16string_view s, std::uint64_t* out) {
  // An empty field or one longer than 16 digits is refused, so the value always fits in 64 bits.
  if (s.empty() || s.size() > 16) return false;
  std::uint64_t v = 0;
  for (char16_t c : s) {
    // Only lower-case digits parse, matching Hex, so "FF" is refused.
    int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  *out = v;
  return true;
}

constexpr std::u16string_view kMagic = u"MGB1:";

}  // namespace

std::u16string MakeBookmark(const std::u16string& text, std::size_t start, std::size_t end) {
  std::u16string body = std::u16string(kMagic) + Hex(start) + u":" + Hex(end) + u":" +
                        Hex(Fnv(std::u16string_view(text).substr(start, end - start)));
  // The checksum covers the whole body, prefix included, and keeps only 32 bits, for example
  // "…:1a2b3c4d".
  return body + u":" + Hex(Fnv(body) & 0xFFFFFFFF);
}

// Keeps: bookmarks — a bookmark never lands on different text: the checksum and the hash of
// the text at its positions must both hold, or it answers nothing.
std::optional<std::pair<std::size_t, std::size_t>> ResolveBookmark(const std::u16string& text,
                                                                   std::u16string_view b) {
  if (b.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  // The checksum is after the last colon, so the fields before it may be read with find.
  std::size_t last = b.rfind(u':');
  // A colon only inside the prefix means there are no fields.
  if (last == std::u16string_view::npos || last < kMagic.size()) return std::nullopt;
  std::uint64_t check;
  if (!ParseHex(b.substr(last + 1), &check) || (Fnv(b.substr(0, last)) & 0xFFFFFFFF) != check)
    return std::nullopt;
  std::u16string_view f = b.substr(kMagic.size(), last - kMagic.size());
  std::size_t c1 = f.find(u':');
  // Both separators must exist; a bookmark with fewer than three fields is refused.
  std::size_t c2 = c1 == std::u16string_view::npos ? c1 : f.find(u':', c1 + 1);
  if (c2 == std::u16string_view::npos) return std::nullopt;
  std::uint64_t s, e, h;
  if (!ParseHex(f.substr(0, c1), &s) || !ParseHex(f.substr(c1 + 1, c2 - c1 - 1), &e) ||
      !ParseHex(f.substr(c2 + 1), &h))
    return std::nullopt;
  // Positions are checked against the current text before it is hashed, so a shorter text refuses
  // the bookmark instead of reading past its end.
  if (s > e || e > text.size()) return std::nullopt;
  // The same positions over different characters give a different hash, so an edit before or
  // inside the range refuses the bookmark.
  if (Fnv(std::u16string_view(text).substr(s, e - s)) != h) return std::nullopt;
  return std::make_pair(static_cast<std::size_t>(s), static_cast<std::size_t>(e));
}

}  // namespace host::page
