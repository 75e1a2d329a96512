// Bookmarks of text ranges: versioned, checksummed, bound to the text they cover.
#pragma once

#include <optional>
#include <string>

namespace host::page {

// "MGB1:" start ":" end ":" hash of the covered text ":" checksum, in hex.
std::u16string MakeBookmark(const std::u16string& text, std::size_t start, std::size_t end);
// The positions when the bookmark is ours, intact, and text still has the
// same characters between them.
std::optional<std::pair<std::size_t, std::size_t>> ResolveBookmark(const std::u16string& text,
                                                                   std::u16string_view bookmark);

}  // namespace host::page
