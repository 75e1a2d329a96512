// What the window system needs from drawing: surfaces, erasing, frames, fonts pinned for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"

typedef struct _cairo cairo_t;

namespace host::win {

struct Window;

// Fills the client area with the class brush; false when the class has none.
bool EraseWithClassBrush(HWND hwnd, HDC hdc);
// The default WM_PAINT: validates without drawing.
void PaintNothing(HWND hwnd);
// The default WM_NCPAINT: border and caption.
void PaintFrame(HWND hwnd);
HBRUSH DefaultControlBrush(UINT ctlColorMessage);

// The file that a face of the platform is drawn from (after the host's face
// mapping and fontconfig's matching); tests pin their fonts with it.
std::string FontFileFor(const std::string& face, bool bold, bool italic);

// Draws a window with its children at its place on the screen, as the
// desktop's picture shows it; under the lock.
void ComposeWindow(cairo_t* cr, const Window& w);

// The cairo context behind a device context (for the host's own controls).
cairo_t* CairoOf(HDC hdc);

}  // namespace host::win
