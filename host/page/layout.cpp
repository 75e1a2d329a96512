// Block and inline flow: blocks stack with their margins collapsed, words fill line boxes,
// inline boxes are unions of their pieces.
#include "host/page/layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

#include "host/page/html_tags.h"
#include "host/page/layout_flow.h"
#include "host/page/layout_text.h"

namespace host::page {
namespace {
std::atomic<std::uint64_t> gLayoutStamps{0};
// Equal styles hash alike; the fields that tell elements apart most often suffice.
std::size_t HashOf(const ComputedStyle& s) {
  auto mix = [](std::size_t h, std::size_t v) {
    return h ^ (v + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2));
  };
  auto color = [](Color c) {
    return std::size_t(c.r) | c.g << 8 | c.b << 16 | std::size_t(c.a) << 24;
  };
  std::size_t h = std::hash<double>()(s.fontSize);
  h = mix(h, std::size_t(s.display) | s.bold << 4 | s.italic << 5 | s.decoration << 6 |
                 std::size_t(s.border[kBottom].style) << 10 | s.preformatted << 14 |
                 s.monospace << 15 | std::size_t(s.listStyle) << 16);
  h = mix(h, color(s.color));
  h = mix(h, color(s.background));
  h = mix(h, std::hash<double>()(s.marginTop + 3 * s.marginLeft + 7 * s.verticalShift +
                                 11 * s.padding[kLeft] + 13 * s.lineHeightPx()));
  return h;
}
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Whether declarations may set a negative margin: they name a margin and hold a "-" that does not
// join two words of a name. Padding, borders, line heights and spacing are never below zero.
bool MayPullUp(std::u16string_view css) {
  static constexpr std::u16string_view kMargin = u"margin";
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  auto same = [&](char16_t a, char16_t b) { return lower(a) == b; };
  if (std::search(css.begin(), css.end(), kMargin.begin(), kMargin.end(), same) == css.end())
    return false;
  for (std::size_t i = 0; i < css.size(); ++i)
    if (css[i] == u'-' &&
        !(i > 0 && i + 1 < css.size() && IsAsciiLetter(css[i - 1]) && IsAsciiLetter(css[i + 1])))
      return true;
  return false;
}

// Whether anything in the page may pull the flow back up once it has passed a point: only a
// negative margin can, outside tables.
bool MayPullUp(Document& doc) {
  for (const auto& sheet : doc.sheets())
    for (const auto& rule : sheet->rules)
      if (MayPullUp(rule->cssText)) return true;
  const Node* root = doc.root();
  for (const Node* n = root; n; n = n->NextInOrder(root))
    if (n->IsElement())
      if (const std::u16string* style = n->GetAttr(u"style"); style && MayPullUp(*style))
        return true;
  return false;
}

bool HasTopEdge(const ComputedStyle& s) { return s.border[kTop].used() > 0 || s.padding[kTop] > 0; }
bool HasBottomEdge(const ComputedStyle& s) {
  return s.border[kBottom].used() > 0 || s.padding[kBottom] > 0;
}
}  // namespace

FontSpec Layout::FontOf(const ComputedStyle& s) {
  return {s.fontSize, s.bold, s.italic, s.letterSpacing, s.monospace};
}

Layout::Layout(Document& doc, int viewportWidth, FontMetrics& fonts)
    : Layout(doc, viewportWidth, fonts, std::numeric_limits<double>::infinity()) {}

Layout::Layout(Document& doc, int viewportWidth, FontMetrics& fonts, double stopBelow)
    : doc_(doc), fonts_(fonts), width_(std::max(1, viewportWidth)), stamp_(++gLayoutStamps) {
  complete_ = Flow(*this, doc, stopBelow).Run();
}

std::unique_ptr<Layout> Layout::UnlessTallerThan(Document& doc, int viewportWidth, int height,
                                                 FontMetrics& fonts) {
  const double stop =
      MayPullUp(doc) ? std::numeric_limits<double>::infinity() : static_cast<double>(height);
  std::unique_ptr<Layout> l(new Layout(doc, viewportWidth, fonts, stop));
  if (!l->complete_ || l->height_ > height) return nullptr;
  return l;
}

bool Layout::Flow::Run() {
  OpenBody();
  if (!Walk()) return false;
  CloseBody();
  IndexLines();
  UniteBoxes();
  return true;
}

