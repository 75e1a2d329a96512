// Windows-1252, the host's ANSI code page, and its two conversions.
#include <array>

#include "platform/text.h"

namespace {

// Unicode for bytes 0x80..0x9F; the five unassigned bytes map to the C1
// control of the same value, as the platform's table does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int ByteFor(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

UINT GetACP() { return 1252; }

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (unsigned char b : ansi) out.push_back(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  return out;
}

std::string WideToAnsi(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char16_t u = wide[i];
    // A surrogate pair is one character, and one default character.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      ++i;
      out.push_back('?');
      continue;
    }
    int b = ByteFor(u);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}
