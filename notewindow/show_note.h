// Which form a note's window takes when the note is shown, and where it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/a_note.h"
#include "model/marker_side.h"
#include "platform/gdi.h"

// What the marker hands over for showing a note.
struct NoteShowing {
  bool barVisible = false;
  HWND barWnd = nullptr;
  HWND frameWindow = nullptr;
  HWND documentWindow = nullptr;
  std::string noteColour;  // "#RRGGBB"
  HFONT noteFont = nullptr;
};

// Left, top, width and height on the screen.
struct PopupPlace {
  LONG x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PopupPlace&, const PopupPlace&) = default;
};

// Opens the note's floating window (bar closed) or its docked window (bar
// shown); does nothing for a mark.
void showNote(aNote& note, const NoteShowing& showing);

// Where a floating window of W x H goes beside the text of annotation
// `number`; none when the frame or its document cannot be reached.
std::optional<PopupPlace> placePopup(std::u16string_view frameAddress, std::int32_t number,
                                     LONG width, LONG height, MarkerSide& marker,
                                     HWND documentWindow);

// The geometry of placePopup: the text's box on the screen (not yet clipped),
// the page window's rectangle, the cursor and the full-screen size.
PopupPlace PlaceBesideText(RECT text, const RECT& view, POINT cursor, LONG width, LONG height,
                           SIZE fullScreen);

// The size a floating window opens with: the remembered one, 200 for none,
// and no larger than the full screen.
SIZE FloatingSize(const NoteRect& remembered, SIZE fullScreen);

// Where a floating window goes when its note's text cannot be found: at the
// cursor, moved in so that it lies on the screen.
PopupPlace PlaceAtCursor(POINT cursor, LONG width, LONG height, SIZE fullScreen);
