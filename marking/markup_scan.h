// Reads the body's markup in the pieces the marking counts: text, tags, comments and the content
// of elements that cannot hold tags.
#pragma once

#include <cstddef>
#include <string_view>

// A piece of markup, from begin to end (exclusive).
struct MarkupPiece {
  enum Kind {
    Text,     // text between tags
    Tag,      // a tag, from its "<" to the ">" that closes its nesting
    Comment,  // "<!--" to "-->"
    Hidden,   // the content of a script, style or form field: no text, no room for tags
    Shown,    // the content of XMP or PLAINTEXT: text written raw, no room for tags
  };
  Kind kind;
  std::size_t begin, end;
};

// Steps through markup. A tag that opens a script, a style, a form field or a
// raw-text element is followed by one piece holding its whole content, so
// that nothing inside (a "<" in a script, a tag in a NOSCRIPT) is read as
// markup of the page.
class MarkupScanner {
 public:
  explicit MarkupScanner(std::u16string_view html) : h_(html) {}
  bool AtEnd() const { return i_ >= h_.size(); }
  MarkupPiece Next();

 private:
  std::u16string_view h_;
  std::size_t i_ = 0;
  // Set after a start tag whose content comes next as one piece.
  MarkupPiece::Kind contentKind_ = MarkupPiece::Text;
  std::size_t contentEnd_ = 0;
};
