// The page window of one document: painting its text, and turning input into the page's events.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "host/browser/web_browser.h"
#include "host/page/font.h"

namespace host::browser {

class BrowserWindow;

// Commands of the browser's own context menu.
inline constexpr UINT kCmdBack = 2282, kCmdForward = 2283, kCmdSelectAll = 31, kCmdCopy = 15,
                      kCmdRefresh = 6042, kCmdViewSource = 2139, kCmdProperties = 28,
                      kCmdPrint = 27, kCmdStop = 2284, kCmdHome = 2286, kCmdEncodingWestern = 2301,
                      kCmdEncodingUtf8 = 2302;

class PageView {
 public:
  PageView(BrowserWindow* window, WebBrowser* browser);
  ~PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;

  WNDPROC procedure() const { return proc_; }
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND hwnd() const { return hwnd_; }
  WebBrowser* browser() const { return browser_.Get(); }
  void SetBrowser(WebBrowser* b) { browser_ = b; }

  // The middle of the character at a text position on the screen, scrolling it into view first.
  bool ScreenPointOf(std::size_t pos, POINT* pt);
  // The caret at a text position on the screen, scrolling it into view first: the leading edge
  // of the character at pos, or with trailing the trailing edge of the character before it
  // (which differ where a line wraps between the two).
  bool ScreenCaretOf(std::size_t pos, bool trailing, POINT* pt);
  // The caret position nearest a client point, on the line under it.
  std::size_t PositionAt(POINT client);
  // Scrolls by pixels (positive: down) and fires the window's scroll event.
  void ScrollBy(int dy);
  // Scrolls so that the text between two positions is in view.
  void Reveal(std::size_t start, std::size_t end);
  // The height of a line of the page's normal text: the wheel scrolls three a notch, the arrow
  // keys and the scroll bar's arrows one.
  static int LineHeight();
  // The vertical scroll bar's parts in client coordinates; shown only while the page is taller
  // than its window.
  struct ScrollBarParts {
    bool shown = false;
    RECT up{}, down{}, track{}, thumb{};
  };
  ScrollBarParts ScrollBar() const;
  // Scrolls the element a fragment names (its id, or an A element's name) to the top; false
  // when the page has none of that name.
  bool ShowFragment(const std::u16string& fragment);
  // The link (an A element with an address) under a client point, or null.
  page::Node* LinkAt(POINT client);

 private:
  static LRESULT Dispatch(void* self, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void OnButtonDown(POINT client, bool doubleClick, WPARAM keys);
  void SelectWordAt(page::DocumentObject& d, std::size_t pos);
  void OnMouseMove(POINT client, WPARAM keys);
  void OnButtonUp(POINT client, WPARAM keys);
  void OnChar(WPARAM code);
  // A piece of text as the page model draws it, in document coordinates.
  struct Piece {
    double x, baseline;
    std::u16string text;
    page::FontSpec font;
    std::size_t pos;  // its first character's text position
  };
  std::vector<Piece> Pieces() const;
  static double Advance(const Piece& p, std::size_t chars);
  // Scrolls a document point into view and answers it on the screen.
  POINT ToScreen(double x, double y);
  // The character whose cell holds a client point; npos when the point is on none.
  std::size_t CharacterAt(POINT client);
  page::DocumentObject* doc() const;
  // The model and its versions as last painted.
  using ShownState = std::tuple<const void*, std::uint64_t, std::uint64_t>;
  ShownState Shown() const;
  ShownState shown_{};
  void Paint();
  void FireMouse(const char16_t* type, POINT client, LONG button, WPARAM keys);
  page::Node* NodeAt(std::size_t pos) const;
  page::Node* TargetAt(POINT client);
  void ContextMenu(POINT client);
  void Command(UINT id);
  // Scrolling: keys, the scroll bar, its room beside the page.
  bool OnKeyDown(WPARAM vk, bool alt);
  void ScrollTo(int y);
  // Narrows the page's view by the scroll bar's width while the bar is shown.
  void FitScrollBar() const;
  void PaintScrollBar(HDC dc);
  bool OnScrollBarDown(POINT client);
  void OnThumbDrag(POINT client);
  // Links: the status bar while the pointer is over one, following one clicked.
  void ShowLinkStatus(page::Node* link);
  void ClickLink(POINT client);

  BrowserWindow* window_;
  ComPtr<WebBrowser> browser_;
  HWND hwnd_ = nullptr;
  WndProcBinding binding_;
  WNDPROC proc_ = nullptr;
  bool dragging_ = false;
  std::size_t anchor_ = 0;
  page::NodeRef hover_;
  // The link pressed on, followed when the button comes up over it with nothing selected.
  page::NodeRef pressedLink_;
  page::NodeRef statusLink_;
  std::u16string statusBefore_;
  bool thumbDragging_ = false;
  bool pressOnScrollBar_ = false;
  int thumbGrab_ = 0;
};

}  // namespace host::browser
