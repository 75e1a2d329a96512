// Bounds the element nesting of hostile markup before the parser sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::page {

// Deeper nesting than this is flattened: the parser's cost and the tree's depth
// stay bounded whatever the page holds.
inline constexpr std::size_t kMaxNesting = 400;

// Drops start tags (and their end tags) that would open elements deeper than
// maxDepth, judged by a light scan that knows void elements, raw text and the
// common implied end tags. Answers the input unchanged when nothing is dropped.
// initialDepth counts the elements the markup is parsed inside.
std::string LimitNesting(std::string_view html, std::size_t maxDepth = kMaxNesting,
                         std::size_t initialDepth = 3);

}  // namespace host::page