void Layout::Flow::OpenBody() {
  ComputedStyle rootStyle;
  Keep(rootStyle);
  bodyStyle_ = resolver_.Compute(body_, rootStyle);
  Keep(bodyStyle_);
  const ComputedStyle& s = bodyStyle_;
  double bw = std::max(1.0, out_.width_ - s.marginLeft - s.marginRight);
  stack_.push_back({body_, 1, Kind::Block, 0, 0, s.marginLeft, bw, 0, false, 0});
  Frame& f = stack_.back();
  f.x = f.bx + s.border[kLeft].used() + s.padding[kLeft];
  f.width = std::max(1.0, bw - s.horizontalExtras());
  AddMargin(s.marginTop);
  if (HasTopEdge(s)) {
    FlushMargin();
    y_ += s.border[kTop].used() + s.padding[kTop];
  }
  StartLine();
  order_.push_back(body_);
}

bool Layout::Flow::Walk() {
  Node* n = body_->first();
  while (n) {
    bool descend = false;
    if (n->IsElement())
      descend = Enter(n);
    else if (n->IsText())
      FlowText(n);
    n = descend ? n->first() : Climb(n);
    if (y_ > stopBelow_ && Past()) return false;
  }
  return true;
}

// Whether the page is taller than stopBelow whatever follows. The flow only goes down outside
// tables once no margin can be negative (the caller's check); in a table each cell starts again
// at its row's top.
bool Layout::Flow::Past() const {
  return std::none_of(stack_.begin(), stack_.end(), [](const Frame& f) {
    return f.kind == Kind::Table || f.kind == Kind::Row || f.kind == Kind::Cell;
  });
}

// Opens an element's frame; true when its children are to be walked.
bool Layout::Flow::Enter(Node* n) {
  ComputedStyle s = resolver_.Compute(n, out_.StyleAt(stack_.back().style));
  if (s.display == Display::None) return false;
  std::uint32_t si = ShareStyle(s);
  order_.push_back(n);
  if (n->Is(u"br")) {
    FlushLine(LineEmpty(), si);
    if (s.clear) ClearAfterBreak(s.clear);
    return false;
  }
  if (IsPicture(n)) {
    PlacePicture(n, si, s);
    return false;
  }
  OpenList(n);
  switch (s.display) {
    case Display::Inline:
      stack_.push_back({n, si, Kind::Inline, 0, 0, 0, 0, 0, true, 0});
      break;
    case Display::Table:
      OpenTable(n, si, s);
      break;
    case Display::TableRow:
      OpenRow(n, si, s);
      break;
    case Display::TableCell:
      OpenCell(n, si, s);
      break;
    default:
      OpenBlock(n, si, s, Kind::Block);
      if (s.display == Display::ListItem) StartItem(n, s, si);
  }
  if (n->first()) return true;
  Pop();
  return false;
}

// A block's last line is set while the block is still open, so that it starts the block.
void Layout::Flow::Pop() {
  if (stack_.back().kind != Kind::Inline) FlushLine(false, stack_.back().style);
  Frame f = stack_.back();
  stack_.pop_back();
  Leave(f);
}

// Most elements look like their parent: share its entry. An entry stands for the element that
// gave it when blanks between words choose whose they are, so equal styles of other elements
// get entries of their own that point to one kept copy.
std::uint32_t Layout::Flow::ShareStyle(const ComputedStyle& s) {
  std::uint32_t si = stack_.back().style;
  return s == out_.StyleAt(si) ? si : Keep(s);
}

std::uint32_t Layout::Flow::Keep(const ComputedStyle& s) {
  std::size_t h = HashOf(s);
  std::uint32_t k = static_cast<std::uint32_t>(out_.styles_.size());
  for (auto [it, end] = styleIndex_.equal_range(h); it != end; ++it)
    if (out_.styles_[it->second] == s) k = it->second;
  if (k == out_.styles_.size()) {
    out_.styles_.push_back(s);
    FontSpec f = FontOf(s);
    out_.metrics_.emplace_back(out_.fonts_.Ascent(f), out_.fonts_.Descent(f));
    styleIndex_.emplace(h, k);
  }
  out_.styleRefs_.push_back(k);
  return static_cast<std::uint32_t>(out_.styleRefs_.size() - 1);
}

