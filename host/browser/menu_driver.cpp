// Working a menu from the session's `menu` lines: highlight, open submenus, choose or cancel.
#include "host/browser/menu_driver.h"

#include <string>
#include <vector>

#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/win/window_testing.h"

namespace host::browser {
namespace {

// The items of the innermost menu, a grayed one marked as such.
std::string ItemList(host::win::MenuSession& m) {
  const std::vector<std::u16string> texts = m.Items();
  const std::vector<bool> grayed = m.Grayed();
  std::string items;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    items += (items.empty() ? "" : " | ") + Utf8(texts[i]);
    if (i < grayed.size() && grayed[i]) items += " (grayed)";
  }
  return items;
}

// One step: false when the menu is done with (chosen or cancelled).
bool Step(host::win::MenuSession& m, const std::string& item) {
  if (item.empty()) {
    Transcript("menu none");
    m.Cancel();
    return false;
  }
  Transcript("menu \"" + item + "\"");
  std::u16string w = Utf16(item);
  if (!m.Highlight(w)) {
    Transcript("menu item \"" + item + "\" not found; menu cancelled");
    m.Cancel();
    return false;
  }
  if (m.Open(w)) {
    Transcript("submenu: " + ItemList(m));
    return true;
  }
  if (!m.Choose(w)) {
    Transcript("menu item \"" + item + "\" cannot be chosen; menu cancelled");
    m.Cancel();
  }
  return false;
}

}  // namespace

void InstallMenuDriver(ScriptedSession& session) {
  // An item by its text; a bare `none` closes the menu without a choice;
  // `screenshot PNG` photographs the desktop with the menu open.
  // `hover "ITEM"` highlights an item without choosing it and tells the status bar's text.
  struct Line {
    std::string item;
    std::string screenshot;
    std::string hover;
  };
  std::vector<Line> steps;
  for (const auto& t : session.TakeMenuLines()) {
    if (t.size() == 3 && t[1].text == "hover")
      steps.push_back({.item = "", .screenshot = "", .hover = t[2].text});
    else if (t.size() == 3)
      steps.push_back({.item = "", .screenshot = t[2].text, .hover = ""});
    else
      steps.push_back({.item = t[1].quoted ? t[1].text : (t[1].text == "none" ? "" : t[1].text),
                       .screenshot = "",
                       .hover = ""});
  }
  ScriptedSession* s = &session;
  host::win::SetMenuDriver([steps, s](host::win::MenuSession& m) {
    Transcript("menu: " + ItemList(m));
    for (const Line& line : steps) {
      if (!line.screenshot.empty()) {
        TakeScreenshot(*s, line.screenshot);
        continue;
      }
      if (!line.hover.empty()) {
        Transcript("menu hover \"" + line.hover + "\"");
        if (!m.Highlight(Utf16(line.hover))) {
          Transcript("menu item \"" + line.hover + "\" not found; menu cancelled");
          break;
        }
        Transcript("status: " + Utf8(GetWindowTextW(s->Current().statusBar())));
        continue;
      }
      if (!Step(m, line.item)) return;
    }
    m.Cancel();
  });
}

void RemoveMenuDriver() { host::win::SetMenuDriver(nullptr); }

}  // namespace host::browser
