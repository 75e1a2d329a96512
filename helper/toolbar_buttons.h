// The marker's three buttons on the browser's toolbar: their descriptions
// (shared by the markers of one thread), inserting them where the user left
// them, and the toolbar's customisation notifications.
#pragma once

#include <array>
#include <cstdint>

#include "platform/controls.h"
#include "platform/window.h"

// The commands, at once toolbar commands, menu items and icon numbers.
inline constexpr int kCmdMarkerPen = 12366;
inline constexpr int kCmdNotePen = 12368;
inline constexpr int kCmdBar = 12370;
inline constexpr int kCmdOnlineHelp = 12372;
inline constexpr int kCmdSendByMail = 12374;

// A saved position that was never saved, and one the user removed.
inline constexpr std::int32_t kNeverSaved = -2;
inline constexpr std::int32_t kRemoved = -1;

struct ToolbarButtonSlot {
  TBBUTTON button;
  std::int32_t toolbarIndex = 0;
  std::int32_t savedPosition = kNeverSaved;
};

struct ToolbarButtons {
  std::array<ToolbarButtonSlot, 3> slots;
  HIMAGELIST imageList = nullptr;   // the toolbar's normal image list as last seen
  std::int32_t stringBase = 20000;  // labels are string resources stringBase + command
};

// The buttons of this thread.
ToolbarButtons& ThreadToolbarButtons();

// Reads the saved positions and sets commands, states and styles.
void PrepareToolbarButtons();
// Inserts the buttons (and, when nothing was saved yet, a separator before
// them); a base of 0 keeps the thread's string base.
void InsertToolbarButtons(HWND toolbar, std::int32_t base);
// Inserts one button by its saved position and answers its description.
TBBUTTON InsertToolbarButton(std::int32_t base, HWND toolbar, int command, BYTE state, BYTE style,
                             std::int32_t& toolbarIndex, std::int32_t& savedPosition);
// Writes the positions so that inserting the buttons in order puts each back.
void SaveButtonPositions();
// A toolbar notification: the answer, or -1 when it is none of the buttons' business.
LRESULT HandleToolbarNotify(HWND toolbar, const NMHDR* notification, HWND owner);
