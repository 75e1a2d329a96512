// Depth-first walks over the frames of a browser window.
#include "helper/frame_enum.h"

#include <algorithm>

#include "settings/message_boxes.h"

namespace {

// The enumerator over the document's embedded objects, or a message and none.
ComPtr<IEnumUnknown> EmbeddedObjects(IDispatch* document, std::u16string_view noContainerText,
                                     std::u16string_view noEnumeratorText) {
  ComPtr<IOleContainer> container = ComPtr<IDispatch>(document).Query<IOleContainer>();
  if (!container) {
    ShowInfoBox(noContainerText);
    return nullptr;
  }
  ComPtr<IEnumUnknown> objects;
  try {
    objects = container->EnumObjects(OLECONTF_EMBEDDINGS);
  } catch (const ComError&) {
  }
  if (!objects) ShowInfoBox(noEnumeratorText);
  return objects;
}

// The next object of the enumeration; false when the enumerator answers
// anything but S_OK.
bool NextObject(IEnumUnknown* objects, ComPtr<IUnknown>* object) {
  IUnknown* raw = nullptr;
  ULONG fetched = 0;
  const HRESULT hr = objects->Next(1, &raw, &fetched);
  *object = ComPtr<IUnknown>::Attach(raw);
  // raw starts null, so a fetch that returns nothing leaves *object empty; S_FALSE at the end of
  // the enumeration stops the caller's loop.
  return hr == S_OK;
}

// Recurses depth-first in enumeration order and overwrites result at each document whose selection
// type is TEXT, so the document visited last wins. A browser without a document ends its branch
// quietly, and a ComError from either getter is swallowed.
void VisitSelections(IWebBrowser2* browser, TextSelection* result) {
  ComPtr<IDispatch> document;
  try {
    document = browser->get_Document();
  } catch (const ComError&) {
  }
  if (!document) return;
  if (auto html = document.Query<IHTMLDocument2>()) {
    ComPtr<IHTMLSelectionObject> selection;
    try {
      selection = html->get_selection();
    } catch (const ComError&) {
    }
    if (selection) {
      std::u16string type = selection->get_type();
      // Upper-cases ASCII letters only, so "Text" or "text" matches as well as "TEXT".
      std::transform(type.begin(), type.end(), type.begin(),
                     [](char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; });
      if (type == u"TEXT") {
        result->selection = selection;
        // The address is that of the browser object owning this document, so for a selection
        // inside a frame it is the frame's URL, not the top page's.
        result->address = browser->get_LocationURL();
      }
    }
  }
  ComPtr<IEnumUnknown> objects =
      EmbeddedObjects(document.Get(), u"Internal error 131", u"Internal error 132");
  if (!objects) return;
  ComPtr<IUnknown> object;
  while (NextObject(objects.Get(), &object)) {
    if (!object) {
      ShowInfoBox(u"=nil");
      continue;
    }
    // Embedded objects that are not browser objects are skipped without a message, unlike in
    // findFrame.
    if (auto frame = object.Query<IWebBrowser2>()) VisitSelections(frame.Get(), result);
  }
}

}  // namespace

// The start's own address is compared before its document is enumerated, so a match on the start
// shows no message even when its document holds non-browser objects. The loop stops at the first
// subtree that yields a match.
ComPtr<IWebBrowser2> frameEnum::findFrame(IWebBrowser2* start, std::u16string_view address) {
  ComPtr<IWebBrowser2> result;
  if (!start) return result;
  ComPtr<IDispatch> document = start->get_Document();
  // A browser with no document is never matched, even when its address equals the one sought.
  if (!document) return result;
  // Exact comparison: a missing last character, an added fragment or different letter case each
  // fail to match.
  if (start->get_LocationURL() == address) return ComPtr<IWebBrowser2>(start);
  ComPtr<IEnumUnknown> objects =
      EmbeddedObjects(document.Get(), u"Internal error 0131", u"Internal error 0132");
  if (!objects) return result;
  ComPtr<IUnknown> object;
  while (!result && NextObject(objects.Get(), &object)) {
    if (!object) {
      ShowInfoBox(u"=nil");
    } else if (auto frame = object.Query<IWebBrowser2>()) {
      result = findFrame(frame.Get(), address);
    } else {
      // Shown once by every call that enumerates this document, so two walks that pass the same
      // object show it twice.
      ShowInfoBox(u"Internal error 0137");
    }
  }
  return result;
}

// Gives (0, 0) for a null browser or a document that is not an HTML document, and keeps (0, 0)
// when the window lacks IHTMLWindow3.
frameEnum::Origin frameEnum::documentScreenOrigin(IWebBrowser2* browser) {
  Origin origin;
  if (!browser) return origin;
  ComPtr<IDispatch> document = browser->get_Document();
  auto html = document.Query<IHTMLDocument2>();
  if (!html) return origin;
  ComPtr<IHTMLWindow2> window = html->get_parentWindow();
  if (auto window3 = window.Query<IHTMLWindow3>()) {
    origin.left = window3->get_screenLeft();
    origin.top = window3->get_screenTop();
  }
  return origin;
}

TextSelection findTextSelection(IWebBrowser2* webBrowser) {
  TextSelection result;
  // A busy browser gives an empty result without walking any frame.
  if (!webBrowser || webBrowser->get_Busy()) return result;
  VisitSelections(webBrowser, &result);
  return result;
}
