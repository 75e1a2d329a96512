// Tag-free and line-break-free views of HTML text, as the marking counts them.
#pragma once

#include <string>
#include <string_view>

// Removes every tag: from a "<" to the ">" that brings the nesting of "<" and
// ">" back to zero. An unterminated tag runs to the end of the text.
std::u16string StripTags(std::u16string_view html);

// Removes every carriage return and line feed.
std::u16string StripLineBreaks(std::u16string_view text);
