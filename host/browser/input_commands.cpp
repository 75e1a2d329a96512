// Session commands for keys, typing, the mouse and time passing.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/menu_driver.h"
#include "host/browser/page_view.h"
#include "host/browser/scripted_session.h"
#include "host/win/window_testing.h"
#include "platform/dialog.h"

namespace host::browser {
namespace {

// A chord as parsed from one script word: the virtual keys of its modifiers in the order written,
// then the single main key.
struct Chord {
  std::vector<BYTE> modifiers;
  BYTE key = 0;
};

// Expects a lowercased part; any name other than these stops the script with a ScriptError.
BYTE ModifierKey(const std::string& k) {
  if (k == "ctrl" || k == "control") return VK_CONTROL;
  if (k == "alt") return VK_MENU;
  if (k == "shift") return VK_SHIFT;
  throw ScriptError("unknown modifier " + k);
}

// A single letter or digit maps to its uppercase character, which is also its virtual-key code, so
// "x" gives 'X' and "7" gives '7'; other names come from the table or the function-key range
// below.
BYTE NamedKey(const std::string& k) {
  if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0])))
    return static_cast<BYTE>(std::toupper(static_cast<unsigned char>(k[0])));
  static const std::pair<const char*, BYTE> kKeys[] = {
      {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},
      {"tab", VK_TAB},      {"space", VK_SPACE},   {"backspace", VK_BACK}, {"delete", VK_DELETE},
      {"left", VK_LEFT},    {"right", VK_RIGHT},   {"up", VK_UP},          {"down", VK_DOWN},
      {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}, {"home", VK_HOME},      {"end", VK_END},
  };
  for (const auto& [name, vk] : kKeys)
    if (k == name) return vk;
  // The function keys, F1 (help) first.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f' &&
      k.find_first_not_of("0123456789", 1) == std::string::npos) {
    // For "f5" this gives 5 and VK_F1 + 4, which is VK_F5; "f0" and "f13" pass the digit check but
    // fall outside 1 to 12 and end in the error below.
    int n = std::stoi(k.substr(1));
    if (n >= 1 && n <= 12) return static_cast<BYTE>(VK_F1 + n - 1);
  }
  throw ScriptError("unknown key " + k);
}

// "ctrl+shift+x": modifiers, then the key; case does not matter.
Chord ParseChord(const std::string& text) {
  // Splits on '+' and lowercases each part, so "Ctrl+Shift+X" gives ctrl, shift, x.
  std::vector<std::string> parts;
  std::stringstream ss(text);
  std::string p;
  while (std::getline(ss, p, '+')) {
    for (auto& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.push_back(p);
  }
  // An empty word gives getline nothing to read. "ctrl+" yields only "ctrl", which is then taken
  // as the key and fails as unknown.
  if (parts.empty()) throw ScriptError("empty key");
  Chord r;
  // The bound i + 1 < size leaves out the last part, which is the key.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) r.modifiers.push_back(ModifierKey(parts[i]));
  r.key = NamedKey(parts.back());
  return r;
}

void PressModifiers(const std::vector<BYTE>& mods) {
  for (BYTE m : mods) keybd_event(m, 0, 0, 0);
}

// Walks the modifiers backwards, so "ctrl+shift" lets go of shift before ctrl, the reverse of
// PressModifiers.
void ReleaseModifiers(const std::vector<BYTE>& mods) {
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
}

// The page is focused first so that the synthesized keys reach it. The pump between press and
// release lets the page handle the key while the modifiers are still down.
void PressChord(ScriptedSession& s, const Chord& c) {
  s.FocusPage();
  PressModifiers(c.modifiers);
  keybd_event(c.key, 0, 0, 0);
  s.Pump();
  keybd_event(c.key, 0, KEYEVENTF_KEYUP, 0);
  ReleaseModifiers(c.modifiers);
  s.Pump();
}

// Reads the arguments at x and x + 1 as one point.
POINT PointAt(const Arguments& a, std::size_t x) { return {a.Number(x), a.Number(x + 1)}; }

// A click: where, which button, how often, with which modifiers.
struct ClickPlan {
  POINT at{};
  bool right = false, twice = false;
  std::vector<BYTE> modifiers;
};

// A quoted first argument means a click on that text; otherwise X and Y follow. The trailing words
// therefore start at index 2 after text, or at index 3 after coordinates.
ClickPlan PlanClick(ScriptedSession& s, const Arguments& a) {
  ClickPlan plan;
  bool byText = a.size() > 1 && a.quoted(1);
  if (!byText) {
    if (a.size() < 3) throw ScriptError(a.name() + " needs \"TEXT\" or X Y");
    try {
      plan.at = PointAt(a, 1);
    } catch (const std::exception&) {
      throw ScriptError("coordinates must be numbers");
    }
  }
  TrailingWords w =
      ReadTrailingWords(a, byText ? 2 : 3, {"right", "alt", "ctrl", "shift", "double"});
  plan.right = w.Has("right");
  plan.twice = w.Has("double");
  // Modifiers are pressed in this fixed order, alt, ctrl, shift, whatever order the script wrote
  // them in.
  for (auto [flag, vk] : {std::pair{"alt", VK_MENU}, {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT}})
    if (w.Has(flag)) plan.modifiers.push_back(static_cast<BYTE>(vk));
  if (byText) {
    // The middle of the text.
    WebBrowser* b = s.Target(a, 2);
    std::size_t at = s.FindText(b, a[1], w.nth);
    PageView* v = s.Current().ViewOf(b);
    // Aims at the middle character of the text: "hello" found at 10 has length 5, so 10 + 2 gives
    // position 12, and ScreenPointOf returns the middle of that character's cell.
    if (!v || !v->ScreenPointOf(at + Utf16(a[1]).size() / 2, &plan.at))
      throw Failure("the text is not shown in a page window");
    // Bringing the text into view may have scrolled the page; pumping lets that be handled before
    // the click lands.
    s.Pump();
  }
  return plan;
}

void Click(ScriptedSession& s, const ClickPlan& plan) {
  PressModifiers(plan.modifiers);
  host::win::MoveMouseTo(plan.at.x, plan.at.y);
  s.Pump();
  UINT button = plan.right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  // A double click sends the press and release pair twice, with a pump after each message.
  for (int k = 0; k < (plan.twice ? 2 : 1); ++k) {
    host::win::MouseButton(button, true);
    s.Pump();
    host::win::MouseButton(button, false);
    s.Pump();
  }
  ReleaseModifiers(plan.modifiers);
  s.Pump();
}

}  // namespace

