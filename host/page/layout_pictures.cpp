// Pictures in lines and floated to a side, the lines that go beside floats, and text alignment.
#include <algorithm>
#include <cmath>
#include <optional>

#include "host/page/charset.h"
#include "host/page/css_text.h"
#include "host/page/layout_flow.h"

namespace host::page {
namespace {

using css_text::Lower;
using css_text::Trim;

// A width or height the page gives is cut here: a box this large is already far past any view,
// and larger ones would only take the layout's sums out of range.
constexpr double kMaxPictureSide = 30000;
// The box of a picture that cannot be shown and whose size nothing gives.
constexpr double kAltBoxSide = 16;
constexpr double kAltBoxPadding = 2;

// An attribute's dimension as old pages write it: leading blanks, digits with an optional
// fraction, optionally "%"; anything else (a sign, no digits) gives none.
std::optional<double> Dimension(const Node* n, std::u16string_view name, double containerWidth) {
  const std::u16string* v = n->GetAttr(name);
  if (!v) return std::nullopt;
  std::u16string_view t = Trim(*v);
  std::size_t i = 0;
  double value = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && value < kMaxPictureSide)
    value = value * 10 + (t[i++] - u'0');
  if (i == 0) return std::nullopt;
  while (i < t.size() && ((t[i] >= u'0' && t[i] <= u'9') || t[i] == u'.')) ++i;
  if (i < t.size() && t[i] == u'%') {
    if (containerWidth < 0 || name != u"width") return std::nullopt;
    value = containerWidth * std::min(value, 100.0) / 100;
  }
  return std::min(value, kMaxPictureSide);
}

}  // namespace

bool Layout::Flow::IsPicture(const Node* n) {
  if (n->Is(u"img")) return true;
  const std::u16string* type = n->Is(u"input") ? n->GetAttr(u"type") : nullptr;
  return type && Lower(Trim(*type)) == u"image";
}

const DecodedImage* Layout::Flow::ImageOf(const Node* n) {
  const std::u16string* src = n->GetAttr(u"src");
  if (!src || Trim(*src).empty()) return nullptr;
  return out_.doc_.images().Get(Utf16ToUtf8(Trim(*src)));
}

// The style's width and height first, then the attributes; one of them given keeps the
// picture's proportions; none, its own size, or for a picture that cannot be shown a box that
// holds its alt text.
std::pair<double, double> Layout::Flow::PictureSize(const Node* n, const ComputedStyle& s,
                                                    const DecodedImage* img,
                                                    double containerWidth) {
  std::optional<double> w, h;
  if (s.width > 0) w = s.width;
  if (s.widthPercent > 0 && containerWidth >= 0) w = containerWidth * s.widthPercent / 100;
  if (s.height > 0) h = s.height;
  if (!w) w = Dimension(n, u"width", containerWidth);
  if (!h) h = Dimension(n, u"height", containerWidth);
  double nw = kAltBoxSide, nh = kAltBoxSide;
  if (img) {
    nw = img->width;
    nh = img->height;
  } else if (const std::u16string* alt = n->GetAttr(u"alt"); alt && !alt->empty()) {
    const auto& [a, d] = std::pair{out_.fonts_.Ascent(FontOf(s)), out_.fonts_.Descent(FontOf(s))};
    nw = std::min(kMaxPictureSide, out_.fonts_.Width(*alt, FontOf(s)) + 2 * kAltBoxPadding);
    nh = std::max(kAltBoxSide, std::ceil(a + d) + 2 * kAltBoxPadding);
  }
  if (w && !h) h = img ? *w * nh / nw : nh;
  if (h && !w) w = img ? *h * nw / nh : nw;
  if (!w) w = nw, h = nh;
  return {std::clamp(*w, 0.0, kMaxPictureSide), std::clamp(*h, 0.0, kMaxPictureSide)};
}

// A picture in the line like a word, or a float at the line's side.
void Layout::Flow::PlacePicture(Node* n, std::uint32_t si, const ComputedStyle& s) {
  const DecodedImage* img = ImageOf(n);
  const auto [w, h] = PictureSize(n, s, img, BlockOf().width);
  std::size_t index = out_.pictures_.size();
  out_.pictures_.push_back({n, 0, 0, w, h, img, si});
  if (s.floating != Float::None) {
    if (!LineEmpty() && lineRight_ - lineX_ < w + s.marginLeft + s.marginRight)
      pendingFloats_.push_back(index);
    else
      PutFloat(index);
    return;
  }
  double space = 0;
  if (pendingSpace_ && !LineEmpty())
    space = out_.fonts_.Width(u" ", FontOf(out_.StyleAt(spaceStyle_)));
  if (!LineEmpty() && !s.noWrap && lineX_ + space + w > lineRight_) {
    FlushLine(false, si);
    space = 0;
  }
  while (LineEmpty() && lineX_ + w > lineRight_ && MoveBelowFloat()) {
  }
  lineX_ += space;
  out_.pictures_[index].x = lineX_;
  linePictures_.push_back(index);
  lineX_ += w;
  pendingSpace_ = false;
  lastWasRun_ = false;
}

