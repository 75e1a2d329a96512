// Block and inline flow: blocks stack, words fill line boxes, inline boxes are unions of their
// pieces.
#include "host/page/layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/page/html_tags.h"
#include "host/page/text_model.h"

namespace host::page {
namespace {
std::atomic<std::uint64_t> gLayoutStamps{0};
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
}  // namespace

FontSpec Layout::FontOf(const ComputedStyle& s) {
  return {s.fontSize, s.bold, s.italic, s.letterSpacing};
}

// One pass over the body in document order: the open elements, the line being filled and the
// height laid out so far. Writes its result into the Layout it serves.
class Layout::Flow {
 public:
  Flow(Layout& out, Document& doc) : out_(out), resolver_(doc.sheets()), body_(doc.body()) {}
  void Run() {
    OpenBody();
    Walk();
    CloseBody();
    UniteBoxes();
  }

 private:
  struct Frame {
    Node* element;
    std::uint32_t style;
    bool block;
    double x, width, top;  // for blocks: content box left, width, top
  };

  void OpenBody();
  void Walk();
  bool Enter(Node* n);
  std::uint32_t ShareStyle(const ComputedStyle& s);
  void OpenBlock(Node* n, std::uint32_t si, const ComputedStyle& s);
  Node* Climb(Node* n);
  void Leave(const Frame& f);
  void FlowText(Node* n);
  void Place(Node* t, std::uint32_t from, std::uint32_t to, const std::u16string& text,
             std::uint32_t style);
  void FlushLine(bool forced, std::uint32_t style);
  void SetLine();
  void CloseBody();
  void UniteBoxes();
  void Unite(const Node* e, Rect r);
  const Frame& BlockOf() const;
  const std::pair<double, double>& MetricsOf(std::uint32_t style);

