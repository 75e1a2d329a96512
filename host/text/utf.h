// UTF-8 and UTF-16, converted once for the whole host (files, SQLite, gumbo, pages).
#pragma once

#include <string>
#include <string_view>

namespace host::text {

// Malformed input (a bad or overlong sequence, a surrogate, a cut-off end)
// becomes U+FFFD, one per byte that starts no valid sequence; never an error.
std::u16string Utf8ToUtf16(std::string_view utf8);
void AppendUtf8ToUtf16(std::string_view utf8, std::u16string& out);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// One code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace host::text
