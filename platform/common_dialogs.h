// The common colour and font dialogs, and help.
#pragma once

#include <string_view>

#include "platform/gdi.h"
#include "platform/window.h"

// ---- Colour --------------------------------------------------------------------------

inline constexpr DWORD CC_RGBINIT = 0x1, CC_FULLOPEN = 0x2, CC_PREVENTFULLOPEN = 0x4,
                       CC_SHOWHELP = 0x8, CC_SOLIDCOLOR = 0x80, CC_ANYCOLOR = 0x100;
struct CHOOSECOLOR {
  DWORD lStructSize = sizeof(CHOOSECOLOR);
  HWND hwndOwner = nullptr;
  COLORREF rgbResult = 0;
  COLORREF* lpCustColors = nullptr;  // 16 custom colours
  DWORD Flags = 0;
};
// Modal; TRUE and rgbResult set when the user chose a colour with OK.
BOOL ChooseColor(CHOOSECOLOR* cc);

// ---- Font ----------------------------------------------------------------------------

inline constexpr DWORD CF_SCREENFONTS = 0x1, CF_INITTOLOGFONTSTRUCT = 0x40, CF_LIMITSIZE = 0x2000,
                       CF_FORCEFONTEXIST = 0x10000, CF_SCRIPTSONLY = 0x400, CF_EFFECTS = 0x100;
struct CHOOSEFONT {
  DWORD lStructSize = sizeof(CHOOSEFONT);
  HWND hwndOwner = nullptr;
  LOGFONT* lpLogFont = nullptr;
  int iPointSize = 0;  // tenths of a point, set on return
  DWORD Flags = 0;
  COLORREF rgbColors = 0;
  int nSizeMin = 0, nSizeMax = 0;  // points, with CF_LIMITSIZE
};
// Modal; TRUE and the LOGFONT (and iPointSize) set when the user chose a font with OK.
BOOL ChooseFont(CHOOSEFONT* cf);

// ---- Help ----------------------------------------------------------------------------

inline constexpr UINT HELP_CONTEXT = 0x1, HELP_QUIT = 0x2, HELP_CONTEXTPOPUP = 0x8,
                      HELP_FINDER = 0xB;
// Shows the help file's topic for a context number.
BOOL WinHelp(HWND owner, std::string_view helpFile, UINT command, UINT_PTR data);
