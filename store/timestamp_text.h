// The written form of an annotation's timestamp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace store {

// General floating format with up to 15 significant digits and the given
// decimal separator: 39083.5, 0.25, 1.5E20.
std::string FormatTimestamp(double value, char decimal);

// Reads a number written with the given decimal separator; nullopt when the
// text is not one. Accepts an optional sign, digits with one separator and
// an exponent; no blanks, no thousands separators.
std::optional<double> ParseTimestamp(std::string_view text, char decimal);

// As ParseTimestamp with the locale's separator, then with "." and ",", so
// that files written under another locale's separator still read.
std::optional<double> ParseTimestampAnyLocale(std::string_view text, char decimal);

// The user locale's decimal separator ('.' when it has none).
char LocaleDecimalSeparator();

}  // namespace store
