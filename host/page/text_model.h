// The page's text as ranges see it, with the map from text positions to DOM points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/page/dom.h"
#include "host/page/serializer.h"

namespace host::page {

// A text node that a paste replaced by pieces of its unchanged data, some of
// them wrapped in new SPAN elements.
struct WrappedText {
  NodeRef old;  // kept alive while the model still names it
  struct Piece {
    std::size_t from, to;  // in the old node's data
    Node* text;            // the text node holding it; null when empty
    Node* wrap;            // the SPAN around it; null for text left as it was
  };
  std::vector<Piece> pieces;
  bool respaced = false;  // the pieces have spaces where the old data had line feeds
};

// A text node whose data a paste changed in place.
struct RewrittenText {
  Node* node;
  bool respaced;  // only line feeds became spaces
};

// Text in UTF-16 units: whitespace collapsed, references decoded, CR LF at
// block edges and for BR; script, style, comments and form fields left out.
class TextModel {
 public:
  TextModel() = default;
  explicit TextModel(Node* root);

  const std::u16string& text() const;
  std::size_t size() const { return text().size(); }
  // The text, shared rather than copied: it never changes once built.
  std::shared_ptr<const std::u16string> SharedText() const { return text_; }
  Node* root() const { return root_; }

  // The point just before the character at pos.
  DomPoint StartPoint(std::size_t pos) const;
  // The point just after the character before pos.
  DomPoint EndPoint(std::size_t pos) const;
  // The text an element covers; false for elements outside the root or hidden.
  bool ElementSpan(const Node* e, std::size_t* start, std::size_t* end) const;
  // The text position of an offset in a text node; npos when it shows nothing.
  std::size_t TextPositionOf(const Node* text, std::size_t offset) const;

  // Follows SPANs wrapped around parts of text nodes and line feeds turned
  // into spaces where white space collapses, neither of which changes the
  // text: afterwards the model answers as one built afresh would. Answers
  // false, leaving the model as it was, where only a walk could tell.
  bool FollowWraps(const std::vector<WrappedText>& wraps,
                   const std::vector<RewrittenText>& rewritten);
  // Takes back the root's span, which a model built meanwhile has claimed.
  void Reclaim();

 private:
  class Builder;
  class WrapFollower;
  struct Run {
    std::uint32_t textStart;
    std::uint32_t length;
    Node* node;            // text node, or the element a break stands for
    std::uint32_t offset;  // offset in node's data; for breaks the point's offset
    bool isBreak;
  };
  const Run* RunAt(std::size_t pos) const;
  DomPoint BreakPoint(const Run& r) const;

  Node* root_ = nullptr;
  std::shared_ptr<const std::u16string> text_;
  std::vector<Run> runs_;
  struct Span {
    std::uint32_t start, end;
  };
  Span& SpanOf(Node* e);
  const Span* FindSpan(const Node* e) const;
  std::uint64_t stamp_ = 0;
  std::vector<Span> spans_;
  // Text nodes find their first run through their stamp; after runs were
  // split those indices are set again when first needed.
  void IndexTextNodes() const;
  mutable bool indexStale_ = false;
};

bool IsCollapsibleSpace(char16_t c);

}  // namespace host::page
