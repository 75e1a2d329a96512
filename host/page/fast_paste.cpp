// Compares the pasted markup with the serialization of the kept nodes in one pass.
#include "host/page/fast_paste.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/page/html_tags.h"
#include "host/page/serializer.h"

namespace host::page {
namespace {

constexpr std::size_t kNoEntry = ~std::size_t{0};

struct Insertion {
  Node* text;
  std::size_t openAt, closeAt;
  std::vector<Attr> attrs;
};

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(std::u16string_view s, std::size_t at, std::u16string_view lowPrefix) {
  if (s.size() - at < lowPrefix.size()) return false;
  for (std::size_t i = 0; i < lowPrefix.size(); ++i)
    if (Lower(s[at + i]) != lowPrefix[i]) return false;
  return true;
}

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Characters the parser does not keep as written (controls, carriage returns, noncharacters,
// lone surrogates): a value holding one is left to the parser.
bool ParserKeeps(std::u16string_view raw, std::size_t i) {
  const char16_t c = raw[i];
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\f';
  if (c >= 0x7F && c <= 0x9F) return false;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF) return false;
  if (c >= 0xD800 && c <= 0xDBFF)
    return i + 1 < raw.size() && raw[i + 1] >= 0xDC00 && raw[i + 1] <= 0xDFFF;
  if (c >= 0xDC00 && c <= 0xDFFF) return i > 0 && raw[i - 1] >= 0xD800 && raw[i - 1] <= 0xDBFF;
  return true;
}

// The few references our own serializer and tag builders write.
bool DecodeValue(std::u16string_view raw, std::u16string* out) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (!ParserKeeps(raw, i)) return false;
    if (raw[i] != u'&') {
      *out += raw[i];
      continue;
    }
    static const std::pair<std::u16string_view, char16_t> kRefs[] = {
        {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&nbsp;", 0xA0}};
    bool found = false;
    for (auto& [ref, ch] : kRefs)
      if (raw.substr(i, ref.size()) == ref) {
        *out += ch;
        i += ref.size() - 1;
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

// Parses "<SPAN attrs>" at html[j]; conservative: anything unusual fails.
bool ParseOpenTag(std::u16string_view h, std::size_t& j, std::vector<Attr>* attrs) {
  if (!StartsWithNoCase(h, j, u"<span")) return false;
  std::size_t i = j + 5;
  if (i >= h.size() || !(IsSpace(h[i]) || h[i] == u'>')) return false;
  for (;;) {
    while (i < h.size() && IsSpace(h[i])) ++i;
    if (i >= h.size()) return false;
    if (h[i] == u'>') {
      j = i + 1;
      return true;
    }
    std::size_t ns = i;
    while (i < h.size() &&
           ((h[i] >= u'a' && h[i] <= u'z') || (h[i] >= u'A' && h[i] <= u'Z') ||
            (h[i] >= u'0' && h[i] <= u'9') || h[i] == u'-' || h[i] == u'_' || h[i] == u':'))
      ++i;
    if (i == ns) return false;
    std::u16string name;
    for (std::size_t k = ns; k < i; ++k) name += Lower(h[k]);
    for (const Attr& a : *attrs)
      if (a.name == name) return false;
    std::u16string value;
    if (i < h.size() && h[i] == u'=') {
      ++i;
      if (i >= h.size()) return false;
      std::u16string_view raw;
      if (h[i] == u'"' || h[i] == u'\'') {
        char16_t q = h[i];
        std::size_t e = h.find(q, i + 1);
        if (e == std::u16string_view::npos) return false;
        raw = h.substr(i + 1, e - i - 1);
        i = e + 1;
        if (i < h.size() && !IsSpace(h[i]) && h[i] != u'>') return false;
      } else {
        std::size_t s = i;
        while (i < h.size() && !IsSpace(h[i]) && h[i] != u'>') {
          char16_t c = h[i];
          if (c == u'"' || c == u'\'' || c == u'<' || c == u'=' || c == u'`') return false;
          ++i;
        }
        raw = h.substr(s, i - s);
        if (raw.empty()) return false;
      }
      if (!DecodeValue(raw, &value)) return false;
    } else if (i < h.size() && !IsSpace(h[i]) && h[i] != u'>') {
      return false;
    }
    attrs->push_back({std::move(name), std::move(value)});
  }
}

bool ParseCloseTag(std::u16string_view h, std::size_t& j) {
  if (!StartsWithNoCase(h, j, u"</span>")) return false;
  j += 7;
  return true;
}

// Whether a SPAN wrapping text of t lands where the parser would put it: not
// straight inside table structure, nowhere inside a select, template, raw
// text or foreign content.
bool SafeAncestor(const Node* a, bool direct) {
  if (a->type() == NodeType::Document) return true;
  if (!a->IsElement() || a->ns() != Namespace::Html) return false;
  const std::u16string& tag = a->tag();
  if (direct && IsTableStructureTag(tag) && tag != u"html") return false;
  return tag != u"select" && !IsRawTextTag(tag) && tag != u"template" && tag != u"textarea" &&
         tag != u"title" && tag != u"option" && tag != u"optgroup" && tag != u"noscript";
}

// Whether the paste's data differs from the node's only by line feeds written as spaces.
bool OnlyRespaced(const std::u16string& was, const std::u16string& is) {
  if (was.size() != is.size()) return false;
  for (std::size_t i = 0; i < was.size(); ++i)
    if (was[i] != is[i] && !(was[i] == u'\n' && is[i] == u' ')) return false;
  return true;
}

bool WrapIsParserSafe(const Node* t, const Node* holder, const Node* context) {
  bool direct = true;
  for (const Node* a = t->parent(); a && a != holder; a = a->parent(), direct = false)
    if (!SafeAncestor(a, direct)) return false;
  for (const Node* a = context; a; a = a->parent(), direct = false)
    if (!SafeAncestor(a, direct)) return false;
  return true;
}

struct Change {
  Node* node;
  std::u16string data;           // the node's data as the paste has it
  std::vector<Insertion> wraps;  // offsets into data
  bool copied = true;            // data differs from the node's
  std::size_t entry = kNoEntry;  // the node's entry in the known markup
};

// How many characters two strings agree in from their starts: blocks at a time, as the byte
// compare does them fastest.
std::size_t CommonLength(const char16_t* a, const char16_t* b, std::size_t n) {
  constexpr std::size_t kBlock = 64;
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock * sizeof(char16_t)) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Walks the kept nodes and the paste side by side, collecting what the paste changes. The
// system strips line breaks from the markup before pasting it back, so a line feed of a text,
// comment or script may be missing from the paste; the parse of such markup has it missing too.
class PasteMatcher {
 public:
  PasteMatcher(Node* holder, const Node* context, std::u16string_view h, const MarkupIndex* known)
      : holder_(holder), context_(context), h_(h), known_(known) {}
  bool Run();
  std::vector<Change>& changes() { return changes_; }
  std::size_t passedOver() const { return passedOver_; }
  // What the changes do to the known markup's entries; empty without known markup.
  std::vector<MarkupIndex::Edit>& markupEdits() { return markupEdits_; }

 private:
  class TextMatch;
  bool LinesUp(const Node* n);
  bool PassKnown();
  bool Agrees(const MarkupIndex::Entry& e);
  bool MatchNode(Node* n, bool* descend);
  bool Climb(Node*& n);
  bool Match(std::u16string_view s);
  bool MatchRaw(Node* n);
  void Record(Change ch);

  Node* holder_;
  const Node* context_;
  std::u16string_view h_;
  const MarkupIndex* known_;
  std::size_t j_ = 0;  // where the paste is matched up to
  std::u16string scratch_;
  std::vector<Change> changes_;
  std::size_t passedOver_ = 0;
  // The known markup's entry of the node being matched, and those of the elements it is in.
  std::size_t entry_ = 0;
  std::vector<std::size_t> openEntries_;
  std::vector<MarkupIndex::Edit> markupEdits_;
  // The last stretch of the known markup found to agree with the paste, and where the paste
  // had it: the subtrees inside it pass without another compare.
  std::size_t agreeFrom_ = kNoEntry, agreeLength_ = 0, agreeAt_ = 0;
};

// One text node against the paste: its characters as serialized, SPAN tags inserted between
// them, line feeds left out or written as spaces.
class PasteMatcher::TextMatch {
 public:
  TextMatch(PasteMatcher& m, Node* n)
      : m_(m), n_(n), d_(n->data()), ch_{n, {}, {}, false}, pre_(InPreformatted(n)) {}
  bool Run();

 private:
  bool OnlyLineFeedsBeforeTag();
  bool MatchTags();
  bool MatchStretch(std::size_t m);
  bool MatchEscaped();
  void StartCopy(std::size_t k);
  void Record();

  PasteMatcher& m_;
  Node* n_;
  const std::u16string& d_;
  Change ch_;
  bool pre_;
  bool open_ = false, checked_ = false, copying_ = false;
  std::size_t kept_ = 0;  // length of the text as the paste has it so far
  std::size_t k_ = 0;     // where the node's data is matched up to
};

bool PasteMatcher::Run() {
  if (known_) markupEdits_.assign(known_->entries().size(), MarkupIndex::Edit::None);
  Node* n = holder_->first();
  while (n) {
    if (!LinesUp(n)) known_ = nullptr, markupEdits_.clear();
    bool descend = false;
    if (!PassKnown()) {
      if (!MatchNode(n, &descend)) return false;
      if (known_) ++entry_;
    }
    if (descend) {
      if (known_) openEntries_.push_back(entry_ - 1);
      n = n->first();
    } else if (!Climb(n)) {
      return false;
    }
  }
  return j_ == h_.size();
}

// The known markup's entries follow the tree in document order.
bool PasteMatcher::LinesUp(const Node* n) {
  if (!known_) return true;
  const auto& entries = known_->entries();
  return known_->root() == context_ && entry_ < entries.size() && entries[entry_].node == n;
}

// A subtree whose markup the paste repeats, and whose walk would change nothing, needs no walk.
bool PasteMatcher::PassKnown() {
  if (!known_) return false;
  const MarkupIndex::Entry& e = known_->entries()[entry_];
  if (!e.exact || !Agrees(e)) return false;
  j_ += e.end - e.begin;
  entry_ += e.size;
  ++passedOver_;
  return true;
}

// Whether the paste at j_ holds the entry's markup. The paste is compared once up to where it
// departs from the known markup; the subtrees before that point are answered from there.
bool PasteMatcher::Agrees(const MarkupIndex::Entry& e) {
  const std::size_t n = e.end - e.begin;
  if (h_.size() - j_ < n) return false;
  const bool aligned = e.begin >= agreeFrom_ && j_ - agreeAt_ == e.begin - agreeFrom_;
  if (!aligned) {
    const std::u16string& known = known_->html();
    agreeFrom_ = e.begin;
    agreeAt_ = j_;
    agreeLength_ = CommonLength(h_.data() + j_, known.data() + e.begin,
                                std::min(h_.size() - j_, known.size() - e.begin));
  }
  return e.end <= agreeFrom_ + agreeLength_;
}

bool PasteMatcher::MatchNode(Node* n, bool* descend) {
  scratch_.clear();
  if (n->IsElement()) {
    AppendStartTag(n, scratch_);
    if (!Match(scratch_)) return false;
    if (n->first() && !HasTagFlag(n, kTagVoid)) {
      *descend = true;
      return true;
    }
    scratch_.clear();
    AppendEndTag(n, scratch_);
    return Match(scratch_);
  }
  if (n->type() == NodeType::Comment) return Match(u"<!--") && MatchRaw(n) && Match(u"-->");
  if (n->IsText() && IsRawTextParent(n->parent())) return MatchRaw(n);
  if (n->IsText()) return TextMatch(*this, n).Run();
  SerializeNode(n, scratch_);
  return Match(scratch_);
}

// Next node, closing finished elements on the way up.
bool PasteMatcher::Climb(Node*& n) {
  while (n && n != holder_ && !n->next()) {
    n = n->parent();
    if (n == holder_) break;
    scratch_.clear();
    AppendEndTag(n, scratch_);
    if (!Match(scratch_)) return false;
    if (known_) openEntries_.pop_back();
  }
  n = (n && n != holder_) ? n->next() : nullptr;
  return true;
}

// Keeps the change, and notes that the markup of the elements around it is no longer known.
void PasteMatcher::Record(Change ch) {
  if (known_) {
    ch.entry = entry_;
    for (auto it = openEntries_.rbegin(); it != openEntries_.rend(); ++it) {
      if (markupEdits_[*it] != MarkupIndex::Edit::None) break;
      markupEdits_[*it] = MarkupIndex::Edit::Changed;
    }
  }
  changes_.push_back(std::move(ch));
}

bool PasteMatcher::Match(std::u16string_view s) {
  if (h_.compare(j_, s.size(), s) != 0) return false;
  j_ += s.size();
  return true;
}

// Matches raw data, letting line feeds be missing; records a change if any were.
bool PasteMatcher::MatchRaw(Node* n) {
  const std::u16string& d = n->data();
  std::u16string kept;
  bool dropped = false;
  for (char16_t c : d) {
    if (j_ < h_.size() && h_[j_] == c) {
      ++j_;
      kept += c;
    } else if (c == u'\n') {
      dropped = true;
    } else {
      return false;
    }
  }
  if (dropped) Record({n, std::move(kept), {}, true});
  return true;
}

bool PasteMatcher::TextMatch::Run() {
  for (;;) {
    if (OnlyLineFeedsBeforeTag()) break;
    if (!MatchTags()) return false;
    if (k_ == d_.size()) break;
    std::size_t m = k_;
    while (m < d_.size() && !NeedsEscape(d_[m])) ++m;
    if (!(m > k_ ? MatchStretch(m) : MatchEscaped())) return false;
  }
  if (open_) return false;
  Record();
  return true;
}

// Line feeds the paste left out before the next tag: nothing opens here.
bool PasteMatcher::TextMatch::OnlyLineFeedsBeforeTag() {
  if (open_ || m_.j_ >= m_.h_.size() || m_.h_[m_.j_] != u'<' ||
      d_.find_first_not_of(u'\n', k_) != std::u16string::npos)
    return false;
  if (k_ < d_.size()) StartCopy(k_);
  return true;
}

bool PasteMatcher::TextMatch::MatchTags() {
  std::u16string_view h = m_.h_;
  while (m_.j_ < h.size() && h[m_.j_] == u'<') {
    if (!open_ && k_ == d_.size()) break;
    if (!checked_) {
      if (!WrapIsParserSafe(n_, m_.holder_, m_.context_)) return false;
      checked_ = true;
    }
    if (!open_) {
      Insertion x{n_, kept_, 0, {}};
      if (!ParseOpenTag(h, m_.j_, &x.attrs)) return false;
      ch_.wraps.push_back(std::move(x));
      open_ = true;
    } else {
      if (!ParseCloseTag(h, m_.j_)) return false;
      ch_.wraps.back().closeAt = kept_;
      open_ = false;
    }
  }
  return true;
}

// A stretch written as it stands, up to m, is compared in one go.
bool PasteMatcher::TextMatch::MatchStretch(std::size_t m) {
  std::u16string_view h = m_.h_;
  std::size_t& j = m_.j_;
  std::size_t avail = std::min(m - k_, h.size() - j);
  auto first = d_.begin() + static_cast<std::ptrdiff_t>(k_);
  // Mostly the whole stretch matches; the byte compare says so fastest.
  std::size_t same = std::memcmp(d_.data() + k_, h.data() + j, avail * sizeof(char16_t)) == 0
                         ? avail
                         : static_cast<std::size_t>(
                               std::mismatch(first, first + static_cast<std::ptrdiff_t>(avail),
                                             h.begin() + static_cast<std::ptrdiff_t>(j))
                                   .first -
                               first);
  if (same == 0) return false;
  if (copying_) ch_.data.append(d_, k_, same);
  kept_ += same;
  j += same;
  k_ += same;
  return true;
}

// One character that the serializer escapes, or a line feed the paste left out.
bool PasteMatcher::TextMatch::MatchEscaped() {
  char16_t c = d_[k_];
  m_.scratch_.clear();
  AppendEscapedChar(c, m_.scratch_, pre_);
  if (!m_.Match(m_.scratch_)) {
    if (c != u'\n') return false;
    StartCopy(k_);
    ++k_;
    return true;
  }
  // The parse of a line feed written as a space is a space.
  if (c == u'\n' && !pre_) {
    StartCopy(k_);
    c = u' ';
  }
  if (copying_) ch_.data += c;
  ++kept_;
  ++k_;
  return true;
}

// The text is copied only once it differs from the node's.
void PasteMatcher::TextMatch::StartCopy(std::size_t k) {
  if (!copying_) ch_.data.assign(d_, 0, k);
  copying_ = true;
}

void PasteMatcher::TextMatch::Record() {
  if (!copying_ && ch_.wraps.empty()) return;
  ch_.copied = copying_;
  if (!copying_) ch_.data = d_;
  m_.Record(std::move(ch_));
}

// A text or raw node whose data the paste gives differently, with no tags inserted.
void Rewrite(Change& ch, bool respaced, PasteEdits* edits) {
  Node* t = ch.node;
  bool empty = ch.data.empty() && t->IsText();
  t->data() = std::move(ch.data);
  // The parser makes no empty text nodes.
  if (empty) t->Detach();
  if (edits && t->IsText()) {
    if (empty)
      edits->followable = false;
    else
      edits->rewritten.push_back({t, respaced});
  }
}

// Replaces a text node by its pieces: plain text and SPANs holding text, in order.
class SpanWrap {
 public:
  SpanWrap(Change& ch, bool respaced)
      : ch_(ch), p_(ch.node->parent()), after_(ch.node->next()), keep_(ch.node->Detach()) {
    wrapped_.respaced = respaced;
  }
  void Run(PasteEdits* edits) {
    std::size_t pos = 0;
    for (Insertion& w : ch_.wraps) {
      AddText(pos, w.openAt);
      AddSpan(w);
      pos = w.closeAt;
    }
    AddText(pos, ch_.data.size());
    if (edits) {
      wrapped_.old = std::move(keep_);
      edits->wraps.push_back(std::move(wrapped_));
    }
  }

 private:
  void AddText(std::size_t from, std::size_t to) {
    if (to <= from) return;
    NodeRef text = Node::MakeText(ch_.data.substr(from, to - from));
    wrapped_.pieces.push_back({from, to, text.get(), nullptr});
    p_->InsertBefore(std::move(text), after_);
  }
  void AddSpan(Insertion& w) {
    NodeRef span = Node::MakeElement(u"span");
    span->attrs() = std::move(w.attrs);
    Node* inner = nullptr;
    if (w.closeAt > w.openAt) {
      NodeRef text = Node::MakeText(ch_.data.substr(w.openAt, w.closeAt - w.openAt));
      inner = text.get();
      span->Append(std::move(text));
    }
    wrapped_.pieces.push_back({w.openAt, w.closeAt, inner, span.get()});
    p_->InsertBefore(std::move(span), after_);
  }

  Change& ch_;
  Node* p_;
  Node* after_;
  NodeRef keep_;
  WrappedText wrapped_;
};

}  // namespace

// Keeps: round trip — the edits are made only where they give exactly the tree a parse of the
// paste would give; anything the matcher is unsure of goes to the parser.
bool ApplyInsertedTags(Node* holder, const Node* context, std::u16string_view h, PasteEdits* edits,
                       const MarkupIndex* known) {
  PasteMatcher matcher(holder, context, h, known);
  if (!matcher.Run()) return false;
  std::vector<MarkupIndex::Edit>& markup = matcher.markupEdits();
  // Every check passed: apply the changes.
  for (Change& ch : matcher.changes()) {
    Node* t = ch.node;
    bool respaced = ch.copied && t->IsText() && OnlyRespaced(t->data(), ch.data);
    const bool removed = t->IsText() && (ch.wraps.empty() ? ch.data.empty() : true);
    if (ch.entry != kNoEntry && !markup.empty())
      markup[ch.entry] = removed ? MarkupIndex::Edit::Removed : MarkupIndex::Edit::Changed;
    if (!t->IsText() || ch.wraps.empty()) {
      Rewrite(ch, respaced, edits);
      continue;
    }
    if (edits && ch.copied && !respaced) edits->followable = false;
    SpanWrap(ch, respaced).Run(edits);
  }
  if (edits) {
    edits->passedOver = matcher.passedOver();
    edits->markup = std::move(markup);
  }
  return true;
}

}  // namespace host::page
