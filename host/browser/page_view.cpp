// Page windows: the text drawn in lines, selection by dragging, the page's events, the context
// menu.
#include "host/browser/page_view.h"

#include <algorithm>
#include <cmath>

#include "host/browser/browser_window.h"
#include "host/page/font.h"
#include "host/page/painter.h"
#include "host/win/painting.h"
#include "host/win/window_testing.h"
#include "platform/gdi.h"
#include "platform/menu.h"

namespace host::browser {

namespace {

// Draws the page model's painting through the window's device context.
class GdiPainter final : public page::Painter {
 public:
  explicit GdiPainter(HDC dc) : dc_(dc) { SetBkMode(dc_, 1); }
  void FillRect(double x, double y, double w, double h, page::Color c) override {
    if (c.none()) return;
    RECT r{Round(x), Round(y), Round(x + w), Round(y + h)};
    HBRUSH b = CreateSolidBrush(RGB(c.r, c.g, c.b));
    ::FillRect(dc_, &r, b);
    DeleteObject(ToGdiObj(b));
  }
  void DrawText(double x, double baseline, std::u16string_view text, const page::FontSpec& font,
                page::Color c) override {
    HFONT f = CreateFont(-Round(font.size), 0, 0, 0, font.bold ? 700 : 400, font.italic, 0, 0, 0, 0,
                         0, 0, 0, font.monospace ? "Monospace" : "Sans");
    HGDIOBJ old = SelectObject(dc_, ToGdiObj(f));
    SetTextAlign(dc_, TA_BASELINE);
    SetTextColor(dc_, RGB(c.r, c.g, c.b));
    TextOutW(dc_, Round(x), Round(baseline), text);
    SelectObject(dc_, old);
    DeleteObject(ToGdiObj(f));
  }
  void DrawMarker(double x, double baseline, std::u16string_view text, const page::FontSpec& font,
                  page::Color c) override {
    DrawText(x, baseline, text, font, c);
  }
  void DrawImage(double x, double y, double w, double h, const page::DecodedImage& img) override {
    if (cairo_t* cr = host::win::CairoOf(dc_)) page::DrawImageWithCairo(cr, x, y, w, h, img);
  }
  void DrawLine(double x1, double y1, double x2, double y2, double width, page::Color c,
                page::BorderStyle) override {
    HPEN pen = CreatePen(0, std::max(1, Round(width)), RGB(c.r, c.g, c.b));
    HGDIOBJ old = SelectObject(dc_, ToGdiObj(pen));
    MoveToEx(dc_, Round(x1), Round(y1), nullptr);
    LineTo(dc_, Round(x2), Round(y2));
    SelectObject(dc_, old);
    DeleteObject(ToGdiObj(pen));
  }

