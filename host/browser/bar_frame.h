// The frame around an explorer bar: a caption strip with the bar's title and a
// close button above the band's own window, as the platform draws its bars.
#pragma once

#include "platform/window.h"

namespace host::browser {

inline constexpr int kBarCaptionHeight = 20;

// The "BaseBar" class of the bar area.
void RegisterBarFrameClass();

// Where the band's window goes in a bar area of this client size.
RECT BandRect(int width, int height);

// The close button's rectangle in a bar area this wide.
RECT BarCloseBox(int width);

}  // namespace host::browser
