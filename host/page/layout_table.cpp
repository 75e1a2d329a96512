// Tables in automatic layout: columns as wide as their cells' content asks for within the room
// there is, cells side by side in rows as tall as their tallest cell.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "host/page/charset.h"
#include "host/page/layout_flow.h"
#include "host/page/layout_text.h"

namespace host::page {
namespace {

// Deeper content is measured as nothing: measuring recurses, and the page decides how deep.
constexpr int kMaxMeasureDepth = 64;
constexpr int kMaxColumns = 1000;

// atoi reads no digits as 0, so a missing or non-numeric span and any value below 1 all give 1;
// values above kMaxColumns give kMaxColumns.
int ColSpan(const Node* cell) {
  const std::u16string* v = cell->GetAttr(u"colspan");
  if (!v) return 1;
  int n = std::atoi(Utf16ToUtf8(*v).c_str());
  return std::clamp(n, 1, kMaxColumns);
}

bool IsRowGroup(const Node* n) { return n->Is(u"thead") || n->Is(u"tbody") || n->Is(u"tfoot"); }

// The widths that a span of columns has beyond what its cell needs are shared evenly.
void Widen(std::vector<double>& cols, std::size_t from, std::size_t span, double need,
           double spacing) {
  // The columns a span covers already have the span-1 gaps between them. For example, columns 40
  // and 60 with spacing 2 and a need of 120 have 102, so each gains 9 and becomes 49 and 69.
  double have = (span - 1) * spacing;
  for (std::size_t i = from; i < from + span; ++i) have += cols[i];
  if (have >= need) return;
  for (std::size_t i = from; i < from + span; ++i) cols[i] += (need - have) / span;
}

// Shares the room among columns: up to their widest content when it fits, in proportion to it
// past that, and between their narrowest and widest when it does not.
std::vector<double> Distribute(const std::vector<double>& mins, const std::vector<double>& maxs,
                               double room) {
  // For example, with mins {10,20}, maxs {50,150} and room 300, the 100 beyond sumMax goes by the
  // maxs' shares, giving 75 and 225. With room 100 each column moves 70/170 of its way from min to
  // max. With room below sumMin the mins are returned and their sum exceeds the room.
  double sumMin = std::accumulate(mins.begin(), mins.end(), 0.0);
  double sumMax = std::accumulate(maxs.begin(), maxs.end(), 0.0);
  std::vector<double> w(mins.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (room >= sumMax)
      w[i] = sumMax > 0 ? maxs[i] + (room - sumMax) * maxs[i] / sumMax
                        : room / static_cast<double>(w.size());
    else if (room <= sumMin)
      w[i] = mins[i];
    else
      w[i] = mins[i] + (maxs[i] - mins[i]) * (room - sumMin) / (sumMax - sumMin);
  }
  return w;
}

}  // namespace

// The content's narrowest width (its widest word, block or cell) and its width on one line.
Layout::Flow::Widths Layout::Flow::Measure(const Node* n, const ComputedStyle& s, int depth) {
  // Past the depth limit the content measures as zero. The last open line is only counted here,
  // and min is capped by max.
  Widths acc;
  double line = 0;
  if (depth < kMaxMeasureDepth) MeasureInto(n, s, depth, acc, line);
  acc.max = std::max(acc.max, line);
  acc.min = std::min(acc.min, acc.max);
  return acc;
}

void Layout::Flow::MeasureInto(const Node* n, const ComputedStyle& s, int depth, Widths& acc,
                               double& line) {
  // Ends the line being summed: its width can be the content's widest.
  auto endLine = [&] {
    acc.max = std::max(acc.max, line);
    line = 0;
  };
  for (const Node* c = n->first(); c; c = c->next()) {
    if (c->IsText()) {
      FontSpec font = FontOf(s);
      const std::u16string& d = c->data();
      double space = out_.fonts_.Width(u" ", font);
      // In preformatted text a newline ends a line. Elsewhere a run of spaces counts as one
      // space's width. A word sets min on its own, or with the whole line so far when nothing may
      // wrap.
      for (std::size_t i = 0; i < d.size();) {
        if (s.preformatted && d[i] == u'\n') {
          endLine();
          ++i;
        } else if (!s.preformatted && IsLayoutSpace(d[i])) {
          line += space;
          while (i < d.size() && IsLayoutSpace(d[i])) ++i;
        } else {
          std::size_t e = WordEnd(d, i, s.preformatted);
          double w = out_.fonts_.Width(std::u16string_view(d).substr(i, e - i), font);
          acc.min = std::max(acc.min, s.noWrap ? line + w : w);
          line += w;
          i = e;
        }
      }
      continue;
    }
    // Children at the depth limit are left out, which keeps MeasureInto's recursion bounded.
    if (!c->IsElement() || depth + 1 >= kMaxMeasureDepth) continue;
    ComputedStyle cs = resolver_.Compute(c, s);
    if (cs.display == Display::None) continue;
    if (c->Is(u"br")) {
      endLine();
    } else if (IsPicture(c)) {
      // A container width of -1 makes a percent width attribute give none, so the picture measures
      // at its other given or natural size.
      double w = PictureSize(c, cs, ImageOf(c), -1).first;
      acc.min = std::max(acc.min, cs.noWrap ? line + w : w);
      line += w;
    } else if (cs.display == Display::Inline) {
      MeasureInto(c, cs, depth + 1, acc, line);
    } else {
      // A block breaks the line and counts on its own, with its non-negative margins. A table's
      // widths already include its padding and borders, so no extras are added for it.
      endLine();
      Widths m = cs.display == Display::Table ? MeasureTable(c, cs, depth + 1, nullptr, 0)
                                              : Measure(c, cs, depth + 1);
      double extras = cs.display == Display::Table ? 0 : cs.horizontalExtras();
      if (cs.width > 0 && cs.display != Display::Table) m.min = m.max = cs.width;
      double margins = std::max(0.0, cs.marginLeft) + std::max(0.0, cs.marginRight);
      acc.min = std::max(acc.min, m.min + extras + margins);
      acc.max = std::max(acc.max, m.max + extras + margins);
    }
  }
}

// The table's narrowest and widest border box; with a grid, its columns laid out in the room
// available.
Layout::Flow::Widths Layout::Flow::MeasureTable(const Node* table, const ComputedStyle& s,
                                                int depth, Grid* grid, double available) {
  struct CellWidths {
    std::size_t col, span;
    double min, max;
  };
  std::vector<CellWidths> cells;
  std::size_t ncols = 0;
  // Cells go left to right from column 0. Elements that are not cells, and cells starting at or
  // past kMaxColumns, are skipped. A span is cut so the row ends by kMaxColumns.
  auto row = [&](const Node* tr, const ComputedStyle& rs) {
    std::size_t col = 0;
    for (const Node* td = tr->first(); td; td = td->next()) {
      if (!td->IsElement()) continue;
      ComputedStyle cs = resolver_.Compute(td, rs);
      if (cs.display != Display::TableCell || col >= kMaxColumns) continue;
      std::size_t span = std::min<std::size_t>(ColSpan(td), kMaxColumns - col);
      Widths m = Measure(td, cs, depth + 1);
      double extras = cs.horizontalExtras();
      // A style width can raise a cell's widest but not its narrowest, and max is kept no smaller
      // than min.
      double max = std::max(m.max, cs.width) + extras;
      cells.push_back({col, span, m.min + extras, std::max(m.min + extras, max)});
      col += span;
    }
    ncols = std::max(ncols, col);
  };
  for (const Node* c = table->first(); c; c = c->next()) {
    if (!c->IsElement()) continue;
    ComputedStyle cs = resolver_.Compute(c, s);
    if (cs.display == Display::TableRow) row(c, cs);
    // Rows count when they are the table's children or sit directly in a thead, tbody or tfoot
    // shown as a block.
    if (cs.display == Display::Block && IsRowGroup(c))
      for (const Node* tr = c->first(); tr; tr = tr->next())
        if (tr->IsElement())
          if (ComputedStyle rs = resolver_.Compute(tr, cs); rs.display == Display::TableRow)
            row(tr, rs);
  }
  std::vector<double> mins(ncols, 0), maxs(ncols, 0);
  double spacing = s.borderSpacing;
  // Cells of one column first, then those that span several widen what they cover.
  for (const auto& c : cells)
    if (c.span == 1)
      mins[c.col] = std::max(mins[c.col], c.min), maxs[c.col] = std::max(maxs[c.col], c.max);
  for (const auto& c : cells)
    if (c.span > 1) {
      Widen(mins, c.col, std::min(c.span, ncols - c.col), c.min, spacing);
      Widen(maxs, c.col, std::min(c.span, ncols - c.col), c.max, spacing);
    }
  // Widening by spanning cells can leave a column's min above its max; this restores min ≤ max.
  for (std::size_t i = 0; i < ncols; ++i) maxs[i] = std::max(maxs[i], mins[i]);
  // There are ncols+1 gaps: one before each column and one after the last. For example, 3 columns
  // with spacing 2 give 8, plus the table's own extras.
  double fixed = (ncols + 1) * spacing + s.horizontalExtras();
  Widths w{std::accumulate(mins.begin(), mins.end(), fixed),
           std::accumulate(maxs.begin(), maxs.end(), fixed)};
  if (s.width > 0) w.min = w.max = std::max(w.min, s.width);
  if (!grid) return w;
  // A style width wins, then a percent of the room, else the widest content within the room. None
  // of them goes below the narrowest.
  double width = s.width > 0          ? w.min
                 : s.widthPercent > 0 ? std::max(w.min, available * s.widthPercent / 100)
                                      : std::max(w.min, std::min(w.max, available));
  width = std::round(width);
  grid->colW = Distribute(mins, maxs, width - fixed);
  // Whole pixels, so that cells and their borders fall on the pixel grid; the sum is kept.
  double sum = 0, edge = 0;
  // Each edge is rounded from the running sum. For example, {10.4, 10.4, 10.2} has edges 10, 21
  // and 31, giving widths 10, 11 and 10, whose total is still 31.
  for (double& cw : grid->colW) {
    sum += cw;
    double next = std::round(sum);
    cw = next - edge;
    edge = next;
  }
  grid->spacing = spacing;
  // Column offsets are from the table's left edge, the first one after a leading spacing.
  double x = spacing;
  for (double cw : grid->colW) {
    grid->colX.push_back(x);
    x += cw + spacing;
  }
  return {width, width};
}

// The open line ends before the table. The room is at least 1, so a margin wider than its block
// still leaves a positive width to share.
void Layout::Flow::OpenTable(Node* n, std::uint32_t si, const ComputedStyle& s) {
  FlushLine(false, si);
  const Frame& pb = BlockOf();
  Grid g;
  double available = std::max(1.0, pb.width - s.marginLeft - s.marginRight);
  double width = MeasureTable(n, s, 0, &g, available).max;
  double left = pb.x + s.marginLeft;
  grids_.push_back(std::move(g));
  PushBlock(n, si, s, Kind::Table, left, width);
  // The frame keeps the grid's index: GridOf finds it through this.
  stack_.back().table = static_cast<std::uint32_t>(grids_.size() - 1);
  // The first row starts below the table's top spacing.
  y_ += grids_.back().spacing;
}

// The grid of the table a row or cell belongs to: the nearest table, or row, not across a cell.
Layout::Flow::Grid* Layout::Flow::GridOf(Kind kind) {
  // Inline frames are looked through, and so are row groups when looking for a table. Any other
  // frame, such as a cell or block, ends the search. A row or cell not directly in a table then
  // opens as a plain block.
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const Frame& f = stack_[i];
    if (f.kind == kind) return &grids_[f.table];
    if (f.kind == Kind::Inline || (kind == Kind::Table && IsRowGroup(f.element))) continue;
    return nullptr;
  }
  return nullptr;
}

