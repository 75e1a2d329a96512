// The tab control, and the panels and bevels that forms lay out on it.
#pragma once

#include <cstdint>

#include "platform/window.h"

inline constexpr const char* WC_TABCONTROL = "SysTabControl32";

inline constexpr DWORD TCS_HOTTRACK = 0x0040, TCS_FOCUSNEVER = 0x8000;

inline constexpr UINT TCIF_TEXT = 0x0001, TCIF_PARAM = 0x0008;
struct TCITEM {
  UINT mask = 0;
  DWORD dwState = 0;
  DWORD dwStateMask = 0;
  char* pszText = nullptr;  // ANSI
  int cchTextMax = 0;
  int iImage = -1;
  LPARAM lParam = 0;
};

inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_GETITEMA = TCM_FIRST + 5;
inline constexpr UINT TCM_SETITEMA = TCM_FIRST + 6;
inline constexpr UINT TCM_INSERTITEMA = TCM_FIRST + 7;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;  // sends no notification
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_GETHOTITEM = TCM_FIRST + 0x3F;  // host's own: the hot tab, or -1

// Sent to the parent as WM_NOTIFY; a nonzero answer to TCN_SELCHANGING keeps the tab.
inline constexpr int TCN_SELCHANGE = -551, TCN_SELCHANGING = -552;

// ---- Panels and bevels -------------------------------------------------------------
// A panel is a plain surface in the colour of button faces that holds controls;
// it passes its children's commands, notifications and colour questions on to
// its own parent, so the window that laid them out handles them.
inline constexpr const char* WC_PANEL = "MarginoPanel";

// A bevel is a sunken (or raised) line or frame drawn along the edges of its
// rectangle; it takes no input.
inline constexpr const char* WC_BEVEL = "MarginoBevel";
inline constexpr DWORD BVS_BOX = 0x0, BVS_FRAME = 0x1, BVS_TOPLINE = 0x2, BVS_BOTTOMLINE = 0x3,
                       BVS_LEFTLINE = 0x4, BVS_RIGHTLINE = 0x5, BVS_SHAPEMASK = 0xF,
                       BVS_RAISED = 0x10;
