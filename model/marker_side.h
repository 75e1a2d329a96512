// What the annotation model asks of the marker that owns it.
#pragma once

#include <string_view>

#include "platform/browser.h"
#include "platform/com.h"
#include "platform/types.h"

class aNote;

// Where the view of a document lies on the screen.
struct ScreenOrigin {
  LONG left = 0;
  LONG top = 0;
};

class MarkerSide {
 public:
  // The window that receives the browser toolbar's notifications: where the
  // private channel's messages go.
  virtual HWND toolbarOwnerWindow() = 0;
  // The explorer bar's window as its last MSG_BAR_SHOWN gave it; none before.
  virtual HWND barWnd() = 0;
  // The top-level web-browser object.
  virtual ComPtr<IWebBrowser2> webBrowser() = 0;
  // The web-browser object (top-level or frame) whose document is at the address.
  virtual ComPtr<IWebBrowser2> findFrame(std::u16string_view address) = 0;
  // The screen position of the view of the browser's document; (0, 0) for
  // none. A failing call raises ComError.
  virtual ScreenOrigin documentScreenOrigin(IWebBrowser2* browser) = 0;
  // Opens the window of a note; does nothing for a mark.
  virtual void showNote(aNote& note) = 0;

 protected:
  ~MarkerSide() = default;
};
