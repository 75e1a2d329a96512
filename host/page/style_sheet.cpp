// Splitting sheet text into rules and declarations.
#include "host/page/style_sheet.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host::page {
namespace {

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The scheme of an address in lower case; empty for a relative reference.
std::string SchemeOf(const std::string& url) {
  std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return {};
  }
  return LowerAscii(url.substr(0, colon));
}

std::string PercentDecoded(const std::string& s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      r += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

// The path part of a file: address after its scheme, or of a reference without one: without
// query and fragment, percent-decoded. None for another host's file.
std::optional<std::string> FilePart(std::string ref) {
  ref.resize(std::min(ref.size(), ref.find_first_of("?#")));
  if (ref.rfind("//", 0) == 0) {
    std::size_t slash = std::min(ref.find('/', 2), ref.size());
    std::string host = LowerAscii(ref.substr(2, slash - 2));
    if (!host.empty() && host != "localhost") return std::nullopt;
    ref = slash == ref.size() ? "/" : ref.substr(slash);
  }
  return PercentDecoded(ref);
}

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

// A page loads style sheets only from its own kind of address: a page from the web never reads a
// local file, and a local page reads nothing but local files.
std::string LinkedSheetFile(const std::string& page, const std::string& href) {
  if (SchemeOf(page) != "file" || href.empty()) return {};
  std::string scheme = SchemeOf(href);
  if (!scheme.empty() && scheme != "file") return {};
  std::optional<std::string> path = FilePart(scheme.empty() ? href : href.substr(5));
  if (!path) return {};
  if (path->empty() || (*path)[0] != '/') {
    if (!scheme.empty()) return {};  // "file:name" places nothing
    std::optional<std::string> base = FilePart(page.substr(5));
    if (!base || base->empty() || (*base)[0] != '/') return {};
    path = base->substr(0, base->rfind('/') + 1) + *path;
  }
  if (path->back() == '/') return {};
  return std::filesystem::path(*path).lexically_normal().string();
}

}  // namespace host::page
