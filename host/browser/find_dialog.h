// The find box of a browser window: a small modeless window that selects the next occurrence of
// a text in the page and scrolls to it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/window.h"

namespace host::browser {

class BrowserWindow;
class WebBrowser;

// Where a text occurs next in a page's text after a position, going round to the start once;
// without matchCase, letters compare without regard to case.
std::optional<std::size_t> FindNextIn(const std::u16string& text, const std::u16string& what,
                                      std::size_t from, bool matchCase);

class FindDialog {
 public:
  explicit FindDialog(BrowserWindow* window);
  ~FindDialog();
  FindDialog(const FindDialog&) = delete;
  FindDialog& operator=(const FindDialog&) = delete;

  // Shows the box (made the first time) with the text to find selected; the page that had the
  // focus, or else the top page, is the one searched.
  void Show();
  HWND hwnd() const { return box_; }
  // The button, check box or field of that caption ("Find what" is the field).
  HWND Control(const std::string& caption) const;

  // Selects the next occurrence in the page and scrolls to it; a box says when there is none.
  void FindNext();

 private:
  static LRESULT Dispatch(void* self, HWND h, UINT msg, WPARAM w, LPARAM l);
  LRESULT Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
  static LRESULT EditDispatch(void* self, HWND h, UINT msg, WPARAM w, LPARAM l);
  void Create();
  void Hide();
  WebBrowser* Searched() const;

  BrowserWindow* window_;
  HWND box_ = nullptr, what_ = nullptr, next_ = nullptr, cancel_ = nullptr, matchCase_ = nullptr;
  HWND searchedPage_ = nullptr;
  WndProcBinding binding_, editBinding_;
  WNDPROC proc_ = nullptr, editStub_ = nullptr, editNext_ = nullptr;
};

}  // namespace host::browser