// A float goes as high as the line being filled, to its side of the room the floats before it
// leave, or lower where that room is too narrow; the line's pieces make way for it.
void Layout::Flow::PutFloat(std::size_t index) {
  Layout::Picture& p = out_.pictures_[index];
  const ComputedStyle& s = out_.StyleAt(p.style);
  double mw = p.width + std::max(0.0, s.marginLeft) + std::max(0.0, s.marginRight);
  double mh = p.height + std::max(0.0, s.marginTop) + std::max(0.0, s.marginBottom);
  const double lineTop = y_ + std::max(0.0, pendingMargin_);
  double y = lineTop, left = 0, right = 0;
  const Node* context = Context();
  for (;;) {
    FreeAt(y, left, right);
    if (right - left >= mw) break;
    double next = 1e300;  // the first float beside y to end
    for (const FloatBox& f : floats_)
      if (f.context == context && f.top <= y && y < f.bottom) next = std::min(next, f.bottom);
    if (next == 1e300) break;
    y = next;
  }
  bool leftSide = s.floating != Float::Right;
  double x = leftSide ? left : std::max(left, right - mw);
  p.x = x + std::max(0.0, s.marginLeft);
  p.top = y + std::max(0.0, s.marginTop);
  floats_.push_back({x, x + mw, y, y + mh, s.floating, context});
  if (y != lineTop) return;
  if (leftSide && x + mw > lineLeft_) {
    ShiftLine(x + mw - lineLeft_);
    lineX_ += x + mw - lineLeft_;
    lineLeft_ = x + mw;
  } else if (!leftSide) {
    lineRight_ = std::min(lineRight_, x);
  }
}

void Layout::Flow::PlacePendingFloats() {
  std::vector<std::size_t> pending;
  pending.swap(pendingFloats_);
  for (std::size_t i : pending) PutFloat(i);
}

// Floats lie beside the lines of the body or of the cell they are in.
const Node* Layout::Flow::Context() const {
  for (std::size_t i = stack_.size(); i-- > 0;)
    if (stack_[i].kind == Kind::Cell) return stack_[i].element;
  return body_;
}

// The room between the floats beside a line at y in the block being filled.
void Layout::Flow::FreeAt(double y, double& left, double& right) const {
  const Frame& b = BlockOf();
  left = b.x;
  right = b.x + b.width;
  if (floats_.empty()) return;
  const Node* context = Context();
  for (const FloatBox& f : floats_) {
    if (f.context != context || y < f.top || y >= f.bottom) continue;
    if (f.side == Float::Right)
      right = std::min(right, f.left);
    else
      left = std::max(left, f.right);
  }
}

double Layout::Flow::FloatsBottom(std::uint8_t sides, const Node* context) const {
  double bottom = 0;
  for (const FloatBox& f : floats_)
    if (f.context == context && (sides & (f.side == Float::Right ? kClearRight : kClearLeft)))
      bottom = std::max(bottom, f.bottom);
  return bottom;
}

// An empty line too narrow for what comes goes down to where the first float beside it ends.
bool Layout::Flow::MoveBelowFloat() {
  double y = y_ + std::max(0.0, pendingMargin_), next = 1e300;
  const Node* context = Context();
  for (const FloatBox& f : floats_)
    if (f.context == context && f.top <= y && y < f.bottom) next = std::min(next, f.bottom);
  if (next == 1e300) return false;
  FlushMargin();
  y_ = next;
  StartLine();
  return true;
}

// A block that clears floats starts below them, its top margin taken into that gap.
bool Layout::Flow::ClearForBlock(const ComputedStyle& s) {
  if (!s.clear || floats_.empty()) return false;
  double bottom = FloatsBottom(s.clear, Context());
  double at = y_ + std::max(0.0, pendingMargin_) + std::max(0.0, s.marginTop);
  if (bottom <= at) return false;
  FlushMargin();
  y_ = bottom;
  return true;
}

void Layout::Flow::ClearAfterBreak(std::uint8_t sides) {
  double bottom = FloatsBottom(sides, Context());
  if (bottom <= y_ + std::max(0.0, pendingMargin_)) return;
  FlushMargin();
  y_ = bottom;
  StartLine();
}

void Layout::Flow::DropFloats(const Node* context) {
  std::erase_if(floats_, [context](const FloatBox& f) { return f.context == context; });
}

void Layout::Flow::StartLine() {
  FreeAt(y_ + std::max(0.0, pendingMargin_), lineLeft_, lineRight_);
  lineX_ = lineLeft_;
}

// Right and centred lines move by the room left at their end; justified ones stay at the left.
void Layout::Flow::AlignLine() {
  TextAlign a = out_.StyleAt(BlockOf().style).textAlign;
  if (a != TextAlign::Right && a != TextAlign::Center) return;
  double room = lineRight_ - lineX_;
  if (room > 0) ShiftLine(a == TextAlign::Center ? room / 2 : room);
}

void Layout::Flow::ShiftLine(double dx) {
  for (std::size_t i = lineFirst_; i < out_.runs_.size(); ++i) {
    out_.runs_[i].x += dx;
    out_.runs_[i].right += dx;
  }
  for (std::size_t i : linePictures_) out_.pictures_[i].x += dx;
}

}  // namespace host::page
