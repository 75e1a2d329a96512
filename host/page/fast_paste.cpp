// Compares the pasted markup with the serialization of the kept nodes in one pass.
#include "host/page/fast_paste.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/page/html_tags.h"
#include "host/page/serializer.h"

namespace page {
namespace {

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

// The few references our own serializer and tag builders write.
bool DecodeValue(std::u16string_view raw, std::u16string* out) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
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

// Whether a SPAN wrapping text of t lands where the parser would put it.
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

}  // namespace

// The system strips line breaks from the markup before pasting it back, so a
// line feed of a text, comment or script may be missing from the paste; the
// parse of such markup has it missing too.
bool ApplyInsertedTags(Node* holder, const Node* context, std::u16string_view h,
                       PasteEdits* edits) {
  struct Change {
    Node* node;
    std::u16string data;           // the node's data as the paste has it
    std::vector<Insertion> wraps;  // offsets into data
    bool copied = true;            // data differs from the node's
  };
  std::vector<Change> changes;
  std::u16string scratch;
  std::size_t j = 0;
  auto match = [&](std::u16string_view s) {
    if (h.compare(j, s.size(), s) != 0) return false;
    j += s.size();
    return true;
  };
  // Matches raw data, letting line feeds be missing; records a change if any were.
  auto matchRaw = [&](Node* n) {
    const std::u16string& d = n->data();
    std::u16string kept;
    bool dropped = false;
    for (char16_t c : d) {
      if (j < h.size() && h[j] == c) {
        ++j;
        kept += c;
      } else if (c == u'\n') {
        dropped = true;
      } else {
        return false;
      }
    }
    if (dropped) changes.push_back({n, std::move(kept), {}, true});
    return true;
  };
  for (Node* root = holder->first(); root; root = root->next()) {
    Node* n = root;
    while (n) {
      scratch.clear();
      if (n->IsElement()) {
        AppendStartTag(n, scratch);
        if (!match(scratch)) return false;
        if (n->first() && !HasTagFlag(n, kTagVoid)) {
          n = n->first();
          continue;
        }
        scratch.clear();
        AppendEndTag(n, scratch);
        if (!match(scratch)) return false;
      } else if (n->type() == NodeType::Comment) {
        if (!match(u"<!--") || !matchRaw(n) || !match(u"-->")) return false;
      } else if (n->IsText() && IsRawTextParent(n->parent())) {
        if (!matchRaw(n)) return false;
      } else if (n->IsText()) {
        const std::u16string& d = n->data();
        Change ch{n, {}, {}, false};
        bool open = false, checked = false, copying = false;
        bool pre = InPreformatted(n);
        std::size_t kept = 0;  // length of the text as the paste has it so far
        // The text is copied only once it differs from the node's.
        auto startCopy = [&](std::size_t k) {
          if (!copying) ch.data.assign(d, 0, k);
          copying = true;
        };
        std::size_t k = 0;
        for (;;) {
          // Line feeds the paste left out before the next tag: nothing opens here.
          if (!open && j < h.size() && h[j] == u'<' &&
              d.find_first_not_of(u'\n', k) == std::u16string::npos) {
            if (k < d.size()) startCopy(k);
            break;
          }
          while (j < h.size() && h[j] == u'<') {
            if (!open && k == d.size()) break;
            if (!checked) {
              if (!WrapIsParserSafe(n, holder, context)) return false;
              checked = true;
            }
            if (!open) {
              Insertion x{n, kept, 0, {}};
              if (!ParseOpenTag(h, j, &x.attrs)) return false;
              ch.wraps.push_back(std::move(x));
              open = true;
            } else {
              if (!ParseCloseTag(h, j)) return false;
              ch.wraps.back().closeAt = kept;
              open = false;
            }
          }
          if (k == d.size()) break;
          // A stretch written as it stands is compared in one go.
          std::size_t m = k;
          while (m < d.size() && !NeedsEscape(d[m])) ++m;
          if (m > k) {
            std::size_t avail = std::min(m - k, h.size() - j);
            auto first = d.begin() + static_cast<std::ptrdiff_t>(k);
            // Mostly the whole stretch matches; the byte compare says so fastest.
            std::size_t same =
                std::memcmp(d.data() + k, h.data() + j, avail * sizeof(char16_t)) == 0
                    ? avail
                    : static_cast<std::size_t>(
                          std::mismatch(first, first + static_cast<std::ptrdiff_t>(avail),
                                        h.begin() + static_cast<std::ptrdiff_t>(j))
                              .first -
                          first);
            if (same == 0) return false;
            if (copying) ch.data.append(d, k, same);
            kept += same;
            j += same;
            k += same;
            continue;
          }
          char16_t c = d[k];
          scratch.clear();
          AppendEscapedChar(c, scratch, pre);
          if (!match(scratch)) {
            if (c != u'\n') return false;
            // A line feed the paste left out.
            startCopy(k);
            ++k;
            continue;
          }
          // The parse of a line feed written as a space is a space.
          if (c == u'\n' && !pre) {
            startCopy(k);
            c = u' ';
          }
          if (copying) ch.data += c;
          ++kept;
          ++k;
        }
        if (open) return false;
        if (copying || !ch.wraps.empty()) {
          ch.copied = copying;
          if (!copying) ch.data = d;
          changes.push_back(std::move(ch));
        }
      } else {
        SerializeNode(n, scratch);
        if (!match(scratch)) return false;
      }
      // Next node, closing finished elements on the way up.
      while (n && n != root && !n->next()) {
        n = n->parent();
        scratch.clear();
        AppendEndTag(n, scratch);
        if (!match(scratch)) return false;
      }
      n = (n && n != root) ? n->next() : nullptr;
    }
  }
  if (j != h.size()) return false;

  // Every check passed: apply the changes.
  for (Change& ch : changes) {
    Node* t = ch.node;
    bool respaced = ch.copied && t->IsText() && OnlyRespaced(t->data(), ch.data);
    if (!t->IsText() || ch.wraps.empty()) {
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
      continue;
    }
    if (edits && ch.copied && !respaced) edits->followable = false;
    const std::u16string& d = ch.data;
    Node* p = t->parent();
    Node* after = t->next();
    NodeRef keep = t->Detach();
    WrappedText wrapped;
    wrapped.respaced = respaced;
    std::size_t pos = 0;
    auto addText = [&](std::size_t from, std::size_t to) {
      if (to <= from) return;
      NodeRef text = Node::MakeText(d.substr(from, to - from));
      wrapped.pieces.push_back({from, to, text.get(), nullptr});
      p->InsertBefore(std::move(text), after);
    };
    for (Insertion& w : ch.wraps) {
      addText(pos, w.openAt);
      NodeRef span = Node::MakeElement(u"span");
      span->attrs() = std::move(w.attrs);
      Node* inner = nullptr;
      if (w.closeAt > w.openAt) {
        NodeRef text = Node::MakeText(d.substr(w.openAt, w.closeAt - w.openAt));
        inner = text.get();
        span->Append(std::move(text));
      }
      wrapped.pieces.push_back({w.openAt, w.closeAt, inner, span.get()});
      p->InsertBefore(std::move(span), after);
      pos = w.closeAt;
    }
    addText(pos, d.size());
    if (edits) {
      wrapped.old = std::move(keep);
      edits->wraps.push_back(std::move(wrapped));
    }
  }
  return true;
}

}  // namespace page
