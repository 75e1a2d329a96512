// The page's mutable DOM.
#include "host/page/dom.h"

#include <unordered_set>

#include "host/page/html_tags.h"

namespace host::page {

// Each child link in a parent holds one reference: InsertBefore takes it over by release(), Detach
// hands it back through Adopt, and Free drops it.
NodeRef::NodeRef(Node* n) : n_(n) {
  if (n_) ++n_->refs_;
}
NodeRef::NodeRef(const NodeRef& o) : NodeRef(o.n_) {}
NodeRef::~NodeRef() {
  if (n_ && --n_->refs_ == 0) Node::Free(n_);
}

// Deep trees are freed with an explicit work list; recursion would overflow
// the stack on hostile pages.
void Node::Free(Node* root) {
  // Each child is unlinked and loses its parent's reference; a child still referenced elsewhere
  // survives as a detached root, and the rest are queued to be freed in turn.
  std::vector<Node*> work{root};
  while (!work.empty()) {
    Node* n = work.back();
    work.pop_back();
    for (Node* c = n->first_; c;) {
      Node* next = c->next_;
      c->parent_ = c->prev_ = c->next_ = nullptr;
      if (--c->refs_ == 0) work.push_back(c);
      c = next;
    }
    delete n;
  }
}

namespace {

// Non-element nodes point tag_ here, so tag() always has a string to return.
const std::u16string kNoTag;

// One string for each usual tag name, shared by all the elements of that name: a page holds
// tens of thousands of elements and only a few dozen names.
const std::u16string* SharedTag(const std::u16string& tag) {
  // The set is never changed after construction, so pointers to its elements stay valid for the
  // program's life; names outside it give null, and the element then owns its own copy.
  static const std::unordered_set<std::u16string> kNames{
      u"a",        u"abbr",   u"address",  u"area",    u"article",  u"aside",      u"audio",
      u"b",        u"base",   u"bdi",      u"bdo",     u"big",      u"blockquote", u"body",
      u"br",       u"button", u"caption",  u"center",  u"cite",     u"code",       u"col",
      u"colgroup", u"dd",     u"del",      u"details", u"dfn",      u"dir",        u"div",
      u"dl",       u"dt",     u"em",       u"embed",   u"fieldset", u"figcaption", u"figure",
      u"font",     u"footer", u"form",     u"frame",   u"frameset", u"h1",         u"h2",
      u"h3",       u"h4",     u"h5",       u"h6",      u"head",     u"header",     u"hr",
      u"html",     u"i",      u"iframe",   u"img",     u"input",    u"ins",        u"kbd",
      u"label",    u"legend", u"li",       u"link",    u"main",     u"map",        u"mark",
      u"menu",     u"meta",   u"nav",      u"nobr",    u"noembed",  u"noframes",   u"noscript",
      u"object",   u"ol",     u"optgroup", u"option",  u"p",        u"param",      u"plaintext",
      u"pre",      u"q",      u"s",        u"samp",    u"script",   u"section",    u"select",
      u"small",    u"source", u"span",     u"strike",  u"strong",   u"style",      u"sub",
      u"summary",  u"sup",    u"svg",      u"table",   u"tbody",    u"td",         u"template",
      u"textarea", u"tfoot",  u"th",       u"thead",   u"time",     u"title",      u"tr",
      u"tt",       u"u",      u"ul",       u"var",     u"video",    u"wbr",        u"xmp"};
  auto it = kNames.find(tag);
  return it == kNames.end() ? nullptr : &*it;
}

}  // namespace

// A node is allocated for every few bytes of a page; keep it to this.
static_assert(sizeof(Node) <= 128);

Node::Node(NodeType t) : type_(t), tag_(&kNoTag) {}

// Only tags the element allocated itself are deleted; shared ones belong to the static set.
Node::~Node() {
  if (ownsTag_) delete tag_;
}

NodeRef Node::MakeDocument() { return NodeRef::Adopt(new Node(NodeType::Document)); }
NodeRef Node::MakeElement(std::u16string tag, Namespace ns, bool known) {
  Node* n = new Node(NodeType::Element);
  n->ns_ = ns;
  n->known_ = known;
  // Flags are computed before the tag may be moved out below.
  n->tagFlags_ = ComputeTagFlags(tag, ns);
  if (const std::u16string* shared = SharedTag(tag)) {
    n->tag_ = shared;
  } else {
    n->tag_ = new std::u16string(std::move(tag));
    n->ownsTag_ = true;
  }
  return NodeRef::Adopt(n);
}
NodeRef Node::MakeText(std::u16string data) {
  Node* n = new Node(NodeType::Text);
  n->data_ = std::move(data);
  return NodeRef::Adopt(n);
}
NodeRef Node::MakeComment(std::u16string data) {
  Node* n = new Node(NodeType::Comment);
  n->data_ = std::move(data);
  return NodeRef::Adopt(n);
}
NodeRef Node::MakeDoctype(std::u16string name) {
  Node* n = new Node(NodeType::Doctype);
  n->data_ = std::move(name);
  return NodeRef::Adopt(n);
}

// The non-const form allocates the vector on first use; the const form returns a shared empty
// vector and allocates nothing, which is what GetAttr gets.
std::vector<Attr>& Node::attrs() {
  if (!attrs_) attrs_ = std::make_unique<std::vector<Attr>>();
  return *attrs_;
}

const std::vector<Attr>& Node::attrs() const {
  static const std::vector<Attr> kNone;
  return attrs_ ? *attrs_ : kNone;
}

const std::u16string* Node::GetAttr(std::u16string_view name) const {
  for (const Attr& a : attrs())
    if (a.name == name) return &a.value;
  return nullptr;
}

// Matching is exact and case-sensitive: the first attribute with the same name has its value
// replaced, otherwise a new one is appended.
void Node::SetAttr(std::u16string_view name, std::u16string value) {
  for (Attr& a : attrs())
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  attrs().push_back({std::u16string(name), std::move(value)});
}

std::size_t Node::ChildCount() const { return childCount_; }

// Counts previous siblings, so the cost is linear; a parentless node gives 0.
std::size_t Node::IndexInParent() const {
  std::size_t i = 0;
  for (Node* c = prev_; c; c = c->prev_) ++i;
  return i;
}

// With 10 children and i = 7, the walk starts at last_ and steps back twice.
Node* Node::ChildAt(std::size_t i) const {
  if (i >= childCount_) return nullptr;
  // From whichever end is nearer.
  if (i >= childCount_ / 2) {
    Node* c = last_;
    for (std::size_t k = childCount_ - 1; k > i; --k) c = c->prev_;
    return c;
  }
  Node* c = first_;
  while (i--) c = c->next_;
  return c;
}

void Node::Append(NodeRef child) { InsertBefore(std::move(child), nullptr); }

// Expects a detached child and a ref that is null (append) or a child of this node; the child's
// old links are simply overwritten.
void Node::InsertBefore(NodeRef child, Node* ref) {
  Node* c = child.release();
  c->parent_ = this;
  c->next_ = ref;
  c->prev_ = ref ? ref->prev_ : last_;
  if (c->prev_)
    c->prev_->next_ = c;
  else
    first_ = c;
  if (ref)
    ref->prev_ = c;
  else
    last_ = c;
  ++childCount_;
}

NodeRef Node::Detach() {
  // A parentless node gets a fresh counted reference rather than the one a parent link would have
  // held.
  if (!parent_) return NodeRef(this);
  if (prev_)
    prev_->next_ = next_;
  else
    parent_->first_ = next_;
  if (next_)
    next_->prev_ = prev_;
  else
    parent_->last_ = prev_;
  --parent_->childCount_;
  parent_ = prev_ = next_ = nullptr;
  return NodeRef::Adopt(this);
}

// Preorder walk bounded by root: after root's last descendant it returns null instead of leaving
// the subtree.
Node* Node::NextInOrder(const Node* root) const {
  if (first_) return first_;
  return NextSkippingChildren(root);
}

// Climbs ancestors until one has a next sibling, stopping at root so root's own siblings are never
// reached.
Node* Node::NextSkippingChildren(const Node* root) const {
  for (const Node* n = this; n && n != root; n = n->parent_)
    if (n->next_) return n->next_;
  return nullptr;
}

// The node itself counts; a null n gives false.
bool Node::IsInclusiveAncestorOf(const Node* n) const {
  for (; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

// Counts ancestors: a root or null node gives 0, and a child of the root gives 1.
std::size_t Depth(const Node* n) {
  std::size_t d = 0;
  for (; n && n->parent(); n = n->parent()) ++d;
  return d;
}

}  // namespace host::page
