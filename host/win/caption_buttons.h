// The caption's buttons and the context-help mode that its help button starts.
#pragma once

#include "platform/window.h"

namespace host::win {

// In window coordinates; an empty rectangle where the window has no such button.
struct CaptionButtons {
  RECT close{};
  RECT help{};
};
// A captioned window with a system menu has a close button; one asking for context help
// (WS_EX_CONTEXTHELP) without minimise or maximise buttons has the help button beside it.
CaptionButtons CaptionButtonsOf(DWORD style, DWORD exStyle, int windowWidth);
// HTCLOSE or HTHELP for a point on a button, else HTNOWHERE.
LRESULT CaptionButtonHit(const CaptionButtons& buttons, POINT windowPoint);
void PaintCaptionButtons(HDC windowDC, const CaptionButtons& buttons);

// Context-help mode (SC_CONTEXTHELP): the pointer becomes the help pointer; the next left
// press on the window or one of its children sends that window WM_HELP; Escape, another
// button or a press anywhere else ends the mode without help.
void EnterContextHelp(HWND hwnd);
bool InContextHelp();
// Called by the input path first; answers whether the mode took the event.
bool ContextHelpButton(BYTE vk, bool down, POINT cursor);
bool ContextHelpKey(BYTE vk, bool up);

// Mouse-leave tracking: the input path names the window whose client area is under the
// pointer after each move (null for none).
void NoteWindowUnderPointer(HWND hwnd);

}  // namespace host::win
