// The queue of text lines that the annotation parser consumes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AnnotationLines {
 public:
  AnnotationLines() = default;
  explicit AnnotationLines(std::vector<std::string> lines);
  // Splits at CR LF, LF or CR; a line end at the very end adds no empty line.
  static AnnotationLines FromText(std::string text);

  AnnotationLines(AnnotationLines&&) noexcept = default;
  AnnotationLines& operator=(AnnotationLines&&) noexcept = default;

  bool empty() const { return next_ == lines_.size(); }
  std::size_t size() const { return lines_.size() - next_; }
  // Removes and answers the first line; the view lives as long as the queue.
  std::string_view take() { return lines_[next_++]; }
  // Drops every line left.
  void clear();

 private:
  // The lines are views into one of these; both keep their storage on a move.
  std::unique_ptr<const std::string> text_;
  std::vector<std::string> owned_;
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};
