// Serialization in one pass into one growing string.
#include "host/page/serializer.h"

#include "host/page/html_tags.h"

namespace host::page {
namespace {

bool IsSimpleValue(const std::u16string& v) {
  if (v.empty()) return false;
  for (char16_t c : v) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'-' || c == u'_' || c == u'.' || c == u':';
    if (!ok) return false;
  }
  return true;
}

void AppendAttrValue(const std::u16string& v, std::u16string& out) {
  if (IsSimpleValue(v)) {
    out += v;
    return;
  }
  out += u'"';
  for (char16_t c : v) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case 0xA0:
        out += u"&nbsp;";
        break;
      // Line breaks are written as references so that removing them from the
      // markup cannot change the value.
      case u'\n':
        out += u"&#10;";
        break;
      case u'\r':
        out += u"&#13;";
        break;
      default:
        out += c;
    }
  }
  out += u'"';
}

bool IsPreTag(const Node* e) {
  return HasTagFlag(e, kTagPreformatted) &&
         (e->tag() == u"pre" || e->tag() == u"textarea" || e->tag() == u"listing");
}

bool StartsWithLineFeed(const Node* e) {
  return IsPreTag(e) && e->first() && e->first()->IsText() && !e->first()->data().empty() &&
         e->first()->data()[0] == u'\n';
}

void AppendUpper(const std::u16string& s, std::u16string& out) {
  const std::size_t at = out.size();
  out += s;
  for (std::size_t i = at; i < out.size(); ++i)
    if (out[i] >= u'a' && out[i] <= u'z') out[i] = static_cast<char16_t>(out[i] - 32);
}

void AppendLeaf(const Node* n, std::u16string& out) {
  switch (n->type()) {
    case NodeType::Text:
      AppendText(n, 0, n->data().size(), out);
      break;
    case NodeType::Comment:
      out += u"<!--";
      out += n->data();
      out += u"-->";
      break;
    case NodeType::Doctype:
      out += u"<!DOCTYPE ";
      out += n->data().empty() ? u"html" : n->data();
      out += u">";
      break;
    default:
      break;
  }
}

// Keeps: one serializer — innerHTML, outerHTML and htmlText all come out of this walk, so they
// never disagree on a tag, a value or a character.
// Emits the markup from the child cursor (parent, next) until stop is reached,
// where stop is a child cursor too; text at the end point is cut by the caller.
void Walk(Node* parent, Node* next, const Node* stopParent, const Node* stopNext,
          std::u16string& out) {
  for (;;) {
    if (parent == stopParent && next == stopNext) return;
    if (!next) {
      if (!parent->parent() || parent == stopParent) return;
      if (parent->IsElement()) AppendEndTag(parent, out);
      next = parent->next();
      parent = parent->parent();
      continue;
    }
    if (next->IsElement()) {
      AppendStartTag(next, out);
      if (next->first() && !HasTagFlag(next, kTagVoid)) {
        parent = next;
        next = next->first();
      } else {
        AppendEndTag(next, out);
        next = next->next();
      }
      continue;
    }
    AppendLeaf(next, out);
    next = next->next();
  }
}

}  // namespace

std::u16string TagNameForOutput(const Node* e) {
  std::u16string r;
  if (e->known())
    AppendUpper(e->tag(), r);
  else
    r = e->tag();
  return r;
}

void AppendStartTag(const Node* e, std::u16string& out) {
  out += u'<';
  if (e->known())
    AppendUpper(e->tag(), out);
  else
    out += e->tag();
  for (const Attr& a : e->attrs()) {
    out += u' ';
    out += a.name;
    if (!a.value.empty()) {
      out += u'=';
      AppendAttrValue(a.value, out);
    }
  }
  out += u'>';
  // The parser drops a line feed right after these start tags, even one
  // written as a reference, so a leading one is written twice.
  if (StartsWithLineFeed(e)) out += u"&#10;";
}

bool InPreformatted(const Node* n) {
  for (const Node* a = n->parent(); a; a = a->parent())
    if (IsPreTag(a)) return true;
  return false;
}

namespace {
// Once PLAINTEXT starts, the parser reads the rest of the page as its text: no
// end tag may follow it, not even those of the elements it ends.
bool EndsInPlaintext(const Node* e) {
  for (const Node* n = e; n; n = n->last())
    if (n->IsElement() && n->ns() == Namespace::Html && n->tag() == u"plaintext") return true;
  return false;
}
}  // namespace

void AppendEndTag(const Node* e, std::u16string& out) {
  if (HasTagFlag(e, kTagVoid) || EndsInPlaintext(e)) return;
  out += u"</";
  if (e->known())
    AppendUpper(e->tag(), out);
  else
    out += e->tag();
  out += u'>';
}

