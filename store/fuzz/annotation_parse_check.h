// The properties the annotation parser keeps on any input, shared by the
// fuzz target and the test that runs it over its seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/my_doc.h"
#include "store/annotation_lines.h"
#include "store/annotation_reader.h"
#include "store/annotation_writer.h"
#include "store/timestamp_text.h"

namespace store_fuzz {

inline std::unique_ptr<myDoc> FuzzDoc() {
  return std::make_unique<myDoc>(
      nullptr, myDoc::CreationDefaults{[] { return 1.5; }, [] { return std::u16string(u"u"); }});
}

inline std::string Parse(myDoc& doc, std::string text, store::ParseOutcome* outcome) {
  AnnotationLines lines = AnnotationLines::FromText(std::move(text));
  *outcome = store::TryParseAnnotationLines(doc, lines, '.');
  return lines.empty() ? "" : "lines left in the queue";
}

// Answers the first property the input breaks, or "" when it keeps them all:
// the queue is consumed, numbers count from 1, and what was read, written
// again, reads back the same. Records of one file may share a bookmark (a
// note on a marked passage), so bookmarks need not be unique.
inline std::string CheckAnnotationParse(const std::uint8_t* data, std::size_t size) {
  auto doc = FuzzDoc();
  store::ParseOutcome outcome;
  std::string problem =
      Parse(*doc, std::string(reinterpret_cast<const char*>(data), size), &outcome);
  if (!problem.empty()) return problem;

  std::vector<aNote*> list;
  for (std::size_t i = 0; i < doc->annotations.size(); ++i) {
    aNote* a = doc->annotations[i].get();
    if (a->number != static_cast<std::int32_t>(i) + 1) return "numbers out of order";
    list.push_back(a);
  }
  if (doc->nextNumber != static_cast<std::int32_t>(list.size()) + 1) return "next number wrong";

  auto again = FuzzDoc();
  problem = Parse(*again, store::FormatAnnotationFile(u"p", list, '.'), &outcome);
  if (!problem.empty()) return problem;
  if (outcome != store::ParseOutcome::kComplete) return "written file reads as corrupt";
  if (again->annotations.size() != list.size()) return "written file reads another count";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const aNote& w = *list[i];
    const aNote& r = *again->annotations[i];
    if (r.kind != w.kind) return "kind changed";
    if (r.bookmark != w.bookmark) return "bookmark changed";
    if (r.frameAddress != w.frameAddress) return "frame address changed";
    if (store::FormatTimestamp(r.timestamp, '.') != store::FormatTimestamp(w.timestamp, '.'))
      return "timestamp changed";
    if (r.owner != w.owner) return "owner changed";
    if (r.markedText != w.markedText) return "marked text changed";
    if (r.noteText != w.noteText) return "note text changed";
  }
  return "";
}

}  // namespace store_fuzz
