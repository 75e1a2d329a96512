// Serializing with an entry per node, and again after edits by copying what they left alone.
#include "host/page/markup_index.h"

#include <limits>

#include "host/page/html_tags.h"

namespace host::page {
namespace {

bool HasLineBreak(const std::u16string& d) {
  // Without an early exit the compiler tests many characters in one step.
  unsigned any = 0;
  for (char16_t c : d) any |= (c == u'\n') | (c == u'\r');
  return any != 0;
}

// The length of what AppendText(t, 0, to) writes.
std::size_t WrittenLength(const Node* t, std::size_t to) {
  const std::u16string& d = t->data();
  if (to > d.size()) to = d.size();
  if (IsRawTextParent(t->parent())) return to;
  const bool pre = InPreformatted(t);
  std::size_t n = 0;
  std::u16string ref;
  for (std::size_t i = 0; i < to; ++i) {
    if (!NeedsEscape(d[i])) {
      ++n;
      continue;
    }
    ref.clear();
    AppendEscapedChar(d[i], ref, pre);
    n += ref.size();
  }
  return n;
}

std::size_t EndTagLength(const Node* e) {
  std::u16string tag;
  AppendEndTag(e, tag);
  return tag.size();
}

}  // namespace

// The one walk behind a fresh index and one made again after edits: the same order and the
// same calls as the serializer's walk, so that the markup is byte for byte SerializeChildren's.
class MarkupIndex::Writer {
 public:
  Writer(MarkupIndex& out, const MarkupIndex* old, const std::vector<Edit>* edits)
      : out_(out), old_(old), edits_(edits) {}

  bool Run() {
    const Node* root = out_.root_;
    const Node* n = root->first();
    while (n) {
      if (!Visit(n)) {
        n = n->first();
        continue;
      }
      n = Climb(n, root);
    }
    if (old_) {
      SkipRemoved();
      if (oi_ != old_->entries_.size()) return false;
    }
    return out_.html_.size() <= std::numeric_limits<std::uint32_t>::max();
  }

 private:
  // Writes or copies n; answers false when its children come next.
  bool Visit(const Node* n) {
    if (old_) {
      SkipRemoved();
      const bool known = oi_ < old_->entries_.size() && old_->entries_[oi_].node == n;
      if (known && (*edits_)[oi_] == Edit::None) {
        Copy();
        return true;
      }
      // A changed node is written again; its children line up next.
      if (known) ++oi_;
    }
    const std::size_t at = Open(n);
    if (n->IsElement()) {
      AppendStartTag(n, out_.html_);
      if (n->first() && !HasTagFlag(n, kTagVoid)) {
        open_.push_back(at);
        return false;
      }
      AppendEndTag(n, out_.html_);
    } else {
      SerializeNode(n, out_.html_);
      out_.entries_[at].exact =
          !(n->IsText() && !IsRawTextParent(n->parent()) && HasLineBreak(n->data()));
    }
    Close(at);
    return true;
  }

  // The next node in document order, closing the elements finished on the way.
  const Node* Climb(const Node* n, const Node* root) {
    for (;;) {
      if (n->next()) return n->next();
      n = n->parent();
      if (!n || n == root) return nullptr;
      AppendEndTag(n, out_.html_);
      const std::size_t at = open_.back();
      open_.pop_back();
      Close(at);
    }
  }

  std::size_t Open(const Node* n) {
    out_.entries_.push_back({n, Offset(), 0, 0, true});
    return out_.entries_.size() - 1;
  }

  void Close(std::size_t at) {
    Entry& e = out_.entries_[at];
    e.end = Offset();
    e.size = static_cast<std::uint32_t>(out_.entries_.size() - at);
    if (!e.exact && !open_.empty()) out_.entries_[open_.back()].exact = false;
  }