// A block takes its container's width less its margins, or the width it asks for.
void Layout::Flow::OpenBlock(Node* n, std::uint32_t si, const ComputedStyle& s, Kind kind) {
  FlushLine(false, si);
  const Frame& pb = BlockOf();
  double bw = std::max(1.0, pb.width - s.marginLeft - s.marginRight);
  if (s.width > 0)
    bw = std::min(bw, s.width + s.horizontalExtras());
  else if (s.widthPercent > 0)
    bw = std::min(bw, pb.width * s.widthPercent / 100 + s.horizontalExtras());
  PushBlock(n, si, s, kind, pb.x + s.marginLeft, bw);
}

// The frame of a block whose border box is known across; its top waits for the margins above
// it unless an edge of its own stops them.
void Layout::Flow::PushBlock(Node* n, std::uint32_t si, const ComputedStyle& s, Kind kind,
                             double bx, double bw) {
  if (!ClearForBlock(s)) AddMargin(s.marginTop);
  double x = bx + s.border[kLeft].used() + s.padding[kLeft];
  double w = std::max(1.0, bw - s.horizontalExtras());
  stack_.push_back({n, si, kind, x, w, bx, bw, y_, false, 0});
  // Tables and cells keep their content's margins inside.
  if (HasTopEdge(s) || kind == Kind::Table || kind == Kind::Cell) {
    FlushMargin();
    y_ += s.border[kTop].used() + s.padding[kTop];
  }
  StartLine();
}

void Layout::Flow::AddMargin(double m) {
  // Adjoining margins collapse to the largest; a negative one pulls back.
  if (m >= 0 && pendingMargin_ >= 0)
    pendingMargin_ = std::max(pendingMargin_, m);
  else
    pendingMargin_ += m;
}

// Content comes: the margins above it take their room, and the blocks waiting for them start.
void Layout::Flow::FlushMargin() {
  y_ += pendingMargin_;
  pendingMargin_ = 0;
  for (std::size_t i = stack_.size(); i-- > 0 && !stack_[i].resolved;)
    if (stack_[i].kind != Kind::Inline) {
      stack_[i].top = y_;
      stack_[i].resolved = true;
    }
}

// Goes up past the last children, closing their parents' frames; the next node to visit.
Node* Layout::Flow::Climb(Node* n) {
  while (n && n != body_ && !n->next()) {
    n = n->parent();
    if (n && n != body_ && !stack_.empty() && stack_.back().element == n) Pop();
  }
  return (n && n != body_) ? n->next() : nullptr;
}

void Layout::Flow::Leave(const Frame& f) {
  switch (f.kind) {
    case Kind::Inline:
      break;
    case Kind::Cell:
      CloseCell(f);
      break;
    case Kind::Row:
      CloseRow(f);
      break;
    default:
      CloseBlock(f);
  }
  EndItem(f.element);
  CloseList(f.element);
}

void Layout::Flow::CloseBlock(Frame f) {
  FlushLine(false, f.style);
  const ComputedStyle& s = out_.StyleAt(f.style);
  if (!f.resolved && !HasBottomEdge(s)) {
    // Nothing inside took room: the block lies where the margins meet, and they go on through it.
    f.top = y_ + std::max(0.0, pendingMargin_);
    out_.blocks_.push_back({f.element, f.bx, f.top, f.bw, 0, f.style});
    AddMargin(s.marginBottom);
    return;
  }
  if (HasBottomEdge(s) || f.kind == Kind::Table) {
    FlushMargin();
    if (!f.resolved) f.top = y_;
    y_ += s.border[kBottom].used() + s.padding[kBottom];
  }
  out_.blocks_.push_back({f.element, f.bx, f.top, f.bw, y_ - f.top, f.style});
  AddMargin(s.marginBottom);
}

// Cuts a text node into words (or, preformatted, into lines) and places them.
void Layout::Flow::FlowText(Node* n) {
  std::uint32_t style = stack_.back().style;
  const std::u16string& d = n->data();
  bool pre = out_.StyleAt(style).preformatted;
  std::size_t i = 0;
  while (i < d.size()) {
    if (pre && d[i] == u'\n') {
      FlushLine(LineEmpty(), style);
      ++i;
      continue;
    }
    if (!pre && IsLayoutSpace(d[i])) {
      pendingSpace_ = true;
      spaceStyle_ = style;
      ++i;
      continue;
    }
    std::size_t b = i;
    i = WordEnd(d, i, pre);
    Place(n, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(i),
          std::u16string_view(d).substr(b, i - b), style);
  }
}

