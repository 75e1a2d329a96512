// An element's inner markup with where each node under it writes its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/page/dom.h"
#include "host/page/serializer.h"

namespace host::page {

// What SerializeChildren writes for a root, with an entry per node in document order. Pastes
// compare whole subtrees against it, ranges from the root's start copy their markup out of it,
// and after edits that touched a few nodes it is made again by copying what they left alone.
class MarkupIndex {
 public:
  struct Entry {
    const Node* node;
    std::uint32_t begin, end;  // the node's markup in html()
    std::uint32_t size;        // entries of its subtree, its own included
    // Parsing its markup gives its subtree back as it is: no text outside raw text holds a
    // line feed, which is written as a space or a reference.
    bool exact;
  };
  // What edits did to the indexed nodes, by entry: left alone, changed (data, or children
  // replaced below it), or taken out of the tree.
  enum class Edit : std::uint8_t { None, Changed, Removed };

  MarkupIndex() = default;
  explicit MarkupIndex(const Node* root);

  const Node* root() const { return root_; }
  const std::u16string& html() const { return html_; }
  const std::vector<Entry>& entries() const { return entries_; }
  // The entry of a node under the root, found through its ancestors; npos when it has none.
  std::size_t Find(const Node* n) const;

  // What SerializeBetween({root, 0}, end) writes, copied out of the markup; none where the
  // walk would not come by end.
  std::optional<std::u16string> Before(DomPoint end) const;

  // The index of the same root after edits: entries marked Changed are written again, those
  // marked Removed are left out, nodes without an entry are new and written; everything else
  // is copied with its markup. None when the tree does not line up with the entries.
  std::optional<MarkupIndex> AfterEdits(const std::vector<Edit>& edits) const;

 private:
  class Writer;
  std::optional<std::size_t> OffsetOf(DomPoint p) const;

  const Node* root_ = nullptr;
  std::u16string html_;
  std::vector<Entry> entries_;
};

}  // namespace host::page
