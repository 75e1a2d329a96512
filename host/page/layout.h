// Placement of the page's text in lines at the viewport's width.
#pragma once

#include <cstddef>
#include <vector>

#include "host/page/document.h"

namespace page {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A simple line layout over the text model: fixed advance per character,
// word wrap at the viewport's width, a new line at every line break. An
// element's box is the union of the line pieces of its text.
// TODO(layout): CSS boxes, pango measurement and painting are not built yet.
class Layout {
 public:
  static constexpr int kCharWidth = 8;
  static constexpr int kLineHeight = 16;
  static constexpr int kMargin = 8;

  Layout(Document& doc, int viewportWidth);
  // In document coordinates; false when the element has no text in the body.
  bool BoxOf(const Node* n, Rect* r) const;
  int contentWidth() const { return width_; }
  int contentHeight() const { return static_cast<int>(lines_.size()) * kLineHeight + 2 * kMargin; }

 private:
  struct Line {
    std::size_t start, end;  // text positions
  };
  Document& doc_;
  int width_;
  std::vector<Line> lines_;
};

}  // namespace page
