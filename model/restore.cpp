// Restoring annotations into a page.
#include "model/restore.h"

#include <vector>

#include "model/note_markup.h"
#include "platform/text.h"
#include "settings/message_boxes.h"

std::u16string NotRestoredText(std::u16string_view markedText) {
  return u"The annotation made on \r\n\"" + std::u16string(markedText) +
         u"\"\r\n could not be restored, probably due to changes in the content of the page.";
}

namespace {

// Finds the annotation's passage and hands it to the wrapper, or reports it.
void PlaceAnnotation(aNote& note, IHTMLBodyElement* body, PassageWrapper& wrap) {
  ComPtr<IHTMLTxtRange> range = body->createTextRange();
  bool found = false;
  try {
    found = range->moveToBookmark(note.bookmark);
  } catch (const ComError&) {
    ShowErrorBox(u"internal error 241");
  }
  if (!found) {
    auto bodyElement = ComPtr<IHTMLBodyElement>(body).Query<IHTMLElement>();
    range->moveToElementText(bodyElement.Get());
    found = range->findText(note.markedText, 0, 0);
  }
  if (found)
    wrap.Add(note.number, AnsiToWide(openTag(note)), kCloseTag, range.Get());
  else
    ShowInfoBox(NotRestoredText(note.markedText));
}

}  // namespace

void restoreAnnotation(aNote& note, IHTMLBodyElement* body, PassageWrapper& wrap) {
  PlaceAnnotation(note, body, wrap);
  wrap.Flush();
}

void restorePage(myDoc& doc, std::u16string_view address, IWebBrowser2* browser,
                 PassageWrapper& wrap) {
  doc.compact();
  ComPtr<IWebBrowser2> frame(browser);
  if (!frame && doc.marker) frame = doc.marker->findFrame(address);
  if (!frame) {
    ShowErrorBox(u"internal error 261");
    return;
  }
  auto document = frame->get_Document().Query<IHTMLDocument2>();
  if (!document) return;
  ComPtr<IHTMLElement> body = document->get_body();
  auto bodyElement = body.Query<IHTMLBodyElement>();
  if (!bodyElement) return;
  // Taken by number and looked up again each time: the boxes shown meanwhile
  // run nested message loops, in which annotations may go.
  std::vector<std::int32_t> numbers;
  for (auto& note : doc.annotations)
    if (note && note->frameAddress == address) numbers.push_back(note->number);
  // Every passage is found before the page is written once: a walk over the body per
  // annotation grows with the marks already made, and so the whole with their square.
  auto stillThere = [&doc](std::int32_t number) { return doc.findByNumber(number) != nullptr; };
  try {
    for (std::int32_t number : numbers)
      if (aNote* note = doc.findByNumber(number)) PlaceAnnotation(*note, bodyElement.Get(), wrap);
  } catch (...) {
    wrap.Flush(stillThere);
    throw;
  }
  wrap.Flush(stillThere);
}
