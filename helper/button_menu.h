// The drop-down menu of the marker's bar button and its status-bar help.
#pragma once

#include "platform/browser.h"
#include "platform/window.h"

// Shows the menu (show bar, send by e-mail, online help) at a screen point;
// the chosen item arrives at the owner as WM_COMMAND.
void ShowButtonMenu(HWND owner, POINT at);
// The status-bar help of a highlighted menu item (item 0: none).
void ShowMenuHelp(IShellBrowser* browser, UINT item);
