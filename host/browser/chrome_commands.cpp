// Session commands for the browser's toolbar and its explorer bars.
#include <functional>
#include <optional>
#include <string>

#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/menu_driver.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"

namespace host::browser {
namespace {

// The toolbar's buttons, separators left out, by their place on the toolbar.
template <typename Visit>
void ForEachButton(HWND tb, Visit visit) {
  LRESULT n = SendMessage(tb, TB_BUTTONCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    TBBUTTON b;
    if (!SendMessage(tb, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)) ||
        (b.fsStyle & TBSTYLE_SEP))
      continue;
    if (!visit(i, b)) return;
  }
}

std::string ButtonLabels(BrowserWindow& w, HWND tb) {
  std::string have;
  ForEachButton(tb, [&](LRESULT, const TBBUTTON& b) {
    have += (have.empty() ? "" : ", ") + Utf8(w.ToolbarLabel(static_cast<int>(b.iString)));
    return true;
  });
  return have;
}

}  // namespace

void ToolbarCommand(ScriptedSession& s, const Arguments& a) {
  // Only the exact text `dropdown` as the third token picks the arrow part; any other third token
  // is ignored and the button's own part is used.
  bool dropdown = a.size() > 2 && a[2] == "dropdown";
  HWND tb = s.Current().toolbar();
  // A window without a toolbar fails before any button is looked up or any message is sent.
  if (!tb) throw Failure("the window has no toolbar");
  std::u16string label = Utf16(a[1]);
  std::optional<LRESULT> index;
  TBBUTTON button{};
  // The walk stops at the first button whose label matches, so with two buttons of the same label
  // the leftmost one is used.
  ForEachButton(tb, [&](LRESULT i, const TBBUTTON& b) {
    if (s.Current().ToolbarLabel(static_cast<int>(b.iString)) != label) return true;
    index = i;
    button = b;
    return false;
  });
  // The failure lists every label found, so the script's author can see what the toolbar offers.
  if (!index)
    throw Failure("no toolbar button \"" + a[1] +
                  "\" (there are: " + ButtonLabels(s.Current(), tb) + ")");
  if ((button.fsStyle & TBSTYLE_DROPDOWN) && !dropdown) {
    // The button's own part, beside the arrow: its command, as a click there gives.
    SendMessage(GetParent(tb), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button.idCommand), 0),
                reinterpret_cast<LPARAM>(tb));
    // The click path below is not taken: no menu driver is installed and no messages are pumped
    // for this case.
    return;
  }
  // Plain buttons, and drop-down buttons named with `dropdown`, are clicked with the mouse at the
  // centre of their item rectangle.
  RECT r{};
  SendMessage(tb, TB_GETITEMRECT, static_cast<WPARAM>(*index), reinterpret_cast<LPARAM>(&r));
  // The centre is in toolbar client coordinates. For example, rectangle (10,2)-(34,24) gives
  // (22,13).
  POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The point is converted to screen coordinates before it is handed to ClickAt.
  ClientToScreen(tb, &pt);
  // The menu driver is installed before the click and removed only after the pump, so it stays in
  // place while the click's messages are handled.
  InstallMenuDriver(s);
  host::win::ClickAt(pt.x, pt.y);
  s.Pump();
  RemoveMenuDriver();
}

