// The window a tracked popup menu shows on the desktop, so that an open menu
// can be seen and photographed; the menu's logic stays with the menus.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace host::win {

struct MenuLine {
  std::u16string text;  // without the & of access keys
  bool separator = false;
  bool grayed = false;
  bool popup = false;
};

// Shows the lines in a topmost window with its top left corner at `at`
// (moved to stay on the screen); it never takes the activation.
HWND ShowMenuWindow(std::vector<MenuLine> lines, POINT at);
// Highlights the line at a position (-1: none).
void HighlightMenuLine(HWND menuWindow, int position);
// Where a submenu of the line at a position opens: beside it.
POINT SubmenuCorner(HWND menuWindow, int position);
// The line of a menu window at a point of the screen: its position, kOnNoLine inside the
// window but on no line that can be chosen (a separator, the border), kOutsideMenu elsewhere.
inline constexpr int kOnNoLine = -1, kOutsideMenu = -2;
int MenuLineAt(HWND menuWindow, POINT screen);
void RegisterMenuWindowClass();

}  // namespace host::win
