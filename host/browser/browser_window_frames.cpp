// Frames of a browser window: each frame's page window, laid out as its frameset or inline.
#include <algorithm>
#include <string>
#include <vector>

#include "host/browser/browser_window.h"
#include "host/browser/page_view.h"
#include "host/page/dom.h"

namespace host::browser {

namespace {

// Sizes from a frameset's rows or cols ("100,*", "25%,75%", "*,2*").
std::vector<int> SplitSizes(const std::u16string* sizes, std::size_t count, int total) {
  // Every entry starts as an even share of total, which is returned unchanged when there are no
  // sizes or no frames; e.g. total 300 over 3 frames gives 100 each.
  std::vector<int> r(count, count ? total / static_cast<int>(count) : 0);
  if (!sizes || count == 0) return r;
  std::vector<std::string> parts;
  std::string cur;
  for (char16_t c : *sizes) {
    if (c == u',') {
      parts.push_back(cur);
      cur.clear();
    } else if (c != u' ') {
      // Spaces are dropped and characters beyond ASCII become '?', which std::stoi cannot read, so
      // such a list falls back to even shares.
      cur += static_cast<char>(c < 128 ? c : '?');
    }
  }
  parts.push_back(cur);
  // A list with more or fewer parts than there are frames is ignored in favour of the even shares.
  if (parts.size() != count) return r;
  int fixed = 0, stars = 0;
  std::vector<int> star(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& p = parts[i];
    try {
      if (!p.empty() && p.back() == '*') {
        // A bare "*" weighs 1 and "2*" weighs 2; a weight below 1 is raised to 1.
        star[i] = p.size() > 1 ? std::max(1, std::stoi(p.substr(0, p.size() - 1))) : 1;
        stars += star[i];
        r[i] = 0;
      } else if (!p.empty() && p.back() == '%') {
        r[i] = total * std::stoi(p.substr(0, p.size() - 1)) / 100;
        fixed += r[i];
      } else {
        r[i] = std::stoi(p);
        fixed += r[i];
      }
    } catch (const std::exception&) {
      // An empty or unreadable part, or one out of int range, makes the whole list even shares.
      return std::vector<int>(count, total / static_cast<int>(count));
    }
  }
  // Starred parts share what the fixed and percent sizes leave, by weight: "100,*,2*" over 400
  // leaves 300, giving 100, 100, 200.
  int rest = std::max(0, total - fixed);
  for (std::size_t i = 0; i < count; ++i)
    if (star[i]) r[i] = rest * star[i] / std::max(1, stars);
  return r;
}

}  // namespace

void BrowserWindow::LayoutFrames(WebBrowser* b) {
  auto doc = b->document();
  HWND host = b->pageWindow();
  if (!doc || !host || b->frames().empty()) return;
  RECT c;
  GetClientRect(host, &c);
  page::Node* body = doc->page().model().body();
  bool frameset = body && body->Is(u"frameset");
  const auto& frames = b->frames();
  std::vector<RECT> rects(frames.size());
  if (frameset) {
    const std::u16string* cols = body->GetAttr(u"cols");
    const std::u16string* rows = body->GetAttr(u"rows");
    // Only cols without rows splits left to right; anything else splits top to bottom by rows.
    bool horizontal = cols && !rows;
    auto sizes =
        SplitSizes(horizontal ? cols : rows, frames.size(), horizontal ? c.right : c.bottom);
    int at = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      rects[i] =
          horizontal ? RECT{at, 0, at + sizes[i], c.bottom} : RECT{0, at, c.right, at + sizes[i]};
      at += sizes[i];
    }
  } else {
    // Inline frames follow the text, one under the other.
    auto* d = &doc->page().object();
    int y = d->layout().contentHeight() - d->scrollY;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Each inline frame is 8 pixels in from the left, at most 400 wide and 150 high, with 8
      // pixels between frames.
      rects[i] = RECT{8, y, 8 + std::min<LONG>(400, c.right - 16), y + 150};
      y += 158;
    }
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    WebBrowser* f = frames[i].Get();
    const RECT& r = rects[i];
    if (!f->pageWindow())
      f->SetPageWindow(MakePageWindow(host, f, r));
    else
      MoveWindow(f->pageWindow(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    if (auto fd = f->document()) {
      fd->page().SetViewport(std::max<LONG>(1, r.right - r.left),
                             std::max<LONG>(1, r.bottom - r.top));
      POINT o{0, 0};
      ClientToScreen(f->pageWindow(), &o);
      fd->page().SetScreenOrigin(o.x, o.y);
    }
    // Nested frames are laid out inside this frame's own window.
    LayoutFrames(f);
  }
}

void BrowserWindow::DestroyFrameWindows(WebBrowser* b) {
  for (auto& f : b->frames()) {
    // Inner frames go first, and each handle is cleared before its window is destroyed.
    DestroyFrameWindows(f.Get());
    if (HWND h = f->pageWindow()) {
      f->SetPageWindow(nullptr);
      DestroyWindow(h);
    }
  }
}

}  // namespace host::browser
