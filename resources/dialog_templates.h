// The dialog templates both deliverables carry, and the module that holds them.
#pragma once

#include "platform/dialog.h"

inline constexpr UINT kMarkerStyleTemplate = 200;
inline constexpr UINT kNoteStyleTemplate = 300;

// The module of the string table, with the dialog templates registered the first time.
HINSTANCE DialogModule();
