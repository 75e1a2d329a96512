// Menus: popup menus, their items, and tracking a popup menu.
#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT MIIM_STATE = 0x001;
inline constexpr UINT MIIM_ID = 0x002;
inline constexpr UINT MIIM_SUBMENU = 0x004;
inline constexpr UINT MIIM_TYPE = 0x010;
inline constexpr UINT MIIM_DATA = 0x020;
inline constexpr UINT MIIM_STRING = 0x040;
inline constexpr UINT MIIM_FTYPE = 0x100;

inline constexpr UINT MFT_STRING = 0x0000;
inline constexpr UINT MFT_SEPARATOR = 0x0800;
inline constexpr UINT MFS_ENABLED = 0x0000;
inline constexpr UINT MFS_GRAYED = 0x0003;
inline constexpr UINT MFS_DISABLED = MFS_GRAYED;
inline constexpr UINT MFS_CHECKED = 0x0008;
inline constexpr UINT MFS_HILITE = 0x0080;

struct MENUITEMINFO {
  UINT cbSize = sizeof(MENUITEMINFO);
  UINT fMask = 0;
  UINT fType = 0;
  UINT fState = 0;
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  HBITMAP hbmpChecked = nullptr, hbmpUnchecked = nullptr;
  UINT_PTR dwItemData = 0;
  char* dwTypeData = nullptr;  // ANSI text; on reading, a buffer of cch + 1 characters
  UINT cch = 0;
};

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and its submenus; FALSE for a dead handle.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);  // -1 for a dead handle
// The command of the item at a position; -1 for a submenu or no such item.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);

// `item` is a position with MF_BYPOSITION, else a command (submenus are
// searched too); `id` is the command, or the submenu with MF_POPUP.
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT_PTR id, std::string_view text);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, std::string_view text);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
// Removes the item and destroys its submenu (DeleteMenu) or keeps it (RemoveMenu).
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Answer the previous state, or -1 (0xFFFFFFFF) when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
std::string GetMenuString(HMENU menu, UINT item, UINT flags);

inline constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_NONOTIFY = 0x0080,
                      TPM_RETURNCMD = 0x0100;
// Runs the menu as a nested modal loop with `owner` receiving WM_ENTERMENULOOP,
// WM_INITMENU, WM_INITMENUPOPUP (again for each submenu opened), WM_MENUSELECT
// whenever the highlight moves to another item, WM_UNINITMENUPOPUP as each
// menu closes (innermost first), WM_MENUSELECT with 0xFFFF and no menu,
// WM_EXITMENULOOP, then WM_COMMAND for the item chosen (posted), unless
// TPM_RETURNCMD asks for the command as the answer instead.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);
