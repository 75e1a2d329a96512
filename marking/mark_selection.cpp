// Marking a selection.
#include "marking/mark_selection.h"

#include <exception>

#include "bar/barutil.h"
#include "marking/marking_side.h"
#include "marking/strip_text.h"
#include "marking/wrap_range.h"
#include "model/my_doc.h"
#include "model/note_markup.h"
#include "platform/text.h"

void MarkSelection(MarkingSide& marker, std::string_view kind) {
  ComPtr<IHTMLSelectionObject> selection;
  std::exception_ptr failure;
  try {
    TextSelection found = marker.textSelection();
    selection = found.selection;
    std::u16string type = selection ? selection->get_type() : std::u16string();
    for (char16_t& c : type)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    ComPtr<IHTMLTxtRange> range;
    // A range is made only for a text selection in a document with an address; otherwise nothing
    // is marked, though the selection is still emptied below.
    if (selection && !found.address.empty() && type == u"TEXT")
      range = selection->createRange().Query<IHTMLTxtRange>();
    if (range) {
      try {
        // A selection holding only line breaks makes no annotation.
        if (!StripLineBreaks(range->get_text()).empty()) {
          std::u16string bookmark = range->getBookmark();
          aNote* note = marker.document()->addAnnotation(WideToAnsi(found.address), kind, bookmark);
          note->markedText = range->get_text();
          const std::u16string open = AnsiToWide(openTag(*note));
          // The range is moved to the bookmark the note keeps, so the tags go around the passage
          // the note records.
          range->moveToBookmark(note->bookmark);
          WrapRangeInTags(open, u"</SPAN>", range.Get());
          marker.showNote(*note);
          // Focus goes to the note's bar window while the bar is shown, else to the document's
          // popup; with neither, focus stays where it was.
          HWND focus = nullptr;
          if (marker.barVisible() && note->barWindow)
            focus = note->barWindow->window();
          else if (!marker.barVisible() && marker.document()->popup)
            focus = marker.document()->popup->window();
          if (focus) SetFocus(focus);
        }
      } catch (...) {
        // The failure is held, not raised, so the selection is still emptied and the toolbar owner
        // messaged first.
        failure = std::current_exception();
      }
    }
  } catch (...) {
    // No selection could be had: nothing happens.
  }
  // This runs for any selection that was had, marked or not; an error from emptying it is ignored.
  if (selection) {
    try {
      selection->empty();
    } catch (...) {
    }
    SendIfWindow(marker.toolbarOwnerWindow(), MSG_NOTE_PLACED, 5);
  }
  if (failure) std::rethrow_exception(failure);
}
