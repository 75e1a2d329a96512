// The walks over a browser window's frame tree: the browser object of an
// address, the document that holds the text selection, a document's screen origin.
#pragma once

#include <string>
#include <string_view>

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
  struct Origin {
    LONG left = 0;
    LONG top = 0;
  };
  static Origin documentScreenOrigin(IWebBrowser2* browser);
};

// The current text selection of a browser window and the address of the
// document that holds it.
struct TextSelection {
  ComPtr<IHTMLSelectionObject> selection;  // none while busy or nothing is selected
  std::u16string address;
};

// Visits the browser object and all its frames; when several documents hold
// a text selection, the one visited last wins.
TextSelection findTextSelection(IWebBrowser2* webBrowser);
