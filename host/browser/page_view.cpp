// Page windows: the text drawn in lines, selection by dragging, the page's events, the context
// menu.
#include "host/browser/page_view.h"

#include <algorithm>

#include "host/browser/browser_window.h"
#include "platform/gdi.h"
#include "platform/menu.h"

namespace host::browser {

// The grid of the browser's own text drawing: a fixed advance per character.
// The page model's layout measures with fonts; until it answers points for
// text positions, hit tests and drawing here share this grid.
struct Layout {
  static constexpr int kCharWidth = 8;
  static constexpr int kLineHeight = 16;
  static constexpr int kMargin = 8;
};

PageView::PageView(BrowserWindow* window, WebBrowser* browser)
    : window_(window), browser_(browser) {
  binding_.object = this;
  binding_.method = &PageView::Dispatch;
  proc_ = BindWndProc(&binding_);
}

PageView::~PageView() { UnbindWndProc(proc_); }

LRESULT PageView::Dispatch(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return static_cast<PageView*>(self)->Proc(hwnd, msg, wParam, lParam);
}

page::DocumentObject* PageView::doc() const {
  if (!browser_ || !browser_->document()) return nullptr;
  return &browser_->document()->page().object();
}

// The same line breaking as the page model's layout, so that boxes and pixels agree.
std::vector<PageView::Line> PageView::Lines(const std::u16string& t) const {
  std::vector<Line> lines;
  auto* d = doc();
  int width = d ? d->viewportWidth : 800;
  std::size_t perLine =
      static_cast<std::size_t>(std::max(1, (width - 2 * Layout::kMargin) / Layout::kCharWidth));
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
      lines.push_back({s, cut});
      s = cut;
    }
    lines.push_back({s, eol});
    i = eol + 2;
  }
  return lines;
}

bool PageView::ScreenPointOf(std::size_t pos, POINT* pt) {
  auto* d = doc();
  if (!d || !hwnd_) return false;
  const auto& text = d->doc().Text().text();
  auto lines = Lines(text);
  std::size_t li = 0;
  while (li + 1 < lines.size() && lines[li + 1].start <= pos) ++li;
  std::size_t col = lines.empty() ? 0 : pos - std::min(pos, lines[li].start);
  int y = Layout::kMargin + static_cast<int>(li) * Layout::kLineHeight;
  if (y < d->scrollY || y + Layout::kLineHeight > d->scrollY + d->viewportHeight) {
    int before = d->scrollY;
    d->scrollY = std::max(0, y - d->viewportHeight / 2);
    d->ClampScroll();
    if (d->scrollY != before) {
      InvalidateRect(hwnd_, nullptr, TRUE);
      browser_->document()->page().FireEvent({.type = u"scroll"});
    }
  }
  POINT p{Layout::kMargin + static_cast<LONG>(col) * Layout::kCharWidth + Layout::kCharWidth / 2 -
              d->scrollX,
          y + Layout::kLineHeight / 2 - d->scrollY};
  ClientToScreen(hwnd_, &p);
  *pt = p;
  return true;
}

std::size_t PageView::PositionAt(POINT client) {
  auto* d = doc();
  if (!d) return 0;
  const auto& text = d->doc().Text().text();
  auto lines = Lines(text);
  if (lines.empty()) return 0;
  int y = client.y + d->scrollY - Layout::kMargin;
  std::size_t li = y < 0 ? 0 : std::min<std::size_t>(lines.size() - 1, y / Layout::kLineHeight);
  int x = client.x + d->scrollX - Layout::kMargin;
  std::size_t col = x < 0 ? 0 : static_cast<std::size_t>(x / Layout::kCharWidth);
  return std::min(lines[li].start + col, lines[li].end);
}

page::Node* PageView::NodeAt(std::size_t pos) const {
  auto* d = doc();
  if (!d) return nullptr;
  auto& tm = d->doc().Text();
  page::Node* n = tm.size() ? tm.StartPoint(std::min(pos, tm.size() - 1)).node : tm.root();
  while (n && !n->IsElement()) n = n->parent();
  return n ? n : d->doc().body();
}

