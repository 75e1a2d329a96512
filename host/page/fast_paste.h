// Applies pasted markup that equals the removed nodes' markup plus inserted SPAN tags as DOM edits.
#pragma once

#include <string_view>
#include <vector>

#include "host/page/dom.h"

namespace page {

// When html is exactly the serialization of holder's children with SPAN start
// and end tags inserted in pairs inside text, and parsing html inside context
// would give the same tree as wrapping that text, wraps it in place and
// answers true. Otherwise answers false and leaves the nodes untouched.
bool ApplyInsertedTags(Node* holder, const Node* context, std::u16string_view html);

}  // namespace page
