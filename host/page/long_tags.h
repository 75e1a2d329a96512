// Start tags with very many attributes, parsed in runs so that their cost grows with their length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host::page {

// The parser compares each attribute's name with every one before it in its tag. A tag with
// more attributes than this keeps only its first ones for the parser; the rest are parsed
// apart, a run of this many at a time.
inline constexpr std::size_t kAttributeRun = 64;

struct LongTags {
  std::string html;  // the markup with long tags cut short; empty when nothing was cut
  // For each cut start tag, by the place of its "<" in html: the source of its further
  // attributes, a run of at most kAttributeRun attributes each.
  std::unordered_map<std::size_t, std::vector<std::string>> rest;
};

// Cuts the tags of the markup that hold more than kAttributeRun attributes. Comments, raw
// text and end tags are told apart as the parser does; an end tag's attributes, which the
// parser ignores, are dropped beyond the first run.
LongTags CutLongTags(std::string_view html);

// The attributes written in `runs` (names in lower case, values with their references
// decoded), appended to `attrs` unless a name is already there: the first one written wins.
void AddAttributeRuns(const std::vector<std::string>& runs,
                      std::vector<std::pair<std::string, std::string>>* attrs);

}  // namespace host::page
