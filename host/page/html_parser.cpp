// The gumbo parse, guarded against hostile nesting, copied without recursion.
#include "host/page/html_parser.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/page/charset.h"
#include "host/page/html_tags.h"
#include "host/page/long_tags.h"
#include "host/page/nesting_guard.h"

namespace host::page {
namespace {

Namespace NsOf(GumboNamespaceEnum ns) {
  return ns == GUMBO_NAMESPACE_SVG      ? Namespace::Svg
         : ns == GUMBO_NAMESPACE_MATHML ? Namespace::MathMl
                                        : Namespace::Html;
}

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

// The tag's name as the page wrote it, for tags gumbo does not know. Names are written out as
// they are, and one holding "<" would make the markup's tags unbalanced for whoever counts them
// (the marker finds passages by counting text outside tags), so each "<" becomes U+FFFD. Cutting
// the name there instead could leave a known tag's name ("<b<x>" as B, "<script<x>" as a
// SCRIPT swallowing the page), which the next parse of the markup would read as that element.
std::u16string WrittenName(const GumboElement& e) {
  std::string_view src(e.original_tag.data ? e.original_tag.data : "", e.original_tag.length);
  if (!src.empty() && src.front() == '<') src.remove_prefix(1);
  std::size_t end = 0;
  while (end < src.size() && src[end] != ' ' && src[end] != '\t' && src[end] != '\n' &&
         src[end] != '\r' && src[end] != '\f' && src[end] != '/' && src[end] != '>')
    ++end;
  if (end == 0) return u"unknown";
  std::u16string name = Utf8ToUtf16(src.substr(0, end));
  std::replace(name.begin(), name.end(), u'<', u'\uFFFD');
  return name;
}

// The markup gumbo parsed, with the further attributes of the tags cut short in it.
struct ParsedMarkup {
  const char* base = nullptr;
  const LongTags* cut = nullptr;
};

// The element's attributes: gumbo's, and those its tag lost to the cut.
void CopyAttributes(const GumboElement& e, const ParsedMarkup& from, Node* n) {
  const std::vector<std::string>* runs = nullptr;
  if (from.cut && e.original_tag.data && e.original_tag.data >= from.base) {
    auto it = from.cut->rest.find(static_cast<std::size_t>(e.original_tag.data - from.base));
    if (it != from.cut->rest.end()) runs = &it->second;
  }
  std::vector<std::pair<std::string, std::string>> attrs;
  attrs.reserve(e.attributes.length);
  for (unsigned i = 0; i < e.attributes.length; ++i) {
    auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
    attrs.push_back({a->name, a->value});
  }
  if (runs) AddAttributeRuns(*runs, &attrs);
  if (attrs.empty()) return;
  n->attrs().reserve(attrs.size());
  // An attribute whose name holds "<" can be no one's (and would unbalance the tags, as above).
  for (const auto& [name, value] : attrs)
    if (name.find('<') == std::string::npos)
      n->attrs().push_back({Utf8ToUtf16(name), Utf8ToUtf16(value)});
}

NodeRef CopyNode(const GumboNode* g, const ParsedMarkup& from) {
  switch (g->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& e = g->v.element;
      NodeRef n;
      if (e.tag == GUMBO_TAG_UNKNOWN)
        n = Node::MakeElement(WrittenName(e), NsOf(e.tag_namespace), false);
      else
        n = Node::MakeElement(Lower(Utf8ToUtf16(gumbo_normalized_tagname(e.tag))),
                              NsOf(e.tag_namespace), true);
      CopyAttributes(e, from, n.get());
      return n;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
      return Node::MakeText(Utf8ToUtf16(g->v.text.text));
    case GUMBO_NODE_COMMENT:
      return Node::MakeComment(Utf8ToUtf16(g->v.text.text));
    case GUMBO_NODE_DOCUMENT:
      return Node::MakeDocument();
  }
  return Node::MakeComment(u"");
}

const GumboVector* ChildrenOf(const GumboNode* g) {
  if (g->type == GUMBO_NODE_ELEMENT || g->type == GUMBO_NODE_TEMPLATE)
    return &g->v.element.children;
  if (g->type == GUMBO_NODE_DOCUMENT) return &g->v.document.children;
  return nullptr;
}

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the first "</form" end tag of [at, end) begins, reading it as the tokenizer's data state
// does (a tag's quoted values hide what they hold); null when there is none.
const char* FormEndTag(const char* at, const char* end) {
  while (at < end) {
    if (*at != '<' || end - at < 2 || !(IsLetter(at[1]) || (at[1] == '/' && end - at > 2))) {
      ++at;
      continue;
    }
    const char* name = at + (at[1] == '/' ? 2 : 1);
    const char* p = name;
    while (p < end && !IsTagSpace(*p) && *p != '/' && *p != '>') ++p;
    if (at[1] == '/' && p - name == 4 && p < end) {
      std::string n(name, p);
      std::transform(n.begin(), n.end(), n.begin(), [](char c) { return c | 0x20; });
      if (n == "form") return at;
    }
    for (char quote = 0; p < end && (quote || *p != '>'); ++p)
      if (quote ? *p == quote : (*p == '"' || *p == '\'')) quote = quote ? 0 : *p;
    at = p;
  }
  return nullptr;
}

// Where the markup of g and all it holds ends, as far as its nodes tell.
const char* MarkupEnd(const GumboNode* g) {
  const char* end = nullptr;
  auto further = [&end](const GumboStringPiece& s) {
    if (s.data && (!end || s.data + s.length > end)) end = s.data + s.length;
  };
  std::vector<const GumboNode*> work{g};
  while (!work.empty()) {
    const GumboNode* n = work.back();
    work.pop_back();
    if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
      further(n->v.element.original_tag);
      further(n->v.element.original_end_tag);
      for (unsigned i = 0; i < n->v.element.children.length; ++i)
        work.push_back(static_cast<const GumboNode*>(n->v.element.children.data[i]));
    } else if (n->type != GUMBO_NODE_DOCUMENT) {
      further(n->v.text.original_text);
    }
  }
  return end;
}

// The text characters of markup that holds nothing else, as the parser reads them.
std::optional<std::string> CharactersOf(std::string_view markup) {
  GumboOptions o = kGumboDefaultOptions;
  o.max_errors = 0;
  o.fragment_context = GUMBO_TAG_DIV;
  GumboOutput* out = gumbo_parse_with_options(&o, markup.data(), markup.size());
  std::optional<std::string> text = std::string();
  const GumboVector& kids = out->root->v.element.children;
  for (unsigned i = 0; i < kids.length && text; ++i) {
    auto* k = static_cast<const GumboNode*>(kids.data[i]);
    if (k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_WHITESPACE)
      *text += k->v.text.text;
    else
      text.reset();
  }
  gumbo_destroy_output(&o, out);
  return text;
}

// gumbo holds text back until something else goes into the tree, and a "</form>" that ends the
// FORM it was going into does not let it go first: the text lands after the FORM, joined with
// what follows, where a browser keeps it as the FORM's last child ("<form><input> x</form>").
// Answers the head of text node t, the FORM's next sibling, that was written before the FORM's
// end tag, or nothing when t came after it.
std::optional<std::string> TextBeforeFormEnd(const GumboNode* form, const GumboNode* t) {
  const GumboStringPiece& source = t->v.text.original_text;
  const char* contentEnd = MarkupEnd(form);
  if (!source.data || !contentEnd || contentEnd > source.data) return std::nullopt;
  // A "</form>" between the FORM's content and the text ended the FORM before the text.
  if (FormEndTag(contentEnd, source.data)) return std::nullopt;
  const char* endTag = FormEndTag(source.data, source.data + source.length);
  if (!endTag || endTag == source.data) return std::nullopt;
  std::optional<std::string> head =
      CharactersOf(std::string_view(source.data, endTag - source.data));
  if (!head || head->empty() || !std::string_view(t->v.text.text).starts_with(*head))
    return std::nullopt;
  return head;
}

bool IsHtmlForm(const GumboNode* g) {
  return g && g->type == GUMBO_NODE_ELEMENT && g->v.element.tag == GUMBO_TAG_FORM &&
         g->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// Copies the children of g under to, breadth by an explicit stack.
void CopyChildren(const GumboNode* g, Node* to, const ParsedMarkup& from,
                  bool normalizeTop = true) {
  struct Item {
    const GumboNode* g;
    Node* to;
  };
  std::vector<Item> work{{g, to}};
  std::vector<Node*> filled;
  // Text put back at the end of its FORM once the FORM's own children are there.
  std::vector<std::pair<Node*, NodeRef>> formTails;
  while (!work.empty()) {
    Item it = work.back();
    work.pop_back();
    const GumboVector* kids = ChildrenOf(it.g);
    if (!kids) continue;
    for (unsigned i = 0; i < kids->length; ++i) {
      auto* c = static_cast<const GumboNode*>(kids->data[i]);
      NodeRef n = CopyNode(c, from);
      Node* raw = n.get();
      auto* before = i > 0 ? static_cast<const GumboNode*>(kids->data[i - 1]) : nullptr;
      if ((c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE) && IsHtmlForm(before)) {
        if (std::optional<std::string> head = TextBeforeFormEnd(before, c)) {
          formTails.emplace_back(it.to->last(), Node::MakeText(Utf8ToUtf16(*head)));
          n->data() = Utf8ToUtf16(std::string_view(c->v.text.text).substr(head->size()));
        }
      }
      it.to->Append(std::move(n));
      if (ChildrenOf(c)) work.push_back({c, raw});
    }
    filled.push_back(it.to);
  }
  for (auto& [form, text] : formTails) form->Append(std::move(text));
  for (Node* n : filled)
    if (normalizeTop || n != to) NormalizeChildren(n);
}

GumboOptions Options() {
  GumboOptions o = kGumboDefaultOptions;
  // Error records cost memory on hostile pages and nobody reads them.
  o.max_errors = 0;
  return o;
}

GumboTag TagOf(std::u16string_view tag) {
  std::string t = Utf16ToUtf8(tag);
  return gumbo_tagn_enum(t.data(), static_cast<unsigned>(t.size()));
}

constexpr std::string_view kBodyTag = "<body>";

bool HasNoCase(std::string_view s, std::string_view what) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(s.begin(), s.end(), what.begin(), what.end(),
                     [&](char a, char b) { return lower(a) == b; }) != s.end();
}

// Whether a fragment in contextTag parses in body mode, as markup after a BODY tag does.
bool InBodyMode(std::u16string_view contextTag) {
  static constexpr std::u16string_view kOwnModes[] = {
      u"html",     u"head",     u"table",     u"tbody",    u"thead",  u"tfoot",  u"tr",
      u"td",       u"th",       u"caption",   u"colgroup", u"col",    u"select", u"template",
      u"frameset", u"title",    u"textarea",  u"style",    u"script", u"xmp",    u"iframe",
      u"noembed",  u"noframes", u"plaintext", u"noscript"};
  return std::find(std::begin(kOwnModes), std::end(kOwnModes), contextTag) == std::end(kOwnModes);
}

// The body of a parsed document when all of the markup went into it: a comment after an end of
// the body, or a FRAMESET taking its place, would be lost from a fragment.
const GumboNode* OnlyBody(const GumboOutput* out) {
  const GumboVector& top = out->document->v.document.children;
  const GumboVector& kids = out->root->v.element.children;
  if (top.length != 1 || kids.length != 2) return nullptr;
  auto* head = static_cast<const GumboNode*>(kids.data[0]);
  auto* body = static_cast<const GumboNode*>(kids.data[1]);
  if (head->type != GUMBO_NODE_ELEMENT || head->v.element.tag != GUMBO_TAG_HEAD ||
      head->v.element.children.length != 0)
    return nullptr;
  if (body->type != GUMBO_NODE_ELEMENT || body->v.element.tag != GUMBO_TAG_BODY) return nullptr;
  return body;
}

}  // namespace

