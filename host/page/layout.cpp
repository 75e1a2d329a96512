// Block and inline flow: blocks stack, words fill line boxes, inline boxes are unions of their
// pieces.
#include "host/page/layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <unordered_map>

#include "host/page/html_tags.h"
#include "host/page/text_model.h"

namespace host::page {
namespace {
std::atomic<std::uint64_t> gLayoutStamps{0};
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
// Where the word (preformatted: the line) that starts at i ends.
std::size_t WordEnd(std::u16string_view d, std::size_t i, bool pre) {
  while (i < d.size() && !(pre ? d[i] == u'\n' : IsSpace(d[i]))) ++i;
  return i;
}
// Equal styles hash alike; the fields that tell elements apart most often suffice.
std::size_t HashOf(const ComputedStyle& s) {
  auto mix = [](std::size_t h, std::size_t v) {
    return h ^ (v + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2));
  };
  auto color = [](Color c) {
    return std::size_t(c.r) | c.g << 8 | c.b << 16 | std::size_t(c.a) << 24;
  };
  std::size_t h = std::hash<double>()(s.fontSize);
  h = mix(h, std::size_t(s.display) | s.bold << 2 | s.italic << 3 | s.decoration << 4 |
                 std::size_t(s.borderBottomStyle) << 8 | s.preformatted << 12);
  h = mix(h, color(s.color));
  h = mix(h, color(s.background));
  h = mix(h, std::hash<double>()(s.marginTop + 3 * s.marginLeft + 7 * s.verticalShift));
  return h;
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
  std::uint32_t Keep(const ComputedStyle& s);
  void OpenBlock(Node* n, std::uint32_t si, const ComputedStyle& s);
  Node* Climb(Node* n);
  void Leave(const Frame& f);
  void FlowText(Node* n);
  void Place(Node* t, std::uint32_t from, std::uint32_t to, std::u16string_view text,
             std::uint32_t style);
  void Append(Node* t, std::uint32_t from, std::uint32_t to, double w, double lead,
              std::uint32_t style);
  bool LineEmpty() const { return out_.runs_.size() == lineFirst_; }
  void FlushLine(bool forced, std::uint32_t style);
  void SetLine();
  void CloseBody();
  void UniteBoxes();
  void Unite(const Node* e, Rect r);
  const Frame& BlockOf() const;