void Layout::Flow::OpenRow(Node* n, std::uint32_t si, const ComputedStyle& s) {
  Grid* g = GridOf(Kind::Table);
  if (!g) return OpenBlock(n, si, s, Kind::Block);
  FlushLine(false, si);
  // A negative pending margin is dropped so a row never starts above the content before it.
  pendingMargin_ = std::max(0.0, pendingMargin_);
  FlushMargin();
  g->rowTop = g->rowBottom = y_;
  g->cursor = 0;
  // Each row collects its own cells; CloseRow reads them.
  g->cells.clear();
  std::uint32_t index = static_cast<std::uint32_t>(g - grids_.data());
  const Frame& t = BlockOf();
  stack_.push_back({n, si, Kind::Row, t.x, t.width, t.x, t.width, y_, true, index});
}

void Layout::Flow::OpenCell(Node* n, std::uint32_t si, const ComputedStyle& s) {
  Grid* g = GridOf(Kind::Row);
  // A cell with no row, or past the grid's last column, is laid out as a plain block.
  if (!g || g->cursor >= g->colW.size()) return OpenBlock(n, si, s, Kind::Block);
  FlushLine(false, si);
  std::size_t col = g->cursor;
  std::size_t span = std::min<std::size_t>(ColSpan(n), g->colW.size() - col);
  double width = (span - 1) * g->spacing;
  for (std::size_t i = col; i < col + span; ++i) width += g->colW[i];
  g->cursor += span;
  y_ = g->rowTop;
  pendingMargin_ = 0;
  // The output arrays' current sizes mark where this cell's content starts. CloseRow uses them to
  // move the cell's content down.
  g->cells.push_back({0, out_.runs_.size(), out_.lines_.size(), out_.blocks_.size(),
                      out_.markers_.size(), out_.pictures_.size(), s.cellAlign});
  std::uint32_t index = static_cast<std::uint32_t>(g - grids_.data());
  double left = BlockOf().x + g->colX[col];
  // Cells all start at the row's top, so their top margin is removed.
  ComputedStyle noMargins = s;
  noMargins.marginTop = 0;
  PushBlock(n, si, noMargins, Kind::Cell, left, width);
  stack_.back().table = index;
}

