// The properties the cascade applies (css_properties.cpp).
#pragma once

#include <string_view>

#include "host/page/css.h"

namespace host::page {

// "name: value; ..." applied in order; unknown or malformed declarations change nothing.
void ApplyDeclarations(std::u16string_view text, ComputedStyle& s, const ComputedStyle& parent);
// A width in pixels or percent of the container; "auto" clears it.
void ParseWidth(std::u16string_view v, double fontSize, ComputedStyle& s);
// left, right, center or justify, lower case.
bool ParseTextAlign(std::u16string_view v, TextAlign* out);

}  // namespace host::page
