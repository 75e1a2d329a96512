// Drawing: device contexts, pens, brushes, fonts, text, icons and image lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- Device contexts --------------------------------------------------------------

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
};

// A context for the client area; ReleaseDC ends it.
HDC GetDC(HWND hwnd);
// A context for the whole window, frame included.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Erases (WM_ERASEBKGND) when asked and validates the update area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A memory context for drawing off screen; DeleteDC ends it.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

inline constexpr int LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12;
int GetDeviceCaps(HDC hdc, int index);  // 96 dpi, 1280 x 1024, 32 bits

// ---- Objects -----------------------------------------------------------------------

inline constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5;
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

inline constexpr int FW_NORMAL = 400, FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1, ANSI_CHARSET = 0;
inline constexpr BYTE FF_SWISS = 0x20, FF_ROMAN = 0x10, FF_MODERN = 0x30;
struct LOGFONT {
  LONG lfHeight = 0;  // negative: character height; positive: cell height
  LONG lfWidth = 0, lfEscapement = 0, lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0;
  BYTE lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
HFONT CreateFontIndirect(const LOGFONT* lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, std::string_view face);

// Handles of any drawing object convert to and from HGDIOBJ.
template <class H>
inline HGDIOBJ ToGdiObj(H h) {
  return HandleFromValue<HGDIOBJ>(HandleValue(h));
}
template <class H>
inline H FromGdiObj(HGDIOBJ h) {
  return HandleFromValue<H>(HandleValue(h));
}
// Answers the object of the same kind that was selected before; null for a
// dead object or context.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// FALSE for a dead object; an object still selected into a context is not deleted.
BOOL DeleteObject(HGDIOBJ obj);
inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, BLACK_BRUSH = 4,
                     NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, SYSTEM_FONT = 13,
                     DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);

// ---- Colours -------------------------------------------------------------------------

inline constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
                     COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5,
                     COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
                     COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_HIGHLIGHT = 13,
                     COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
                     COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19,
                     COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_INFOTEXT = 23,
                     COLOR_INFOBK = 24;
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// ---- Drawing -------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);
// Outlined with the pen, filled with the brush; right and bottom excluded.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
inline constexpr UINT TA_LEFT = 0, TA_TOP = 0, TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6,
                      TA_BOTTOM = 8, TA_BASELINE = 24;
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// ANSI text of the code page, and wide text.
BOOL TextOut(HDC hdc, int x, int y, std::string_view text);
BOOL TextOutW(HDC hdc, int x, int y, std::u16string_view text);
inline constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2,
                      DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                      DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
                      DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
// Answers the height of the text drawn; with DT_CALCRECT it measures only and
// sets the rectangle's right and bottom.
int DrawText(HDC hdc, std::string_view text, RECT* rect, UINT format);
int DrawTextW(HDC hdc, std::u16string_view text, RECT* rect, UINT format);

struct TEXTMETRIC {
  LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  LONG tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
  BYTE tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0;
};
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
BOOL GetTextExtentPoint32(HDC hdc, std::string_view text, SIZE* size);
BOOL GetTextExtentPoint32W(HDC hdc, std::u16string_view text, SIZE* size);

int MulDiv(int number, int numerator, int denominator);

// ---- Icons and image lists ------------------------------------------------------------

// One picture of an icon resource: straight (not premultiplied) 0xAARRGGBB pixels, row by row.
struct IconImage {
  int width = 0, height = 0;
  const std::uint32_t* pixels = nullptr;
};
// An icon resource of a module: one or more pictures of different sizes.
struct IconResource {
  UINT id = 0;
  const IconImage* images = nullptr;
  std::size_t count = 0;
};
// A module carries its icons; it registers them when loaded (like its string table).
void RegisterIconTable(HINSTANCE module, const IconResource* table, std::size_t count);
void UnregisterIconTable(HINSTANCE module);

inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0, LR_DEFAULTSIZE = 0x40, LR_SHARED = 0x8000;
// The picture of the resource nearest the size asked (0: its first picture).
HICON LoadImage(HINSTANCE module, UINT id, UINT type, int cx, int cy, UINT flags);
HICON LoadIcon(HINSTANCE module, UINT id);
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
inline constexpr UINT DI_NORMAL = 3;
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker,
                UINT flags);
