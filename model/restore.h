// Putting stored annotations back into a page: by bookmark, else by their text.
#pragma once

#include <string>
#include <string_view>

#include "model/my_doc.h"
#include "platform/browser.h"
#include "platform/page.h"

// Encloses the text a range covers in the two tags. Restoring places a
// passage with the same walk that marked it, which sits above the model in
// marking/ and is handed in by the caller (WrapRangeInTags).
using RangeWrapper = void (*)(const std::u16string& open, const std::u16string& close,
                              IHTMLTxtRange* range);

// Restores every annotation of the model whose frame address equals the
// address (exactly); the browser object is looked up when none is given.
void restorePage(myDoc& doc, std::u16string_view address, IWebBrowser2* browser, RangeWrapper wrap);

// Places one annotation in the body; one that cannot be found is reported
// and stays in the model unplaced.
void restoreAnnotation(aNote& note, IHTMLBodyElement* body, RangeWrapper wrap);

// The information box's text for an annotation that could not be placed.
std::u16string NotRestoredText(std::u16string_view markedText);
