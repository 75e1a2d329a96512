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
    if (HasTagFlag(e, kTagOutsideText)) return false;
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

// The first and last positions are at the first and last characters, not at
// the root's edges, so that a range ending with the text does not take in
// what follows it (a script, a blank).
DomPoint TextModel::StartPoint(std::size_t pos) const {
  if (pos >= text_.size()) return pos == 0 ? DomPoint{root_, 0} : EndPoint(text_.size());
  const Run* r = RunAt(pos);
  if (!r) return {root_, 0};
  if (r->isBreak && !r->node->IsText()) return BreakPoint(*r);
  return {r->node, r->offset + (pos - r->textStart)};
}

DomPoint TextModel::EndPoint(std::size_t pos) const {
  if (pos == 0) return text_.empty() ? DomPoint{root_, 0} : StartPoint(0);
  pos = std::min(pos, text_.size());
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
  if (indexStale_) IndexTextNodes();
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

void TextModel::IndexTextNodes() const {
  // From the back, so that each node ends up with its first run.
  for (std::size_t i = runs_.size(); i-- > 0;) {
    Node* n = runs_[i].node;
    if (n->IsText()) {
      n->spanStamp = stamp_;
      n->spanIndex = static_cast<std::uint32_t>(i);
    }
  }
  indexStale_ = false;
}

void TextModel::Reclaim() {
  // The root's span is the first one the walk made.
  if (root_ && !spans_.empty()) {
    root_->spanStamp = stamp_;
    root_->spanIndex = 0;
  }
}

// A SPAN is transparent to the walk: white space collapses across it and it
// asks for no break. So the text stays, each run of an old node moves to the
// pieces, and a SPAN's span runs from the first character it shows to the end
// of the last, as the walk's enter and leave would place it.
bool TextModel::FollowWraps(const std::vector<WrappedText>& wraps,
                            const std::vector<RewrittenText>& rewritten) {
  if (indexStale_) IndexTextNodes();
  // The walk enters a parent only below the root, outside hidden elements
  // and BR; preformatted ancestors keep every character.
  auto context = [&](const Node* parent, bool* shown, bool* keep) {
    *shown = true;
    *keep = false;
    const Node* a = parent;
    for (; a && a != root_; a = a->parent()) {
      if (!a->IsElement()) return false;
      if (HasTagFlag(a, kTagOutsideText) || (a->ns() == Namespace::Html && a->tag() == u"br"))
        *shown = false;
      if (HasTagFlag(a, kTagPreformatted)) *keep = true;
    }
    return a == root_;
  };
  auto runsOf = [&](const Node* t, std::size_t* first, std::size_t* count) {
    *first = runs_.size();
    *count = 0;
    if (t->spanStamp == stamp_ && t->spanIndex < runs_.size() && runs_[t->spanIndex].node == t) {
      *first = t->spanIndex;
      while (*first + *count < runs_.size() && runs_[*first + *count].node == t) ++*count;
    }
  };
  // Data changed in place: nothing moves, but the text must be the same.
  for (const RewrittenText& r : rewritten) {
    bool shown, keep;
    std::size_t first, count;
    if (!r.node || !context(r.node->parent(), &shown, &keep)) return false;
    runsOf(r.node, &first, &count);
    if (shown ? !r.respaced || keep : count > 0) return false;
  }

  struct Moved {
    std::size_t first, count;
    const WrappedText* w;
  };
  std::vector<Moved> moved;
  std::vector<std::pair<Node*, Span>> added;
  std::size_t extra = 0;
  for (const WrappedText& w : wraps) {
    const Node* t = w.old.get();
    if (!t || !t->IsText() || w.pieces.empty()) return false;
    const WrappedText::Piece& p0 = w.pieces.front();
    Node* parent = p0.wrap ? p0.wrap->parent() : p0.text ? p0.text->parent() : nullptr;
    bool shown, keep;
    if (!context(parent, &shown, &keep)) return false;
    std::size_t first, count;
    runsOf(t, &first, &count);
    if (!shown) {
      if (count) return false;
      continue;
    }
    if (w.respaced && keep) return false;
    if (count) moved.push_back({first, count, &w});
    extra += count * w.pieces.size();

    const std::u16string& d = t->data();
    auto shows = [&](std::size_t k) { return keep || !IsCollapsibleSpace(d[k]); };
    // Where the character at k stands in the text, and how long it is there.
    auto place = [&](std::size_t k, std::size_t* pos, std::size_t* len) {
      for (std::size_t i = first; i < first + count; ++i) {
        const Run& r = runs_[i];
        if (r.isBreak ? k == r.offset : (k >= r.offset && k < r.offset + r.length)) {
          *pos = r.isBreak ? r.textStart : r.textStart + (k - r.offset);
          *len = r.isBreak ? r.length : 1;
          return true;
        }
      }
      return false;
    };
    for (const WrappedText::Piece& p : w.pieces) {
      if (!p.wrap) continue;
      if (p.from > p.to || p.to > d.size() || p.wrap->parent() != parent) return false;
      std::size_t s = p.from;
      while (s < p.to && !shows(s)) ++s;
      std::size_t pos, len, pos2, len2;
      if (s < p.to) {
        std::size_t e = p.to - 1;
        while (!shows(e)) --e;
        if (!place(s, &pos, &len) || !place(e, &pos2, &len2)) return false;
        added.push_back(
            {p.wrap, {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(pos2 + len2)}});
      } else {
        // Nothing shown inside: the span is empty where the text stood.
        std::size_t b = p.from;
        while (b > 0 && !shows(b - 1)) --b;
        if (b == 0 || !place(b - 1, &pos, &len)) return false;
        auto at = static_cast<std::uint32_t>(pos + len);
        added.push_back({p.wrap, {at, at}});
      }
    }
  }

  std::sort(moved.begin(), moved.end(),
            [](const Moved& x, const Moved& y) { return x.first < y.first; });
  std::vector<Run> runs;
  runs.reserve(runs_.size() + extra);
  std::size_t i = 0;
  for (const Moved& m : moved) {
    if (m.first < i) return false;
    runs.insert(runs.end(), runs_.begin() + static_cast<std::ptrdiff_t>(i),
                runs_.begin() + static_cast<std::ptrdiff_t>(m.first));
    for (std::size_t j = m.first; j < m.first + m.count; ++j) {
      const Run& r = runs_[j];
      std::size_t covered = 0;
      for (const WrappedText::Piece& p : m.w->pieces) {
        if (!p.text) continue;
        if (r.isBreak) {
          if (r.offset >= p.from && r.offset < p.to) {
            runs.push_back({r.textStart, r.length, p.text,
                            static_cast<std::uint32_t>(r.offset - p.from), true});
            covered = r.length;
          }
          continue;
        }
        std::size_t lo = std::max<std::size_t>(p.from, r.offset);
        std::size_t hi = std::min<std::size_t>(p.to, r.offset + r.length);
        if (lo >= hi) continue;
        runs.push_back({static_cast<std::uint32_t>(r.textStart + (lo - r.offset)),
                        static_cast<std::uint32_t>(hi - lo), p.text,
                        static_cast<std::uint32_t>(lo - p.from), false});
        covered += hi - lo;
      }
      if (covered != r.length) return false;
    }
    i = m.first + m.count;
  }
  runs.insert(runs.end(), runs_.begin() + static_cast<std::ptrdiff_t>(i), runs_.end());

  runs_ = std::move(runs);
  for (auto& [e, s] : added) SpanOf(e) = s;
  for (const WrappedText& w : wraps) w.old->spanStamp = 0;
  indexStale_ = true;
  return true;
}

}  // namespace page
