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
  unsaved.clear();
  fromFiles.clear();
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
  announceAdded(added);
  return added;
}

aNote* myDoc::readmit(std::unique_ptr<aNote> note) {
  const std::int32_t number = nextNumber++;
  note->number = number;
  note->doc = this;
  annotations.push_back(std::move(note));
  announceAdded(annotations.back().get());
  // Looked up again: the announcement may run nested UI that changes the list.
  if (!annotations.empty() && annotations.back() && annotations.back()->number == number)
    return annotations.back().get();
  return findByNumber(number);
}

void myDoc::readmitUnsaved(const std::u16string& address) {
  auto held = unsaved.find(address);
  if (held == unsaved.end()) return;
  // Out of the map before anything is announced, so that nested UI meanwhile
  // finds nothing to take a second time.
  std::vector<std::unique_ptr<aNote>> notes = std::move(held->second);
  unsaved.erase(held);
  // Held before readmitting: notes of one page may share a bookmark.
  const std::unordered_set<std::u16string> present = heldBookmarks(0);
  for (auto& note : notes)
    if (!present.contains(note->bookmark)) readmit(std::move(note));
}

std::unordered_set<std::u16string> myDoc::heldBookmarks(std::size_t recordsAhead) {
  compact();
  std::unordered_set<std::u16string> held;
  held.reserve(annotations.size() + recordsAhead + 1);
  for (const auto& note : annotations) held.insert(note->bookmark);
  return held;
}

store::AnnotationRecord* myDoc::addStoredAnnotation(std::string_view frameAddress,
                                                    std::string_view kind,
                                                    std::u16string bookmark) {
  const std::int32_t number = nextNumber;
  addAnnotation(frameAddress, kind, std::move(bookmark));
  // Looked up again: it may have gone while it was announced.
  if (!annotations.empty() && annotations.back() && annotations.back()->number == number)
    return annotations.back().get();
  return findByNumber(number);
}

bool myDoc::isForeignFrame(std::string_view frameAddress) {
  return reading_ && AnsiToWide(frameAddress) != *reading_;
}

void myDoc::keepForeignRecord(store::AnnotationRecord record) {
  if (reading_) fromFiles[*reading_].foreign.push_back(std::move(record));
}

void myDoc::announceAdded(aNote* note) {
  if (!marker) return;
  // The bar reads the annotation through this variable during the call.
  aNote* announced = note;
  SendIfWindow(marker->toolbarOwnerWindow(), MSG_ANNOTATION_ADDED,
               reinterpret_cast<LPARAM>(&announced));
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
