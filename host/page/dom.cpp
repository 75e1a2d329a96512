// The page's mutable DOM.
#include "host/page/dom.h"

#include "host/page/html_tags.h"

namespace host::page {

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

NodeRef Node::MakeDocument() { return NodeRef::Adopt(new Node(NodeType::Document)); }
NodeRef Node::MakeElement(std::u16string tag, Namespace ns, bool known) {
  Node* n = new Node(NodeType::Element);
  n->tag_ = std::move(tag);
  n->ns_ = ns;
  n->known_ = known;
  n->tagFlags_ = ComputeTagFlags(n->tag_, ns);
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

const std::u16string* Node::GetAttr(std::u16string_view name) const {
  for (const Attr& a : attrs_)
    if (a.name == name) return &a.value;
  return nullptr;
}

void Node::SetAttr(std::u16string_view name, std::u16string value) {
  for (Attr& a : attrs_)
    if (a.name == name) {
      a.value = std::move(value);
      return;
    }
  attrs_.push_back({std::u16string(name), std::move(value)});
}

std::size_t Node::ChildCount() const { return childCount_; }

std::size_t Node::IndexInParent() const {
  std::size_t i = 0;
  for (Node* c = prev_; c; c = c->prev_) ++i;
  return i;
}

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

Node* Node::NextInOrder(const Node* root) const {
  if (first_) return first_;
  return NextSkippingChildren(root);
}

Node* Node::NextSkippingChildren(const Node* root) const {
  for (const Node* n = this; n && n != root; n = n->parent_)
    if (n->next_) return n->next_;
  return nullptr;
}

bool Node::IsInclusiveAncestorOf(const Node* n) const {
  for (; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

std::size_t Depth(const Node* n) {
  std::size_t d = 0;
  for (; n && n->parent(); n = n->parent()) ++d;
  return d;
}

}  // namespace host::page