void PageView::FireMouse(const char16_t* type, POINT client, LONG button, WPARAM keys) {
  auto* d = doc();
  if (!d) return;
  POINT screen = client;
  ClientToScreen(hwnd_, &screen);
  page::EventInit e;
  e.type = type;
  e.target = NodeAt(PositionAt(client));
  e.button = button;
  e.ctrl = (keys & MK_CONTROL) != 0;
  e.shift = (keys & MK_SHIFT) != 0;
  e.alt = GetKeyState(VK_MENU) < 0;
  e.screenX = screen.x;
  e.screenY = screen.y;
  e.clientX = client.x;
  e.clientY = client.y;
  // The handlers may navigate and replace this document: keep it alive.
  ComPtr<BrowserDocument> keep = browser_->document();
  keep->page().FireEvent(e);
}

void PageView::ScrollBy(int dy) {
  auto* d = doc();
  if (!d) return;
  d->scrollY += dy;
  d->ClampScroll();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
  ComPtr<BrowserDocument> keep = browser_->document();
  keep->page().FireEvent({.type = u"scroll"});
}

void PageView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &rc, white);
  DeleteObject(ToGdiObj(white));
  if (auto* d = doc()) {
    const auto& text = d->doc().Text().text();
    auto lines = Lines(text);
    HFONT font = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x31, "DejaVu Sans Mono");
    HGDIOBJ old = SelectObject(dc, ToGdiObj(font));
    SetBkMode(dc, 1);  // transparent
    std::size_t selStart = 0, selEnd = 0;
    if (d->selectionActive()) {
      selStart = d->selection().start;
      selEnd = d->selection().end;
    }
    HBRUSH sel = CreateSolidBrush(RGB(51, 153, 255));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      int y = Layout::kMargin + static_cast<int>(i) * Layout::kLineHeight - d->scrollY;
      if (y + Layout::kLineHeight < 0 || y > rc.bottom) continue;
      const Line& l = lines[i];
      std::size_t a = std::max(selStart, l.start), b = std::min(selEnd, l.end);
      if (selEnd > selStart && a < b) {
        RECT r{static_cast<LONG>(Layout::kMargin + (a - l.start) * Layout::kCharWidth - d->scrollX),
               y,
               static_cast<LONG>(Layout::kMargin + (b - l.start) * Layout::kCharWidth - d->scrollX),
               y + Layout::kLineHeight};
        FillRect(dc, &r, sel);
      }
      std::u16string piece = text.substr(l.start, l.end - l.start);
      for (std::size_t k = 0; k < piece.size(); ++k) {
        // One cell per character keeps the drawn text on the layout's grid.
        std::size_t at = l.start + k;
        bool selected = at >= selStart && at < selEnd;
        SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        TextOutW(dc, Layout::kMargin + static_cast<int>(k) * Layout::kCharWidth - d->scrollX, y + 1,
                 std::u16string_view(&piece[k], 1));
      }
    }
    DeleteObject(ToGdiObj(sel));
    SelectObject(dc, old);
    DeleteObject(ToGdiObj(font));
  }
  EndPaint(hwnd_, &ps);
}

void PageView::ContextMenu(POINT client) {
  HMENU menu = CreatePopupMenu();
  HMENU encoding = CreatePopupMenu();
  AppendMenu(encoding, MF_STRING, kCmdEncodingWestern, "Western European (Windows)");
  AppendMenu(encoding, MF_STRING, kCmdEncodingUtf8, "Unicode (UTF-8)");
  auto* d = doc();
  bool selection = d && d->selectionActive() && d->selection().end > d->selection().start;
  if (selection) {
    AppendMenu(menu, MF_STRING, kCmdCopy, "Copy");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kCmdSelectAll, "Select All");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kCmdPrint, "Print");
  } else {
    AppendMenu(menu, MF_STRING, kCmdBack, "Back");
    AppendMenu(menu, MF_STRING | MF_GRAYED, kCmdForward, "Forward");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kCmdSelectAll, "Select All");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_POPUP, HandleValue(encoding), "Encoding");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kCmdViewSource, "View Source");
    AppendMenu(menu, MF_STRING, kCmdPrint, "Print");
    AppendMenu(menu, MF_STRING, kCmdRefresh, "Refresh");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kCmdProperties, "Properties");
  }
  if (selection) DestroyMenu(encoding);
  POINT screen = client;
  ClientToScreen(hwnd_, &screen);
  // The page window owns the menu, so its menu messages reach the page window.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
  DestroyMenu(menu);
}

