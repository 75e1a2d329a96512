// The pictures of the marker's three toolbar buttons, normal and hot.
#pragma once

#include <cstddef>

#include "platform/gdi.h"

// Icon resources 12366 to 12371, each with pictures of 16 x 16 and 20 x 20
// pixels in the 16-colour palette and of 20 x 20 and 24 x 24 pixels in full colour.
const IconResource* ToolbarIconTable();
std::size_t ToolbarIconCount();
