// Session commands for reading a page: forward in the history, the wheel, the find box, and what
// the view shows (scroll place, scroll bar, selection, address, status, buttons).
#include <string>

#include "host/browser/address_bar.h"
#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/find_dialog.h"
#include "host/browser/page_view.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"

namespace host::browser {

namespace {

std::string Rect(const RECT& r) { return std::to_string(r.top) + "-" + std::to_string(r.bottom); }

std::string ButtonStates(BrowserWindow& w) {
  std::string line;
  HWND tb = w.toolbar();
  for (int command : {kCmdBack, kCmdForward, kCmdStop, kCmdRefresh, kCmdHome}) {
    LRESULT index = SendMessage(tb, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0);
    TBBUTTON b;
    if (index < 0 ||
        !SendMessage(tb, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)))
      continue;
    line += (line.empty() ? "" : " | ") + Utf8(w.ToolbarLabel(static_cast<int>(b.iString)));
    if (!(b.fsState & TBSTATE_ENABLED)) line += " (grayed)";
  }
  return line;
}

}  // namespace

// As the toolbar's Forward button: the page shown after the current one, in the same window.
void ForwardCommand(ScriptedSession& s, const Arguments& a) {
  if (a.size() > 1) throw ScriptError("forward takes no argument");
  if (!s.Current().GoForward()) throw Failure("there is no page to go forward to");
}

// Wheel notches over the page window (negative: towards the reader, down the page), sent where
// a person's wheel sends them: to the window with the focus.
void WheelCommand(ScriptedSession& s, const Arguments& a) {
  WebBrowser* b = s.Target(a, 2);
  HWND page = b->pageWindow();
  if (!page) throw Failure("no page window to scroll");
  SetFocus(page);
  RECT r{};
  GetWindowRect(page, &r);
  int notches = a.Number(1);
  for (int k = 0; k < std::abs(notches); ++k) {
    short delta = notches > 0 ? 120 : -120;
    PostMessage(GetFocus(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                           static_cast<WORD>((r.top + r.bottom) / 2)));
    s.Pump();
  }
}

// `click find "CAPTION"`: a click with the mouse on a control of the find box.
void FindClickCommand(ScriptedSession& s, const Arguments& a) {
  a.Need(2);
  FindDialog* f = s.Current().findDialog();
  HWND box = f ? f->hwnd() : nullptr;
  if (!box || !IsWindowVisible(box)) throw Failure("the find box is not open");
  HWND control = f->Control(a[2]);
  if (!control) throw Failure("the find box has no \"" + a[2] + "\"");
  RECT r{};
  GetWindowRect(control, &r);
  host::win::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  s.Pump();
}

void DumpViewCommand(ScriptedSession& s, const Arguments& a) {
  BrowserWindow& w = s.Current();
  WebBrowser* b = s.Target(a, 2);
  PageView* v = w.ViewOf(b);
  if (!v || !b->document()) throw Failure("no page window");
  page::DocumentObject& d = b->document()->page().object();
  Transcript("view of " + b->url() + ": scroll " + std::to_string(d.scrollX) + "," +
             std::to_string(d.scrollY) + " of " + std::to_string(d.layout().contentHeight()) +
             ", viewport " + std::to_string(d.viewportWidth) + "x" +
             std::to_string(d.viewportHeight));
  PageView::ScrollBarParts bar = v->ScrollBar();
  Transcript(bar.shown ? "scroll bar: track " + Rect(bar.track) + ", thumb " + Rect(bar.thumb)
                       : std::string("scroll bar: none"));
  const std::u16string& text = d.doc().Text().text();
  if (d.selectionActive() && d.selection().end > d.selection().start) {
    std::size_t from = std::min(d.selection().start, text.size());
    std::size_t to = std::min(d.selection().end, text.size());
    Transcript("selection " + std::to_string(from) + "-" + std::to_string(to) + ": \"" +
               Utf8(text.substr(from, to - from)) + "\"");
  } else {
    Transcript("selection: none");
  }
  if (AddressBar* address = w.addressBar())
    Transcript("address: \"" + Utf8(GetWindowTextW(address->hwnd())) + "\"" +
               (GetFocus() == address->hwnd() ? " (focus)" : ""));
  Transcript("status: \"" + Utf8(GetWindowTextW(w.statusBar())) + "\"");
  Transcript("buttons: " + ButtonStates(w));
}

}  // namespace host::browser