bool NormalizeChildren(Node* parent) {
  bool changed = false;
  for (Node* c = parent->first(); c;) {
    Node* next = c->next();
    if (c->IsText()) {
      while (next && next->IsText()) {
        Node* after = next->next();
        c->data() += next->data();
        next->Detach();
        next = after;
        changed = true;
      }
      // Keeps: round trip — the serializer writes no formatting white space, so none may
      // survive here that a parse of our own output would not make again.
      if (c->data().empty() || IsDroppableWhitespace(parent, c->prev(), next, c->data())) {
        c->Detach();
        changed = true;
      }
    }
    c = next;
  }
  return changed;
}

NodeRef ParseDocument(std::string utf8, bool* quirks) {
  std::string guarded = LimitNesting(utf8, kMaxNesting, 0);
  // Only the guarded copy is parsed: on a large page every copy kept counts in the load's peak.
  std::string().swap(utf8);
  LongTags cut = CutLongTags(guarded);
  if (!cut.html.empty()) guarded = std::move(cut.html);
  const ParsedMarkup from{guarded.data(), &cut};
  GumboOptions o = Options();
  GumboOutput* out = gumbo_parse_with_options(&o, guarded.data(), guarded.size());
  NodeRef doc = Node::MakeDocument();
  const GumboDocument& d = out->document->v.document;
  if (d.has_doctype) doc->Append(Node::MakeDoctype(Utf8ToUtf16(d.name)));
  if (quirks) *quirks = d.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS;
  CopyChildren(out->document, doc.get(), from);
  gumbo_destroy_output(&o, out);
  return doc;
}

