// A font-choice dialog that keeps its current font between runs.
#pragma once

#include <string>

#include "platform/window.h"

class TFontChoice {
 public:
  std::string face;
  int size = 10;  // points
  bool bold = false;
  bool italic = false;
  // Opens the system's font dialog on the current font with sizes 6 to 14,
  // fonts of the ANSI character set that exist; an OK there replaces the font.
  bool Execute(HWND owner);
};