void Layout::Flow::CloseCell(const Frame& f) {
  FlushLine(false, f.style);
  FlushMargin();
  // A cell holds its floats: they end in it, and it is as tall as they are.
  y_ = std::max(y_, FloatsBottom(kClearLeft | kClearRight, f.element));
  DropFloats(f.element);
  const ComputedStyle& s = out_.StyleAt(f.style);
  y_ += s.border[kBottom].used() + s.padding[kBottom];
  Grid& g = grids_[f.table];
  // The cell's own box is added after its content. Its index is therefore the end of that
  // content's blocks.
  g.cells.back().block = out_.blocks_.size();
  out_.blocks_.push_back({f.element, f.bx, f.top, f.bw, y_ - f.top, f.style});
  g.rowBottom = std::max(g.rowBottom, y_);
  // The next cell starts at the same row top.
  y_ = g.rowTop;
  pendingMargin_ = 0;
}

// Every cell takes the row's height; content shorter than that sits where its cell aligns it.
void Layout::Flow::CloseRow(const Frame& f) {
  FlushLine(false, f.style);
  Grid& g = grids_[f.table];
  double height = g.rowBottom - g.rowTop;
  for (std::size_t i = 0; i < g.cells.size(); ++i) {
    const Grid::Cell& c = g.cells[i];
    Block& cell = out_.blocks_[c.block];
    double dy = height - cell.height;
    // For example, in a row 60 tall a cell 40 tall moves down 0 at Top, 10 at Middle and 20 at
    // Bottom.
    dy = c.align == CellAlign::Top ? 0 : c.align == CellAlign::Middle ? std::floor(dy / 2) : dy;
    cell.height = height;
    if (dy <= 0) continue;
    // A cell's content ends where the next cell's starts, or at the arrays' ends for the last
    // cell. Blocks end at the cell's own box, so that box, already as tall as the row, stays put.
    bool last = i + 1 == g.cells.size();
    const Grid::Cell* next = last ? nullptr : &g.cells[i + 1];
    Shift(c, next ? next->runs : out_.runs_.size(), next ? next->lines : out_.lines_.size(),
          c.block, next ? next->markers : out_.markers_.size(),
          next ? next->pictures : out_.pictures_.size(), dy);
  }
  // The row's box is added after its cells, and the next row starts one spacing below.
  out_.blocks_.push_back({f.element, f.bx, g.rowTop, f.bw, height, f.style});
  y_ = g.rowBottom + g.spacing;
  pendingMargin_ = 0;
}

void Layout::Flow::Shift(const Grid::Cell& c, std::size_t runsEnd, std::size_t linesEnd,
                         std::size_t blocksEnd, std::size_t markersEnd, std::size_t picturesEnd,
                         double dy) {
  // Every kind of output in the given index ranges moves down together by dy, keeping the cell's
  // content in one piece.
  for (std::size_t i = c.runs; i < runsEnd; ++i) out_.runs_[i].baseline += dy;
  for (std::size_t i = c.lines; i < linesEnd; ++i) {
    out_.lines_[i].top += dy;
    out_.lines_[i].bottom += dy;
  }
  for (std::size_t i = c.blocks; i < blocksEnd; ++i) out_.blocks_[i].top += dy;
  for (std::size_t i = c.markers; i < markersEnd; ++i) out_.markers_[i].baseline += dy;
  for (std::size_t i = c.pictures; i < picturesEnd; ++i) out_.pictures_[i].top += dy;
}

}  // namespace host::page
