// The pass that lays a page out: shared by the block flow, lists and tables (layout only).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/page/css.h"
#include "host/page/layout.h"

namespace host::page {

// One pass over the body in document order: the open elements, the line being filled and the
// height laid out so far. Writes its result into the Layout it serves.
class Layout::Flow {
 public:
  Flow(Layout& out, Document& doc, double stopBelow)
      : out_(out), resolver_(doc.sheets()), body_(doc.body()), stopBelow_(stopBelow) {}
  // Lays the body out; false when it stopped once past stopBelow.
  bool Run();

 private:
  enum class Kind : std::uint8_t { Inline, Block, Table, Row, Cell };
  struct Frame {
    Node* element;
    std::uint32_t style;
    Kind kind;
    double x, width;      // content box: where lines go
    double bx, bw;        // border box, left and width
    double top;           // border box top, once resolved
    bool resolved;        // its top is known: content or a border came before the pending margin
    std::uint32_t table;  // tables and rows: their grid in grids_
  };
  // A table's columns, and the row being laid out.
  struct Grid {
    std::vector<double> colX, colW;  // from the table's content box left
    double spacing = 0;
    double rowTop = 0, rowBottom = 0;
    std::size_t cursor = 0;  // the next free column of the row
    struct Cell {
      std::size_t block, runs, lines, blocks, markers,
          pictures;  // where the cell's own output starts
      CellAlign align;
    };
    std::vector<Cell> cells;
  };
  struct Widths {
    double min = 0, max = 0;
  };

  void OpenBody();
  bool Walk();
  bool Past() const;
  bool Enter(Node* n);
  std::uint32_t ShareStyle(const ComputedStyle& s);
  std::uint32_t Keep(const ComputedStyle& s);
  void OpenBlock(Node* n, std::uint32_t si, const ComputedStyle& s, Kind kind);
  void PushBlock(Node* n, std::uint32_t si, const ComputedStyle& s, Kind kind, double bx,
                 double bw);
  Node* Climb(Node* n);
  void Pop();
  void Leave(const Frame& f);
  void CloseBlock(Frame f);
  void FlushMargin();
  void AddMargin(double m);
  void FlowText(Node* n);
  void Place(Node* t, std::uint32_t from, std::uint32_t to, std::u16string_view text,
             std::uint32_t style);
  void Append(Node* t, std::uint32_t from, std::uint32_t to, double w, double lead,
              std::uint32_t style);
  bool LineEmpty() const { return out_.runs_.size() == lineFirst_ && linePictures_.empty(); }
  void FlushLine(bool forced, std::uint32_t style);
  void SetLine();
  void AlignLine();
  void ShiftLine(double dx);
  std::pair<double, double> LineBox(std::uint32_t style) const;
  void CloseBody();
  void IndexLines();
  void UniteBoxes();
  void Unite(const Node* e, Rect r);
  const Frame& BlockOf() const;

  // Lists (layout_lists.cpp).
  void OpenList(Node* n);
  void CloseList(Node* n);
  void StartItem(Node* n, const ComputedStyle& s, std::uint32_t si);
  void PlaceMarkers(double baseline);
  void EndItem(const Node* n);

  // Pictures and floats (layout_pictures.cpp).
  static bool IsPicture(const Node* n);
  // Width and height of a picture's box; containerWidth below 0 when it is not known yet.
  std::pair<double, double> PictureSize(const Node* n, const ComputedStyle& s,
                                        const DecodedImage* img, double containerWidth);
  const DecodedImage* ImageOf(const Node* n);
  void PlacePicture(Node* n, std::uint32_t si, const ComputedStyle& s);
  void PutFloat(std::size_t picture);
  void PlacePendingFloats();
  const Node* Context() const;
  void FreeAt(double y, double& left, double& right) const;
  double FloatsBottom(std::uint8_t sides, const Node* context) const;
  bool MoveBelowFloat();
  bool ClearForBlock(const ComputedStyle& s);
  void ClearAfterBreak(std::uint8_t sides);
  void DropFloats(const Node* context);
  void StartLine();

  // Tables (layout_table.cpp).
  void OpenTable(Node* n, std::uint32_t si, const ComputedStyle& s);
  void OpenRow(Node* n, std::uint32_t si, const ComputedStyle& s);
  void OpenCell(Node* n, std::uint32_t si, const ComputedStyle& s);
  void CloseCell(const Frame& f);
  void CloseRow(const Frame& f);
  void Shift(const Grid::Cell& c, std::size_t runsEnd, std::size_t linesEnd, std::size_t blocksEnd,
             std::size_t markersEnd, std::size_t picturesEnd, double dy);
  Grid* GridOf(Kind kind);
  Widths Measure(const Node* n, const ComputedStyle& s, int depth);
  void MeasureInto(const Node* n, const ComputedStyle& s, int depth, Widths& acc, double& line);
  Widths MeasureTable(const Node* table, const ComputedStyle& s, int depth, Grid* grid,
                      double available);

  Layout& out_;
  StyleResolver resolver_;
  Node* body_;
  double stopBelow_;
  ComputedStyle bodyStyle_;
  std::vector<Frame> stack_;
  std::vector<Node*> order_;  // elements in document order, for box unions
  // Styles already kept, by their hash: most elements share one with others.
  std::unordered_multimap<std::size_t, std::uint32_t> styleIndex_;
  double y_ = 0;
  // The margin between the last block edge and what comes next: adjoining margins collapse into it.
  double pendingMargin_ = 0;
  std::size_t lineFirst_ = 0;  // the first run of the line being filled
  double lineX_ = 0;
  double lastX_ = 0, lastWidth_ = 0;  // the line's last word
  bool pendingSpace_ = false;
  std::uint32_t spaceStyle_ = 0;  // the style of the element the pending space stands in
  std::vector<int> counters_;     // the open lists' item numbers
  struct PendingMarker {
    std::u16string text;
    double right;  // the item's content left
    std::uint32_t style;
    const Node* item;
  };
  std::vector<PendingMarker> markers_;  // items whose first line has not come yet
  std::vector<Grid> grids_;
  // The room the line being filled has between the floats beside it.
  double lineLeft_ = 0, lineRight_ = 0;
  bool lastWasRun_ = false;                 // the line's last piece is a run, whose space may widen
  std::vector<std::size_t> linePictures_;   // the pictures in the line being filled
  std::vector<std::size_t> pendingFloats_;  // floats that go below the line being filled
  // A float's margin box, in the block formatting context (the body or a cell) it lies in.
  struct FloatBox {
    double left, right, top, bottom;
    Float side;
    const Node* context;
  };
  std::vector<FloatBox> floats_;
};

}  // namespace host::page
