// Common controls: buttons, the multi-line edit, the toolbar, tooltips and image lists.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/window.h"

using INT_PTR = std::intptr_t;

struct INITCOMMONCONTROLSEX {
  DWORD dwSize = sizeof(INITCOMMONCONTROLSEX);
  DWORD dwICC = 0;
};
// ICC_WIN95_CLASSES (0xFF) already contains ICC_BAR_CLASSES (0x4), and ICC_ALL_CLASSES (0xFFFF)
// contains both, so OR-ing them together changes nothing.
inline constexpr DWORD ICC_WIN95_CLASSES = 0xFF, ICC_BAR_CLASSES = 0x4, ICC_ALL_CLASSES = 0xFFFF;
// Registers the control classes (they are also there without it).
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);
void InitCommonControls();

inline constexpr const char* WC_BUTTON = "BUTTON";
inline constexpr const char* WC_STATIC = "STATIC";
inline constexpr const char* WC_EDIT = "EDIT";
inline constexpr const char* TOOLBARCLASSNAME = "ToolbarWindow32";
inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";

// ---- Buttons and statics ---------------------------------------------------------

inline constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1;
inline constexpr WORD BN_CLICKED = 0;
// SS_LEFT is zero and SS_ICON (0x3) shares bits with SS_CENTER (0x1), so static kinds are values
// in a field; mask with SS_TYPEMASK before comparing.
inline constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_ICON = 0x3;

// ---- Edit ------------------------------------------------------------------------

inline constexpr DWORD ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40,
                       ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000;

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETRECT = 0x00B2;
inline constexpr UINT EM_SETRECT = 0x00B3;
inline constexpr UINT EM_SETRECTNP = 0x00B4;
inline constexpr UINT EM_SCROLL = 0x00B5;
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;
// Declared out of numeric order: EM_LINEFROMCHAR (0x00C9) comes before EM_REPLACESEL (0x00C2) and
// EM_LIMITTEXT (0x00C5).
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
// An alias with the same number as EM_LIMITTEXT, so a message switch may list only one of them;
// two case labels would not compile.
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Most codes keep the low byte zero; EN_MAXTEXT (0x0501) and the two scroll codes (0x0601, 0x0602)
// use it, so compare whole values, not the high byte.
inline constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300,
                      EN_UPDATE = 0x0400, EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601,
                      EN_VSCROLL = 0x0602;
// Typed as WPARAM because they travel as the wParam of a scrolling message such as EM_SCROLL;
// values 0 to 3 only.
inline constexpr WPARAM SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3;

// ---- Image lists -----------------------------------------------------------------

inline constexpr UINT ILC_MASK = 0x1, ILC_COLOR4 = 0x4, ILC_COLOR24 = 0x18, ILC_COLOR32 = 0x20;
inline constexpr UINT ILD_NORMAL = 0x0, ILD_TRANSPARENT = 0x1;
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Appends (index -1) or replaces a picture from an icon; answers its index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// The index -1 makes ImageList_ReplaceIcon append, so the answer is the new picture's index, or -1
// when adding fails.
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  return ImageList_ReplaceIcon(list, -1, icon);
}
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);

// ---- Toolbar ---------------------------------------------------------------------

inline constexpr BYTE TBSTATE_CHECKED = 0x01, TBSTATE_PRESSED = 0x02, TBSTATE_ENABLED = 0x04,
                      TBSTATE_HIDDEN = 0x08;
// Per-button styles for TBBUTTON::fsStyle; TBSTYLE_BUTTON is zero, so a plain button is recognised
// by the absence of TBSTYLE_SEP, TBSTYLE_CHECK and TBSTYLE_DROPDOWN, not by a bit test.
inline constexpr BYTE TBSTYLE_BUTTON = 0x00, TBSTYLE_SEP = 0x01, TBSTYLE_CHECK = 0x02,
                      TBSTYLE_GROUP = 0x04, TBSTYLE_DROPDOWN = 0x08;
// Window styles of the toolbar itself, held in a DWORD, distinct from the BYTE button styles above
// despite the shared TBSTYLE_ prefix.
inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100, TBSTYLE_FLAT = 0x0800, TBSTYLE_LIST = 0x1000,
                       CCS_ADJUSTABLE = 0x0020, CCS_NODIVIDER = 0x0040;

