// Painting of a laid-out page: block backgrounds and borders, list markers, then the words of
// the lines under the view.
#include <algorithm>

#include "host/page/layout.h"
#include "host/page/layout_text.h"
#include "host/page/text_model.h"

namespace host::page {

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

  // Parents before children: a cell's background over its table's.
  void Blocks() {
    for (auto it = l_.blocks_.rbegin(); it != l_.blocks_.rend(); ++it) {
      const ComputedStyle& s = l_.StyleAt(it->style);
      if (it->top > bottom_ || it->top + it->height < top_) continue;
      double x = it->x - sx_, y = it->top - sy_;
      p_.FillRect(x, y, it->width, it->height, s.background);
      Borders(s, x, y, it->width, it->height);
    }
  }

  // Each side's line runs along the inside of the border box.
  void Borders(const ComputedStyle& s, double x, double y, double w, double h) {
    const BorderSide* b = s.border;
    if (double t = b[kTop].used(); t > 0)
      p_.DrawLine(x, y + t / 2, x + w, y + t / 2, t, b[kTop].color, b[kTop].style);
    if (double t = b[kBottom].used(); t > 0)
      p_.DrawLine(x, y + h - t / 2, x + w, y + h - t / 2, t, b[kBottom].color, b[kBottom].style);
    if (double t = b[kLeft].used(); t > 0)
      p_.DrawLine(x + t / 2, y, x + t / 2, y + h, t, b[kLeft].color, b[kLeft].style);
    if (double t = b[kRight].used(); t > 0)
      p_.DrawLine(x + w - t / 2, y, x + w - t / 2, y + h, t, b[kRight].color, b[kRight].style);
  }

  // Pictures, or for one that cannot be shown a thin frame with as much of its alt text as fits.
  void Pictures() {
    for (const Picture& p : l_.pictures_) {
      if (p.top > bottom_ || p.top + p.height < top_ || p.width <= 0 || p.height <= 0) continue;
      double x = p.x - sx_, y = p.top - sy_;
      if (p.image) {
        p_.DrawImage(x, y, p.width, p.height, *p.image);
        continue;
      }
      static constexpr Color kFrame{160, 160, 160, 255};
      p_.DrawLine(x, y + 0.5, x + p.width, y + 0.5, 1, kFrame, BorderStyle::Solid);
      p_.DrawLine(x, y + p.height - 0.5, x + p.width, y + p.height - 0.5, 1, kFrame,
                  BorderStyle::Solid);
      p_.DrawLine(x + 0.5, y, x + 0.5, y + p.height, 1, kFrame, BorderStyle::Solid);
      p_.DrawLine(x + p.width - 0.5, y, x + p.width - 0.5, y + p.height, 1, kFrame,
                  BorderStyle::Solid);
      AltText(p, x, y);
    }
  }

  void AltText(const Picture& p, double x, double y) {
    const std::u16string* alt = p.node->GetAttr(u"alt");
    const auto& [ascent, descent] = l_.MetricsOf(p.style);
    if (!alt || alt->empty() || ascent + descent > p.height - 2) return;
    const ComputedStyle& s = l_.StyleAt(p.style);
    FontSpec font = FontOf(s);
    // Whole characters, as many as fit inside the frame: the box clips the rest.
    std::u16string_view text = std::u16string_view(*alt).substr(0, 256);
    double room = p.width - 4;
    while (!text.empty() && l_.fonts_.Width(text, font) > room) text.remove_suffix(1);
    if (!text.empty()) p_.DrawMarker(x + 2, y + 2 + ascent, text, font, s.color);
  }

  void Markers() {
    for (const Marker& m : l_.markers_) {
      const auto& [ascent, descent] = l_.MetricsOf(m.style);
      if (m.baseline - ascent > bottom_ || m.baseline + descent < top_) continue;
      const ComputedStyle& s = l_.StyleAt(m.style);
      p_.DrawMarker(m.x - sx_, m.baseline - sy_, m.text, FontOf(s), s.color);
    }
  }

  // A run lies within its line's box, give or take rounding: the lines found by their box hold
  // every run that can show, and each run is then tested as itself. Lines go in document order,
  // so that what maps the drawn text to the page's text finds it in order.
  void Runs() {
    const auto& lines = l_.lines_;
    auto first = std::lower_bound(lines.begin(), lines.end(), top_ - 1,
                                  [](const Line& ln, double y) { return ln.reach < y; });
    for (auto ln = first; ln != lines.end() && ln->floor <= bottom_ + 1; ++ln) {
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
      while (w.from < r.to && IsLayoutSpace(d[w.from])) ++w.from;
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
    // An inline element's bottom border; a block draws its own.
    if (const BorderSide& b = s.border[kBottom]; s.display == Display::Inline && b.used() > 0) {
      double by = y + height + b.width / 2;
      p_.DrawLine(lx, by, rx, by, b.width, b.color, b.style);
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
  paint.Pictures();
  paint.Markers();
  paint.Runs();
}

}  // namespace host::page
