// The clipboard of the desktop the host runs on, shared with its other programs.
#pragma once

#include <optional>
#include <string>

namespace host::win {

class DesktopClipboard {
 public:
  virtual ~DesktopClipboard() = default;
  // Text copied or cut in an edit field: the desktop's clipboard holds it from now on.
  virtual void Own(const std::u16string& text) = 0;
  // What the desktop's clipboard holds as text ("" when it holds none); nullopt when it
  // cannot be asked from here, so the host's own clipboard serves.
  virtual std::optional<std::u16string> Text() = 0;
};

// Installs the desktop's clipboard (not owned; null: the host keeps its own). Returns the
// previous one.
DesktopClipboard* SetDesktopClipboard(DesktopClipboard* clipboard);

}  // namespace host::win
