// Showing a note: the floating window beside its text, or the docked one in the bar.
#include "notewindow/show_note.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "model/annotation_elements.h"
#include "model/my_doc.h"
#include "model/note_markup.h"
#include "model/notes_in_page.h"
#include "notewindow/t_note.h"
#include "settings/message_boxes.h"

namespace {

// kFirstSize is the side of a floating window that has never been sized. kGap is the distance kept
// between the text and the window.
constexpr LONG kFirstSize = 200;
constexpr LONG kGap = 10;

SIZE FullScreen() {
  return SIZE{GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
}

// Docked windows become children of the bar; floating ones are owned by the browser's frame
// window.
std::unique_ptr<TNote> MakeWindow(aNote& note, const NoteShowing& showing, bool docked) {
  return std::make_unique<TNote>(note.number, &note, docked ? showing.barWnd : showing.frameWindow,
                                 docked, NoteColourFromText(showing.noteColour), showing.noteFont,
                                 note.noteText, stampText(note));
}

// Showing the note whose popup is already open does nothing. Any other popup is closed first,
// because the document holds at most one floating window.
void ShowFloating(aNote& note, const NoteShowing& showing) {
  myDoc& doc = *note.doc;
  if (doc.popup && doc.popup->number() == note.number) return;
  if (doc.popup) doc.popup->close();
  auto window = MakeWindow(note, showing, false);
  TNote* popup = window.get();
  // The new window goes into doc.popup before placing, so the check below can tell whether a
  // nested message loop replaced or closed it.
  doc.popup = std::move(window);
  const SIZE full = FullScreen();
  const SIZE size = FloatingSize(note.windowRect, full);
  std::optional<PopupPlace> place;
  if (doc.marker)
    place = placePopup(note.frameAddress, note.number, size.cx, size.cy, *doc.marker,
                       showing.documentWindow);
  // The error box placing may show runs a message loop: the window may have gone.
  if (doc.popup.get() != popup) return;
  // Without a marker, or when the text cannot be reached, the window opens at the cursor instead.
  if (!place) {
    POINT cursor;
    GetCursorPos(&cursor);
    place = PlaceAtCursor(cursor, size.cx, size.cy, full);
  }
  popup->open(place->x, place->y, place->width, place->height);
}

void ShowDocked(aNote& note, const NoteShowing& showing) {
  if (note.barWindow) return;
  myDoc& doc = *note.doc;
  auto window = MakeWindow(note, showing, true);
  TNote* docked = window.get();
  note.barWindow = std::move(window);
  // A note with no remembered top or height has not been measured yet, so the model measures and
  // sorts its notes first.
  if (note.windowRect.top == 0 && note.windowRect.height == 0) doc.measureAndSort();
  NoteRect text;
  measureNote(doc, note.number, &text);
  RECT bar;
  GetClientRect(showing.barWnd, &bar);
  // A remembered height of 10 or more is kept. Otherwise the text's height is used, clamped to
  // 200–400. The tests show a remembered 9 opening at 200.
  const LONG height = note.windowRect.height >= 10 ? note.windowRect.height
                                                   : std::clamp<LONG>(text.height, 200, 400);
  docked->open(2, text.top, bar.right - 4, height);
  // Laying out the first docked window cascades through layoutNext, restacking every window below
  // it.
  if (NoteWindow* first = doc.nextNoteWindow(-1)) first->layout(-1, -1, -1, -1);
}

// The text's box in its own view, from every element of the annotation.
RECT GatherTextBox(IHTMLDocument3* document, std::int32_t number) {
  // The box starts inverted so the first element's bounds replace it. With no elements it is
  // returned as {9999, 9999, 0, 0}.
  RECT box{9999, 9999, 0, 0};
  try {
    ForEachAnnotationElement(document, number, [&](IDispatch* item) {
      auto element = ComPtr<IDispatch>(item).Query<IHTMLElement2>();
      if (!element) return;
      ComPtr<IHTMLRect> r = element->getBoundingClientRect();
      box.left = std::min(box.left, r->get_left());
      box.top = std::min(box.top, r->get_top());
      box.right = std::max(box.right, r->get_right());
      box.bottom = std::max(box.bottom, r->get_bottom());
    });
  } catch (const ComError&) {
    ShowErrorBox(u"internal error 27: getting IDs");
  }
  return box;
}

// Right of the screen's middle, the right edge is kept on screen; otherwise the left edge is.
// Example: cursor 650, width 700, screen 1280 gives min(300, 580) = 300.
LONG CentreOnCursor(POINT cursor, LONG width, LONG screenWidth) {
  if (screenWidth / 2 < cursor.x) return std::min(cursor.x - width / 2, screenWidth - width);
  return std::max(cursor.x - width / 2, LONG{0});
}

}  // namespace

void showNote(aNote& note, const NoteShowing& showing) {
  if (!note.isNote() || !note.doc) return;
  if (showing.barVisible)
    ShowDocked(note, showing);
  else
    ShowFloating(note, showing);
}

std::optional<PopupPlace> placePopup(std::u16string_view frameAddress, std::int32_t number,
                                     LONG width, LONG height, MarkerSide& marker,
                                     HWND documentWindow) {
  POINT cursor;
  GetCursorPos(&cursor);
  RECT view;
  GetWindowRect(documentWindow, &view);
  ComPtr<IWebBrowser2> frame;
  try {
    frame = marker.findFrame(frameAddress);
  } catch (const ComError&) {
  }
  // A frame that cannot be found is reported, and the caller then falls back to the cursor.
  if (!frame) {
    ShowErrorBox(u"internal error 192");
    return std::nullopt;
  }
  try {
    auto document = frame->get_Document().Query<IHTMLDocument3>();
    if (!document) return std::nullopt;
    const ScreenOrigin inFrame = marker.documentScreenOrigin(frame.Get());
    const ScreenOrigin inTop = marker.documentScreenOrigin(marker.webBrowser().Get());
    RECT text = GatherTextBox(document.Get(), number);
    // This maps the frame document's client coordinates to the screen: the page window's origin
    // plus 2 border pixels plus the frame document's offset from the top document.
    const LONG dx = view.left + 2 + inFrame.left - inTop.left;
    const LONG dy = view.top + 2 + inFrame.top - inTop.top;
    text = RECT{text.left + dx, text.top + dy, text.right + dx, text.bottom + dy};
    return PlaceBesideText(text, view, cursor, width, height, FullScreen());
  } catch (const ComError&) {
    // The frame went while it was asked: its document is not of the expected kind any more.
    return std::nullopt;
  }
}

// The box is clipped to the view first. The window goes above the text when the cursor is nearer
// its top, else below. If that leaves no room, it goes at the cursor's height, or with its bottom
// at the cursor. Example: text rows 500–540, cursor y 505, height 200 gives 500−200−10 = 290 > 0,
// so y is 290.
PopupPlace PlaceBesideText(RECT b, const RECT& view, POINT c, LONG w, LONG h, SIZE full) {
  b.top = std::max(b.top, view.top);
  b.left = std::max(b.left, view.left);
  b.bottom = std::min(b.bottom, view.bottom);
  b.right = std::min(b.right, view.right);
  LONG y;
  if (std::abs(b.top - c.y) < std::abs(b.bottom - c.y))
    y = b.top - h - kGap > 0 ? b.top - h - kGap : c.y;
  else
    y = b.bottom + h + kGap < full.cy ? b.bottom + kGap : c.y - h;
  LONG x;
  // y falls inside the text's rows only in a fallback, so the window goes beside the text: left of
  // it if there is room, else right, else centred on the cursor.
  if (b.top < y && y < b.bottom) {
    if (b.left - w - kGap > 0)
      x = b.left - w - kGap;
    else if (b.right + w + kGap < full.cx)
      x = b.right + kGap;
    else
      x = CentreOnCursor(c, w, full.cx);
  } else if (c.x - w > 0) {
    // The right edge goes at the cursor; the next branch puts the left edge there instead.
    x = c.x - w;
  } else if (c.x + w < full.cx) {
    x = c.x;
  } else {
    x = CentreOnCursor(c, w, full.cx);
  }
  return PopupPlace{x, y, w, h};
}

SIZE FloatingSize(const NoteRect& remembered, SIZE full) {
  // Zero or negative values mean the window was never sized, so 200 is used. Larger values are
  // capped at the screen size.
  auto fit = [](LONG v, LONG most) { return v <= 0 ? kFirstSize : std::min(v, most); };
  return SIZE{fit(remembered.width, full.cx), fit(remembered.height, full.cy)};
}

PopupPlace PlaceAtCursor(POINT cursor, LONG w, LONG h, SIZE full) {
  // The inner max keeps the upper bound at 0 or above when the window is wider than the screen.
  // Example: cursor 1250,1000 with 200×200 on 1280×1024 gives 1080,824.
  const LONG x = std::clamp(cursor.x, LONG{0}, std::max(LONG{0}, full.cx - w));
  const LONG y = std::clamp(cursor.y, LONG{0}, std::max(LONG{0}, full.cy - h));
  return PopupPlace{x, y, w, h};
}
