// The X selection CLIPBOARD as the edit fields' clipboard.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "host/win/desktop_clipboard.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace host::win {

class X11Clipboard final : public DesktopClipboard {
 public:
  // `other` takes the events that arrive while waiting for another program's answer, for
  // the display's loop to handle later; `lost` tells that the connection has broken.
  X11Clipboard(Display* dpy, std::function<void(XEvent&)> other, std::function<bool()> lost);
  ~X11Clipboard() override;
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Requests from other programs, and the news that one of them took the clipboard over;
  // false for an event that is not the clipboard's.
  bool Handle(XEvent& e);

  void Own(const std::u16string& text) override;
  std::optional<std::u16string> Text() override;

  // How long another program may take to answer.
  static constexpr std::chrono::milliseconds kAnswerTime{2000};

 private:
  struct Atoms;
  std::optional<std::string> Convert(unsigned long target);
  bool Answered(XEvent& e) const;

  Display* dpy_;
  unsigned long window_ = 0;
  std::unique_ptr<Atoms> atoms_;
  std::function<void(XEvent&)> other_;
  std::function<bool()> lost_;
  std::thread::id thread_;
  std::u16string text_;
  bool owned_ = false;
};

}  // namespace host::win
