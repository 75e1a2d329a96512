// Building the text model in one walk over the tree.
#include "host/page/text_model.h"

#include <algorithm>
#include <atomic>

#include "host/page/html_tags.h"

namespace host::page {

bool IsCollapsibleSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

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

// Keeps: one text model — text, findText and every position come from this one walk.
// The walk that builds the model: text in document order, white space collapsed, breaks asked
// for at block edges and written once the next character shows.
class TextModel::Builder {
 public:
  explicit Builder(TextModel& m) : m_(m) {}
  void Walk(Node* root);
  std::u16string Take() { return std::move(text_); }

 private:
  bool Element(Node* e);
  bool Opens(Node* e);
  void Closes(Node* e);
  Node* Climb(Node* n, const Node* root);
  void Text(Node* t);
  void NoteSpace(Node* t, std::uint32_t off);
  void RequestBreak(DomPoint at);
  void HardBreak(Node* node, std::uint32_t off);
  void Flush();
  void StartAwaiting();
  void Push(Node* node, std::uint32_t off, std::uint32_t len, bool isBreak);
  std::uint32_t End() const { return static_cast<std::uint32_t>(text_.size()); }

  TextModel& m_;
  std::u16string text_;
  std::vector<Node*> awaitingStart_;  // entered elements whose text has not begun
  bool atLineStart_ = true;
  bool pendingSpace_ = false;
  Node* spaceNode_ = nullptr;
  std::uint32_t spaceOffset_ = 0;
  bool pendingBreak_ = false;
  DomPoint breakPoint_;
  std::vector<Node*> pre_;  // preformatted depth: whitespace is kept inside PRE and its kin
};

TextModel::TextModel(Node* root) : root_(root), stamp_(++gStamps) {
  Builder b(*this);
  b.Walk(root);
  text_ = std::make_shared<const std::u16string>(b.Take());
}

const std::u16string& TextModel::text() const {
  static const std::u16string kNone;
  return text_ ? *text_ : kNone;
}

void TextModel::Builder::Walk(Node* root) {
  m_.SpanOf(root) = {0, 0};
  Node* n = root->first();
  while (n) {
    bool descend = false;
    if (n->IsElement())
      descend = Element(n);
    else if (n->IsText())
      Text(n);
    n = descend ? n->first() : Climb(n, root);
  }
  m_.SpanOf(root).end = End();
}

// Answers whether to walk into e.
bool TextModel::Builder::Element(Node* e) {
  bool descend = Opens(e) && e->first();
  if (descend && HasTagFlag(e, kTagPreformatted)) pre_.push_back(e);
  if (!descend && m_.FindSpan(e) && e->tag() != u"br") Closes(e);
  return descend;
}

bool TextModel::Builder::Opens(Node* e) {
  if (HasTagFlag(e, kTagOutsideText)) return false;
  if (e->ns() == Namespace::Html && e->tag() == u"br") {
    pendingBreak_ = false;
    pendingSpace_ = false;
    HardBreak(e, 0);
    return false;
  }
  if (IsBlockElement(e)) RequestBreak({e, 0});
  m_.SpanOf(e) = {End(), 0};
  awaitingStart_.push_back(e);
  return true;
}

void TextModel::Builder::Closes(Node* e) {
  if (!awaitingStart_.empty() && awaitingStart_.back() == e) awaitingStart_.pop_back();
  Span& s = m_.SpanOf(e);
  s.end = End();
  if (s.start > s.end) s.start = s.end;
  if (IsBlockElement(e)) RequestBreak({e, 1});
}

// Leaves finished elements on the way to the next node.
Node* TextModel::Builder::Climb(Node* n, const Node* root) {
  while (n && n != root && !n->next()) {
    n = n->parent();
    if (n && n != root) {
      if (!pre_.empty() && pre_.back() == n) pre_.pop_back();
      Closes(n);
    }
  }
  return (n && n != root) ? n->next() : nullptr;
}

void TextModel::Builder::Text(Node* t) {
  const std::u16string& d = t->data();
  bool keep = !pre_.empty();
  for (std::size_t i = 0; i < d.size(); ++i) {
    char16_t c = d[i];
    auto off = static_cast<std::uint32_t>(i);
    if (keep && c == u'\n') {
      pendingSpace_ = false;
      if (pendingBreak_) Flush();
      HardBreak(t, off);
      continue;
    }
    if (!keep && IsCollapsibleSpace(c)) {
      NoteSpace(t, off);
      continue;
    }
    Flush();
    text_ += c;
    Push(t, off, 1, false);
    atLineStart_ = false;
  }
}

// A run of white space stands as its first character, unless a line starts or breaks there.
void TextModel::Builder::NoteSpace(Node* t, std::uint32_t off) {
  if (atLineStart_ || pendingSpace_ || pendingBreak_) return;
  pendingSpace_ = true;
  spaceNode_ = t;
  spaceOffset_ = off;
}

void TextModel::Builder::RequestBreak(DomPoint at) {
  if (atLineStart_) return;
  if (!pendingBreak_) breakPoint_ = at;
  pendingBreak_ = true;
  pendingSpace_ = false;
}

// A BR or a preformatted line feed: a break written at once.
void TextModel::Builder::HardBreak(Node* node, std::uint32_t off) {
  StartAwaiting();
  text_ += u"\r\n";
  Push(node, off, 2, true);
  atLineStart_ = true;
}

// Writes the break or space asked for before the next character.
void TextModel::Builder::Flush() {
  if (pendingBreak_) {
    text_ += u"\r\n";
    Push(breakPoint_.node, static_cast<std::uint32_t>(breakPoint_.offset), 2, true);
    pendingBreak_ = false;
    pendingSpace_ = false;
  } else if (pendingSpace_) {
    text_ += u' ';
    Push(spaceNode_, spaceOffset_, 1, false);
    pendingSpace_ = false;
  }
  StartAwaiting();
}

void TextModel::Builder::StartAwaiting() {
  for (Node* e : awaitingStart_) m_.SpanOf(e).start = End();
  awaitingStart_.clear();
}

// Records the characters just written; a text node's consecutive characters share a run.
void TextModel::Builder::Push(Node* node, std::uint32_t off, std::uint32_t len, bool isBreak) {
  auto start = static_cast<std::uint32_t>(text_.size() - len);
  std::vector<Run>& runs = m_.runs_;
  if (!isBreak && !runs.empty()) {
    Run& r = runs.back();
    if (!r.isBreak && r.node == node && r.offset + r.length == off &&
        r.textStart + r.length == start) {
      r.length += len;
      return;
    }
  }
  runs.push_back({start, len, node, off, isBreak});
  if (node->IsText() && node->spanStamp != m_.stamp_) {
    node->spanStamp = m_.stamp_;
    node->spanIndex = static_cast<std::uint32_t>(runs.size() - 1);
  }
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
  if (pos >= size()) return pos == 0 ? DomPoint{root_, 0} : EndPoint(size());
  const Run* r = RunAt(pos);
  if (!r) return {root_, 0};
  if (r->isBreak && !r->node->IsText()) return BreakPoint(*r);
  return {r->node, r->offset + (pos - r->textStart)};
}

DomPoint TextModel::EndPoint(std::size_t pos) const {
  if (pos == 0) return text().empty() ? DomPoint{root_, 0} : StartPoint(0);
  pos = std::min(pos, size());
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

namespace {
bool Shows(const std::u16string& d, std::size_t k, bool keep) {
  return keep || !IsCollapsibleSpace(d[k]);
}
}  // namespace

// A SPAN is transparent to the walk: white space collapses across it and it
// asks for no break. So the text stays, each run of an old node moves to the
// pieces, and a SPAN's span runs from the first character it shows to the end
// of the last, as the walk's enter and leave would place it.
// Keeps: one text model — after following, the model answers as one built afresh would.
class TextModel::WrapFollower {
 public:
  explicit WrapFollower(TextModel& m) : m_(m) {}
  bool Follow(const std::vector<WrappedText>& wraps, const std::vector<RewrittenText>& rewritten);

 private:
  // The runs of a wrapped node as the model had them.
  struct Old {
    std::size_t first, count;
    const std::u16string& data;
    bool keep;
  };
  bool Context(const Node* parent, bool* shown, bool* keep) const;
  void RunsOf(const Node* t, std::size_t* first, std::size_t* count) const;
  bool CheckRewritten(const std::vector<RewrittenText>& rewritten) const;
  bool PlanWrap(const WrappedText& w);
  bool PlanSpan(const WrappedText::Piece& p, const Old& old);
  bool Place(const Old& old, std::size_t k, std::size_t* pos, std::size_t* len) const;
  bool MoveRuns(std::vector<Run>* runs);
  bool SplitRun(const Run& r, const WrappedText& w, std::vector<Run>* runs) const;

  struct Moved {
    std::size_t first, count;
    const WrappedText* w;
  };
  TextModel& m_;
  std::vector<Moved> moved_;
  std::vector<std::pair<Node*, Span>> added_;
  std::size_t extra_ = 0;
};

bool TextModel::FollowWraps(const std::vector<WrappedText>& wraps,
                            const std::vector<RewrittenText>& rewritten) {
  if (indexStale_) IndexTextNodes();
  return WrapFollower(*this).Follow(wraps, rewritten);
}

bool TextModel::WrapFollower::Follow(const std::vector<WrappedText>& wraps,
                                     const std::vector<RewrittenText>& rewritten) {
  if (!CheckRewritten(rewritten)) return false;
  for (const WrappedText& w : wraps)
    if (!PlanWrap(w)) return false;
  std::vector<Run> runs;
  if (!MoveRuns(&runs)) return false;
  m_.runs_ = std::move(runs);
  for (auto& [e, s] : added_) m_.SpanOf(e) = s;
  for (const WrappedText& w : wraps) w.old->spanStamp = 0;
  m_.indexStale_ = true;
  return true;
}

// The walk enters a parent only below the root, outside hidden elements
// and BR; preformatted ancestors keep every character.
bool TextModel::WrapFollower::Context(const Node* parent, bool* shown, bool* keep) const {
  *shown = true;
  *keep = false;
  const Node* a = parent;
  for (; a && a != m_.root_; a = a->parent()) {
    if (!a->IsElement()) return false;
    if (HasTagFlag(a, kTagOutsideText) || (a->ns() == Namespace::Html && a->tag() == u"br"))
      *shown = false;
    if (HasTagFlag(a, kTagPreformatted)) *keep = true;
  }
  return a == m_.root_;
}

void TextModel::WrapFollower::RunsOf(const Node* t, std::size_t* first, std::size_t* count) const {
  const std::vector<Run>& runs = m_.runs_;
  *first = runs.size();
  *count = 0;
  if (t->spanStamp == m_.stamp_ && t->spanIndex < runs.size() && runs[t->spanIndex].node == t) {
    *first = t->spanIndex;
    while (*first + *count < runs.size() && runs[*first + *count].node == t) ++*count;
  }
}

// Data changed in place: nothing moves, but the text must be the same.
bool TextModel::WrapFollower::CheckRewritten(const std::vector<RewrittenText>& rewritten) const {
  for (const RewrittenText& r : rewritten) {
    bool shown, keep;
    std::size_t first, count;
    if (!r.node || !Context(r.node->parent(), &shown, &keep)) return false;
    RunsOf(r.node, &first, &count);
    if (shown ? !r.respaced || keep : count > 0) return false;
  }
  return true;
}

// Notes which runs move to the node's pieces and where its SPANs' spans fall.
bool TextModel::WrapFollower::PlanWrap(const WrappedText& w) {
  const Node* t = w.old.get();
  if (!t || !t->IsText() || w.pieces.empty()) return false;
  const WrappedText::Piece& p0 = w.pieces.front();
  Node* parent = p0.wrap ? p0.wrap->parent() : p0.text ? p0.text->parent() : nullptr;
  bool shown, keep;
  if (!Context(parent, &shown, &keep)) return false;
  std::size_t first, count;
  RunsOf(t, &first, &count);
  if (!shown) return count == 0;
  if (w.respaced && keep) return false;
  if (count) moved_.push_back({first, count, &w});
  extra_ += count * w.pieces.size();
  Old old{first, count, t->data(), keep};
  for (const WrappedText::Piece& p : w.pieces) {
    if (!p.wrap) continue;
    if (p.from > p.to || p.to > old.data.size() || p.wrap->parent() != parent) return false;
    if (!PlanSpan(p, old)) return false;
  }
  return true;
}

bool TextModel::WrapFollower::PlanSpan(const WrappedText::Piece& p, const Old& old) {
  std::size_t s = p.from;
  while (s < p.to && !Shows(old.data, s, old.keep)) ++s;
  std::size_t pos, len, pos2, len2;
  if (s < p.to) {
    std::size_t e = p.to - 1;
    while (!Shows(old.data, e, old.keep)) --e;
    if (!Place(old, s, &pos, &len) || !Place(old, e, &pos2, &len2)) return false;
    added_.push_back(
        {p.wrap, {static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(pos2 + len2)}});
    return true;
  }
  // Nothing shown inside: the span is empty where the text stood.
  std::size_t b = p.from;
  while (b > 0 && !Shows(old.data, b - 1, old.keep)) --b;
  if (b == 0 || !Place(old, b - 1, &pos, &len)) return false;
  auto at = static_cast<std::uint32_t>(pos + len);
  added_.push_back({p.wrap, {at, at}});
  return true;
}

// Where the character at k stands in the text, and how long it is there.
bool TextModel::WrapFollower::Place(const Old& old, std::size_t k, std::size_t* pos,
                                    std::size_t* len) const {
  for (std::size_t i = old.first; i < old.first + old.count; ++i) {
    const Run& r = m_.runs_[i];
    if (r.isBreak ? k == r.offset : (k >= r.offset && k < r.offset + r.length)) {
      *pos = r.isBreak ? r.textStart : r.textStart + (k - r.offset);
      *len = r.isBreak ? r.length : 1;
      return true;
    }
  }
  return false;
}

// The model's runs with those of each wrapped node split over its pieces.
bool TextModel::WrapFollower::MoveRuns(std::vector<Run>* runs) {
  const std::vector<Run>& old = m_.runs_;
  std::sort(moved_.begin(), moved_.end(),
            [](const Moved& x, const Moved& y) { return x.first < y.first; });
  runs->reserve(old.size() + extra_);
  std::size_t i = 0;
  for (const Moved& m : moved_) {
    if (m.first < i) return false;
    runs->insert(runs->end(), old.begin() + static_cast<std::ptrdiff_t>(i),
                 old.begin() + static_cast<std::ptrdiff_t>(m.first));
    for (std::size_t j = m.first; j < m.first + m.count; ++j)
      if (!SplitRun(old[j], *m.w, runs)) return false;
    i = m.first + m.count;
  }
  runs->insert(runs->end(), old.begin() + static_cast<std::ptrdiff_t>(i), old.end());
  return true;
}

// False unless the pieces holding text cover the run exactly.
bool TextModel::WrapFollower::SplitRun(const Run& r, const WrappedText& w,
                                       std::vector<Run>* runs) const {
  std::size_t covered = 0;
  for (const WrappedText::Piece& p : w.pieces) {
    if (!p.text) continue;
    if (r.isBreak) {
      if (r.offset >= p.from && r.offset < p.to) {
        runs->push_back(
            {r.textStart, r.length, p.text, static_cast<std::uint32_t>(r.offset - p.from), true});
        covered = r.length;
      }
      continue;
    }
    std::size_t lo = std::max<std::size_t>(p.from, r.offset);
    std::size_t hi = std::min<std::size_t>(p.to, r.offset + r.length);
    if (lo >= hi) continue;
    runs->push_back({static_cast<std::uint32_t>(r.textStart + (lo - r.offset)),
                     static_cast<std::uint32_t>(hi - lo), p.text,
                     static_cast<std::uint32_t>(lo - p.from), false});
    covered += hi - lo;
  }
  return covered == r.length;
}

}  // namespace host::page
