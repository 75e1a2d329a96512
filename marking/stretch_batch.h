// Several passages of one body enclosed in their tags with one walk over its HTML and one paste.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "marking/wrap_range.h"
#include "model/restore.h"

// A stretch as InsertStretchTags takes it.
struct Stretch {
  std::size_t s = 1, l = 0;
  std::u16string open, close;
};

// What InsertStretchTags gives applied for each stretch in turn, each walk seeing the tags the
// earlier ones inserted, in one walk over the HTML: the time grows with the HTML and the tags
// written, not with their product.
std::u16string InsertStretchesTags(std::u16string_view html, const std::vector<Stretch>& stretches);

// Encloses passages as WrapRangeInTags does one after the other. The first passage of a body
// goes in at once: that paste writes the body in the walk's own form (line breaks of its text
// dropped), in which every later range is measured as it is added; Flush writes those in one go.
class StretchBatch final : public PassageWrapper {
 public:
  void Add(std::int32_t number, const std::u16string& open, const std::u16string& close,
           IHTMLTxtRange* range) override;
  void Flush(const std::function<bool(std::int32_t)>& keep = {}) override;

 private:
  ComPtr<IHTMLTxtRange> body_;
  ComPtr<IHTMLElement> bodyElement_;
  ComPtr<IUnknown> bodyIdentity_;
  std::vector<Stretch> stretches_;
  std::vector<std::int32_t> numbers_;
  // The body's markup since its last paste, on which its ranges are measured.
  std::unique_ptr<MarkupCounter> counter_;
};
