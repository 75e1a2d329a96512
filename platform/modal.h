// Modal message boxes and the single-line input box.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal message box and answers the button chosen.
int MessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);

// Shows the modal single-line input box with the answer pre-filled; confirming
// answers the edited text, cancelling the pre-filled answer.
std::u16string InputBox(std::u16string_view caption, std::u16string_view prompt,
                        std::u16string_view preset);