// Keeps: layout — words are measured with the fonts that painting draws with, so boxes and the
// painted text agree.
void Layout::Flow::Place(Node* t, std::uint32_t from, std::uint32_t to, std::u16string_view text,
                         std::uint32_t style) {
  const ComputedStyle& s = out_.StyleAt(style);
  FontSpec font = FontOf(s);
  double w = out_.fonts_.Width(text, font);
  double space = pendingSpace_ && !LineEmpty() ? out_.fonts_.Width(u" ", font) : 0;
  if (!LineEmpty() && !s.noWrap && lineX_ + space + w > lineRight_) {
    FlushLine(false, style);
    space = 0;
  }
  while (LineEmpty() && lineX_ + w > lineRight_ && MoveBelowFloat()) {
  }
  // The space between two words is painted with the element it stands in,
  // so that a background or a line runs on under it.
  double lead = 0;
  if (space > 0 && lastWasRun_) {
    Layout::Run& last = out_.runs_.back();
    if (last.style == spaceStyle_) {
      last.trailing = style;
      last.right = std::max(last.right, lastX_ + (lastWidth_ + space));
    } else if (style == spaceStyle_) {
      lead = space;
    }
  }
  lineX_ += space;
  Append(t, from, to, w, lead, style);
  lineX_ += w;
  pendingSpace_ = false;
}

// A word at lineX_: the next word of the line's last run when it follows in the same node after
// a blank that widened the word before it, else a run of its own.
void Layout::Flow::Append(Node* t, std::uint32_t from, std::uint32_t to, double w, double lead,
                          std::uint32_t style) {
  auto& runs = out_.runs_;
  // A line may hold pictures and no run yet: only a run of this line is continued.
  if (runs.size() > lineFirst_ && lead == 0 && runs.back().node == t &&
      runs.back().style == style && runs.back().trailing == style && runs.back().to < from) {
    Layout::Run& r = runs.back();
    r.to = to;
    r.trailing = kNoSpace;
    r.right = std::max(r.right, lineX_ + w);
  } else {
    runs.push_back({lineX_, lineX_ + w, 0, lead, t, from, to, style, kNoSpace});
  }
  lastX_ = lineX_;
  lastWidth_ = w;
  lastWasRun_ = true;
}

// Ends the current line; a forced break on an empty line still takes a line's height.
void Layout::Flow::FlushLine(bool forced, std::uint32_t style) {
  if (LineEmpty()) {
    if (forced) {
      FlushMargin();
      const auto [a, d] = LineBox(style);
      y_ += std::ceil(a + d);
    }
  } else {
    SetLine();
  }
  lineFirst_ = out_.runs_.size();
  linePictures_.clear();
  lastWasRun_ = false;
  if (!pendingFloats_.empty()) PlacePendingFloats();
  StartLine();
  pendingSpace_ = false;
}

// The room a piece of a style takes above and below its baseline: its font's, or its line
// height's with the difference shared evenly above and below.
std::pair<double, double> Layout::Flow::LineBox(std::uint32_t style) const {
  const ComputedStyle& s = out_.StyleAt(style);
  const auto& [a, d] = out_.MetricsOf(style);
  double lh = s.lineHeightPx();
  if (lh <= 0) return {a, d};
  double half = (lh - (a + d)) / 2;
  return {a + half, d + half};
}

// Puts the line's pieces on one baseline below the tallest ascent, shifts kept. A block with a
// line height of its own gives every line at least that.
void Layout::Flow::SetLine() {
  FlushMargin();
  double ascent = 0, descent = 0;
  if (std::uint32_t bs = BlockOf().style; out_.StyleAt(bs).lineHeightPx() > 0)
    std::tie(ascent, descent) = LineBox(bs);
  auto line = std::span(out_.runs_).subspan(lineFirst_);
  for (const Layout::Run& r : line) {
    const ComputedStyle& s = out_.StyleAt(r.style);
    const auto [a, d] = LineBox(r.style);
    ascent = std::max(ascent, a + std::max(0.0, s.verticalShift));
    descent = std::max(descent, d + std::max(0.0, -s.verticalShift));
  }
  // Pictures stand on the baseline, with the room of the block's text below it; in quirks mode,
  // as old pages expect, a line of pictures only is as tall as they are.
  if (!linePictures_.empty() && (!line.empty() || !out_.doc_.quirks())) {
    const auto [a, d] = LineBox(BlockOf().style);
    ascent = std::max(ascent, a);
    descent = std::max(descent, d);
  }
  for (std::size_t i : linePictures_) ascent = std::max(ascent, out_.pictures_[i].height);
  for (Layout::Run& r : line) r.baseline = y_ + ascent - out_.StyleAt(r.style).verticalShift;
  for (std::size_t i : linePictures_)
    out_.pictures_[i].top = y_ + ascent - out_.pictures_[i].height;
  AlignLine();
  double top = y_;
  y_ += std::ceil(ascent + descent);
  out_.lines_.push_back({top, y_, static_cast<std::uint32_t>(lineFirst_)});
  PlaceMarkers(top + ascent);
}

