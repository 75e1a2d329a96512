// The line queue of the annotation parser.
#include "store/annotation_lines.h"

// The views in lines_ point into the strings that owned_ holds, so owned_ is filled first; moving
// the vector keeps each string's storage where it was, and with it the views.
AnnotationLines::AnnotationLines(std::vector<std::string> lines) : owned_(std::move(lines)) {
  lines_.reserve(owned_.size());
  for (const auto& line : owned_) lines_.emplace_back(line);
}

// Splits with views into text_. For "a\r\nb" the CR at 1 gives "a", the LF at 2 is skipped and
// start becomes 3; the tail "b" is added after the loop.
AnnotationLines AnnotationLines::FromText(std::string text) {
  AnnotationLines q;
  // Held through a pointer so that moving the queue does not move the characters the views point
  // at.
  q.text_ = std::make_unique<const std::string>(std::move(text));
  const std::string_view all = *q.text_;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c != '\r' && c != '\n') continue;
    q.lines_.push_back(all.substr(start, i - start));
    if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < all.size()) q.lines_.push_back(all.substr(start));
  return q;
}

// Resetting next_ keeps empty() true, since lines_ is now empty and 0 equals 0.
void AnnotationLines::clear() {
  lines_.clear();
  owned_.clear();
  text_.reset();
  next_ = 0;
}
