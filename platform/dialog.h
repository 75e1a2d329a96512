// Dialogs from templates in dialog units, the dialog manager and the controls dialogs use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/modal.h"
#include "platform/window.h"

using INT_PTR = std::intptr_t;

// ---- Templates ---------------------------------------------------------------------

inline constexpr DWORD DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_CENTER = 0x800,
                       DS_CENTERMOUSE = 0x1000, DS_CONTEXTHELP = 0x2000;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;

// One control of a template: class, text, styles and its rectangle in dialog units.
struct DialogItemTemplate {
  const char* className = "";
  const char* text = "";
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
};

// A dialog: its own rectangle in dialog units, caption, font (face and
// points, whose base units measure the dialog units) and its controls in
// creation order.
struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  const char* caption = "";
  const char* fontFace = "MS Sans Serif";
  WORD pointSize = 8;
  const DialogItemTemplate* items = nullptr;
  std::size_t itemCount = 0;
};

// A module carries its dialog templates as it carries its string table.
struct DialogResource {
  UINT id;
  const DialogTemplate* dialog;
};
void RegisterDialogTable(HINSTANCE module, const DialogResource* table, std::size_t count);
void UnregisterDialogTable(HINSTANCE module);

// ---- Running dialogs ---------------------------------------------------------------

// A dialog procedure answers TRUE for a message it handled and FALSE to let
// the dialog's default handling have it; for WM_CTLCOLOR* it answers the brush.
using DLGPROC = WNDPROC;

// Runs a modal dialog from the module's template; answers the value given to
// EndDialog, or -1 when the template or a control's class is missing.
INT_PTR DialogBoxParam(HINSTANCE module, UINT templateId, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE module, const DialogTemplate* dialog, HWND owner,
                               DLGPROC proc, LPARAM param);
// Marks the modal dialog as ended; it closes when its loop regains control.
BOOL EndDialog(HWND dialog, INT_PTR result);
// From dialog units of the dialog's font to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

// Keyboard handling of a dialog (or of any window holding controls): Tab and
// Shift+Tab, Enter for the default button, Escape, F1 and mnemonics. TRUE when
// the message was the dialog's and has been handled.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The next (or previous) control with WS_TABSTOP, visible and enabled, in
// creation order, entering children with WS_EX_CONTROLPARENT.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemText(HWND dialog, int id, std::string_view text);
std::string GetDlgItemText(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;
inline constexpr int IDABORT = 3, IDRETRY = 4, IDIGNORE = 5;

inline constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4,
                         DLGC_HASSETSEL = 0x8, DLGC_DEFPUSHBUTTON = 0x10,
                         DLGC_UNDEFPUSHBUTTON = 0x20, DLGC_RADIOBUTTON = 0x40,
                         DLGC_WANTCHARS = 0x80, DLGC_STATIC = 0x100, DLGC_BUTTON = 0x2000;

// ---- Help ----------------------------------------------------------------------------

inline constexpr UINT WM_HELP = 0x0053;
inline constexpr BYTE VK_F1 = 0x70;
inline constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;
struct HELPINFO {
  UINT cbSize = sizeof(HELPINFO);
  int iContextType = HELPINFO_WINDOW;
  int iCtrlId = 0;
  HWND hItemHandle = nullptr;
  DWORD dwContextId = 0;
  POINT MousePos;
};
// The help context of a window, sent in HELPINFO by F1 and the caption's help button.
BOOL SetWindowContextHelpId(HWND hwnd, DWORD context);
DWORD GetWindowContextHelpId(HWND hwnd);

// ---- Controls of dialogs -----------------------------------------------------------

inline constexpr DWORD BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_CLICK = 0x00F5;
inline constexpr UINT BST_UNCHECKED = 0, BST_CHECKED = 1;
inline constexpr DWORD SS_BLACKRECT = 0x4, SS_GRAYRECT = 0x5, SS_BLACKFRAME = 0x7,
                       SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80;
