// Block and inline flow of the page at the viewport's width, and painting of the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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
  // The layout at viewportWidth when the page is no taller than height; null when it is taller,
  // found out as soon as the flow passes height wherever nothing can pull it back up (a scroll
  // bar's need, without laying a long page out whole at a width it will not be shown at).
  static std::unique_ptr<Layout> UnlessTallerThan(Document& doc, int viewportWidth, int height,
                                                  FontMetrics& fonts = SharedFonts());
  // Block elements: their block box; inline elements: the union of their
  // pieces on every line. False for elements that show nothing.
  bool BoxOf(const Node* n, Rect* r) const;
  int contentWidth() const { return width_; }
  int contentHeight() const { return height_; }
  // Draws the part of the page under the view; selection in text positions.
  void Paint(Painter& p, int scrollX, int scrollY, int viewWidth, int viewHeight,
             std::size_t selStart, std::size_t selEnd) const;

  // How much the last layouts keep, for the benchmarks and tests that watch memory.
  std::size_t runCount() const { return runs_.size(); }

 private:
  class Flow;
  class Painting;

  // Lays out until the flow passes stopBelow; complete_ says whether it got to the end.
  Layout(Document& doc, int viewportWidth, FontMetrics& fonts, double stopBelow);

  // The words of one text node on one line: painting measures them again, word by word, with
  // the same fonts and the same sums, so that they land where they were laid out.
  struct Run {
    double x;         // the first word's left edge
    double right;     // the furthest right edge of its words
    double baseline;  // the words' baseline
    // A collapsed space just before the first word that belongs to the word's element: its
    // background and lines run under it, no text is drawn there.
    double lead;
    Node* node;              // text node
    std::uint32_t from, to;  // the first word's start and the last word's end in the node's data
    std::uint32_t style;
    // The space after the last word belongs to the word's element and widens it, measured in
    // the style of the word after it; kNoSpace when it does not.
    std::uint32_t trailing;
  };
  static constexpr std::uint32_t kNoSpace = ~std::uint32_t{0};
  // Lines in order down the page, with the runs they hold; a run lies within its line's box.
  // Lines are kept in document order, which table cells side by side take out of order down the
  // page: reach is the lowest bottom of this line and those before, floor the highest top of this
  // line and those after, so that a view still finds its lines by two searches.
  struct Line {
    double top, bottom;
    std::uint32_t firstRun;
    double reach = 0, floor = 0;
  };
  // A block's border box.
  struct Block {
    const Node* node;
    double x, top, width, height;
    std::uint32_t style;
  };
  // A list item's bullet or number, drawn left of its first line.
  struct Marker {
    double x, baseline;
    std::u16string text;
    std::uint32_t style;
  };
  // A picture's box (IMG, INPUT of type image), in a line or floated; no image: its alt box.
  struct Picture {
    const Node* node;
    double x, top, width, height;
    const DecodedImage* image;  // kept by the document's image store
    std::uint32_t style;
  };
  static FontSpec FontOf(const ComputedStyle& s);
  const ComputedStyle& StyleAt(std::uint32_t si) const { return styles_[styleRefs_[si]]; }
  const std::pair<double, double>& MetricsOf(std::uint32_t si) const {
    return metrics_[styleRefs_[si]];
  }

  Document& doc_;
  FontMetrics& fonts_;
  int width_ = 0, height_ = 0;
  bool complete_ = true;
  // Style entries by element (ShareStyle) point to kept styles; ascent and descent per style.
  std::vector<std::uint32_t> styleRefs_;
  std::vector<ComputedStyle> styles_;
  std::vector<std::pair<double, double>> metrics_;
  std::vector<Run> runs_;
  std::vector<Line> lines_;
  std::vector<Block> blocks_;
  std::vector<Marker> markers_;
  std::vector<Picture> pictures_;
  std::uint64_t stamp_ = 0;
  std::vector<Rect> boxes_;  // per element, by Node::layoutIndex
  std::vector<bool> hasBox_;
};

}  // namespace host::page
