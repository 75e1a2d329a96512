// Measuring, scrolling to, hovering over and deleting an annotation's elements.
#include "model/notes_in_page.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "bar/barutil.h"
#include "model/annotation_elements.h"
#include "settings/message_boxes.h"

namespace {

// The browser object of the annotation's frame; none when it is not loaded
// (a failing lookup counts as none).
ComPtr<IWebBrowser2> FrameOf(const aNote& note) {
  if (!note.doc || !note.doc->marker) return nullptr;
  try {
    return note.doc->marker->findFrame(note.frameAddress);
  } catch (const ComError&) {
    return nullptr;
  }
}

ComPtr<IHTMLDocument3> Document3Of(IWebBrowser2* browser) {
  return browser->get_Document().Query<IHTMLDocument3>();
}

}  // namespace

bool measureNote(myDoc& doc, std::int32_t number, NoteRect* rect) {
  aNote* note = doc.findByNumber(number);
  if (!note || !note->isNote()) return false;
  LONG left = 9999, top = 9999, right = 0, bottom = 0;
  ComPtr<IWebBrowser2> frame = FrameOf(*note);
  if (!frame) {
    ShowErrorBox(u"internal error 191");
    return false;
  }
  try {
    ForEachAnnotationElement(Document3Of(frame.Get()).Get(), number, [&](IDispatch* item) {
      auto element = ComPtr<IDispatch>(item).Query<IHTMLElement2>();
      if (!element) return;
      ComPtr<IHTMLRect> box = element->getBoundingClientRect();
      left = std::min(left, box->get_left());
      top = std::min(top, box->get_top());
      right = std::max(right, box->get_right());
      bottom = std::max(bottom, box->get_bottom());
    });
  } catch (const ComError&) {
    ShowErrorBox(u"internal error 7: getting IDs");
  }
  if (right != 0) right -= left;
  if (bottom != 0) bottom -= top;
  ScreenOrigin inFrame, inTop;
  try {
    inFrame = doc.marker->documentScreenOrigin(frame.Get());
    inTop = doc.marker->documentScreenOrigin(doc.marker->webBrowser().Get());
  } catch (const ComError&) {
    // A frame that went away while it was measured gives no position at all.
    return false;
  }
  rect->left = left + inFrame.left - inTop.left;
  rect->top = top + inFrame.top - inTop.top - 20;
  rect->width = right;
  rect->height = bottom;
  return true;
}

void scrollToNote(aNote& note, bool alignToTop) {
  ComPtr<IWebBrowser2> frame = FrameOf(note);
  if (!frame) {
    ShowErrorBox(u"internal error 192");
    return;
  }
  ComPtr<IHTMLDocument3> document;
  try {
    document = Document3Of(frame.Get());
  } catch (const ComError&) {
  }
  if (!document) return;
  ComPtr<IHTMLElement> topmost, bottommost;
  try {
    LONG smallestTop = std::numeric_limits<LONG>::max();
    LONG largestBottom = std::numeric_limits<LONG>::min();
    ForEachAnnotationElement(document.Get(), note.number, [&](IDispatch* item) {
      auto element2 = ComPtr<IDispatch>(item).Query<IHTMLElement2>();
      auto element = ComPtr<IDispatch>(item).Query<IHTMLElement>();
      if (!element2 || !element) return;
      ComPtr<IHTMLRect> box = element2->getBoundingClientRect();
      if (box->get_top() < smallestTop) {
        smallestTop = box->get_top();
        topmost = element;
      }
      if (box->get_bottom() > largestBottom) {
        largestBottom = box->get_bottom();
        bottommost = element;
      }
    });
  } catch (const ComError&) {
    ShowErrorBox(u"internal error 6: getting IDs");
    return;
  }
  if (alignToTop && topmost) topmost->scrollIntoView(true);
  if (!alignToTop && bottommost) bottommost->scrollIntoView(false);
}

std::int32_t NumberFromElementId(std::u16string_view id) {
  if (id.size() < 2) return 0;
  std::u16string_view digits = id.substr(1, 99);
  bool negative = false;
  if (digits.front() == u'+' || digits.front() == u'-') {
    negative = digits.front() == u'-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  std::int64_t value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

void showNoteAt(myDoc& doc, IHTMLElement* element) {
  if (!element) return;
  const std::int32_t number = NumberFromElementId(element->get_id());
  if (number != 0) doc.showNoteNumber(number);
}

void deleteAnnotation(aNote& note) {
  myDoc* doc = note.doc;
  if (note.barWindow) note.barWindow->close();
  if (doc && doc->popup && doc->popup->number() == note.number) doc->popup->close();

  ComPtr<IWebBrowser2> frame = FrameOf(note);
  if (!frame) {
    ShowErrorBox(u"internal error 191");
    return;
  }
  try {
    // Collected first: each replacement changes the live list of elements.
    // Only the annotation's own markup: the page may have an element with
    // that id or name, which must stay.
    const std::u16string id = AnnotationElementName(note.number);
    std::vector<ComPtr<IHTMLElement>> elements;
    ForEachAnnotationElement(Document3Of(frame.Get()).Get(), note.number, [&](IDispatch* item) {
      auto element = ComPtr<IDispatch>(item).Query<IHTMLElement>();
      if (element && element->get_tagName() == u"SPAN" && element->get_className() == note.kind &&
          element->get_id() == id)
        elements.push_back(element);
    });
    // Innermost first (document order puts the inner after the outer): an
    // outer one replaced first would take the inner one with it and leave
    // the inner reference detached, its markup still in the page.
    std::reverse(elements.begin(), elements.end());
    for (auto& element : elements) {
      std::u16string inner = element->get_innerHTML();
      // A leading blank would vanish at the start of the surrounding text.
      if (!inner.empty() && inner.front() == u' ') inner.replace(0, 1, u"&nbsp");
      element->put_outerHTML(inner);
    }
  } catch (const ComError&) {
    ShowErrorBox(u"internal error 5: getting IDs");
  }

  if (doc->marker)
    SendIfWindow(doc->marker->toolbarOwnerWindow(), MSG_ANNOTATION_REMOVED,
                 reinterpret_cast<LPARAM>(&note));
  note.kind = kDeletedKind;
  doc->compact();
  auto& list = doc->annotations;
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == &note; });
  if (at == list.end()) return;
  const auto index = static_cast<std::int32_t>(at - list.begin());
  if (NoteWindow* next = doc->nextNoteWindow(index)) next->layout(-1, -1, -1, -1);
  // Found again: laying out may have changed the list.
  at = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == &note; });
  if (at == list.end()) return;
  std::unique_ptr<aNote> removed = std::move(*at);
  list.erase(at);
  doc->measureAndSort();
}
