// Building the text model in one walk over the tree.
#include "host/page/text_model.h"

#include <algorithm>
#include <atomic>

#include "host/page/html_tags.h"

namespace page {

bool IsCollapsibleSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

namespace {

struct Builder {
  explicit Builder(std::u16string& t) : text(t) {}
  std::u16string& text;
  std::vector<Node*> awaitingStart;
  bool atLineStart = true;
  bool pendingSpace = false;
  Node* spaceNode = nullptr;
  std::uint32_t spaceOffset = 0;
  bool pendingBreak = false;
  DomPoint breakPoint;
};

}  // namespace

namespace {
std::atomic<std::uint64_t> gStamps{0};
}  // namespace

TextModel::Span& TextModel::SpanOf(Node* e) {
  if (e->spanStamp != stamp_) {
    e->spanStamp = stamp_;
    e->spanIndex = static_cast<std::uint32_t>(spans_.size());
    spans_.push_back({0, 0});
  }
  return spans_[e->spanIndex];
}

const TextModel::Span* TextModel::FindSpan(const Node* e) const {
  return e->spanStamp == stamp_ && e->spanIndex < spans_.size() ? &spans_[e->spanIndex] : nullptr;
}

TextModel::TextModel(Node* root) : root_(root), stamp_(++gStamps) {
  Builder b(text_);
  auto push = [&](Node* node, std::uint32_t off, std::uint32_t len, bool isBreak) {
    auto start = static_cast<std::uint32_t>(text_.size() - len);
    if (!isBreak && !runs_.empty()) {
      Run& r = runs_.back();
      if (!r.isBreak && r.node == node && r.offset + r.length == off &&
          r.textStart + r.length == start) {
        r.length += len;
        return;
      }
    }
    runs_.push_back({start, len, node, off, isBreak});
    if (node->IsText() && node->spanStamp != stamp_) {
      node->spanStamp = stamp_;
      node->spanIndex = static_cast<std::uint32_t>(runs_.size() - 1);
    }
  };
  auto flush = [&]() {
    if (b.pendingBreak) {
      text_ += u"\r\n";
      push(b.breakPoint.node, static_cast<std::uint32_t>(b.breakPoint.offset), 2, true);
      b.pendingBreak = false;
      b.pendingSpace = false;
    } else if (b.pendingSpace) {
      text_ += u' ';
      push(b.spaceNode, b.spaceOffset, 1, false);
      b.pendingSpace = false;
    }
    for (Node* e : b.awaitingStart) SpanOf(e).start = static_cast<std::uint32_t>(text_.size());
    b.awaitingStart.clear();
  };
  auto requestBreak = [&](DomPoint at) {
    if (!b.atLineStart) {
      if (!b.pendingBreak) b.breakPoint = at;
      b.pendingBreak = true;
      b.pendingSpace = false;
    }
  };
  auto enter = [&](Node* e) {
    SpanOf(e) = {static_cast<std::uint32_t>(text_.size()), 0};
    b.awaitingStart.push_back(e);
  };
  auto leave = [&](Node* e) {
    if (!b.awaitingStart.empty() && b.awaitingStart.back() == e) b.awaitingStart.pop_back();
    Span& s = SpanOf(e);
    s.end = static_cast<std::uint32_t>(text_.size());
    if (s.start > s.end) s.start = s.end;
  };
  auto elementOpens = [&](Node* e) -> bool {
    // Answers whether to descend into e.
    if (HasTagFlag(e, kTagHidden)) return false;
    if (e->ns() == Namespace::Html && e->tag() == u"br") {
      DomPoint at{e, 0};
      b.pendingBreak = false;
      b.pendingSpace = false;
      for (Node* w : b.awaitingStart) SpanOf(w).start = static_cast<std::uint32_t>(text_.size());
      b.awaitingStart.clear();
      text_ += u"\r\n";
      push(at.node, static_cast<std::uint32_t>(at.offset), 2, true);
      b.atLineStart = true;
      return false;
    }
    if (IsBlockElement(e)) requestBreak({e, 0});
    enter(e);
    return true;
  };
  auto elementCloses = [&](Node* e) {
    leave(e);
    if (IsBlockElement(e)) requestBreak({e, 1});
  };
  // Preformatted depth: whitespace is kept inside PRE and its kin.
  std::vector<Node*> pre;
  auto text = [&](Node* t) {
    const std::u16string& d = t->data();
    bool keep = !pre.empty();
    for (std::size_t i = 0; i < d.size(); ++i) {
      char16_t c = d[i];
      auto off = static_cast<std::uint32_t>(i);
      if (keep && c == u'\n') {
        b.pendingSpace = false;
        if (b.pendingBreak) flush();
        for (Node* w : b.awaitingStart) SpanOf(w).start = static_cast<std::uint32_t>(text_.size());
        b.awaitingStart.clear();
        text_ += u"\r\n";
        push(t, off, 2, true);
        b.atLineStart = true;
        continue;
      }
      if (!keep && IsCollapsibleSpace(c)) {
        if (!b.atLineStart && !b.pendingSpace && !b.pendingBreak) {
          b.pendingSpace = true;
          b.spaceNode = t;
          b.spaceOffset = off;
        }
        continue;
      }
      flush();
      text_ += c;
      push(t, off, 1, false);
      b.atLineStart = false;
    }
  };

  SpanOf(root) = {0, 0};
  Node* n = root->first();
  while (n) {
    bool descend = false;
    if (n->IsElement()) {
      descend = elementOpens(n) && n->first();
      if (descend && HasTagFlag(n, kTagPreformatted)) pre.push_back(n);
      if (!descend && FindSpan(n) && n->tag() != u"br") elementCloses(n);
    } else if (n->IsText()) {
      text(n);
    }
    if (descend) {
      n = n->first();
      continue;
    }
    // Leave finished elements on the way to the next node.
    while (n && n != root && !n->next()) {
      n = n->parent();
      if (n && n != root) {
        if (!pre.empty() && pre.back() == n) pre.pop_back();
        elementCloses(n);
      }
    }
    n = (n && n != root) ? n->next() : nullptr;
  }
  SpanOf(root).end = static_cast<std::uint32_t>(text_.size());
}

// A break stands before (offset 0) or after (offset 1) its element; the
// child index is found only when asked for.
DomPoint TextModel::BreakPoint(const Run& r) const {
  Node* e = r.node;
  if (!e->parent()) return {root_, 0};
  return {e->parent(), e->IndexInParent() + r.offset};
}

const TextModel::Run* TextModel::RunAt(std::size_t pos) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), pos,
                             [](std::size_t p, const Run& r) { return p < r.textStart; });
  if (it == runs_.begin()) return nullptr;
  --it;
  return pos < it->textStart + it->length ? &*it : nullptr;
}

