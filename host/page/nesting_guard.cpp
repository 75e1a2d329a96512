// Scan of start and end tags that keeps an estimate of the open element stack.
#include "host/page/nesting_guard.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace page {
namespace {

bool In(const std::string& t, std::initializer_list<const char*> set) {
  for (const char* s : set)
    if (t == s) return true;
  return false;
}

bool IsVoid(const std::string& t) {
  return In(t, {"area",  "base",   "basefont", "bgsound", "br",     "col",    "embed",
                "frame", "hr",     "img",      "input",   "keygen", "link",   "meta",
                "param", "source", "track",    "wbr",     "image",  "isindex"});
}

bool ClosesP(const std::string& t) {
  return In(t, {"address", "article", "aside",   "blockquote", "center",     "details", "dialog",
                "dir",     "div",     "dl",      "fieldset",   "figcaption", "figure",  "footer",
                "form",    "h1",      "h2",      "h3",         "h4",         "h5",      "h6",
                "header",  "hgroup",  "hr",      "main",       "menu",       "nav",     "ol",
                "p",       "pre",     "section", "summary",    "table",      "ul",      "li",
                "dd",      "dt",      "listing", "plaintext",  "xmp"});
}

// Pops the stack down to (and including) the nearest name of set, looking no
// further than a stop name.
void PopTo(std::vector<std::string>& st, std::initializer_list<const char*> set,
           std::initializer_list<const char*> stop) {
  for (std::size_t i = st.size(); i-- > 0;) {
    if (In(st[i], set)) {
      st.resize(i);
      return;
    }
    if (In(st[i], stop)) return;
  }
}

}  // namespace

std::string LimitNesting(std::string_view h, std::size_t maxDepth, std::size_t initialDepth) {
  std::vector<std::string> st;
  std::unordered_map<std::string, std::size_t> dropped;
  std::string out;
  bool changed = false;
  std::size_t copied = 0;  // h[copied..) not yet copied to out
  auto drop = [&](std::size_t from, std::size_t to) {
    if (!changed) {
      out.reserve(h.size());
      changed = true;
    }
    out.append(h.substr(copied, from - copied));
    copied = to;
  };
  const std::size_t n = h.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t lt = h.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= n) break;
    i = lt + 1;
    char c = h[i];
    if (c == '!') {
      if (h.substr(i, 3) == "!--") {
        std::size_t e = h.find("-->", i + 3);
        i = e == std::string_view::npos ? n : e + 3;
      } else {
        std::size_t e = h.find('>', i);
        i = e == std::string_view::npos ? n : e + 1;
      }
      continue;
    }
    bool end = c == '/';
    std::size_t ns = end ? i + 1 : i;
    if (ns >= n || !std::isalpha(static_cast<unsigned char>(h[ns]))) continue;
    std::size_t ne = ns;
    while (ne < n && !std::isspace(static_cast<unsigned char>(h[ne])) && h[ne] != '>' &&
           h[ne] != '/')
      ++ne;
    std::string name(h.substr(ns, ne - ns));
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Find the tag's end, honouring quoted attribute values.
    std::size_t k = ne;
    char quote = 0;
    bool selfClosing = false;
    for (; k < n; ++k) {
      char ch = h[k];
      if (quote) {
        if (ch == quote) quote = 0;
      } else if (ch == '"' || ch == '\'') {
        if (k > 0 && (h[k - 1] == '=' || std::isspace(static_cast<unsigned char>(h[k - 1]))))
          quote = ch;
      } else if (ch == '>') {
        break;
      }
    }
    std::size_t tagEnd = k < n ? k + 1 : n;
    if (k > ne && k < n && h[k - 1] == '/') selfClosing = true;
    i = tagEnd;
    if (end) {
      auto d = dropped.find(name);
      bool open = std::find(st.rbegin(), st.rend(), name) != st.rend();
      if (!open && d != dropped.end() && d->second > 0) {
        --d->second;
        drop(lt, tagEnd);
      } else if (open) {
        for (std::size_t j = st.size(); j-- > 0;)
          if (st[j] == name) {
            st.resize(j);
            break;
          }
      }
      continue;
    }
    if (In(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                  "plaintext"})) {
      if (name == "plaintext") break;
      // Raw text: skip to the matching end tag.
      std::size_t p = i;
      for (;;) {
        p = h.find("</", p);
        if (p == std::string_view::npos) {
          i = n;
          break;
        }
        std::size_t q = p + 2;
        std::size_t m = 0;
        while (m < name.size() && q + m < n &&
               std::tolower(static_cast<unsigned char>(h[q + m])) == name[m])
          ++m;
        if (m == name.size()) {
          i = p;
          break;
        }
        p += 2;
      }
      continue;
    }
    if (IsVoid(name) || selfClosing) continue;
    if (ClosesP(name)) PopTo(st, {"p"}, {"table", "button", "div", "td", "th", "li"});
    if (name == "li") PopTo(st, {"li"}, {"ul", "ol", "table"});
    if (name == "dd" || name == "dt") PopTo(st, {"dd", "dt"}, {"dl", "table"});
    if (name == "td" || name == "th") PopTo(st, {"td", "th"}, {"tr", "table"});
    if (name == "tr") PopTo(st, {"tr"}, {"table", "tbody", "thead", "tfoot"});
    if (name == "tbody" || name == "thead" || name == "tfoot")
      PopTo(st, {"tbody", "thead", "tfoot"}, {"table"});
    if (name == "option") PopTo(st, {"option"}, {"select"});
    if (name == "a" || name == "nobr" || name == "button" || name == "form")
      PopTo(st, {name.c_str()}, {"table"});
    if (name == "html" || name == "body" || name == "head") continue;
    if (st.size() + initialDepth >= maxDepth) {
      ++dropped[name];
      drop(lt, tagEnd);
      continue;
    }
    st.push_back(name);
  }
  if (!changed) return std::string(h);
  out.append(h.substr(copied));
  return out;
}

}  // namespace page