 private:
  static int Round(double v) { return static_cast<int>(std::lround(v)); }
  HDC dc_;
};

// Records where the page model draws its text, to map points and text positions.
class RecordingPainter final : public page::Painter {
 public:
  struct Piece {
    double x, baseline;
    std::u16string text;
    page::FontSpec font;
  };
  void FillRect(double, double, double, double, page::Color) override {}
  void DrawText(double x, double baseline, std::u16string_view text, const page::FontSpec& font,
                page::Color) override {
    // A selected part is drawn again over its piece: that is not new text.
    if (!pieces.empty()) {
      const Piece& last = pieces.back();
      if (last.baseline == baseline && x >= last.x &&
          last.text.find(text) != std::u16string::npos &&
          x < last.x + page::SharedFonts().Width(last.text, last.font) - 0.5)
        return;
    }
    pieces.push_back({x, baseline, std::u16string(text), font});
  }
  void DrawLine(double, double, double, double, double, page::Color, page::BorderStyle) override {}
  void DrawMarker(double, double, std::u16string_view, const page::FontSpec&,
                  page::Color) override {}
  void DrawImage(double, double, double, double, const page::DecodedImage&) override {}
  std::vector<Piece> pieces;
};

}  // namespace

PageView::PageView(BrowserWindow* window, WebBrowser* browser)
    : window_(window), browser_(browser) {
  binding_.object = this;
  binding_.method = &PageView::Dispatch;
  proc_ = BindWndProc(&binding_);
  // The page may change without a message to this window (a broadcast restyles it): the
  // loop looks when it is idle.
  host::win::SetIdleCheck(this, [this] {
    if (hwnd_ && IsWindow(hwnd_) && Shown() != shown_) InvalidateRect(hwnd_, nullptr, TRUE);
  });
}

PageView::~PageView() {
  host::win::SetIdleCheck(this, nullptr);
  UnbindWndProc(proc_);
}

PageView::ShownState PageView::Shown() const {
  if (!browser_ || !browser_->document()) return {};
  auto& m = browser_->document()->page().model();
  return {&m, m.version(), m.styleVersion()};
}

LRESULT PageView::Dispatch(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return static_cast<PageView*>(self)->Proc(hwnd, msg, wParam, lParam);
}

page::DocumentObject* PageView::doc() const {
  if (!browser_ || !browser_->document()) return nullptr;
  return &browser_->document()->page().object();
}

std::vector<PageView::Piece> PageView::Pieces() const {
  std::vector<Piece> r;
  auto* d = doc();
  if (!d) return r;
  FitScrollBar();
  // The whole page in document coordinates: no scroll, a view as tall as the page.
  int sx = d->scrollX, sy = d->scrollY, vh = d->viewportHeight;
  d->scrollX = 0;
  d->scrollY = 0;
  d->viewportHeight = 1 << 24;
  RecordingPainter rec;
  try {
    browser_->document()->page().Paint(rec);
  } catch (...) {
    rec.pieces.clear();
  }
  d->scrollX = sx;
  d->scrollY = sy;
  d->viewportHeight = vh;
  // Pieces come in document order: each is found in the text after the one before.
  const std::u16string& text = d->doc().Text().text();
  std::size_t cursor = 0;
  for (auto& p : rec.pieces) {
    if (p.text.empty()) continue;
    std::size_t at = text.find(p.text, cursor);
    if (at == std::u16string::npos) continue;
    r.push_back({p.x, p.baseline, p.text, p.font, at});
    cursor = at + p.text.size();
  }
  return r;
}

double PageView::Advance(const Piece& p, std::size_t chars) {
  return page::SharedFonts().Width(std::u16string_view(p.text).substr(0, chars), p.font);
}

POINT PageView::ToScreen(double x, double y) {
  auto* d = doc();
  if (y < d->scrollY || y > d->scrollY + d->viewportHeight) {
    int before = d->scrollY;
    d->scrollY = std::max(0, static_cast<int>(y) - d->viewportHeight / 2);
    d->ClampScroll();
    if (d->scrollY != before) {
      InvalidateRect(hwnd_, nullptr, TRUE);
      browser_->document()->page().FireEvent({.type = u"scroll"});
    }
  }
  POINT p{static_cast<LONG>(std::lround(x)) - d->scrollX,
          static_cast<LONG>(std::lround(y)) - d->scrollY};
  ClientToScreen(hwnd_, &p);
  return p;
}

bool PageView::ScreenPointOf(std::size_t pos, POINT* pt) {
  auto* d = doc();
  if (!d || !hwnd_) return false;
  auto pieces = Pieces();
  const Piece* hit = nullptr;
  for (const auto& p : pieces)
    if (pos >= p.pos && pos <= p.pos + p.text.size()) {
      hit = &p;
      if (pos < p.pos + p.text.size()) break;
    }
  if (!hit) return false;
  double x = hit->x + Advance(*hit, pos - hit->pos);
  // The middle of the character cell, for a click on it.
  if (pos < hit->pos + hit->text.size())
    x += (Advance(*hit, pos - hit->pos + 1) - Advance(*hit, pos - hit->pos)) / 2;
  *pt = ToScreen(x, hit->baseline - hit->font.size / 3);
  return true;
}

bool PageView::ScreenCaretOf(std::size_t pos, bool trailing, POINT* pt) {
  auto* d = doc();
  if (!d || !hwnd_) return false;
  auto pieces = Pieces();
  // The piece that holds the character on the asked side of the caret; a blank there is drawn
  // by no piece, so the caret then sits at the edge of the piece beside it on the other side.
  const Piece* hit = nullptr;
  const Piece* beside = nullptr;
  for (const auto& p : pieces) {
    std::size_t end = p.pos + p.text.size();
    if (trailing ? pos > p.pos && pos <= end : pos >= p.pos && pos < end) {
      hit = &p;
      break;
    }
    if (trailing ? p.pos >= pos && !beside : end <= pos) beside = &p;
  }
  if (!hit) hit = beside;
  if (!hit) return false;
  std::size_t k = std::clamp(pos, hit->pos, hit->pos + hit->text.size()) - hit->pos;
  *pt = ToScreen(hit->x + Advance(*hit, k), hit->baseline - hit->font.size / 3);
  return true;
}

namespace {

// The baseline of the line under a document y: the line whose text box holds it, else the nearest.
template <typename PieceList>
double LineAt(const PieceList& pieces, double y) {
  double best = 1e18, base = 0;
  for (const auto& p : pieces) {
    double top = p.baseline - p.font.size * 0.8, bottom = p.baseline + p.font.size * 0.25;
    double dist = y < top ? top - y : y > bottom ? y - bottom : 0;
    if (dist < best) {
      best = dist;
      base = p.baseline;
    }
  }
  return base;
}

}  // namespace

std::size_t PageView::PositionAt(POINT client) {
  auto* d = doc();
  if (!d) return 0;
  auto pieces = Pieces();
  if (pieces.empty()) return 0;
  double x = client.x + d->scrollX, y = client.y + d->scrollY;
  double line = LineAt(pieces, y);
  // Every character edge of the line is a caret position: the nearest wins, so that a point in
  // the blank between two words goes to the nearer word and one beyond the line's end stays
  // after its last character.
  double best = 1e18;
  std::size_t pos = 0;
  for (const auto& p : pieces) {
    if (p.baseline != line) continue;
    for (std::size_t i = 0; i <= p.text.size(); ++i) {
      double dist = std::abs(p.x + Advance(p, i) - x);
      if (dist < best) {
        best = dist;
        pos = p.pos + i;
      }
    }
  }
  return pos;
}

std::size_t PageView::CharacterAt(POINT client) {
  auto* d = doc();
  if (!d) return std::u16string::npos;
  auto pieces = Pieces();
  if (pieces.empty()) return std::u16string::npos;
  double x = client.x + d->scrollX, y = client.y + d->scrollY;
  double line = LineAt(pieces, y);
  const Piece* before = nullptr;
  for (const auto& p : pieces) {
    if (p.baseline != line) continue;
    if (x < p.x) {
      // The blank between two words is drawn by neither, yet the point is on it.
      std::size_t end = before ? before->pos + before->text.size() : 0;
      return before && end < p.pos ? end : std::u16string::npos;
    }
    for (std::size_t i = 0; i < p.text.size(); ++i)
      if (x < p.x + Advance(p, i + 1)) return p.pos + i;
    before = &p;
  }
  return std::u16string::npos;
}

page::Node* PageView::NodeAt(std::size_t pos) const {
  auto* d = doc();
  if (!d) return nullptr;
  auto& tm = d->doc().Text();
  page::Node* n = tm.size() ? tm.StartPoint(std::min(pos, tm.size() - 1)).node : tm.root();
  while (n && !n->IsElement()) n = n->parent();
  return n ? n : d->doc().body();
}

page::Node* PageView::TargetAt(POINT client) {
  // The element of the character under the point; off the text, that of the nearest caret.
  std::size_t at = CharacterAt(client);
  return NodeAt(at != std::u16string::npos ? at : PositionAt(client));
}

void PageView::FireMouse(const char16_t* type, POINT client, LONG button, WPARAM keys) {
  auto* d = doc();
  if (!d) return;
  POINT screen = client;
  ClientToScreen(hwnd_, &screen);
  page::EventInit e;
  e.type = type;
  e.target = TargetAt(client);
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
  // A handler may have changed the page or its selection: show what it is now.
  if (IsWindow(hwnd_)) InvalidateRect(hwnd_, nullptr, TRUE);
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
  shown_ = Shown();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &rc, white);
  DeleteObject(ToGdiObj(white));
  if (doc()) {
    GdiPainter painter(dc);
    try {
      FitScrollBar();
      browser_->document()->page().Paint(painter);
      PaintScrollBar(dc);
    } catch (...) {
      // A page that cannot be drawn stays blank.
    }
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
    bool forward = window_ && window_->CanGoForward();
    AppendMenu(menu, MF_STRING | (forward ? 0 : MF_GRAYED), kCmdForward, "Forward");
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
  // The page window of the top document owns the menu, also for a frame's
  // page: that is the one window whose menu messages a helper object watches.
  HWND owner = hwnd_;
  if (WebBrowser* top = window_ ? window_->top() : nullptr)
    if (top->pageWindow()) owner = top->pageWindow();
  window_->SetMenuSource(hwnd_);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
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
    case kCmdBack:
      if (window_) window_->GoBack();
      break;
    case kCmdForward:
      if (window_) window_->GoForward();
      break;
    default:
      break;  // the rest has no effect in this host
  }
}

