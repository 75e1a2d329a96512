// One annotation of a page: a text mark or a note.
#pragma once

#include <cstdint>
#include <string>

#include "model/note_window.h"
#include "store/annotation_record.h"

class myDoc;

// Left, top, width and height in pixels.
struct NoteRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const NoteRect&, const NoteRect&) = default;
};

// Date and time as days since 30 December 1899, the fraction being the time of day.
using DateTime = double;

// What the file keeps of it (kind, bookmark, frame, time, owner, texts) is
// its record; the rest is its place in the page and the window.
class aNote : public store::AnnotationRecord {
 public:
  aNote() = default;
  aNote(const aNote&) = delete;
  aNote& operator=(const aNote&) = delete;
  ~aNote();

  NoteRect pagePos;     // measured in the page; notes only
  NoteRect windowRect;  // the note window when last shown; all 0 until then
  std::int32_t number = 0;
  myDoc* doc = nullptr;     // not owned
  NoteWindowPtr barWindow;  // the docked note window while the bar shows it
};

inline constexpr char16_t kNoteKind[] = u"NOTE001";
inline constexpr char16_t kMarkKind[] = u"MARK001";
inline constexpr char16_t kAltMarkKind[] = u"MARK002";
// The kind of an annotation that is being deleted.
inline constexpr char16_t kDeletedKind[] = u"xxxxxxxx";