std::vector<NodeRef> ParseFragment(std::u16string_view html, std::u16string_view contextTag,
                                   bool quirks) {
  std::string utf8 = LimitNesting(Utf16ToUtf8(html), kMaxNesting, 3);
  LongTags cut = CutLongTags(utf8);
  if (!cut.html.empty()) utf8 = std::move(cut.html);
  GumboOptions o = Options();
  NodeRef holder = Node::MakeElement(std::u16string(contextTag));
  GumboOutput* out = nullptr;
  if (quirks && InBodyMode(contextTag) && HasNoCase(utf8, "<table")) {
    // The parser keeps fragments in no-quirks mode; a document without a doctype is in quirks
    // mode, and after its BODY tag it builds what a fragment in a body would get.
    std::string whole = std::string(kBodyTag) + utf8;
    const ParsedMarkup from{whole.data() + kBodyTag.size(), &cut};
    out = gumbo_parse_with_options(&o, whole.data(), whole.size());
    if (const GumboNode* body = OnlyBody(out)) {
      CopyChildren(body, holder.get(), from, false);
    } else {
      gumbo_destroy_output(&o, out);
      out = nullptr;
    }
  }
  if (!out) {
    const ParsedMarkup from{utf8.data(), &cut};
    o.fragment_context = TagOf(contextTag);
    if (o.fragment_context == GUMBO_TAG_UNKNOWN) o.fragment_context = GUMBO_TAG_DIV;
    o.fragment_namespace = GUMBO_NAMESPACE_HTML;
    out = gumbo_parse_with_options(&o, utf8.data(), utf8.size());
    // The fragment's nodes are the children of the synthesized html root; their
    // white space is judged once they sit in their place.
    CopyChildren(out->root, holder.get(), from, false);
  }
  gumbo_destroy_output(&o, out);
  std::vector<NodeRef> nodes;
  while (Node* c = holder->first()) nodes.push_back(c->Detach());
  return nodes;
}

}  // namespace host::page
