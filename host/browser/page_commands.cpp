// Session commands for windows, pages, the selection and scrolling.
#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/page_view.h"
#include "host/browser/scripted_session.h"

namespace host::browser {

// Address resolves the argument to what the session opens.
void OpenCommand(ScriptedSession& s, const Arguments& a) { s.Open(s.setup().Address(a[1])); }

void NavigateCommand(ScriptedSession& s, const Arguments& a) {
  // Empty VARIANTs leave flags, target frame, post data and headers unset.
  s.Current().top()->Navigate(Utf16(s.setup().Address(a[1])), VARIANT(), VARIANT(), VARIANT(),
                              VARIANT());
}

// As the toolbar's Back button: the page shown before, in the same window.
void BackCommand(ScriptedSession& s, const Arguments& a) {
  if (a.size() > 1) throw ScriptError("back takes no argument");
  if (!s.Current().GoBack()) throw Failure("there is no page to go back to");
}

void ReloadCommand(ScriptedSession& s, const Arguments&) { s.Current().top()->Refresh(); }

void CloseCommand(ScriptedSession& s, const Arguments&) { s.Current().Close(); }

// A quoted argument picks a program window. A number picks a browser window counting from 1 and
// clears program targeting, so later key and type commands go to the browser.
void WindowCommand(ScriptedSession& s, const Arguments& a) {
  if (a.quoted(1)) return ProgramWindowCommand(s, a);
  UntargetProgram();
  std::size_t n = static_cast<std::size_t>(a.Number(1));
  // A negative number cast to size_t becomes huge, so it fails this range check like 0 does.
  if (n < 1 || n > s.windowCount()) throw ScriptError("no window " + a[1]);
  s.SelectWindow(n);
}

void SelectCommand(ScriptedSession& s, const Arguments& a) {
  int nth = 1;
  // Looks for "nth N" among the words after the text; the last such pair wins.
  for (std::size_t i = 2; i + 1 < a.size(); ++i)
    if (a[i] == "nth") nth = a.Number(i + 1);
  WebBrowser* b = s.Target(a, 2);
  std::size_t at = s.FindText(b, a[1], nth);
  // The selection spans the text's UTF-16 length, and focus plus a repaint make it show.
  b->document()->page().Select(at, at + Utf16(a[1]).size());
  if (HWND h = b->pageWindow()) {
    SetFocus(h);
    InvalidateRect(h, nullptr, TRUE);
  }
}

void ScrollCommand(ScriptedSession& s, const Arguments& a) {
  WebBrowser* b = s.Target(a, 2);
  PageView* v = s.Current().ViewOf(b);
  if (!v) throw Failure("no page window to scroll");
  // The amount is added to the vertical scroll position and clamped; positive moves down.
  v->ScrollBy(a.Number(1));
}

}  // namespace host::browser