void Layout::Flow::CloseBody() {
  FlushLine(false, 1);
  const Frame& b = stack_.front();
  double top = b.resolved ? b.top : y_;
  const ComputedStyle& s = bodyStyle_;
  if (HasBottomEdge(s)) {
    FlushMargin();
    y_ += s.border[kBottom].used() + s.padding[kBottom];
  }
  out_.blocks_.push_back({body_, b.bx, top, b.bw, y_ - top, 1});
  AddMargin(s.marginBottom);
  double bottom =
      std::max(y_ + std::max(0.0, pendingMargin_), FloatsBottom(kClearLeft | kClearRight, body_));
  out_.height_ = static_cast<int>(std::ceil(bottom));
}

void Layout::Flow::IndexLines() {
  auto& lines = out_.lines_;
  double reach = -1e300, floor = 1e300;
  for (Line& ln : lines) ln.reach = reach = std::max(reach, ln.bottom);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    it->floor = floor = std::min(floor, it->top);
}

// Boxes: blocks as laid out, inline elements as the union of their pieces.
void Layout::Flow::UniteBoxes() {
  out_.boxes_.assign(order_.size(), Rect{});
  out_.hasBox_.assign(order_.size(), false);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    order_[i]->layoutStamp = out_.stamp_;
    order_[i]->layoutIndex = static_cast<std::uint32_t>(i);
  }
  for (const Layout::Run& r : out_.runs_) {
    const auto& [a, d] = out_.MetricsOf(r.style);
    double top = r.baseline - a;
    Unite(r.node->parent(),
          Rect{static_cast<int>(std::floor(r.x - r.lead)), static_cast<int>(std::floor(top)),
               static_cast<int>(std::ceil(r.right)), static_cast<int>(std::ceil(top + (a + d)))});
  }
  for (const Layout::Picture& p : out_.pictures_)
    Unite(p.node, Rect{static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.top)),
                       static_cast<int>(std::ceil(p.x + p.width)),
                       static_cast<int>(std::ceil(p.top + p.height))});
  for (const Block& b : out_.blocks_) {
    if (b.node->layoutStamp != out_.stamp_) continue;
    out_.boxes_[b.node->layoutIndex] = Rect{static_cast<int>(b.x), static_cast<int>(b.top),
                                            static_cast<int>(std::ceil(b.x + b.width)),
                                            static_cast<int>(std::ceil(b.top + b.height))};
    out_.hasBox_[b.node->layoutIndex] = true;
  }
  // Children come after their parents in document order: fold from the back.
  for (std::size_t i = order_.size(); i-- > 1;)
    if (out_.hasBox_[i]) Unite(order_[i]->parent(), out_.boxes_[i]);
}

void Layout::Flow::Unite(const Node* e, Rect r) {
  if (!e || e->layoutStamp != out_.stamp_) return;
  std::uint32_t k = e->layoutIndex;
  if (!out_.hasBox_[k]) {
    out_.boxes_[k] = r;
    out_.hasBox_[k] = true;
  } else {
    Rect& b = out_.boxes_[k];
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
}

const Layout::Flow::Frame& Layout::Flow::BlockOf() const {
  for (std::size_t i = stack_.size(); i-- > 0;)
    if (stack_[i].kind != Kind::Inline) return stack_[i];
  return stack_.front();
}

bool Layout::BoxOf(const Node* n, Rect* r) const {
  if (!n || n->layoutStamp != stamp_ || n->layoutIndex >= hasBox_.size() ||
      !hasBox_[n->layoutIndex])
    return false;
  *r = boxes_[n->layoutIndex];
  return true;
}

}  // namespace host::page
