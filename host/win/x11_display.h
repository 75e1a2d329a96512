// The desktop on a real X display: top-level windows shown as X windows, X input as messages.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace host::win {

class X11Display {
 public:
  // Connects to $DISPLAY for the calling thread, whose loop then waits on the
  // connection; null with the reason in `error` when there is no display.
  static std::unique_ptr<X11Display> Open(std::string* error);
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // The connection broke (the server ended, the link went): from then on nothing is sent to
  // the display and the loop no longer waits on it. `then` runs once, on the display's thread,
  // when that is found, from inside the loop's wait (so it may only post messages and set state).
  bool lost() const;
  void OnLost(std::function<void()> then);

  class Impl;

 private:
  explicit X11Display(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::win
