// The annotation model of one browser window: numbering, the list and its searches.
#include "model/my_doc.h"

#include <algorithm>

#include "bar/barutil.h"
#include "platform/text.h"

myDoc::myDoc(MarkerSide* owner, CreationDefaults defaults)
    : marker(owner), defaults_(std::move(defaults)) {}

myDoc::~myDoc() {
  // The floating window may still refer to an annotation, so it goes first.
  popup.reset();
  annotations.clear();
}

aNote* myDoc::addAnnotation(std::string_view frameAddress, std::string_view kind,
                            std::u16string bookmark) {
  auto note = std::make_unique<aNote>();
  note->bookmark = std::move(bookmark);
  note->number = nextNumber++;
  note->timestamp = defaults_.now ? defaults_.now() : 0;
  note->owner = currentUser();
  note->kind = AnsiToWide(kind);
  note->doc = this;
  aNote* added = note.get();
  annotations.push_back(std::move(note));
  added->frameAddress = AnsiToWide(frameAddress);
  added->windowRect = {};
  if (marker) {
    // The bar reads the annotation through this variable during the call.
    aNote* announced = added;
    SendIfWindow(marker->toolbarOwnerWindow(), MSG_ANNOTATION_ADDED,
                 reinterpret_cast<LPARAM>(&announced));
  }
  return added;
}

std::u16string myDoc::currentUser() const {
  return defaults_.owner ? defaults_.owner() : std::u16string();
}

void myDoc::compact() { std::erase(annotations, nullptr); }

aNote* myDoc::findByNumber(std::int32_t number) {
  compact();
  for (auto& note : annotations)
    if (note->number == number) return note.get();
  return nullptr;
}

bool myDoc::hasBookmark(std::u16string_view bookmark) {
  compact();
  return std::any_of(annotations.begin(), annotations.end(),
                     [&](const auto& note) { return note->bookmark == bookmark; });
}

NoteWindow* myDoc::nextNoteWindow(std::int32_t i) {
  compact();
  const auto count = static_cast<std::int64_t>(annotations.size());
  if (i < -1 || i > count - 2) return nullptr;
  for (std::int64_t k = std::int64_t{i} + 1; k < count; ++k)
    if (annotations[k]->isNote()) return annotations[k]->barWindow.get();
  return nullptr;
}

NoteWindow* myDoc::previousNoteWindow(std::int32_t i) {
  compact();
  const auto count = static_cast<std::int64_t>(annotations.size());
  if (i < 1 || i > count) return nullptr;
  for (std::int64_t k = std::int64_t{i} - 1; k >= 0; --k)
    if (annotations[k]->isNote()) return annotations[k]->barWindow.get();
  return nullptr;
}
