// UTF-8 and UTF-16 conversions for the host's own use (files, SQLite, gumbo).
#pragma once

#include <string>
#include <string_view>

namespace host::win {

// Malformed input becomes U+FFFD, never an error.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// ANSI bytes to UTF-8 and back, through the ANSI code page.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace host::win