void PageView::OnButtonDown(POINT pt, bool doubleClick, WPARAM keys) {
  SetFocus(hwnd_);
  auto* d = doc();
  if (!d) return;
  pressedLink_ = {};
  pressOnScrollBar_ = OnScrollBarDown(pt);
  if (pressOnScrollBar_) return;
  std::size_t pos = PositionAt(pt);
  if (doubleClick) {
    anchor_ = pos;
    SelectWordAt(*d, anchor_);
    return;
  }
  if (keys & MK_SHIFT) {
    // Shift extends from where the selection was begun (or the last click) to the point
    // clicked; a selection made otherwise (found, selected by a script) extends from its start.
    if (d->selectionActive()) {
      const auto& sel = d->selection();
      if (anchor_ != sel.start && anchor_ != sel.end) anchor_ = sel.start;
    }
    if (pos != anchor_) d->SetSelection(std::min(pos, anchor_), std::max(pos, anchor_));
  } else {
    anchor_ = pos;
    d->ClearSelection();
    pressedLink_ = page::NodeRef(LinkAt(pt));
  }
  dragging_ = true;
  SetCapture(hwnd_);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// A double click selects the word under the pointer.
void PageView::SelectWordAt(page::DocumentObject& d, std::size_t pos) {
  const auto& t = d.doc().Text().text();
  std::size_t a = pos, b = pos;
  auto word = [&](std::size_t i) {
    return i < t.size() && t[i] != u' ' && t[i] != u'\r' && t[i] != u'\n';
  };
  while (a > 0 && word(a - 1)) --a;
  while (word(b)) ++b;
  if (b > a) d.SetSelection(a, b);
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void PageView::OnMouseMove(POINT pt, WPARAM keys) {
  auto* d = doc();
  if (!d) return;
  if (thumbDragging_) return OnThumbDrag(pt);
  if (dragging_) {
    std::size_t pos = PositionAt(pt);
    // Back at the anchor, nothing is selected any more.
    if (pos != anchor_)
      d->SetSelection(std::min(pos, anchor_), std::max(pos, anchor_));
    else
      d->ClearSelection();
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  ShowLinkStatus(LinkAt(pt));
  page::Node* n = TargetAt(pt);
  if (n == hover_.get()) return;
  if (hover_) {
    // The node left may be out of the page by now (an edit removed it): this
    // reference keeps it alive until its event has been handled.
    page::NodeRef left = std::exchange(hover_, page::NodeRef(n));
    page::EventInit e;
    POINT screen = pt;
    ClientToScreen(hwnd_, &screen);
    e.type = u"mouseout";
    e.target = left.get();
    e.screenX = screen.x;
    e.screenY = screen.y;
    e.clientX = pt.x;
    e.clientY = pt.y;
    ComPtr<BrowserDocument> keep = browser_->document();
    keep->page().FireEvent(e);
  } else {
    hover_ = page::NodeRef(n);
  }
  if (browser_->document()) FireMouse(u"mouseover", pt, 0, keys);
}

void PageView::OnButtonUp(POINT pt, WPARAM keys) {
  if (std::exchange(thumbDragging_, false)) ReleaseCapture();
  if (std::exchange(pressOnScrollBar_, false)) return;
  if (dragging_) {
    dragging_ = false;
    ReleaseCapture();
  }
  FireMouse(u"mouseup", pt, 1, keys);
  // Last: following the link may replace this page and its window.
  if (IsWindow(hwnd_)) ClickLink(pt);
}

void PageView::OnChar(WPARAM code) {
  auto* d = doc();
  if (!d) return;
  page::EventInit e;
  e.type = u"keypress";
  e.keyCode = static_cast<LONG>(code);
  e.ctrl = GetKeyState(VK_CONTROL) < 0;
  e.shift = GetKeyState(VK_SHIFT) < 0;
  e.alt = GetKeyState(VK_MENU) < 0;
  std::size_t pos = d->selectionActive() ? d->selection().start : 0;
  e.target = NodeAt(pos);
  ComPtr<BrowserDocument> keep = browser_->document();
  keep->page().FireEvent(e);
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
      case WM_LBUTTONDBLCLK:
        OnButtonDown(pt, msg == WM_LBUTTONDBLCLK, wParam);
        return 0;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (OnKeyDown(wParam, msg == WM_SYSKEYDOWN)) return 0;
        break;
      case WM_MOUSEMOVE:
        OnMouseMove(pt, wParam);
        return 0;
      case WM_LBUTTONUP:
        OnButtonUp(pt, wParam);
        return 0;
      case WM_RBUTTONDOWN:
        SetFocus(hwnd);
        return 0;
      case WM_RBUTTONUP:
        FireMouse(u"mouseup", pt, 2, wParam);
        if (IsWindow(hwnd)) ContextMenu(pt);
        return 0;
      case WM_CHAR:
        OnChar(wParam);
        return 0;
      case WM_MOUSEWHEEL:
        // Three lines a notch of 120; finer wheels scroll in proportion.
        ScrollBy(-static_cast<short>(HIWORD(wParam)) * 3 * LineHeight() / 120);
        return 0;
      case WM_COMMAND: {
        // A command of the context menu belongs to the page it was opened on.
        PageView* target = window_ ? window_->ViewOf(window_->TakeMenuSource()) : nullptr;
        (target ? target : this)->Command(LOWORD(wParam));
        return 0;
      }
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