  Layout& out_;
  StyleResolver resolver_;
  Node* body_;
  ComputedStyle bodyStyle_;
  std::vector<Frame> stack_;
  std::vector<Node*> order_;  // elements in document order, for box unions
  // Styles already kept, by their hash: most elements share one with others.
  std::unordered_multimap<std::size_t, std::uint32_t> styleIndex_;
  double y_ = 0;
  std::size_t lineFirst_ = 0;  // the first run of the line being filled
  double lineX_ = 0;
  double lastX_ = 0, lastWidth_ = 0;  // the line's last word
  bool pendingSpace_ = false;
  std::uint32_t spaceStyle_ = 0;  // the style of the element the pending space stands in
};

Layout::Layout(Document& doc, int viewportWidth, FontMetrics& fonts)
    : doc_(doc), fonts_(fonts), width_(std::max(1, viewportWidth)), stamp_(++gLayoutStamps) {
  Flow(*this, doc).Run();
}

void Layout::Flow::OpenBody() {
  ComputedStyle rootStyle;
  Keep(rootStyle);
  bodyStyle_ = resolver_.Compute(body_, rootStyle);
  Keep(bodyStyle_);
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
  ComputedStyle s = resolver_.Compute(n, out_.StyleAt(stack_.back().style));
  if (s.display == Display::None) return false;
  std::uint32_t si = ShareStyle(s);
  order_.push_back(n);
  if (n->Is(u"br")) {
    FlushLine(LineEmpty(), si);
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
  const ComputedStyle& s = out_.StyleAt(f.style);
  out_.blocks_.push_back({f.element, f.x, f.top, f.width, y_ - f.top, f.style});
  y_ += s.marginBottom;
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
    if (!pre && IsSpace(d[i])) {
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
  FontSpec font = FontOf(out_.StyleAt(style));
  double w = out_.fonts_.Width(text, font);
  double space = pendingSpace_ && !LineEmpty() ? out_.fonts_.Width(u" ", font) : 0;
  const Frame& b = BlockOf();
  if (!LineEmpty() && lineX_ + space + w > b.x + b.width) {
    FlushLine(false, style);
    space = 0;
  }
  // The space between two words is painted with the element it stands in,
  // so that a background or a line runs on under it.
  double lead = 0;
  if (space > 0) {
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
  if (!LineEmpty() && lead == 0 && runs.back().node == t && runs.back().style == style &&
      runs.back().trailing == style && runs.back().to < from) {
    Layout::Run& r = runs.back();
    r.to = to;
    r.trailing = kNoSpace;
    r.right = std::max(r.right, lineX_ + w);
  } else {
    runs.push_back({lineX_, lineX_ + w, 0, lead, t, from, to, style, kNoSpace});
  }
  lastX_ = lineX_;
  lastWidth_ = w;
}

// Ends the current line; a forced break on an empty line still takes a line's height.
void Layout::Flow::FlushLine(bool forced, std::uint32_t style) {
  if (LineEmpty()) {
    if (forced) {
      const auto& [a, d] = out_.MetricsOf(style);
      y_ += std::ceil(a + d);
    }
  } else {
    SetLine();
  }
  lineFirst_ = out_.runs_.size();
  lineX_ = BlockOf().x;
  pendingSpace_ = false;
}

// Puts the line's pieces on one baseline below the tallest ascent, shifts kept.
void Layout::Flow::SetLine() {
  double ascent = 0, descent = 0;
  auto line = std::span(out_.runs_).subspan(lineFirst_);
  for (const Layout::Run& r : line) {
    const ComputedStyle& s = out_.StyleAt(r.style);
    const auto& [a, d] = out_.MetricsOf(r.style);
    ascent = std::max(ascent, a + std::max(0.0, s.verticalShift));
    descent = std::max(descent, d + std::max(0.0, -s.verticalShift));
  }
  for (Layout::Run& r : line) r.baseline = y_ + ascent - out_.StyleAt(r.style).verticalShift;
  double top = y_;
  y_ += std::ceil(ascent + descent);
  out_.lines_.push_back({top, y_, static_cast<std::uint32_t>(lineFirst_)});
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
  for (const Layout::Run& r : out_.runs_) {
    const auto& [a, d] = out_.MetricsOf(r.style);
    double top = r.baseline - a;
    Unite(r.node->parent(),
          Rect{static_cast<int>(std::floor(r.x - r.lead)), static_cast<int>(std::floor(top)),
               static_cast<int>(std::ceil(r.right)), static_cast<int>(std::ceil(top + (a + d)))});
  }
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

bool Layout::BoxOf(const Node* n, Rect* r) const {
  if (!n || n->layoutStamp != stamp_ || n->layoutIndex >= hasBox_.size() ||
      !hasBox_[n->layoutIndex])
    return false;
  *r = boxes_[n->layoutIndex];
  return true;
}

// Draws what lies under a view: block backgrounds, then the words of the lines that cross it.
class Layout::Painting {
 public:
  Painting(const Layout& l, Painter& p, int scrollX, int scrollY, int viewHeight,
           std::size_t selStart, std::size_t selEnd)
      : l_(l),
        p_(p),
        tm_(l.doc_.Text()),
        sx_(scrollX),
        sy_(scrollY),
        top_(scrollY),
        bottom_(double(scrollY) + viewHeight),
        selStart_(selStart),
        selEnd_(selEnd) {}

  void Blocks() {
    for (auto it = l_.blocks_.rbegin(); it != l_.blocks_.rend(); ++it) {
      const ComputedStyle& s = l_.StyleAt(it->style);
      if (it->top > bottom_ || it->top + it->height < top_) continue;
      p_.FillRect(it->x - sx_, it->top - sy_, it->width, it->height, s.background);
    }
  }

  // A run lies within its line's box, give or take rounding: the lines found by their box hold
  // every run that can show, and each run is then tested as itself.
  void Runs() {
    const auto& lines = l_.lines_;
    auto first = std::lower_bound(lines.begin(), lines.end(), top_ - 1,
                                  [](const Line& ln, double y) { return ln.bottom < y; });
    for (auto ln = first; ln != lines.end() && ln->top <= bottom_ + 1; ++ln) {
      std::size_t end = ln + 1 != lines.end() ? (ln + 1)->firstRun : l_.runs_.size();
      for (std::size_t i = ln->firstRun; i < end; ++i) Words(l_.runs_[i]);
    }
  }

 private:
  struct Word {
    std::uint32_t from, to;
    double x, width, lead;
  };

  // Measures the run's words again, with the sums that placed them.
  void Words(const Layout::Run& r) {
    const auto& [ascent, descent] = l_.MetricsOf(r.style);
    double top = r.baseline - ascent, height = ascent + descent;
    if (top > bottom_ || top + height < top_) return;
    const ComputedStyle& s = l_.StyleAt(r.style);
    FontSpec font = FontOf(s);
    std::u16string_view d = r.node->data();
    bool pre = s.preformatted;
    double space = pre ? 0 : l_.fonts_.Width(u" ", font);
    Word w{r.from, 0, r.x, 0, r.lead};
    while (true) {
      w.to = static_cast<std::uint32_t>(WordEnd(d, w.from, pre));
      double advance = l_.fonts_.Width(d.substr(w.from, w.to - w.from), font);
      bool last = w.to >= r.to;
      if (!last)
        w.width = advance + space;
      else if (r.trailing != kNoSpace)
        w.width = advance + l_.fonts_.Width(u" ", FontOf(l_.StyleAt(r.trailing)));
      else
        w.width = advance;
      Draw(r, s, font, w, top, height);
      if (last) break;
      w.x = (w.x + advance) + space;
      w.lead = 0;
      w.from = w.to;
      while (w.from < r.to && IsSpace(d[w.from])) ++w.from;
    }
  }

  void Draw(const Layout::Run& r, const ComputedStyle& s, const FontSpec& font, const Word& w,
            double top, double height) {
    static constexpr Color kSelection{51, 153, 255, 255};
    static constexpr Color kSelectedText{255, 255, 255, 255};
    double x = w.x - sx_, y = top - sy_, base = r.baseline - sy_;
    p_.FillRect(x - w.lead, y, w.width + w.lead, height, s.background);
    std::u16string_view text = std::u16string_view(r.node->data()).substr(w.from, w.to - w.from);
    // The selected part of the word, in its characters.
    std::size_t a = 0, b = 0;
    if (selEnd_ > selStart_) {
      std::size_t p0 = tm_.TextPositionOf(r.node, w.from);
      if (p0 != std::u16string::npos) {
        std::size_t p1 = p0 + text.size();
        a = std::clamp(selStart_, p0, p1) - p0;
        b = std::clamp(selEnd_, p0, p1) - p0;
      }
    }
    double ax = x + l_.fonts_.Width(text.substr(0, a), font);
    double bx = x + l_.fonts_.Width(text.substr(0, b), font);
    if (b > a) p_.FillRect(ax, y, bx - ax, height, kSelection);
    p_.DrawText(x, base, text, font, s.color);
    if (b > a) p_.DrawText(ax, base, text.substr(a, b - a), font, kSelectedText);
    Lines(s, x - w.lead, x + w.width, y, base, height);
  }

  // Decorations and the bottom border; they run under a leading space too.
  void Lines(const ComputedStyle& s, double lx, double rx, double y, double base, double height) {
    double thick = std::max(1.0, s.fontSize / 14);
    if (s.decoration & kUnderline)
      p_.DrawLine(lx, base + thick + 1, rx, base + thick + 1, thick, s.color, BorderStyle::Solid);
    if (s.decoration & kLineThrough)
      p_.DrawLine(lx, base - s.fontSize / 3, rx, base - s.fontSize / 3, thick, s.color,
                  BorderStyle::Solid);
    if (s.decoration & kOverline) p_.DrawLine(lx, y, rx, y, thick, s.color, BorderStyle::Solid);
    if (s.borderBottomStyle != BorderStyle::None && s.borderBottomWidth > 0) {
      double by = y + height + s.borderBottomWidth / 2;
      p_.DrawLine(lx, by, rx, by, s.borderBottomWidth, s.borderBottomColor, s.borderBottomStyle);
    }
  }

  const Layout& l_;
  Painter& p_;
  const TextModel& tm_;
  int sx_, sy_;
  double top_, bottom_;
  std::size_t selStart_, selEnd_;
};

void Layout::Paint(Painter& p, int scrollX, int scrollY, int viewWidth, int viewHeight,
                   std::size_t selStart, std::size_t selEnd) const {
  (void)viewWidth;
  Painting paint(*this, p, scrollX, scrollY, viewHeight, selStart, selEnd);
  paint.Blocks();
  paint.Runs();
}

}  // namespace host::page
