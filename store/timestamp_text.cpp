// Writes and reads timestamps as the user's locale spells numbers.
#include "store/timestamp_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/system.h"

namespace store {

std::string FormatTimestamp(double value, char decimal) {
  // A time that is not finite could not be read back; it is written as the epoch.
  if (value == 0 || !std::isfinite(value)) return "0";
  // 15 significant digits, rounded once; the layout is ours.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  if (ec != std::errc()) return "0";
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t e = sci.find('e');
  std::string digits;
  digits.push_back(sci[0]);
  digits.append(sci.substr(2, e - 2));
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out.append(digits, 0, whole);
        out.push_back(decimal);
        out.append(digits, whole);
      }
    } else {
      out.push_back('0');
      out.push_back(decimal);
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    }
  } else {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back(decimal);
      out.append(digits, 1);
    }
    out.push_back('E');
    out += std::to_string(exponent);
  }
  return out;
}

std::optional<double> ParseTimestamp(std::string_view text, char decimal) {
  std::string normal;
  normal.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal.push_back('-');
    ++i;
  }
  std::size_t mantissaDigits = 0;
  bool separatorSeen = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      normal.push_back(c);
      ++mantissaDigits;
    } else if (c == decimal && !separatorSeen) {
      normal.push_back('.');
      separatorSeen = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    normal.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    std::size_t exponentDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits)
      normal.push_back(text[i]);
    if (exponentDigits == 0 || i != text.size()) return std::nullopt;
  }
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<double> ParseTimestampAnyLocale(std::string_view text, char decimal) {
  if (auto v = ParseTimestamp(text, decimal)) return v;
  for (char other : {'.', ','})
    if (other != decimal)
      if (auto v = ParseTimestamp(text, other)) return v;
  return std::nullopt;
}

char LocaleDecimalSeparator() {
  const std::string sep = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL);
  return sep.empty() ? '.' : sep.front();
}

}  // namespace store