DomPoint TextModel::StartPoint(std::size_t pos) const {
  if (pos == 0 || pos >= text_.size())
    return pos == 0 ? DomPoint{root_, 0} : DomPoint{root_, root_->ChildCount()};
  const Run* r = RunAt(pos);
  if (!r) return {root_, 0};
  if (r->isBreak && !r->node->IsText()) return BreakPoint(*r);
  return {r->node, r->offset + (pos - r->textStart)};
}

DomPoint TextModel::EndPoint(std::size_t pos) const {
  if (pos == 0 || pos >= text_.size())
    return pos == 0 ? DomPoint{root_, 0} : DomPoint{root_, root_->ChildCount()};
  const Run* r = RunAt(pos - 1);
  if (!r) return {root_, root_->ChildCount()};
  if (r->isBreak && !r->node->IsText()) return BreakPoint(*r);
  return {r->node, r->offset + (pos - 1 - r->textStart) + 1};
}

bool TextModel::ElementSpan(const Node* e, std::size_t* start, std::size_t* end) const {
  const Span* sp = FindSpan(e);
  if (!sp) return false;
  *start = sp->start;
  *end = sp->end;
  return true;
}

std::size_t TextModel::TextPositionOf(const Node* t, std::size_t offset) const {
  if (t->spanStamp != stamp_ || t->spanIndex >= runs_.size()) return std::u16string::npos;
  std::size_t last = std::u16string::npos;
  for (std::size_t i = t->spanIndex; i < runs_.size() && runs_[i].node == t; ++i) {
    const Run& r = runs_[i];
    if (offset < r.offset) return r.textStart;
    if (offset < r.offset + r.length) return r.textStart + (offset - r.offset);
    last = r.textStart + r.length;
  }
  return last;
}

}  // namespace page
