// Popup menus worked by a person's mouse and keyboard, as the platform's menu loop works them.
#pragma once

#include "host/win/window_testing.h"

namespace host::win {

// Runs the menu's own loop until an item is chosen or the menus are dismissed: the pointer
// highlights the line under it, a button released on a line chooses it (a submenu's line
// opens the submenu), a button pressed outside every open menu cancels; Up and Down move the
// highlight, Enter or Right chooses it, Escape cancels. The menus also close when the person
// can no longer be asked (the display has gone).
void TrackMenuWithInput(MenuSession& menu);

}  // namespace host::win
