// The annotation model of one browser window: the marks and notes of the page
// it shows, of all its frames together.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/a_note.h"
#include "platform/com.h"
#include "platform/page.h"

class TMarker;

class myDoc {
 public:
  // Where a new annotation takes its creation time and its owner from. The
  // marker hands in the host's clock and the settings store's user name
  // (SystemCreationDefaults); tests hand in fixed values.
  struct CreationDefaults {
    std::function<DateTime()> now;
    std::function<std::u16string()> owner;
  };
  // Told of every annotation that enters the model, after it is in the list:
  // the marker announces it to the explorer bar on the private channel.
  using AddedListener = std::function<void(aNote&)>;

  myDoc(TMarker* marker, CreationDefaults defaults);
  myDoc(const myDoc&) = delete;
  myDoc& operator=(const myDoc&) = delete;
  // Frees every annotation of the list, then the model.
  ~myDoc();

  // A new annotation at the end of the list with the next number, the
  // current time and user; the caller fills in the rest.
  aNote* addAnnotation(std::string_view frameAddress, std::string_view kind,
                       std::u16string bookmark);
  aNote* findByNumber(std::int32_t number);
  bool hasBookmark(std::u16string_view bookmark);
  // The docked window of the first note after list index i (-1 allowed).
  TNote* nextNoteWindow(std::int32_t i);
  // The docked window of the last note before list index i.
  TNote* previousNoteWindow(std::int32_t i);
  // Drops the empty entries that removals leave in the list.
  void compact();
  // measureAndSort, updateScroll, syncScroll, loadPage, savePage and
  // showNoteNumber need the page and the browser and join with them.

  void setAddedListener(AddedListener listener) { addedListener_ = std::move(listener); }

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
  NoteWindowPtr popup;        // the floating note window, at most one
  TMarker* marker = nullptr;  // the owner; not owned

 private:
  CreationDefaults defaults_;
  AddedListener addedListener_;
};
