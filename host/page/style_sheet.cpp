// Splitting sheet text into rules and declarations.
#include "host/page/style_sheet.h"

#include <string_view>

namespace page {
namespace {

std::u16string_view Trim(std::u16string_view s) {
  auto sp = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
  };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string StripComments(std::u16string_view css) {
  std::u16string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size(); ++i) {
    if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
      std::size_t e = css.find(u"*/", i + 2);
      if (e == std::u16string_view::npos) break;
      i = e + 1;
      out += u' ';
      continue;
    }
    out += css[i];
  }
  return out;
}

// The index after the block that opens at s[i] == '{'.
std::size_t SkipBlock(std::u16string_view s, std::size_t i) {
  int depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == u'{')
      ++depth;
    else if (s[i] == u'}' && --depth == 0)
      return i + 1;
  }
  return s.size();
}

}  // namespace

std::u16string NormalizeDeclarations(std::u16string_view css) {
  std::u16string text = StripComments(css);
  std::u16string out;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t e = text.find(u';', i);
    if (e == std::u16string::npos) e = text.size();
    std::u16string_view decl = Trim(std::u16string_view(text).substr(i, e - i));
    std::size_t colon = decl.find(u':');
    if (colon != std::u16string_view::npos) {
      std::u16string_view name = Trim(decl.substr(0, colon));
      std::u16string_view value = Trim(decl.substr(colon + 1));
      if (!name.empty()) {
        if (!out.empty()) out += u"; ";
        for (char16_t c : name) out += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        out += u": ";
        out += value;
      }
    }
    i = e + 1;
  }
  return out;
}

void ParseStyleSheetText(std::u16string_view css, StyleSheet* sheet) {
  std::u16string text = StripComments(css);
  std::u16string_view s(text);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t open = s.find(u'{', i);
    std::size_t semi = s.find(u';', i);
    if (open == std::u16string_view::npos) break;
    std::u16string_view prelude = Trim(s.substr(i, open - i));
    if (!prelude.empty() && prelude[0] == u'@') {
      // Statement at-rules end at ';', block at-rules are skipped whole.
      if (semi != std::u16string_view::npos && semi < open) {
        i = semi + 1;
        continue;
      }
      i = SkipBlock(s, open);
      continue;
    }
    std::size_t close = s.find(u'}', open);
    if (close == std::u16string_view::npos) close = s.size();
    std::u16string_view body = s.substr(open + 1, close - open - 1);
    // A selector list gives one rule per selector, as the page model reports them.
    std::size_t from = 0;
    while (from <= prelude.size()) {
      std::size_t comma = prelude.find(u',', from);
      if (comma == std::u16string_view::npos) comma = prelude.size();
      std::u16string_view sel = Trim(prelude.substr(from, comma - from));
      if (!sel.empty()) {
        auto rule = std::make_shared<CssRule>();
        rule->selectorText = std::u16string(sel);
        rule->cssText = NormalizeDeclarations(body);
        sheet->rules.push_back(std::move(rule));
      }
      from = comma + 1;
    }
    i = close + 1;
  }
}

}  // namespace page
