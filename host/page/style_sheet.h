// A style sheet's rules as the page and the system edit them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host::page {

struct CssRule {
  std::u16string selectorText;
  std::u16string cssText;  // declarations, as last set
};

struct StyleSheet {
  std::u16string title;
  std::u16string href;
  std::vector<std::shared_ptr<CssRule>> rules;
};

// Parses a sheet's text into rules; unknown at-rules and broken rules are skipped.
void ParseStyleSheetText(std::u16string_view css, StyleSheet* sheet);
// Declarations as they read back: "name: value; name: value".
std::u16string NormalizeDeclarations(std::u16string_view css);
// The local file that a LINK with this href loads its sheet from, for a page at this address:
// empty unless both are file: addresses (or the href a path relative to a file: page), or when
// the file is on another host.
std::string LinkedSheetFile(const std::string& page, const std::string& href);

}  // namespace host::page
