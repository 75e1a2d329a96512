// Block and inline flow: blocks stack, words fill line boxes, inline boxes are unions of their
// pieces.
#include "host/page/layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/page/html_tags.h"
#include "host/page/text_model.h"

namespace page {
namespace {
std::atomic<std::uint64_t> gLayoutStamps{0};
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}
}  // namespace

FontSpec Layout::FontOf(const ComputedStyle& s) {
  return {s.fontSize, s.bold, s.italic, s.letterSpacing};
}

Layout::Layout(Document& doc, int viewportWidth, FontMetrics& fonts)
    : doc_(doc), fonts_(fonts), width_(std::max(1, viewportWidth)), stamp_(++gLayoutStamps) {
  StyleResolver resolver(doc.sheets());
  Node* body = doc.body();
  ComputedStyle rootStyle;
  styles_.push_back(rootStyle);

  struct Frame {
    Node* element;
    std::uint32_t style;
    bool block;
    double x, width, top;  // for blocks: content box left, width, top
  };
  std::vector<Frame> stack;
  std::vector<Node*> order;  // elements in document order, for box unions

  double y = 0;
  std::vector<std::size_t> line;  // fragments on the current line
  double lineX = 0;
  bool pendingSpace = false;
  auto blockOf = [&]() -> const Frame& {
    for (std::size_t i = stack.size(); i-- > 0;)
      if (stack[i].block) return stack[i];
    return stack.front();
  };
  // Ascent and descent per style entry, asked of the fonts once.
  std::vector<std::pair<double, double>> metrics;
  auto metricsOf = [&](std::uint32_t style) -> const std::pair<double, double>& {
    while (metrics.size() <= style) {
      FontSpec f = FontOf(styles_[metrics.size()]);
      metrics.emplace_back(fonts_.Ascent(f), fonts_.Descent(f));
    }
    return metrics[style];
  };
  auto flushLine = [&](bool forced, std::uint32_t style) {
    if (line.empty()) {
      if (forced) {
        const ComputedStyle& s = styles_[style];
        y += std::ceil(fonts_.Ascent(FontOf(s)) + fonts_.Descent(FontOf(s)));
      }
      lineX = blockOf().x;
      pendingSpace = false;
      return;
    }
    double ascent = 0, descent = 0;
    for (std::size_t i : line) {
      const ComputedStyle& s = styles_[fragments_[i].style];
      const auto& [a, d] = metricsOf(fragments_[i].style);
      ascent = std::max(ascent, a + std::max(0.0, s.verticalShift));
      descent = std::max(descent, d + std::max(0.0, -s.verticalShift));
    }
    for (std::size_t i : line) {
      Fragment& f = fragments_[i];
      const auto& [a, d] = metricsOf(f.style);
      f.baseline = y + ascent - styles_[f.style].verticalShift;
      f.top = f.baseline - a;
      f.height = a + d;
    }
    y += std::ceil(ascent + descent);
    line.clear();
    lineX = blockOf().x;
    pendingSpace = false;
  };
  auto place = [&](Node* t, std::uint32_t from, std::uint32_t to, std::u16string text,
                   std::uint32_t style) {
    const ComputedStyle& s = styles_[style];
    FontSpec font = FontOf(s);
    double w = fonts_.Width(text, font);
    double space = pendingSpace && !line.empty() ? fonts_.Width(u" ", font) : 0;
    const Frame& b = blockOf();
    if (!line.empty() && lineX + space + w > b.x + b.width) {
      flushLine(false, style);
      space = 0;
    }
    // The space between two words of one element belongs to the first, so
    // that backgrounds and lines run on under it.
    if (space > 0 && fragments_[line.back()].style == style) fragments_[line.back()].width += space;
    lineX += space;
    fragments_.push_back({lineX, 0, w, 0, 0, style, t, from, to});
    line.push_back(fragments_.size() - 1);
    lineX += w;
    pendingSpace = false;
  };

  ComputedStyle bodyStyle = resolver.Compute(body, rootStyle);
  styles_.push_back(bodyStyle);
  stack.push_back({body, 1, true, bodyStyle.marginLeft,
                   std::max(1.0, width_ - bodyStyle.marginLeft - bodyStyle.marginRight), 0});
  y = bodyStyle.marginTop;
  stack.back().top = y;
  lineX = stack.back().x;
  order.push_back(body);

  auto leave = [&](const Frame& f) {
    if (!f.block) return;
    flushLine(false, f.style);
    const ComputedStyle& s = styles_[f.style];
    blocks_.push_back({f.element, f.x, f.top, f.width, y - f.top, f.style});
    y += s.marginBottom;
  };

  Node* n = body->first();
  while (n) {
    bool descend = false;
    if (n->IsElement()) {
      const ComputedStyle& parent = styles_[stack.back().style];
      ComputedStyle s = resolver.Compute(n, parent);
      if (s.display != Display::None) {
        // Most elements look like their parent: share its entry.
        std::uint32_t si = stack.back().style;
        if (!(s == styles_[si])) {
          styles_.push_back(s);
          si = static_cast<std::uint32_t>(styles_.size() - 1);
        }
        order.push_back(n);
        if (n->Is(u"br")) {
          if (line.empty())
            flushLine(true, si);
          else
            flushLine(false, si);
        } else if (s.display == Display::Block) {
          flushLine(false, si);
          y += s.marginTop;
          const Frame& pb = blockOf();
          double x = pb.x + s.marginLeft;
          double w = std::max(1.0, pb.width - s.marginLeft - s.marginRight);
          stack.push_back({n, si, true, x, w, y});
          lineX = x;
          descend = true;
        } else {
          stack.push_back({n, si, false, 0, 0, 0});
          descend = true;
        }
        if (descend && !n->first()) {
          Frame f = stack.back();
          stack.pop_back();
          leave(f);
          descend = false;
        }
      }
    } else if (n->IsText()) {
      std::uint32_t style = stack.back().style;
      const std::u16string& d = n->data();
      bool pre = styles_[style].preformatted;
      std::size_t i = 0;
      while (i < d.size()) {
        if (pre && d[i] == u'\n') {
          flushLine(line.empty(), style);
          ++i;
          continue;
        }
        if (!pre && IsSpace(d[i])) {
          pendingSpace = true;
          ++i;
          continue;
        }
        std::size_t b = i;
        while (i < d.size() && !(pre ? d[i] == u'\n' : IsSpace(d[i]))) ++i;
        place(n, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(i), d.substr(b, i - b),
              style);
      }
    }
    if (descend) {
      n = n->first();
      continue;
    }
    while (n && n != body && !n->next()) {
      n = n->parent();
      if (n && n != body && !stack.empty() && stack.back().element == n) {
        Frame f = stack.back();
        stack.pop_back();
        leave(f);
      }
    }
    n = (n && n != body) ? n->next() : nullptr;
  }
  flushLine(false, 1);
  blocks_.push_back(
      {body, stack.front().x, stack.front().top, stack.front().width, y - stack.front().top, 1});
  height_ = static_cast<int>(std::ceil(y + bodyStyle.marginBottom));

  // Boxes: blocks as laid out, inline elements as the union of their pieces.
  boxes_.assign(order.size(), Rect{});
  hasBox_.assign(order.size(), false);
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i]->layoutStamp = stamp_;
    order[i]->layoutIndex = static_cast<std::uint32_t>(i);
  }
  auto unite = [&](const Node* e, Rect r) {
    if (!e || e->layoutStamp != stamp_) return;
    std::uint32_t k = e->layoutIndex;
    if (!hasBox_[k]) {
      boxes_[k] = r;
      hasBox_[k] = true;
    } else {
      Rect& b = boxes_[k];
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
  };
  for (const Fragment& f : fragments_)
    unite(f.node->parent(),
          Rect{static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.top)),
               static_cast<int>(std::ceil(f.x + f.width)),
               static_cast<int>(std::ceil(f.top + f.height))});
  for (const Block& b : blocks_) {
    if (b.node->layoutStamp != stamp_) continue;
    boxes_[b.node->layoutIndex] = Rect{static_cast<int>(b.x), static_cast<int>(b.top),
                                       static_cast<int>(std::ceil(b.x + b.width)),
                                       static_cast<int>(std::ceil(b.top + b.height))};
    hasBox_[b.node->layoutIndex] = true;
  }
  // Children come after their parents in document order: fold from the back.
  for (std::size_t i = order.size(); i-- > 1;)
    if (hasBox_[i]) unite(order[i]->parent(), boxes_[i]);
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
    p.FillRect(x, y, f.width, f.height, s.background);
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
    if (s.decoration & kUnderline)
      p.DrawLine(x, base + thick + 1, x + f.width, base + thick + 1, thick, s.color,
                 BorderStyle::Solid);
    if (s.decoration & kLineThrough)
      p.DrawLine(x, base - s.fontSize / 3, x + f.width, base - s.fontSize / 3, thick, s.color,
                 BorderStyle::Solid);
    if (s.decoration & kOverline)
      p.DrawLine(x, y, x + f.width, y, thick, s.color, BorderStyle::Solid);
    if (s.borderBottomStyle != BorderStyle::None && s.borderBottomWidth > 0) {
      double by = y + f.height + s.borderBottomWidth / 2;
      p.DrawLine(x, by, x + f.width, by, s.borderBottomWidth, s.borderBottomColor,
                 s.borderBottomStyle);
    }
  }
}

}  // namespace page
