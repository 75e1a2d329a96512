// Common controls: the multi-line edit, the toolbar, tooltips and image lists.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/window.h"

// ---- Toolbar messages ----------------------------------------------------------

inline constexpr UINT TB_SETPARENT = WM_USER + 37;  // answers the previous notification window