// One button as given to TB_ADDBUTTONS or TB_INSERTBUTTON; fsState takes TBSTATE_ bits and fsStyle
// the BYTE TBSTYLE_ values.
struct TBBUTTON {
  int iBitmap = 0;
  int idCommand = 0;
  BYTE fsState = 0;
  BYTE fsStyle = 0;
  BYTE bReserved[2] = {};
  UINT_PTR dwData = 0;
  INT_PTR iString = 0;  // a string index, or -1 for none
};

// Toolbar and tooltip messages share the WM_USER range (TB_ENABLEBUTTON and TTM_ACTIVATE are both
// WM_USER + 1), so a message's meaning depends on the receiving window's class.
inline constexpr UINT TB_ENABLEBUTTON = WM_USER + 1;
inline constexpr UINT TB_CHECKBUTTON = WM_USER + 2;
inline constexpr UINT TB_PRESSBUTTON = WM_USER + 3;
inline constexpr UINT TB_HIDEBUTTON = WM_USER + 4;
inline constexpr UINT TB_ISBUTTONCHECKED = WM_USER + 10;
inline constexpr UINT TB_SETSTATE = WM_USER + 17;
inline constexpr UINT TB_GETSTATE = WM_USER + 18;
inline constexpr UINT TB_ADDBUTTONS = WM_USER + 20;
inline constexpr UINT TB_INSERTBUTTON = WM_USER + 21;
inline constexpr UINT TB_DELETEBUTTON = WM_USER + 22;
inline constexpr UINT TB_GETBUTTON = WM_USER + 23;
inline constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;
inline constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
inline constexpr UINT TB_CUSTOMIZE = WM_USER + 27;
inline constexpr UINT TB_ADDSTRING = WM_USER + 28;
inline constexpr UINT TB_GETITEMRECT = WM_USER + 29;
inline constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
inline constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
inline constexpr UINT TB_SETBITMAPSIZE = WM_USER + 32;
inline constexpr UINT TB_AUTOSIZE = WM_USER + 33;
inline constexpr UINT TB_GETTOOLTIPS = WM_USER + 35;
inline constexpr UINT TB_SETPARENT = WM_USER + 37;  // answers the previous notification window
inline constexpr UINT TB_SETIMAGELIST = WM_USER + 48;
inline constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
inline constexpr UINT TB_GETRECT = WM_USER + 51;  // by command
inline constexpr UINT TB_SETHOTIMAGELIST = WM_USER + 52;
inline constexpr UINT TB_GETHOTIMAGELIST = WM_USER + 53;
inline constexpr UINT TB_GETBUTTONSIZE = WM_USER + 58;

// Notification codes are negative; the ANSI request (-700) and the wide request (-720) ask for the
// same button information in different character sets.
inline constexpr int TBN_GETBUTTONINFOA = -700;
inline constexpr int TBN_BEGINADJUST = -703;
inline constexpr int TBN_ENDADJUST = -704;
inline constexpr int TBN_RESET = -705;
inline constexpr int TBN_QUERYINSERT = -706;
inline constexpr int TBN_QUERYDELETE = -707;
inline constexpr int TBN_TOOLBARCHANGE = -708;
inline constexpr int TBN_DROPDOWN = -710;
inline constexpr int TBN_DELETINGBUTTON = -715;
inline constexpr int TBN_GETBUTTONINFOW = -720;
inline constexpr LRESULT TBDDRET_DEFAULT = 0;

// hdr comes first, so an NMHDR pointer whose code is a TBN_ value addresses the start of this
// structure.
struct NMTOOLBAR {
  NMHDR hdr;
  int iItem = 0;
  TBBUTTON tbButton;
  int cchText = 0;
  char* pszText = nullptr;
  RECT rcButton;
};

// ---- Tooltips --------------------------------------------------------------------

inline constexpr DWORD TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02;
inline constexpr UINT TTF_IDISHWND = 0x0001, TTF_SUBCLASS = 0x0010;
// cbSize defaults to the structure's own size; with TTF_IDISHWND in uFlags, uId carries a window
// handle instead of a tool number.
struct TOOLINFO {
  UINT cbSize = sizeof(TOOLINFO);
  UINT uFlags = 0;
  HWND hwnd = nullptr;
  UINT_PTR uId = 0;
  RECT rect;
  HINSTANCE hinst = nullptr;
  char* lpszText = nullptr;  // ANSI
  LPARAM lParam = 0;
};
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
inline constexpr UINT TTM_DELTOOLA = WM_USER + 5;
inline constexpr UINT TTM_NEWTOOLRECTA = WM_USER + 6;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_POP = WM_USER + 28;
// The wParam of TTM_SETDELAYTIME that selects the initial delay.
inline constexpr WPARAM TTDT_INITIAL = 3;
