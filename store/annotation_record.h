// What an annotation file keeps of one annotation, and the lists of such
// records the writer takes.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace store {

struct AnnotationRecord {
  // Only the first four characters of the kind decide: "NOTE" makes a note.
  bool isNote() const { return kind.starts_with(u"NOTE"); }

  // Days since 30 December 1899, the fraction being the time of day.
  double timestamp = 0;
  std::u16string owner;
  std::u16string bookmark;
  std::u16string frameAddress;
  std::u16string markedText;
  std::u16string noteText;
  std::u16string kind;
};

// A list of pointers to records of any type built on AnnotationRecord (the
// model's annotations), so that the writer takes the model's list as it
// stands; entries may be null. The list viewed must outlive the view.
class RecordList {
 public:
  template <std::derived_from<AnnotationRecord> T>
  RecordList(std::span<T* const> items) : data_(items.data()), size_(items.size()), at_(&At<T>) {}
  template <std::derived_from<AnnotationRecord> T>
  RecordList(const std::vector<T*>& items) : RecordList(std::span<T* const>(items)) {}

  std::size_t size() const { return size_; }
  const AnnotationRecord* operator[](std::size_t i) const { return at_(data_, i); }

 private:
  template <class T>
  static const AnnotationRecord* At(const void* data, std::size_t i) {
    return static_cast<T* const*>(data)[i];
  }

  const void* data_;
  std::size_t size_;
  const AnnotationRecord* (*at_)(const void*, std::size_t);
};

}  // namespace store
