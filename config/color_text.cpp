// Conversions between a style's colour texts and colour values.
#include "config/color_text.h"

#include <cstdio>
#include <optional>

namespace {

// The colour of the six hexadecimal digits after the first character.
std::optional<COLORREF> DigitPairs(const std::string& text) {
  if (text.size() != 7) return std::nullopt;
  COLORREF value = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    // A hand-edited setting may hold anything: such a text is no colour.
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<COLORREF>(digit);
  }
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace

COLORREF HexToColor(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return COLOR_NONE;
  return DigitPairs(text).value_or(COLOR_NONE);
}

std::int32_t HexToRgb(const std::string& text) {
  auto color = DigitPairs(text);
  return color ? static_cast<std::int32_t>(*color) : -1;
}

std::string ColorToHex(COLORREF color) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(color));
  std::string s = digits;
  return "#" + s.substr(4, 2) + s.substr(2, 2) + s.substr(0, 2);
}
