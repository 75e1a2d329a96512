// Style colours as texts ("#RRGGBB", "#" for none) and as colour values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi.h"

// No colour, in a colour-choice dialog.
inline constexpr COLORREF COLOR_NONE = 0x1FFFFFFF;

// The colour of a 7-character text beginning with "#"; COLOR_NONE for
// anything else, a text with other than hexadecimal digits included.
COLORREF HexToColor(const std::string& text);
// The colour of any 7-character text's digit pairs (the first character is
// not looked at); -1, meaning "leave the colour as it is", for anything else.
std::int32_t HexToRgb(const std::string& text);
// "#RRGGBB" of a colour 0x00BBGGRR.
std::string ColorToHex(COLORREF color);
