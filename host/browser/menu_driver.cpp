// Working a menu from the session's `menu` lines: highlight, open submenus, choose or cancel.
#include "host/browser/menu_driver.h"

#include <string>
#include <vector>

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
  // An item by its text; a bare `none` closes the menu without a choice.
  std::vector<std::string> steps;
  for (const auto& t : session.TakeMenuLines())
    steps.push_back(t[1].quoted ? t[1].text : (t[1].text == "none" ? "" : t[1].text));
  host::win::SetMenuDriver([steps](host::win::MenuSession& m) {
    Transcript("menu: " + ItemList(m));
    for (const std::string& item : steps)
      if (!Step(m, item)) return;
    m.Cancel();
  });
}

void RemoveMenuDriver() { host::win::SetMenuDriver(nullptr); }

}  // namespace host::browser
