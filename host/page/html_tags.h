// What the parser, serializer, text model and layout need to know about tag names.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/page/dom.h"

namespace host::page {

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
// Elements whose content is not part of the body's text: the hidden ones and
// form fields, whose text belongs to the control rather than the page.
bool IsOutsideTextTag(std::u16string_view tag);

enum TagFlag : std::uint16_t {
  kTagVoid = 1,
  kTagRawText = 2,
  kTagBlock = 4,
  kTagTableStructure = 8,
  kTagHidden = 16,
  kTagPreformatted = 32,
  kTagOutsideText = 64,
};
std::uint16_t ComputeTagFlags(std::u16string_view tag, Namespace ns);
inline bool HasTagFlag(const Node* n, std::uint16_t f) {
  return n && n->IsElement() && (n->tagFlags() & f) != 0;
}

bool IsBlockElement(const Node* n);
// Whitespace-only text that the DOM does not keep: between block or table
// structure elements, where it could not show.
bool IsDroppableWhitespace(const Node* parent, const Node* prev, const Node* next,
                           std::u16string_view text);
bool IsAllWhitespace(std::u16string_view text);

}  // namespace host::page
