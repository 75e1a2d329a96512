// The walks over a browser window's frame tree: the browser object of an
// address, the document that holds the text selection, a document's screen origin.
#pragma once

#include <string>
#include <string_view>

#include "marking/marking_side.h"
#include "model/marker_side.h"
#include "platform/browser.h"
#include "platform/com.h"
#include "platform/page.h"

// A class of operations only; it is never instantiated.
class frameEnum {
 public:
  frameEnum() = delete;

  // The browser object, `start` or one of its frames at any depth, whose
  // LocationURL equals the address exactly; none when there is none.
  static ComPtr<IWebBrowser2> findFrame(IWebBrowser2* start, std::u16string_view address);

  // The screen position of the view of the browser's document; (0, 0) for
  // none. A failing call raises ComError.
  using Origin = ScreenOrigin;
  static Origin documentScreenOrigin(IWebBrowser2* browser);
};

// Visits the browser object and all its frames; when several documents hold
// a text selection, the one visited last wins.
TextSelection findTextSelection(IWebBrowser2* webBrowser);

// A marker's side over a browser window's frames, for what stands in for the
// marker (tests, benchmarks): no channel, no bar, and notes shown as the
// deriving class chooses.
class FrameSide : public MarkerSide {
 public:
  HWND toolbarOwnerWindow() override { return owner; }
  HWND barWnd() override { return bar; }
  ComPtr<IWebBrowser2> webBrowser() override { return top; }
  ComPtr<IWebBrowser2> findFrame(std::u16string_view address) override {
    return frameEnum::findFrame(top.Get(), address);
  }
  ScreenOrigin documentScreenOrigin(IWebBrowser2* browser) override {
    return frameEnum::documentScreenOrigin(browser);
  }

  HWND owner = nullptr;
  HWND bar = nullptr;
  ComPtr<IWebBrowser2> top;

 protected:
  ~FrameSide() = default;
};
