// The system's two modal boxes: the error box and the information box, each
// with one "OK" button and a short fixed text.
#pragma once

#include <string_view>

#include "platform/types.h"

// Caption "Fehler", error icon.
void ShowErrorBox(std::u16string_view text, HWND owner = nullptr);
// Caption "Information", information icon.
void ShowInfoBox(std::u16string_view text, HWND owner = nullptr);
