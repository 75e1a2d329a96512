// What the dialog files share inside the host.
#pragma once

#include "platform/dialog.h"

namespace host::win {

inline constexpr const char* kDialogClass = "#32770";
void RegisterDialogClass();

// Check boxes and group boxes are BUTTON windows, rectangles and frames
// STATIC windows: the classes' procedures hand those styles to these.
bool IsCheckBoxStyle(DWORD style);
LRESULT CheckBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l);
bool IsFrameStaticStyle(DWORD style);
LRESULT FrameStaticProc(HWND h, UINT msg, WPARAM w, LPARAM l);

// Whether a person uses the desktop (modal UI then waits for input).
bool IsInteractive();
// A dialog came up that no driver answered.
void NoteUnexpectedDialog(HWND dialog);

}  // namespace host::win
