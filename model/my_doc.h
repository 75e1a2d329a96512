// The annotation model of one browser window: the marks and notes of the page
// it shows, of all its frames together.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/a_note.h"
#include "model/marker_side.h"
#include "platform/com.h"
#include "platform/page.h"
#include "store/annotation_sink.h"

// The annotation files are read into it through the store's sink.
class myDoc final : public store::AnnotationSink {
 public:
  // Where a new annotation takes its creation time and its owner from. The
  // marker hands in the host's clock and the settings store's user name
  // (SystemCreationDefaults); tests hand in fixed values.
  struct CreationDefaults {
    std::function<DateTime()> now;
    std::function<std::u16string()> owner;
  };

  // The marker may be none (a model that only reads and writes files): then
  // nothing is announced and nothing in a page is reached.
  myDoc(MarkerSide* marker, CreationDefaults defaults);
  myDoc(const myDoc&) = delete;
  myDoc& operator=(const myDoc&) = delete;
  // Frees every annotation of the list, then the model.
  ~myDoc();

  // A new annotation at the end of the list with the next number, the
  // current time and user, announced to the bar with MSG_ANNOTATION_ADDED;
  // the caller fills in the rest.
  aNote* addAnnotation(std::string_view frameAddress, std::string_view kind,
                       std::u16string bookmark);
  aNote* findByNumber(std::int32_t number);
  bool hasBookmark(std::u16string_view bookmark);
  // The docked window of the first note after list index i (-1 allowed).
  NoteWindow* nextNoteWindow(std::int32_t i);
  // The docked window of the last note before list index i.
  NoteWindow* previousNoteWindow(std::int32_t i);
  // Drops the empty entries that removals leave in the list.
  void compact();
  // The user name new annotations are signed with.
  std::u16string currentUser() const;
  // Takes an annotation made earlier back into the list under the next
  // number, announced like a new one; answers it, or none when it went while
  // it was announced.
  aNote* readmit(std::unique_ptr<aNote> note);

  // The operations bound to the page and the annotation files are built in
  // the margino_page_model library (model/my_doc_page.cpp), which links the
  // files and the page helpers; code that calls them links that library.

  // Measures every note in the page and sorts the list by the notes' tops.
  void measureAndSort();
  // Reads the page's scroll values (all 2 when no body can be found).
  void updateScroll();
  // updateScroll, then scrolls the explorer bar's window with the page.
  void syncScroll();
  // Reads the annotation file of a document that arrived into the model.
  void loadPage(std::string_view address);
  // Writes the annotations of the address (of every frame with allFrames)
  // to the address's file; with release they leave the model and are freed.
  // Released annotations that could not be written are held for the address
  // (unsaved) instead of being freed. Answers whether the file was written.
  bool savePage(std::string_view address, bool release, bool allFrames);
  // The window closes: tries once more to write every address's held
  // annotations and names each page whose annotations are lost.
  void saveUnsavedPages();
  // Opens the note window of annotation n, if there is one.
  void showNoteNumber(std::int32_t n);

  std::int32_t nextNumber = 1;
  // The body element whose scroll values are read; cleared on every page load.
  ComPtr<IHTMLElement2> body;
  std::int32_t scrollLeft = 2;
  std::int32_t scrollTop = 0;
  std::int32_t scrollWidth = 2;
  std::int32_t scrollHeight = 2;
  std::int32_t prevScrollTop = -1;  // -1: no scroll value read yet
  std::string pageAddress;
  // Owned; an entry may be empty until the list is compacted.
  std::vector<std::unique_ptr<aNote>> annotations;
  // Annotations whose release could not be written, by the address of the
  // file they belong in. Out of the list (their page is gone), they come back
  // when that address is loaded again, or are written when the window closes.
  std::map<std::u16string, std::vector<std::unique_ptr<aNote>>> unsaved;
  // What reading an address's file left for the saves of that file: records
  // of addresses the page does not own, written back unchanged, and whether
  // the file must first be kept aside because it could not be read whole.
  struct FileLeftovers {
    std::vector<store::AnnotationRecord> foreign;
    bool keepAside = false;
    bool pageGone = false;  // the page's release could not be written
  };
  std::map<std::u16string, FileLeftovers> fromFiles;
  NoteWindowPtr popup;           // the floating note window, at most one
  MarkerSide* marker = nullptr;  // the owner; not owned

 private:
  // The sink the annotation parser fills.
  std::unordered_set<std::u16string> heldBookmarks(std::size_t recordsAhead) override;
  store::AnnotationRecord* addStoredAnnotation(std::string_view frameAddress, std::string_view kind,
                                               std::u16string bookmark) override;
  bool isForeignFrame(std::string_view frameAddress) override;
  void keepForeignRecord(store::AnnotationRecord record) override;

  // Reads the address's file, noting what its next save must keep.
  void readPageFile(const std::u16string& address);
  // Writes the records, with what the address's file left, to its file.
  bool writePageFile(const std::u16string& address, std::vector<store::AnnotationRecord*> records,
                     bool showError);

  void announceAdded(aNote* note);
  // Moves the held annotations of the address back into the list.
  void readmitUnsaved(const std::u16string& address);

  CreationDefaults defaults_;
  const std::u16string* reading_ = nullptr;  // the address whose file is being read
};

// The error box's text when the window closes and the held annotations of a
// page still cannot be written.
std::u16string NotSavedAtCloseText(std::u16string_view address);
