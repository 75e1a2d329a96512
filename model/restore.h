// Putting stored annotations back into a page: by bookmark, else by their text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/my_doc.h"
#include "platform/browser.h"
#include "platform/page.h"

// Encloses found passages in tags. Restoring places a passage with the same walk that marked
// it, which sits above the model in marking/ and is handed in by the caller (StretchBatch).
class PassageWrapper {
 public:
  virtual ~PassageWrapper() = default;
  // Takes the range's place in its body now, for annotation `number`; its tags may go in only
  // at the next Flush, and the range may be moved.
  virtual void Add(std::int32_t number, const std::u16string& open, const std::u16string& close,
                   IHTMLTxtRange* range) = 0;
  // Writes every passage added so far into its page, as enclosing them one after the other
  // would; those of annotations that `keep` (when given) answers false for are left out.
  virtual void Flush(const std::function<bool(std::int32_t)>& keep = {}) = 0;
};

// Restores every annotation of the model whose frame address equals the
// address (exactly); the browser object is looked up when none is given.
void restorePage(myDoc& doc, std::u16string_view address, IWebBrowser2* browser,
                 PassageWrapper& wrap);

// Places one annotation in the body; one that cannot be found is reported
// and stays in the model unplaced.
void restoreAnnotation(aNote& note, IHTMLBodyElement* body, PassageWrapper& wrap);

// The information box's text for an annotation that could not be placed.
std::u16string NotRestoredText(std::u16string_view markedText);
