// Charset detection and decoding.
#include "host/page/charset.h"

#include <cctype>

namespace host::page {
namespace {

// Windows-1252 at 0x80..0x9F; the five undefined bytes map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Works out the character set of page bytes and decodes them to UTF-8. DetectCharset tries the
// tests in a fixed order, and the first match wins. A byte-order mark comes first, then a charset
// parameter in the content type. Next comes a meta tag in the first 1024 bytes, which is never
// allowed to choose UTF-16. Last, the bytes count as UTF-8 if they are valid UTF-8, and as
// Windows-1252 if not. Every label goes through CharsetFromLabel, which maps many names onto the
// four Charset values. DecodeToUtf8 turns each of these four into UTF-8.
bool IsValidUtf8(std::string_view s, bool* nonAscii) {
  *nonAscii = false;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    *nonAscii = true;
    // A lead byte from 0xC2 to 0xDF takes one continuation byte, 0xE0 to 0xEF two, and 0xF0 to
    // 0xF4 three. Lead bytes 0x80 to 0xC1 and above 0xF4 are refused, so C3 A4 passes but C0 80
    // does not.
    int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (n < 0 || c > 0xF4) return false;
    for (int k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The value after "charset=" in text such as a content type.
bool CharsetParam(std::string_view text, Charset* out) {
  std::string low = Lower(text);
  auto p = low.find("charset");
  while (p != std::string::npos) {
    std::size_t i = p + 7;
    while (i < low.size() && (low[i] == ' ' || low[i] == '\t')) ++i;
    if (i < low.size() && low[i] == '=') {
      ++i;
      while (i < low.size() && (low[i] == ' ' || low[i] == '"' || low[i] == '\'')) ++i;
      std::size_t e = i;
      while (e < low.size() && (std::isalnum(static_cast<unsigned char>(low[e])) || low[e] == '-' ||
                                low[e] == '_' || low[e] == ':' || low[e] == '.'))
        ++e;
      // The first "charset=" decides: an unknown label returns false without looking at later
      // ones, so "text/html; charset=UTF-8" gives Utf8.
      return CharsetFromLabel(std::string_view(low).substr(i, e - i), out);
    }
    p = low.find("charset", p + 7);
  }
  return false;
}

// A <meta charset=...> or <meta http-equiv content="...charset=..."> near the start.
bool MetaCharset(std::string_view bytes, Charset* out) {
  // Only the first 1024 bytes are searched, lower-cased.
  std::string head = Lower(bytes.substr(0, 1024));
  for (std::size_t p = head.find("<meta"); p != std::string::npos; p = head.find("<meta", p + 5)) {
    std::size_t e = head.find('>', p);
    // A tag with no closing ">" ends the search, and the first tag with a known charset wins.
    if (e == std::string::npos) break;
    if (CharsetParam(std::string_view(head).substr(p, e - p), out)) return true;
  }
  return false;
}

}  // namespace

bool CharsetFromLabel(std::string_view label, Charset* out) {
  std::string l = Lower(label);
  // Matching ignores case. Plain ASCII, Latin-1 and ISO-8859-15 labels all decode as Windows-1252,
  // and "utf-16" with no byte order means little-endian.
  if (l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8") {
    *out = Charset::Utf8;
  } else if (l == "windows-1252" || l == "iso-8859-1" || l == "latin1" || l == "us-ascii" ||
             l == "ascii" || l == "cp1252" || l == "iso8859-1" || l == "l1" || l == "iso_8859-1" ||
             l == "x-cp1252" || l == "iso-8859-15") {
    *out = Charset::Windows1252;
  } else if (l == "utf-16" || l == "utf-16le") {
    *out = Charset::Utf16Le;
  } else if (l == "utf-16be") {
    *out = Charset::Utf16Be;
  } else {
    return false;
  }
  return true;
}

const char16_t* CharsetName(Charset cs) {
  switch (cs) {
    case Charset::Utf8:
      return u"utf-8";
    case Charset::Windows1252:
      return u"windows-1252";
    case Charset::Utf16Le:
      return u"utf-16";
    case Charset::Utf16Be:
      return u"utf-16be";
  }
  // Reached only for a value outside the four enumerators.
  return u"utf-8";
}

Charset DetectCharset(std::string_view b, std::string_view contentType) {
  // A byte-order mark decides before any header or meta tag.
  if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") return Charset::Utf8;
  if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE") return Charset::Utf16Le;
  if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF") return Charset::Utf16Be;
  Charset cs;
  if (CharsetParam(contentType, &cs)) return cs;
  // A meta tag cannot switch a byte stream into UTF-16: its own bytes were read as ASCII.
  if (MetaCharset(b, &cs))
    return cs == Charset::Utf16Le || cs == Charset::Utf16Be ? Charset::Utf8 : cs;
  bool nonAscii = false;
  // Bytes that are valid UTF-8, pure ASCII included, count as UTF-8; any invalid sequence makes
  // the whole input Windows-1252.
  return IsValidUtf8(b, &nonAscii) ? Charset::Utf8 : Charset::Windows1252;
}

std::string DecodeToUtf8(std::string_view b, Charset cs) {
  std::string out;
  switch (cs) {
    case Charset::Utf8:
      // One UTF-8 byte-order mark is dropped; everything else is passed on unchanged.
      if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
      return std::string(b);
    case Charset::Windows1252:
      out.reserve(b.size() + b.size() / 8);
      for (char ch : b) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
          out.push_back(ch);
        else
          text::AppendUtf8(c < 0xA0 ? kCp1252High[c - 0x80] : c, out);
      }
      return out;
    case Charset::Utf16Le:
    case Charset::Utf16Be: {
      bool le = cs == Charset::Utf16Le;
      // A mark of either byte order is dropped, whatever cs says.
      if (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF"))
        b.remove_prefix(2);
      std::u16string w;
      w.reserve(b.size() / 2);
      // Two bytes make one code unit; an odd last byte is dropped. In little-endian, 41 00 gives
      // 0x0041.
      for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        auto lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
        w.push_back(static_cast<char16_t>(le ? (hi << 8 | lo) : (lo << 8 | hi)));
      }
      return Utf16ToUtf8(w);
    }
  }
  // Reached only for a value outside the four enumerators; the bytes are returned unchanged.
  return std::string(b);
}

}  // namespace host::page