  // A subtree the edits left alone: its markup and entries as they were, moved.
  void Copy() {
    const Entry& top = old_->entries_[oi_];
    const std::uint32_t from = top.begin, to = Offset();
    out_.html_.append(old_->html_, from, top.end - from);
    for (std::size_t k = oi_; k < oi_ + top.size; ++k) {
      Entry e = old_->entries_[k];
      e.begin = e.begin - from + to;
      e.end = e.end - from + to;
      out_.entries_.push_back(e);
    }
    if (!top.exact && !open_.empty()) out_.entries_[open_.back()].exact = false;
    oi_ += top.size;
  }

  void SkipRemoved() {
    while (oi_ < old_->entries_.size() && (*edits_)[oi_] == Edit::Removed)
      oi_ += old_->entries_[oi_].size;
  }

  std::uint32_t Offset() const { return static_cast<std::uint32_t>(out_.html_.size()); }

  MarkupIndex& out_;
  const MarkupIndex* old_;
  const std::vector<Edit>* edits_;
  std::size_t oi_ = 0;  // the old entry that lines up with the next node
  std::vector<std::size_t> open_;
};

MarkupIndex::MarkupIndex(const Node* root) : root_(root) {
  if (!Writer(*this, nullptr, nullptr).Run()) entries_.clear();
}

std::optional<MarkupIndex> MarkupIndex::AfterEdits(const std::vector<Edit>& edits) const {
  if (!root_ || edits.size() != entries_.size()) return std::nullopt;
  MarkupIndex fresh;
  fresh.root_ = root_;
  fresh.html_.reserve(html_.size() + html_.size() / 16);
  fresh.entries_.reserve(entries_.size() + entries_.size() / 16);
  if (!Writer(fresh, this, &edits).Run()) return std::nullopt;
  return fresh;
}

std::size_t MarkupIndex::Find(const Node* n) const {
  std::vector<const Node*> path;
  for (const Node* a = n; a != root_; a = a->parent()) {
    if (!a) return std::u16string::npos;
    path.push_back(a);
  }
  std::size_t k = 0;  // the entry of the first child at this level
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    for (const Node* s = (*it)->prev(); s; s = s->prev()) {
      if (k >= entries_.size()) return std::u16string::npos;
      k += entries_[k].size;
    }
    if (k >= entries_.size() || entries_[k].node != *it) return std::u16string::npos;
    if (it + 1 != path.rend()) ++k;
  }
  return path.empty() ? std::u16string::npos : k;
}

std::optional<std::size_t> MarkupIndex::OffsetOf(DomPoint p) const {
  const Node* n = p.node;
  if (n == root_) {
    if (p.offset >= n->ChildCount()) return html_.size();
    const std::size_t k = Find(n->ChildAt(p.offset));
    if (k == std::u16string::npos) return std::nullopt;
    return entries_[k].begin;
  }
  const std::size_t k = Find(n);
  if (k == std::u16string::npos) return std::nullopt;
  if (n->IsText()) return entries_[k].begin + WrittenLength(n, p.offset);
  // The walk comes into an element only when it has children to write.
  if (!n->IsElement() || !n->first() || HasTagFlag(n, kTagVoid)) return std::nullopt;
  if (p.offset < n->ChildCount()) {
    const std::size_t c = Find(n->ChildAt(p.offset));
    if (c == std::u16string::npos) return std::nullopt;
    return entries_[c].begin;
  }
  return entries_[k].end - EndTagLength(n);
}

std::optional<std::u16string> MarkupIndex::Before(DomPoint end) const {
  if (!root_ || !end.node || (entries_.empty() && root_->first())) return std::nullopt;
  const std::optional<std::size_t> at = OffsetOf(end);
  if (!at) return std::nullopt;
  std::u16string out;
  out.reserve(*at + 64);
  out.append(html_, 0, *at);
  for (const Node* n = end.node; n != root_; n = n->parent())
    if (n->IsElement()) AppendEndTag(n, out);
  return out;
}

}  // namespace host::page
