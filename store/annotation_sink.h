// What the annotation parser reads into: the model, as the store sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "store/annotation_record.h"

namespace store {

class AnnotationSink {
 public:
  // The bookmarks of the annotations held already, asked for once before the
  // first record is added; about `recordsAhead` more will follow.
  virtual std::unordered_set<std::u16string> heldBookmarks(std::size_t recordsAhead) = 0;
  // Adds an annotation with a record's head, numbered and announced like a
  // new one, and answers its record for the parser to complete; none when it
  // went while it was announced (nested UI runs then).
  virtual AnnotationRecord* addStoredAnnotation(std::string_view frameAddress,
                                                std::string_view kind, std::u16string bookmark) = 0;
  // Whether a record of this frame address belongs to an address other than
  // the page whose file is being read; such records are also handed whole to
  // keepForeignRecord, so that the page's next save writes them back.
  virtual bool isForeignFrame(std::string_view /*frameAddress*/) { return false; }
  virtual void keepForeignRecord(AnnotationRecord /*record*/) {}

 protected:
  ~AnnotationSink() = default;
};

}  // namespace store