// Argument 1 is the action. Positions taken from `indexOf` count separators, as the toolbar's own
// indices do.
void CustomizeCommand(ScriptedSession& s, const Arguments& a) {
  HWND tb = s.Current().toolbar();
  if (!tb) throw Failure("the window has no toolbar");
  const std::string& action = a[1];
  // The place of a labelled button on the toolbar, separators counted.
  auto indexOf = [&](const std::string& label) {
    std::optional<LRESULT> found;
    ForEachButton(tb, [&](LRESULT i, const TBBUTTON& b) {
      if (s.Current().ToolbarLabel(static_cast<int>(b.iString)) != Utf16(label)) return true;
      found = i;
      return false;
    });
    if (!found)
      throw Failure("no toolbar button \"" + label +
                    "\" (there are: " + ButtonLabels(s.Current(), tb) + ")");
    return static_cast<int>(*found);
  };
  std::function<bool(host::win::ToolbarCustomizeSession&)> step;
  if (action == "move") {
    // For `move`, argument 2 is the label and argument 3 is the target index. Number throws when
    // argument 3 is not an integer.
    a.Need(3);
    const int from = indexOf(a[2]), to = a.Number(3);
    // The step captures plain values because it runs later, from inside the customise dialog.
    step = [from, to](host::win::ToolbarCustomizeSession& c) { return c.Move(from, to); };
  } else if (action == "remove") {
    a.Need(2);
    const int at = indexOf(a[2]);
    step = [at](host::win::ToolbarCustomizeSession& c) { return c.Remove(at); };
  } else if (action == "reset") {
    // Reset has no result to check, so it always counts as done.
    step = [](host::win::ToolbarCustomizeSession& c) {
      c.Reset();
      return true;
    };
  } else {
    // An unknown action fails before the dialog is opened.
    throw ScriptError("customize takes move, remove or reset");
  }
  // `done` stays false when the driver is never called or when the step reports false.
  bool done = false;
  // The driver captures `step` and `done` by reference. The previous driver is put back before
  // this function returns, so the new one never outlives them.
  auto old = host::win::SetToolbarCustomizeDriver(
      [&](host::win::ToolbarCustomizeSession& c) { done = step(c); });
  // TB_CUSTOMIZE is sent, not posted, so the dialog and the driver run before this call returns.
  SendMessage(tb, TB_CUSTOMIZE, 0, 0);
  host::win::SetToolbarCustomizeDriver(std::move(old));
  // Messages the change left queued are handled after the old driver is back.
  s.Pump();
  // A refused change is only written to the transcript; the session goes on.
  if (!done) Transcript("customize " + action + " refused");
}

// The result is one transcript line, with separators shown as `-`. Example: "toolbar: Back | - |
// Bold (checked)".
void DumpToolbarCommand(ScriptedSession& s, const Arguments&) {
  HWND tb = s.Current().toolbar();
  if (!tb) throw Failure("the window has no toolbar");
  std::string line = "toolbar:";
  LRESULT n = SendMessage(tb, TB_BUTTONCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    TBBUTTON b;
    if (!SendMessage(tb, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b)))
      continue;
    line += i ? " | " : " ";
    if (b.fsStyle & TBSTYLE_SEP) {
      line += "-";
      continue;
    }
    line += Utf8(s.Current().ToolbarLabel(static_cast<int>(b.iString)));
    if (b.fsState & TBSTATE_CHECKED) line += " (checked)";
  }
  Transcript(line);
}

void BarCommand(ScriptedSession& s, const Arguments& a) {
  std::u16string title = Utf16(a[1]);
  const BarClass* bar = nullptr;
  auto bars = BrowserWindow::AvailableBars();
  // The loop has no break, so the last bar with a matching title wins. `bar` points into the local
  // `bars` vector.
  for (auto& b : bars)
    if (b.title == title) bar = &b;
  if (!bar) throw Failure("no explorer bar \"" + a[1] + "\"");
  const std::string& action = a[2];
  HRESULT hr = S_OK;
  // `close` and `focus` do not use the bar found, but the title must still name an existing bar.
  if (action == "show")
    hr = s.Current().ShowBar(bar->clsid, true);
  else if (action == "hide")
    hr = s.Current().ShowBar(bar->clsid, false);
  else if (action == "close")
    hr = s.Current().CloseBar();
  else if (action == "focus")
    hr = s.Current().FocusBar();
  else
    throw ScriptError("bar takes show, hide, focus or close");
  // A failing HRESULT is written to the transcript with its hex code instead of ending the
  // session.
  if (FAILED(hr)) Transcript("bar \"" + a[1] + "\" " + action + " failed: " + HexCode(hr));
}

// The browser's View menu, opened under its place in the menu bar and worked by the
// `menu` lines after the command.
void ViewCommand(ScriptedSession& s, const Arguments&) {
  RECT frame{};
  GetWindowRect(s.Current().frameWindow(), &frame);
  InstallMenuDriver(s);
  // The menu is opened at a fixed offset from the frame's screen top-left corner. The driver is
  // removed once ViewMenu returns.
  s.Current().ViewMenu(frame.left + 40, frame.top + 22);
  RemoveMenuDriver();
}

}  // namespace host::browser
