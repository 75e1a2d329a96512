// The page's mutable DOM: counted nodes in ordered child lists, freed without recursion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::page {

enum class NodeType : std::uint8_t { Document, Element, Text, Comment, Doctype };
enum class Namespace : std::uint8_t { Html, Svg, MathMl };

struct Attr {
  std::u16string name;  // lower case as the parser gives it
  std::u16string value;
};

class Node;
// An owning reference: the tree holds one per child, wrappers hold one each.
class NodeRef {
 public:
  NodeRef() = default;
  explicit NodeRef(Node* n);  // takes a new reference
  static NodeRef Adopt(Node* n) {
    NodeRef r;
    r.n_ = n;
    return r;
  }
  NodeRef(const NodeRef& o);
  NodeRef(NodeRef&& o) noexcept : n_(std::exchange(o.n_, nullptr)) {}
  NodeRef& operator=(NodeRef o) noexcept {
    std::swap(n_, o.n_);
    return *this;
  }
  ~NodeRef();
  Node* get() const { return n_; }
  Node* operator->() const { return n_; }
  explicit operator bool() const { return n_ != nullptr; }
  Node* release() { return std::exchange(n_, nullptr); }

 private:
  Node* n_ = nullptr;
};

class Node {
 public:
  static NodeRef MakeDocument();
  static NodeRef MakeElement(std::u16string tag, Namespace ns = Namespace::Html, bool known = true);
  static NodeRef MakeText(std::u16string data);
  static NodeRef MakeComment(std::u16string data);
  static NodeRef MakeDoctype(std::u16string name);

  NodeType type() const { return type_; }
  bool IsElement() const { return type_ == NodeType::Element; }
  bool IsText() const { return type_ == NodeType::Text; }
  bool Is(std::u16string_view tag) const { return type_ == NodeType::Element && *tag_ == tag; }

  // Lower case for tags the parser knows; as written otherwise; empty for other nodes.
  const std::u16string& tag() const { return *tag_; }
  bool known() const { return known_; }
  // Classes of the tag (html_tags.h), fixed when the element is made.
  std::uint16_t tagFlags() const { return tagFlags_; }
  Namespace ns() const { return ns_; }
  // Made on first use: most nodes have none.
  std::vector<Attr>& attrs();
  const std::vector<Attr>& attrs() const;
  const std::u16string* GetAttr(std::u16string_view name) const;
  void SetAttr(std::u16string_view name, std::u16string value);

  std::u16string& data() { return data_; }
  const std::u16string& data() const { return data_; }

  Node* parent() const { return parent_; }
  Node* first() const { return first_; }
  Node* last() const { return last_; }
  Node* prev() const { return prev_; }
  Node* next() const { return next_; }
  std::size_t ChildCount() const;
  std::size_t IndexInParent() const;
  Node* ChildAt(std::size_t i) const;

  // Takes the tree's reference from child, which must be detached.
  void Append(NodeRef child);
  void InsertBefore(NodeRef child, Node* ref);  // ref null appends
  // Detaches this node and hands its reference to the caller.
  NodeRef Detach();

  // Document order without recursion; null after the last node under root.
  Node* NextInOrder(const Node* root) const;
  Node* NextSkippingChildren(const Node* root) const;
  bool IsInclusiveAncestorOf(const Node* n) const;

  // Where the latest text model keeps this element's span, and the latest layout its box.
  // A page has one node for every few bytes, so the fields are ordered to leave no padding.
  std::uint64_t spanStamp = 0;
  std::uint64_t layoutStamp = 0;
  std::uint32_t spanIndex = 0;
  std::uint32_t layoutIndex = 0;

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

 private:
  friend class NodeRef;
  explicit Node(NodeType t);
  ~Node();
  static void Free(Node* n);

  std::uint32_t refs_ = 1;
  // Kept by every insertion and removal: the body's end point needs it often.
  std::uint32_t childCount_ = 0;
  NodeType type_;
  Namespace ns_ = Namespace::Html;
  bool known_ = true;
  bool ownsTag_ = false;
  std::uint16_t tagFlags_ = 0;
  // A shared name for the usual tags; a name of its own otherwise (ownsTag_).
  const std::u16string* tag_;
  std::unique_ptr<std::vector<Attr>> attrs_;
  std::u16string data_;
  Node* parent_ = nullptr;
  Node* first_ = nullptr;
  Node* last_ = nullptr;
  Node* prev_ = nullptr;
  Node* next_ = nullptr;
};

// Counts the depth of n below the root.
std::size_t Depth(const Node* n);

}  // namespace host::page