void PageView::Command(UINT id) {
  auto* d = doc();
  switch (id) {
    case kCmdSelectAll:
      if (d) {
        d->SetSelection(0, d->doc().Text().size());
        InvalidateRect(hwnd_, nullptr, TRUE);
      }
      break;
    case kCmdRefresh:
      if (browser_) browser_->Refresh();
      break;
    default:
      break;  // the rest has no effect in this host
  }
}

LRESULT PageView::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  hwnd_ = hwnd;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  try {
    switch (msg) {
      case WM_PAINT:
        Paint();
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_NCHITTEST:
        return HTCLIENT;
      case WM_MOUSEACTIVATE:
        return 1;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        auto* d = doc();
        if (!d) return 0;
        anchor_ = PositionAt(pt);
        if (msg == WM_LBUTTONDBLCLK) {
          // A double click selects the word under the pointer.
          const auto& t = d->doc().Text().text();
          std::size_t a = anchor_, b = anchor_;
          auto word = [&](std::size_t i) {
            return i < t.size() && t[i] != u' ' && t[i] != u'\r' && t[i] != u'\n';
          };
          while (a > 0 && word(a - 1)) --a;
          while (word(b)) ++b;
          if (b > a) d->SetSelection(a, b);
          InvalidateRect(hwnd, nullptr, TRUE);
          return 0;
        }
        d->ClearSelection();
        dragging_ = true;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      case WM_MOUSEMOVE: {
        auto* d = doc();
        if (!d) return 0;
        std::size_t pos = PositionAt(pt);
        if (dragging_) {
          if (pos != anchor_) d->SetSelection(std::min(pos, anchor_), std::max(pos, anchor_));
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        page::Node* n = NodeAt(pos);
        if (n != hover_.get()) {
          if (hover_) {
            page::EventInit e;
            POINT screen = pt;
            ClientToScreen(hwnd, &screen);
            e.type = u"mouseout";
            e.target = hover_.get();
            e.screenX = screen.x;
            e.screenY = screen.y;
            e.clientX = pt.x;
            e.clientY = pt.y;
            hover_ = page::NodeRef(n);
            ComPtr<BrowserDocument> keep = browser_->document();
            keep->page().FireEvent(e);
          } else {
            hover_ = page::NodeRef(n);
          }
          if (browser_->document()) FireMouse(u"mouseover", pt, 0, wParam);
        }
        return 0;
      }
      case WM_LBUTTONUP: {
        if (dragging_) {
          dragging_ = false;
          ReleaseCapture();
        }
        FireMouse(u"mouseup", pt, 1, wParam);
        return 0;
      }
      case WM_RBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
      case WM_RBUTTONUP:
        FireMouse(u"mouseup", pt, 2, wParam);
        if (IsWindow(hwnd)) ContextMenu(pt);
        return 0;
      case WM_CHAR: {
        auto* d = doc();
        if (!d) return 0;
        page::EventInit e;
        e.type = u"keypress";
        e.keyCode = static_cast<LONG>(wParam);
        e.ctrl = GetKeyState(VK_CONTROL) < 0;
        e.shift = GetKeyState(VK_SHIFT) < 0;
        e.alt = GetKeyState(VK_MENU) < 0;
        std::size_t pos = d->selectionActive() ? d->selection().start : 0;
        e.target = NodeAt(pos);
        ComPtr<BrowserDocument> keep = browser_->document();
        keep->page().FireEvent(e);
        return 0;
      }
      case WM_MOUSEWHEEL:
        ScrollBy(-static_cast<short>(HIWORD(wParam)) / 120 * 3 * Layout::kLineHeight);
        return 0;
      case WM_COMMAND:
        Command(LOWORD(wParam));
        return 0;
      case WM_NCDESTROY:
        if (window_) window_->PageWindowGone(hwnd);  // deletes this object
        return 0;
      default:
        break;
    }
  } catch (const std::exception&) {
    // A failing page call ends the handling of this message only.
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace host::browser
