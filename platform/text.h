// The two conversions between wide text and 8-bit text of the ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

// The host's ANSI code page (1252 unless the host was told otherwise).
UINT GetACP();

// 8-bit text of the ANSI code page to wide (UTF-16) text. Every byte maps to
// one code unit, as the platform's table for that code page says.
std::u16string AnsiToWide(std::string_view ansi);

// Wide text to the ANSI code page; a character the code page cannot
// represent becomes the default character '?'.
std::string WideToAnsi(std::u16string_view wide);