bool IsRawTextParent(const Node* p) { return HasTagFlag(p, kTagRawText); }

void AppendEscapedChar(char16_t c, std::u16string& out, bool preformatted) {
  switch (c) {
    case u'\n':
      if (preformatted)
        out += u"&#10;";
      else
        out += u' ';
      break;
    case u'&':
      out += u"&amp;";
      break;
    case u'<':
      out += u"&lt;";
      break;
    case u'>':
      out += u"&gt;";
      break;
    case 0xA0:
      out += u"&nbsp;";
      break;
    case u'\r':
      out += u"&#13;";
      break;
    default:
      out += c;
  }
}

void AppendText(const Node* t, std::size_t from, std::size_t to, std::u16string& out) {
  const std::u16string& d = t->data();
  if (to > d.size()) to = d.size();
  if (from >= to) return;
  if (IsRawTextParent(t->parent())) {
    out.append(d, from, to - from);
    return;
  }
  bool pre = InPreformatted(t);
  // Stretches that need no reference are copied whole.
  for (std::size_t i = from; i < to;) {
    std::size_t j = i;
    while (j < to && !NeedsEscape(d[j])) ++j;
    out.append(d, i, j - i);
    if (j < to) AppendEscapedChar(d[j++], out, pre);
    i = j;
  }
}

void SerializeChildren(const Node* n, std::u16string& out) {
  if (!n->first()) return;
  Walk(const_cast<Node*>(n), n->first(), n, nullptr, out);
}

void SerializeNode(const Node* n, std::u16string& out) {
  if (n->type() == NodeType::Document) {
    SerializeChildren(n, out);
    return;
  }
  if (!n->IsElement()) {
    AppendLeaf(n, out);
    return;
  }
  AppendStartTag(n, out);
  if (HasTagFlag(n, kTagVoid)) return;
  SerializeChildren(n, out);
  AppendEndTag(n, out);
}

std::u16string OuterHtml(const Node* n) {
  std::u16string r;
  SerializeNode(n, r);
  return r;
}

std::u16string InnerHtml(const Node* n) {
  std::u16string r;
  SerializeChildren(n, r);
  return r;
}

Node* CommonAncestor(Node* a, Node* b) {
  std::size_t da = Depth(a), db = Depth(b);
  while (da > db) a = a->parent(), --da;
  while (db > da) b = b->parent(), --db;
  while (a != b) a = a->parent(), b = b->parent();
  return a;
}

// Keeps: slice consistency — text is cut at the very points the text model gives the range's
// ends, and the tags added around it for partly covered elements count no characters.
std::u16string SerializeBetween(DomPoint s, DomPoint e) {
  std::u16string out;
  if (!s.node || !e.node) return out;
  Node* ca = CommonAncestor(s.node, e.node);
  if (!ca) return out;
  std::vector<Node*> opens;
  for (Node* n = s.node; n != ca; n = n->parent())
    if (n->IsElement()) opens.push_back(n);
  for (auto it = opens.rbegin(); it != opens.rend(); ++it) {
    // A partially covered element: its tag without the doubled line feed,
    // which is written below only if what follows starts with a line feed.
    AppendStartTag(*it, out);
    if (StartsWithLineFeed(*it)) out.resize(out.size() - 5);
  }
  // As in a whole element's markup, a line feed right after a PRE's start tag
  // is written twice, since the parser drops the first.
  const std::size_t afterOpens = out.size();
  const bool doubleLineFeed = !opens.empty() && IsPreTag(opens.front());
  auto finish = [&]() {
    if (doubleLineFeed && out.compare(afterOpens, 5, u"&#10;") == 0)
      out.insert(afterOpens, u"&#10;");
    return out;
  };
  if (s.node == e.node && s.node->IsText()) {
    AppendText(s.node, s.offset, e.offset, out);
    return finish();
  }
  Node* parent;
  Node* next;
  if (s.node->IsText()) {
    AppendText(s.node, s.offset, s.node->data().size(), out);
    parent = s.node->parent();
    next = s.node->next();
  } else {
    parent = s.node;
    next = s.node->ChildAt(s.offset);
  }
  if (e.node->IsText()) {
    Walk(parent, next, e.node->parent(), e.node, out);
    AppendText(e.node, 0, e.offset, out);
  } else {
    Walk(parent, next, e.node, e.node->ChildAt(e.offset), out);
  }
  for (Node* n = e.node; n != ca; n = n->parent())
    if (n->IsElement()) AppendEndTag(n, out);
  return finish();
}

}  // namespace host::page
