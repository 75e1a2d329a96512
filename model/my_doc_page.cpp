// The annotation model's operations on the page and the annotation files.
#include <algorithm>

#include "bar/barutil.h"
#include "model/my_doc.h"
#include "model/notes_in_page.h"
#include "platform/text.h"
#include "platform/window.h"
#include "store/annotation_reader.h"
#include "store/annotation_writer.h"

void myDoc::measureAndSort() {
  compact();
  for (auto& note : annotations)
    if (note->isNote()) measureNote(*this, note->number, &note->pagePos);
  // Marks are not measured: they follow the notes, in the order they had,
  // so that the file's order of marks does not depend on the sort.
  auto marks = std::stable_partition(annotations.begin(), annotations.end(),
                                     [](const auto& note) { return note->isNote(); });
  std::sort(annotations.begin(), marks,
            [](const auto& a, const auto& b) { return a->pagePos.top < b->pagePos.top; });
}

void myDoc::updateScroll() {
  try {
    compact();
    if (!body && !annotations.empty() && marker) {
      ComPtr<IWebBrowser2> frame = marker->findFrame(annotations.back()->frameAddress);
      if (frame) {
        if (auto document = frame->get_Document().Query<IHTMLDocument2>())
          body = document->get_body().Query<IHTMLElement2>();
      }
    }
    if (body) {
      scrollLeft = body->get_scrollLeft();
      scrollTop = body->get_scrollTop();
      scrollWidth = body->get_scrollWidth();
      scrollHeight = body->get_scrollHeight();
      return;
    }
  } catch (const ComError&) {
    body = nullptr;
  }
  scrollLeft = scrollTop = scrollWidth = scrollHeight = 2;
}

void myDoc::syncScroll() {
  prevScrollTop = prevScrollTop == -1 ? 0 : scrollTop;
  updateScroll();
  HWND bar = marker ? marker->barWnd() : nullptr;
  if (IsWindow(bar) && scrollTop != prevScrollTop)
    ScrollWindowEx(bar, 0, prevScrollTop - scrollTop, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void myDoc::loadPage(std::string_view address) {
  pageAddress = address;
  body = nullptr;
  syncScroll();
  readAnnotationFile(AnsiToWide(address), *this);
}

void myDoc::savePage(std::string_view address, bool release, bool allFrames) {
  const std::u16string wideAddress = AnsiToWide(address);
  std::vector<aNote*> saved;
  std::vector<std::unique_ptr<aNote>> released;
  compact();
  // By index: a channel message's receiver may add to the list meanwhile.
  for (std::size_t k = 0; k < annotations.size(); ++k) {
    aNote* note = annotations[k].get();
    if (!note) continue;
    if (!allFrames && note->frameAddress != wideAddress) continue;
    if (release && marker)
      SendIfWindow(marker->toolbarOwnerWindow(), MSG_ANNOTATION_REMOVED,
                   reinterpret_cast<LPARAM>(note));
    saved.push_back(note);
    if (note->barWindow) {
      if (release)
        note->barWindow->close();
      else
        note->barWindow->takeText();
    }
    if (popup && popup->number() == note->number) {
      if (release)
        popup->close();
      else
        popup->takeText();
    }
    if (release) {
      auto at = std::find_if(annotations.begin(), annotations.end(),
                             [&](const auto& a) { return a.get() == note; });
      if (at != annotations.end()) released.push_back(std::move(*at));
    }
  }
  compact();
  if (!writeAnnotationFile(wideAddress, saved) && release) {
    // Freeing what could not be written would lose it: it stays in the
    // model, so the document's next unload (or mailing) writes it again.
    for (auto& note : released) annotations.push_back(std::move(note));
  }
}

void myDoc::showNoteNumber(std::int32_t n) {
  if (aNote* note = findByNumber(n); note && marker) marker->showNote(*note);
}
