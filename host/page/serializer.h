// The one serializer behind innerHTML, outerHTML and a range's htmlText.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/page/dom.h"

namespace host::page {

// A boundary in the tree: an offset into a text node's data, or a child index
// of an element or document.
struct DomPoint {
  Node* node = nullptr;
  std::size_t offset = 0;
  friend bool operator==(const DomPoint&, const DomPoint&) = default;
};

void AppendStartTag(const Node* e, std::u16string& out);
void AppendEndTag(const Node* e, std::u16string& out);
// Text as it is written inside its parent (raw in script and style).
void AppendText(const Node* text, std::size_t from, std::size_t to, std::u16string& out);
void AppendEscapedChar(char16_t c, std::u16string& out, bool preformatted = false);
// Inside PRE, TEXTAREA or LISTING, where line feeds are written as references
// so that removing line breaks from the markup cannot change the text.
bool InPreformatted(const Node* n);
// Outside them a line feed is written as the space it shows as, for the same reason.
inline bool NeedsEscape(char16_t c) {
  // One test for the ASCII ones: most characters are letters above them all.
  constexpr std::uint64_t kAscii =
      (1ull << u'&') | (1ull << u'<') | (1ull << u'>') | (1ull << u'\r') | (1ull << u'\n');
  return c < 64 ? (kAscii >> c) & 1 : c == 0xA0;
}
bool IsRawTextParent(const Node* parent);

void SerializeNode(const Node* n, std::u16string& out);
void SerializeChildren(const Node* n, std::u16string& out);
std::u16string OuterHtml(const Node* n);

std::u16string InnerHtml(const Node* n);
// The markup between two points: start tags of the elements the start lies
// inside, the content, end tags of the elements the end lies inside.
std::u16string SerializeBetween(DomPoint start, DomPoint end);

Node* CommonAncestor(Node* a, Node* b);
// Upper case for known HTML tags, as written otherwise.
std::u16string TagNameForOutput(const Node* e);

}  // namespace host::page
