// Block and inline flow of the page at the viewport's width, and painting of the result.
#pragma once

#include <cstddef>
#include <vector>

#include "host/page/css.h"
#include "host/page/document.h"
#include "host/page/font.h"
#include "host/page/painter.h"

namespace host::page {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Layout {
 public:
  // Lays the body out in document coordinates; text is measured with fonts.
  Layout(Document& doc, int viewportWidth, FontMetrics& fonts = SharedFonts());
  // Block elements: their block box; inline elements: the union of their
  // pieces on every line. False for elements that show nothing.
  bool BoxOf(const Node* n, Rect* r) const;
  int contentWidth() const { return width_; }
  int contentHeight() const { return height_; }
  // Draws the part of the page under the view; selection in text positions.
  void Paint(Painter& p, int scrollX, int scrollY, int viewWidth, int viewHeight,
             std::size_t selStart, std::size_t selEnd) const;

 private:
  class Flow;
  struct Fragment {
    double x, top, width, height, baseline;
    std::uint32_t style;
    Node* node;              // text node
    std::uint32_t from, to;  // offsets in the node's data
    // A collapsed space just before the piece that belongs to the piece's
    // element: its background and lines run under it, no text is drawn there.
    double lead = 0;
  };
  struct Block {
    const Node* node;
    double x, top, width, height;
    std::uint32_t style;
  };
  static FontSpec FontOf(const ComputedStyle& s);
  // A piece's text: words never hold collapsed white space, so it is a slice.
  static std::u16string_view TextOf(const Fragment& f) {
    return std::u16string_view(f.node->data()).substr(f.from, f.to - f.from);
  }

  Document& doc_;
  FontMetrics& fonts_;
  int width_ = 0, height_ = 0;
  std::vector<ComputedStyle> styles_;
  std::vector<Fragment> fragments_;
  std::vector<Block> blocks_;
  std::uint64_t stamp_ = 0;
  std::vector<Rect> boxes_;  // per element, by Node::layoutIndex
  std::vector<bool> hasBox_;
};

}  // namespace host::page
