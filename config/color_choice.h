// A colour-choice dialog that keeps its current colour between runs.
#pragma once

#include "config/color_text.h"
#include "platform/window.h"

class TColorChoice {
 public:
  COLORREF color = COLOR_NONE;
  // Opens the system's colour dialog fully, any colour allowed, on the current
  // colour; an OK there replaces it, a cancel leaves it. Answers whether OK.
  bool Execute(HWND owner);
};
