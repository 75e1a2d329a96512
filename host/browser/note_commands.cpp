// Session commands for what a person does with the plug-in's note windows:
// clicking and dragging their parts.
#include <string>
#include <vector>

#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/win/window_testing.h"

namespace host::browser {
namespace {

// A person finds a note window by its look; the script by its class.
constexpr char kNoteClass[] = "MarginosNoteWind";

void CollectDocked(HWND parent, std::vector<HWND>& found) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsWindowVisible(c) && GetClassName(c) == kNoteClass) found.push_back(c);
    CollectDocked(c, found);
  }
}

// The floating window first (above the browser), then the docked ones in the bar.
std::vector<HWND> NoteWindows(ScriptedSession& s) {
  HWND frame = s.Current().frameWindow();
  std::vector<HWND> found;
  for (HWND w = GetWindow(frame, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != frame && GetAncestor(w, GA_ROOTOWNER) == frame && IsWindowVisible(w) &&
        GetClassName(w) == kNoteClass)
      found.push_back(w);
  CollectDocked(frame, found);
  return found;
}

HWND NoteWindow(ScriptedSession& s, int nth) {
  std::vector<HWND> notes = NoteWindows(s);
  if (nth < 1 || static_cast<std::size_t>(nth) > notes.size())
    throw Failure(notes.empty() ? "no note window is shown" : "there is no such note window");
  return notes[static_cast<std::size_t>(nth) - 1];
}

// A point of a part of the window, on the screen.
POINT PartOf(HWND note, const std::string& part) {
  RECT c;
  GetClientRect(note, &c);
  const LONG w = c.right, h = c.bottom;
  POINT p;
  if (part == "close")
    p = {w - 9, 9};
  else if (part == "delete")
    p = {w - 23, 9};
  else if (part == "scroll")
    p = {10, 9};
  else if (part == "title")
    p = {w / 2, 9};
  else if (part == "text")
    p = {w / 2, h / 2};
  else if (part == "stamp")
    p = {w / 2, h - 7};
  else if (part == "grip")
    p = {w - 4, h - 4};
  else
    throw ScriptError("unknown part " + part +
                      " (close, delete, scroll, title, text, stamp, grip)");
  ClientToScreen(note, &p);
  return p;
}

void Button(ScriptedSession& s, bool down) {
  host::win::MouseButton(WM_LBUTTONDOWN, down);
  s.Pump();
}

}  // namespace

// click note PART [double] [nth N]
void NoteClickCommand(ScriptedSession& s, const Arguments& a) {
  a.Need(2);
  TrailingWords w = ReadTrailingWords(a, 3, {"double"});
  const POINT at = PartOf(NoteWindow(s, w.nth), a[2]);
  host::win::MoveMouseTo(at.x, at.y);
  s.Pump();
  for (int k = 0; k < (w.Has("double") ? 2 : 1); ++k) {
    Button(s, true);
    Button(s, false);
  }
}

// drag note PART DX DY [nth N]
void NoteDragCommand(ScriptedSession& s, const Arguments& a) {
  a.Need(4);
  TrailingWords w = ReadTrailingWords(a, 5, {});
  const POINT from = PartOf(NoteWindow(s, w.nth), a[2]);
  const POINT to{from.x + a.Number(3), from.y + a.Number(4)};
  host::win::MoveMouseTo(from.x, from.y);
  s.Pump();
  Button(s, true);
  host::win::MoveMouseTo((from.x + to.x) / 2, (from.y + to.y) / 2);
  s.Pump();
  host::win::MoveMouseTo(to.x, to.y);
  s.Pump();
  Button(s, false);
}

}  // namespace host::browser
