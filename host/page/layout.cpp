// Line breaking over the text model.
#include "host/page/layout.h"

#include <algorithm>

namespace page {

Layout::Layout(Document& doc, int viewportWidth) : doc_(doc), width_(viewportWidth) {
  const std::u16string& t = doc.Text().text();
  std::size_t perLine =
      static_cast<std::size_t>(std::max(1, (viewportWidth - 2 * kMargin) / kCharWidth));
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t eol = t.find(u"\r\n", i);
    if (eol == std::u16string::npos) eol = t.size();
    std::size_t s = i;
    while (eol - s > perLine) {
      std::size_t cut = t.rfind(u' ', s + perLine);
      if (cut == std::u16string::npos || cut <= s)
        cut = s + perLine;
      else
        ++cut;
      lines_.push_back({s, cut});
      s = cut;
    }
    lines_.push_back({s, eol});
    i = eol + 2;
  }
}

bool Layout::BoxOf(const Node* n, Rect* r) const {
  std::size_t s, e;
  if (!doc_.Text().ElementSpan(n, &s, &e)) return false;
  if (n == doc_.Text().root()) {
    *r = {0, 0, width_, contentHeight()};
    return true;
  }
  bool any = false;
  auto it = std::upper_bound(lines_.begin(), lines_.end(), s,
                             [](std::size_t p, const Line& l) { return p < l.start; });
  if (it != lines_.begin()) --it;
  for (; it != lines_.end() && it->start <= e; ++it) {
    std::size_t a = std::max(s, it->start), b = std::min(e, it->end);
    if (a > b || (a == b && s != e)) continue;
    int y = kMargin + static_cast<int>(it - lines_.begin()) * kLineHeight;
    Rect piece{kMargin + static_cast<int>(a - it->start) * kCharWidth, y,
               kMargin + static_cast<int>(b - it->start) * kCharWidth, y + kLineHeight};
    if (!any)
      *r = piece;
    else {
      r->left = std::min(r->left, piece.left);
      r->top = std::min(r->top, piece.top);
      r->right = std::max(r->right, piece.right);
      r->bottom = std::max(r->bottom, piece.bottom);
    }
    any = true;
    if (s == e) break;
  }
  return any;
}

}  // namespace page
