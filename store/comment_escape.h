// Keeps values written into the annotation file's HTML comment from ending it.
#pragma once

#include <string>
#include <string_view>

namespace store {

// A comment ends at "-->" or "--!>". Right after "--" or "--!" of the value,
// ">" is written as "&gt;" and "&" as "&amp;"; nothing else changes, so
// values without that pattern are written as they are.
std::string EscapeCommentValue(std::string_view value);
// The inverse of EscapeCommentValue; text it did not produce passes through.
std::string UnescapeCommentValue(std::string_view text);

}  // namespace store
