// The annotation model's operations on the page and the annotation files.
#include <algorithm>
#include <unordered_set>

#include "bar/barutil.h"
#include "model/my_doc.h"
#include "model/notes_in_page.h"
#include "platform/text.h"
#include "platform/window.h"
#include "settings/message_boxes.h"
#include "store/annotation_file_name.h"
#include "store/annotation_reader.h"
#include "store/annotation_writer.h"
#include "store/timestamp_text.h"
#include "store/unreadable_file.h"

void myDoc::measureAndSort() {
  compact();
  // By number, each looked up again: measuring can show a box, whose nested
  // loop may take annotations out of the list, which lookups then compact.
  std::vector<std::int32_t> notes;
  for (auto& note : annotations)
    if (note->isNote()) notes.push_back(note->number);
  for (std::int32_t number : notes) {
    aNote* note = findByNumber(number);
    if (!note) continue;
    NoteRect measured = note->pagePos;
    if (!measureNote(*this, number, &measured)) continue;
    if (aNote* still = findByNumber(number)) still->pagePos = measured;
  }
  compact();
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
  const std::u16string wideAddress = AnsiToWide(address);
  // Held annotations are the page as it was last shown, newer than its file,
  // which still has what the failed save should have replaced.
  // So is what an earlier read of the file left: the file may be gone aside.
  if (auto left = fromFiles.find(wideAddress); left != fromFiles.end()) {
    left->second.pageGone = false;
    readmitUnsaved(wideAddress);
  } else if (unsaved.contains(wideAddress)) {
    readmitUnsaved(wideAddress);
  } else {
    readPageFile(wideAddress);
  }
}

void myDoc::readPageFile(const std::u16string& address) {
  // Restored afterwards: announcing what is read runs nested UI, in which
  // another page may be loaded.
  const std::u16string* outer = reading_;
  reading_ = &address;
  const store::ReadOutcome read = store::ReadAnnotationFileAt(
      PlatformFileIo(), annotationFilePath(address), *this, store::LocaleDecimalSeparator());
  reading_ = outer;
  if (read == store::ReadOutcome::kNotWhole) fromFiles[address].keepAside = true;
}

bool myDoc::writePageFile(const std::u16string& address,
                          std::vector<store::AnnotationRecord*> records, bool showError) {
  auto left = fromFiles.find(address);
  if (left != fromFiles.end()) {
    if (left->second.keepAside) {
      if (!store::KeepUnreadableFile(PlatformFileIo(), annotationFilePath(address))) {
        if (showError) ShowErrorBox(store::kSavingFailedText);
        return false;
      }
      left->second.keepAside = false;
    }
    std::unordered_set<std::u16string> written;
    for (const store::AnnotationRecord* record : records)
      if (record) written.insert(record->bookmark);
    for (store::AnnotationRecord& record : left->second.foreign)
      if (written.insert(record.bookmark).second) records.push_back(&record);
  }
  return showError ? writeAnnotationFile(address, records)
                   : tryWriteAnnotationFile(address, records);
}

bool myDoc::savePage(std::string_view address, bool release, bool allFrames) {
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
  // Annotations still held for this file belong in it as well.
  std::vector<std::unique_ptr<aNote>> held;
  if (auto h = unsaved.find(wideAddress); h != unsaved.end()) {
    held = std::move(h->second);
    unsaved.erase(h);
  }
  std::vector<store::AnnotationRecord*> written;
  for (auto& note : held) written.push_back(note.get());
  written.insert(written.end(), saved.begin(), saved.end());
  if (writePageFile(wideAddress, std::move(written), true)) {
    if (release) fromFiles.erase(wideAddress);
    return true;
  }
  if (auto left = fromFiles.find(wideAddress); release && left != fromFiles.end())
    left->second.pageGone = true;
  // Not written: what left the model is held for the address (never freed
  // and lost, never left behind for the next page to show or mail).
  auto& keep = unsaved[wideAddress];
  for (auto& note : held) keep.push_back(std::move(note));
  for (auto& note : released) keep.push_back(std::move(note));
  if (keep.empty()) unsaved.erase(wideAddress);
  return false;
}

void myDoc::saveUnsavedPages() {
  // Taken out first: the boxes run nested loops in which pages may unload.
  std::map<std::u16string, std::vector<std::unique_ptr<aNote>>> pages = std::move(unsaved);
  unsaved.clear();
  // Pages gone whose file still has to take back what an earlier read left.
  for (const auto& [address, left] : fromFiles)
    if (left.pageGone) pages[address];
  for (auto& [address, notes] : pages) {
    std::vector<store::AnnotationRecord*> written;
    for (auto& note : notes) written.push_back(note.get());
    if (!writePageFile(address, std::move(written), false))
      ShowErrorBox(NotSavedAtCloseText(address));
    fromFiles.erase(address);
  }
}

std::u16string NotSavedAtCloseText(std::u16string_view address) {
  return u"internal error 203: margino not saved for " + std::u16string(address);
}

void myDoc::showNoteNumber(std::int32_t n) {
  if (aNote* note = findByNumber(n); note && marker) marker->showNote(*note);
}
