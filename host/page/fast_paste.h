// Applies pasted markup that equals the removed nodes' markup plus inserted SPAN tags as DOM edits.
#pragma once

#include <string_view>
#include <vector>

#include "host/page/dom.h"
#include "host/page/markup_index.h"
#include "host/page/text_model.h"

namespace host::page {

// What an application did, for the text model to follow it.
struct PasteEdits {
  // False after a change the text model cannot follow, such as a removed text node.
  bool followable = true;
  std::vector<WrappedText> wraps;
  std::vector<RewrittenText> rewritten;
  // Subtrees whose known markup the paste repeated, passed over without a walk.
  std::size_t passedOver = 0;
  // By entry of the known markup, what the application did to each node: for making that
  // markup again. Empty without known markup.
  std::vector<MarkupIndex::Edit> markup;
};

// When html is exactly the serialization of holder's children with SPAN start
// and end tags inserted in pairs inside text, and parsing html inside context
// would give the same tree as wrapping that text, wraps it in place and
// answers true. Otherwise answers false and leaves the nodes untouched.
// When edits is given, it receives what was done.
// When known indexes the markup of holder's children as they are, subtrees whose markup the
// paste repeats unchanged are passed over without a walk, at any depth.
bool ApplyInsertedTags(Node* holder, const Node* context, std::u16string_view html,
                       PasteEdits* edits = nullptr, const MarkupIndex* known = nullptr);

}  // namespace host::page
