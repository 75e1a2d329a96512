// Turns the window's current text selection into a mark or a note.
#pragma once

#include <string_view>

class MarkingSide;

// kind: "MARK001", "MARK002" or "NOTE001". Failures after the annotation
// was made are raised to the caller once the selection has been emptied.
void MarkSelection(MarkingSide& marker, std::string_view kind);
