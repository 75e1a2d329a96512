// What the annotation model asks of a note window; the note window class implements it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/types.h"

class NoteWindow {
 public:
  virtual ~NoteWindow() = default;

  // The number of the annotation the window shows.
  virtual std::int32_t number() const = 0;
  // The window itself; none before it is opened and after it is closed.
  virtual HWND window() const = 0;
  // The window's current text becomes its annotation's noteText.
  virtual void takeText() = 0;
  // Takes the text, destroys the window and frees this object through its
  // owner (the annotation's barWindow or the model's popup), which is cleared.
  // Nothing of the object may be used after the call.
  virtual void close() = 0;
  // Places and sizes the window; all four -1 lays it out again where it belongs.
  virtual void layout(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
};

using NoteWindowPtr = std::unique_ptr<NoteWindow>;
