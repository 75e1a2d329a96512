// Tag-free lengths of markups that begin as one known markup does, without reading that
// beginning again for each.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "marking/markup_scan.h"

// Measuring a range reads the markup from its body's start to the range's end, which begins
// as the body's own markup does; counted on that markup once, the shared beginning costs a
// compare each time. Any markup may be measured: the answer is always TagFreeLength's, and
// the less it shares with the known markup, the more of it is read.
class MarkupCounter {
 public:
  MarkupCounter() = default;
  explicit MarkupCounter(std::u16string known) : known_(std::move(known)), scan_(known_) {}
  MarkupCounter(const MarkupCounter&) = delete;
  MarkupCounter& operator=(const MarkupCounter&) = delete;

  const std::u16string& known() const { return known_; }
  // The known markup, moved out of a counter that is done with.
  static std::u16string Take(std::unique_ptr<MarkupCounter> c) { return std::move(c->known_); }
  // TagFreeLength(markup).
  std::size_t TagFreeLength(std::u16string_view markup);

 private:
  // A text piece of the known markup, and the characters counted before it.
  struct TextPiece {
    std::size_t begin, end, before;
  };
  void ScanPast(std::size_t at);
  std::size_t SplitBefore(std::size_t shared, std::size_t* counted);

  std::u16string known_;
  MarkupScanner scan_{known_};
  std::vector<TextPiece> texts_;
  std::size_t scanned_ = 0;  // where the pieces scanned so far end
  std::size_t counted_ = 0;  // characters in them
};
