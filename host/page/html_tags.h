// What the parser, serializer, text model and layout need to know about tag names.
#pragma once

#include <string_view>

#include "host/page/dom.h"

namespace page {

// Elements without content or end tag.
bool IsVoidTag(std::u16string_view tag);
// Elements whose content is written raw (no character references).
bool IsRawTextTag(std::u16string_view tag);
// Elements that start a new line of text and a new block box.
bool IsBlockTag(std::u16string_view tag);
// Table structure and other places where the parser moves or drops text.
bool IsTableStructureTag(std::u16string_view tag);
// Elements whose content never shows (script, style, head, ...).
bool IsHiddenTag(std::u16string_view tag);
// Elements whose whitespace is kept as written.
bool IsPreformattedTag(std::u16string_view tag);

bool IsBlockElement(const Node* n);
// Whitespace-only text that the DOM does not keep: between block or table
// structure elements, where it could not show.
bool IsDroppableWhitespace(const Node* parent, const Node* prev, const Node* next,
                           std::u16string_view text);
bool IsAllWhitespace(std::u16string_view text);

}  // namespace page
