// An annotation's elements in the page: measuring, scrolling to, hovering, deleting.
#pragma once

#include <cstdint>

#include "model/a_note.h"
#include "model/my_doc.h"
#include "platform/page.h"

// The rectangle of note `number` relative to the top-level document's view;
// false, with *rect unchanged, for a mark, an unknown number or a frame that
// is not loaded.
bool measureNote(myDoc& doc, std::int32_t number, NoteRect* rect);

// Scrolls the page so that the note's first (align to top) or last element shows.
void scrollToNote(aNote& note, bool alignToTop);

// Shows the note window of the annotation the element belongs to, by its id.
void showNoteAt(myDoc& doc, IHTMLElement* element);

// Removes the annotation from its page and its model and frees it. When the
// annotation's frame is not loaded it stays where it is.
void deleteAnnotation(aNote& note);

// The number in an element id "s" N; 0 when the rest is not a decimal integer.
std::int32_t NumberFromElementId(std::u16string_view id);
