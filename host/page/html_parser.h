// Parses documents and fragments with gumbo and copies the result into our DOM.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/page/dom.h"

namespace host::page {

// Parses a whole document (UTF-8) into a new document node. When quirks is given, it receives
// whether the document is in quirks mode (no or an old doctype).
NodeRef ParseDocument(std::string utf8, bool* quirks = nullptr);
// Parses markup as the content of an element named contextTag (lower case),
// for pasting (body) and innerHTML/outerHTML, in the mode of its document: in quirks mode a
// TABLE does not close an open P.
std::vector<NodeRef> ParseFragment(std::u16string_view html, std::u16string_view contextTag,
                                   bool quirks = false);

// Copies as the parser does: drops whitespace-only text that cannot show and
// joins adjacent text nodes. Applied to a freshly built child list. Answers
// whether it changed anything.
bool NormalizeChildren(Node* parent);

}  // namespace host::page