  Layout& out_;
  StyleResolver resolver_;
  Node* body_;
  ComputedStyle bodyStyle_;
  std::vector<Frame> stack_;
  std::vector<Node*> order_;  // elements in document order, for box unions
  double y_ = 0;
  std::vector<std::size_t> line_;  // fragments on the current line
  double lineX_ = 0;
  bool pendingSpace_ = false;
  std::uint32_t spaceStyle_ = 0;  // the style of the element the pending space stands in
  // Ascent and descent per style entry, asked of the fonts once.
  std::vector<std::pair<double, double>> metrics_;
};

Layout::Layout(Document& doc, int viewportWidth, FontMetrics& fonts)
    : doc_(doc), fonts_(fonts), width_(std::max(1, viewportWidth)), stamp_(++gLayoutStamps) {
  Flow(*this, doc).Run();
}

void Layout::Flow::OpenBody() {
  ComputedStyle rootStyle;
  out_.styles_.push_back(rootStyle);
  bodyStyle_ = resolver_.Compute(body_, rootStyle);
  out_.styles_.push_back(bodyStyle_);
  stack_.push_back({body_, 1, true, bodyStyle_.marginLeft,
                    std::max(1.0, out_.width_ - bodyStyle_.marginLeft - bodyStyle_.marginRight),
                    0});
  y_ = bodyStyle_.marginTop;
  stack_.back().top = y_;
  lineX_ = stack_.back().x;
  order_.push_back(body_);
}

void Layout::Flow::Walk() {
  Node* n = body_->first();
  while (n) {
    bool descend = false;
    if (n->IsElement())
      descend = Enter(n);
    else if (n->IsText())
      FlowText(n);
    n = descend ? n->first() : Climb(n);
  }
}

// Opens an element's frame; true when its children are to be walked.
bool Layout::Flow::Enter(Node* n) {
  ComputedStyle s = resolver_.Compute(n, out_.styles_[stack_.back().style]);
  if (s.display == Display::None) return false;
  std::uint32_t si = ShareStyle(s);
  order_.push_back(n);
  if (n->Is(u"br")) {
    FlushLine(line_.empty(), si);
    return false;
  }
  if (s.display == Display::Block)
    OpenBlock(n, si, s);
  else
    stack_.push_back({n, si, false, 0, 0, 0});
  if (n->first()) return true;
  Frame f = stack_.back();
  stack_.pop_back();
  Leave(f);
  return false;
}

// Most elements look like their parent: share its entry.
std::uint32_t Layout::Flow::ShareStyle(const ComputedStyle& s) {
  std::uint32_t si = stack_.back().style;
  if (!(s == out_.styles_[si])) {
    out_.styles_.push_back(s);
    si = static_cast<std::uint32_t>(out_.styles_.size() - 1);
  }
  return si;
}

void Layout::Flow::OpenBlock(Node* n, std::uint32_t si, const ComputedStyle& s) {
  FlushLine(false, si);
  y_ += s.marginTop;
  const Frame& pb = BlockOf();
  double x = pb.x + s.marginLeft;
  double w = std::max(1.0, pb.width - s.marginLeft - s.marginRight);
  stack_.push_back({n, si, true, x, w, y_});
  lineX_ = x;
}

// Goes up past the last children, closing their parents' frames; the next node to visit.
Node* Layout::Flow::Climb(Node* n) {
  while (n && n != body_ && !n->next()) {
    n = n->parent();
    if (n && n != body_ && !stack_.empty() && stack_.back().element == n) {
      Frame f = stack_.back();
      stack_.pop_back();
      Leave(f);
    }
  }
  return (n && n != body_) ? n->next() : nullptr;
}

void Layout::Flow::Leave(const Frame& f) {
  if (!f.block) return;
  FlushLine(false, f.style);
  const ComputedStyle& s = out_.styles_[f.style];
  out_.blocks_.push_back({f.element, f.x, f.top, f.width, y_ - f.top, f.style});
  y_ += s.marginBottom;
}

// Cuts a text node into words (or, preformatted, into lines) and places them.
void Layout::Flow::FlowText(Node* n) {
  std::uint32_t style = stack_.back().style;
  const std::u16string& d = n->data();
  bool pre = out_.styles_[style].preformatted;
  std::size_t i = 0;
  while (i < d.size()) {
    if (pre && d[i] == u'\n') {
      FlushLine(line_.empty(), style);
      ++i;
      continue;
    }
    if (!pre && IsSpace(d[i])) {
      pendingSpace_ = true;
      spaceStyle_ = style;
      ++i;
      continue;
    }
    std::size_t b = i;
    while (i < d.size() && !(pre ? d[i] == u'\n' : IsSpace(d[i]))) ++i;
    Place(n, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(i), d.substr(b, i - b),
          style);
  }
}

// Keeps: layout — words are measured with the fonts that painting draws with, so boxes and the
// painted text agree.
void Layout::Flow::Place(Node* t, std::uint32_t from, std::uint32_t to, const std::u16string& text,
                         std::uint32_t style) {
  const ComputedStyle& s = out_.styles_[style];
  FontSpec font = FontOf(s);
  double w = out_.fonts_.Width(text, font);
  double space = pendingSpace_ && !line_.empty() ? out_.fonts_.Width(u" ", font) : 0;
  const Frame& b = BlockOf();
  if (!line_.empty() && lineX_ + space + w > b.x + b.width) {
    FlushLine(false, style);
    space = 0;
  }
  auto& fragments = out_.fragments_;
  // The space between two words is painted with the element it stands in,
  // so that a background or a line runs on under it.
  double lead = 0;
  if (space > 0) {
    if (fragments[line_.back()].style == spaceStyle_)
      fragments[line_.back()].width += space;
    else if (style == spaceStyle_)
      lead = space;
  }
  lineX_ += space;
  fragments.push_back({lineX_, 0, w, 0, 0, style, t, from, to, lead});
  line_.push_back(fragments.size() - 1);
  lineX_ += w;
  pendingSpace_ = false;
}

// Ends the current line; a forced break on an empty line still takes a line's height.
void Layout::Flow::FlushLine(bool forced, std::uint32_t style) {
  if (line_.empty()) {
    if (forced) {
      const ComputedStyle& s = out_.styles_[style];
      y_ += std::ceil(out_.fonts_.Ascent(FontOf(s)) + out_.fonts_.Descent(FontOf(s)));
    }
  } else {
    SetLine();
  }
  line_.clear();
  lineX_ = BlockOf().x;
  pendingSpace_ = false;
}

// Puts the line's pieces on one baseline below the tallest ascent, shifts kept.
void Layout::Flow::SetLine() {
  double ascent = 0, descent = 0;
  for (std::size_t i : line_) {
    const ComputedStyle& s = out_.styles_[out_.fragments_[i].style];
    const auto& [a, d] = MetricsOf(out_.fragments_[i].style);
    ascent = std::max(ascent, a + std::max(0.0, s.verticalShift));
    descent = std::max(descent, d + std::max(0.0, -s.verticalShift));
  }
  for (std::size_t i : line_) {
    Fragment& f = out_.fragments_[i];
    const auto& [a, d] = MetricsOf(f.style);
    f.baseline = y_ + ascent - out_.styles_[f.style].verticalShift;
    f.top = f.baseline - a;
    f.height = a + d;
  }
  y_ += std::ceil(ascent + descent);
}

void Layout::Flow::CloseBody() {
  FlushLine(false, 1);
  const Frame& b = stack_.front();
  out_.blocks_.push_back({body_, b.x, b.top, b.width, y_ - b.top, 1});
  out_.height_ = static_cast<int>(std::ceil(y_ + bodyStyle_.marginBottom));
}

// Boxes: blocks as laid out, inline elements as the union of their pieces.
void Layout::Flow::UniteBoxes() {
  out_.boxes_.assign(order_.size(), Rect{});
  out_.hasBox_.assign(order_.size(), false);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    order_[i]->layoutStamp = out_.stamp_;
    order_[i]->layoutIndex = static_cast<std::uint32_t>(i);
  }
  for (const Fragment& f : out_.fragments_)
    Unite(f.node->parent(),
          Rect{static_cast<int>(std::floor(f.x - f.lead)), static_cast<int>(std::floor(f.top)),
               static_cast<int>(std::ceil(f.x + f.width)),
               static_cast<int>(std::ceil(f.top + f.height))});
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
    if (stack_[i].block) return stack_[i];
  return stack_.front();
}

