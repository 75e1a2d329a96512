// Restoring an annotation file into a page, as the marker does when the page opens, checked for
// what any page and any file must keep. Shared by the fuzz target and the test over its seeds.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/page/document.h"
#include "model/restore.h"
#include "tests/support/scoped_prefix.h"

namespace restore_fuzz {

// One input is a page, this line, and the page's annotation file; without the line it is all page.
inline constexpr std::string_view kSeparator = "\n--annotation file--\n";
// The address the page is shown at, and the frame address of its own records.
inline constexpr char kAddress[] = "file:///fuzz/page.html";

struct Input {
  std::string page;
  std::string file;
};
Input SplitInput(std::string_view bytes);
std::string JoinInput(const Input& input);

// Makes the wrapper for the page about to be restored.
using WrapperFactory = std::function<std::unique_ptr<PassageWrapper>(host::page::Document&)>;
// The wrapper the marker restores with.
std::unique_ptr<PassageWrapper> MarkerWrapper(host::page::Document&);

// A host prefix of its own, whose boxes are all closed with OK.
class RestoreWorld {
 public:
  RestoreWorld();
  ~RestoreWorld();
  RestoreWorld(const RestoreWorld&) = delete;
  RestoreWorld& operator=(const RestoreWorld&) = delete;

  // Answers the first property the restore breaks, or "" when it keeps them all: the body's text
  // is unchanged; scripts, styles, comments, NOSCRIPT and form fields are byte-identical; every
  // element but the annotations' SPANs is there as before, in the same order, and those SPANs
  // carry nothing but their class, id and title; taking them out gives the body's markup back;
  // the restored body parses to itself when the page's did.
  std::string Check(const Input& input, const WrapperFactory& wrapper = MarkerWrapper);
  // The number of annotations Check placed last time (for the seeds' test).
  std::size_t lastPlaced() const { return lastPlaced_; }
  // What the last problem was seen in: the entries that differ, or the restored body.
  const std::string& detail() const { return detail_; }

 private:
  class AnswerOk;
  support::testing::ScopedPrefix prefix_;
  std::unique_ptr<AnswerOk> answerer_;
  std::string filePath_;
  std::size_t lastPlaced_ = 0;
  std::string detail_;
};

}  // namespace restore_fuzz