// Each argument after the command name is one chord, sent in order. A targeted program gets the
// raw text with the key list, modifiers first and the main key last.
void KeyCommand(ScriptedSession& s, const Arguments& a) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    Chord c = ParseChord(a[i]);
    if (!ProgramTargeted()) {
      PressChord(s, c);
      continue;
    }
    std::vector<BYTE> keys = c.modifiers;
    keys.push_back(c.key);
    ProgramKeyCommand(s, a[i], keys);
  }
}

void TypeCommand(ScriptedSession& s, const Arguments& a) {
  if (ProgramTargeted()) return ProgramTypeCommand(s, a);
  s.FocusPage();
  // $SESSION and the others stand for their folders here too, for typing an address.
  host::win::TypeText(Utf16(s.setup().Expand(a[1])));
}

// Tried in this order: program text or help, a note part, find, and then a plain click by text or
// point.
void ClickCommand(ScriptedSession& s, const Arguments& a) {
  if (ProgramTargeted() && (a.quoted(1) || a.IsWord(1, "help"))) return ProgramClickCommand(s, a);
  if (a.IsWord(1, "note")) return NoteClickCommand(s, a);
  if (a.IsWord(1, "find")) return FindClickCommand(s, a);
  ClickPlan plan = PlanClick(s, a);
  if (!plan.right) return Click(s, plan);
  // A right click opens the context menu, which the `menu` lines after it work.
  InstallMenuDriver(s);
  // The driver has to be installed before the click, because the menu opens during it; it is
  // removed at once so that a later menu is not worked by these lines.
  Click(s, plan);
  RemoveMenuDriver();
}

// Text is found with nth fixed at 1, and the pointer goes to the middle of its first character.
// Coordinates need X and Y.
void MoveCommand(ScriptedSession& s, const Arguments& a) {
  POINT pt{};
  if (a.quoted(1)) {
    WebBrowser* b = s.Target(a, 2);
    std::size_t at = s.FindText(b, a[1], 1);
    PageView* v = s.Current().ViewOf(b);
    if (!v || !v->ScreenPointOf(at, &pt)) throw Failure("the text is not shown");
  } else {
    a.Need(2);
    pt = PointAt(a, 1);
  }
  host::win::MoveMouseTo(pt.x, pt.y);
}

void DragCommand(ScriptedSession& s, const Arguments& a) {
  if (a.IsWord(1, "note")) return NoteDragCommand(s, a);
  POINT from{}, to{};
  std::vector<BYTE> mods;
  if (a.quoted(1)) {
    TrailingWords w = ReadTrailingWords(a, 2, {"alt", "ctrl", "shift"}, true);
    for (const std::string& flag : w.flags)
      mods.push_back(flag == "alt" ? VK_MENU : flag == "ctrl" ? VK_CONTROL : VK_SHIFT);
    WebBrowser* br = s.Target(a, 2);
    std::size_t at = s.FindText(br, a[1], w.nth);
    PageView* v = s.Current().ViewOf(br);
    std::size_t len = Utf16(a[1]).size();
    // From the first character's leading edge to the last one's trailing edge; the start
    // is asked again in case bringing the end into view scrolled the page.
    if (!v || !v->ScreenCaretOf(at, false, &from) || !v->ScreenCaretOf(at + len, true, &to) ||
        !v->ScreenCaretOf(at, false, &from))
      throw Failure("the text is not shown");
  } else {
    // Coordinates are X1 Y1 X2 Y2.
    a.Need(4);
    from = PointAt(a, 1);
    to = PointAt(a, 3);
  }
  // A release that opens a menu (the plug-in's two pens) is worked by the `menu` lines after it.
  InstallMenuDriver(s);
  PressModifiers(mods);
  host::win::MoveMouseTo(from.x, from.y);
  s.Pump();
  host::win::MouseButton(WM_LBUTTONDOWN, true);
  s.Pump();
  // The pointer also passes through the midpoint, so the page sees a move while the button is
  // held: from (100,40) to (300,60) it passes (200,50).
  host::win::MoveMouseTo((from.x + to.x) / 2, (from.y + to.y) / 2);
  s.Pump();
  host::win::MoveMouseTo(to.x, to.y);
  s.Pump();
  // With false, this is the release of the left button.
  host::win::MouseButton(WM_LBUTTONDOWN, false);
  s.Pump();
  ReleaseModifiers(mods);
  RemoveMenuDriver();
}

// A menu line that reaches this handler was not taken by a preceding click or drag, because
// InstallMenuDriver takes the menu lines that follow those commands.
void MenuCommand(ScriptedSession&, const Arguments&) {
  throw ScriptError("menu comes right after a right click");
}

void WaitCommand(ScriptedSession& s, const Arguments& a) {
  int ms = a.Number(1);
  // A negative count stops the script; zero passes this check.
  if (ms < 0) throw ScriptError("wait needs a positive time");
  s.Wait(std::chrono::milliseconds(ms));
}

}  // namespace host::browser