const std::pair<double, double>& Layout::Flow::MetricsOf(std::uint32_t style) {
  while (metrics_.size() <= style) {
    FontSpec f = FontOf(out_.styles_[metrics_.size()]);
    metrics_.emplace_back(out_.fonts_.Ascent(f), out_.fonts_.Descent(f));
  }
  return metrics_[style];
}

bool Layout::BoxOf(const Node* n, Rect* r) const {
  if (!n || n->layoutStamp != stamp_ || n->layoutIndex >= hasBox_.size() ||
      !hasBox_[n->layoutIndex])
    return false;
  *r = boxes_[n->layoutIndex];
  return true;
}

void Layout::Paint(Painter& p, int scrollX, int scrollY, int viewWidth, int viewHeight,
                   std::size_t selStart, std::size_t selEnd) const {
  const TextModel& tm = doc_.Text();
  double top = scrollY, bottom = scrollY + viewHeight;
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
    const ComputedStyle& s = styles_[it->style];
    if (it->top > bottom || it->top + it->height < top) continue;
    p.FillRect(it->x - scrollX, it->top - scrollY, it->width, it->height, s.background);
  }
  (void)viewWidth;
  static constexpr Color kSelection{51, 153, 255, 255};
  static constexpr Color kSelectedText{255, 255, 255, 255};
  for (const Fragment& f : fragments_) {
    if (f.top > bottom || f.top + f.height < top) continue;
    const ComputedStyle& s = styles_[f.style];
    FontSpec font = FontOf(s);
    double x = f.x - scrollX, y = f.top - scrollY, base = f.baseline - scrollY;
    p.FillRect(x - f.lead, y, f.width + f.lead, f.height, s.background);
    // The selected part of the piece, in its characters.
    std::size_t a = 0, b = 0;
    if (selEnd > selStart) {
      std::size_t p0 = tm.TextPositionOf(f.node, f.from);
      if (p0 != std::u16string::npos) {
        std::size_t p1 = p0 + (f.to - f.from);
        a = std::clamp(selStart, p0, p1) - p0;
        b = std::clamp(selEnd, p0, p1) - p0;
      }
    }
    double ax = x + fonts_.Width(TextOf(f).substr(0, a), font);
    double bx = x + fonts_.Width(TextOf(f).substr(0, b), font);
    if (b > a) p.FillRect(ax, y, bx - ax, f.height, kSelection);
    std::u16string_view text = TextOf(f);
    p.DrawText(x, base, text, font, s.color);
    if (b > a) p.DrawText(ax, base, text.substr(a, b - a), font, kSelectedText);
    double thick = std::max(1.0, s.fontSize / 14);
    const double lx = x - f.lead, rx = x + f.width;  // lines run under a leading space too
    if (s.decoration & kUnderline)
      p.DrawLine(lx, base + thick + 1, rx, base + thick + 1, thick, s.color, BorderStyle::Solid);
    if (s.decoration & kLineThrough)
      p.DrawLine(lx, base - s.fontSize / 3, rx, base - s.fontSize / 3, thick, s.color,
                 BorderStyle::Solid);
    if (s.decoration & kOverline) p.DrawLine(lx, y, rx, y, thick, s.color, BorderStyle::Solid);
    if (s.borderBottomStyle != BorderStyle::None && s.borderBottomWidth > 0) {
      double by = y + f.height + s.borderBottomWidth / 2;
      p.DrawLine(lx, by, rx, by, s.borderBottomWidth, s.borderBottomColor, s.borderBottomStyle);
    }
  }
}

}  // namespace host::page
