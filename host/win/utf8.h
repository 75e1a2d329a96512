// Text conversions for the host's own use: UTF-8 and UTF-16, and the ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "host/text/utf.h"

namespace host::win {

using text::Utf16ToUtf8;
using text::Utf8ToUtf16;
// ANSI bytes to UTF-8 and back, through the ANSI code page.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace host::win
