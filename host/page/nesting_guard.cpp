// Scan of start and end tags that keeps an estimate of the open element stack.
#include "host/page/nesting_guard.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace host::page {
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

bool IsRawText(const std::string& t) {
  return In(t, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                "plaintext"});
}

// One pass over the markup with an estimate of the open elements: a start tag that would nest
// deeper than the limit is cut, and so is as many a later end tag of its name.
class NestingLimiter {
 public:
  NestingLimiter(std::string_view h, std::size_t maxDepth, std::size_t initialDepth)
      : h_(h), n_(h.size()), maxDepth_(maxDepth), initialDepth_(initialDepth) {}
  std::string Run();

 private:
  struct Tag {
    std::size_t lt = 0, end = 0;  // its '<' and just past its '>'
    std::string name;             // lower case
    bool closing = false, selfClosing = false;
  };
  void SkipDeclaration();
  bool ReadTag(std::size_t lt, Tag* t) const;
  void FindTagEnd(std::size_t from, Tag* t) const;
  void CloseTag(const Tag& t);
  void SkipRawText(const std::string& name);
  void OpenTag(const Tag& t);
  void ImpliedEnds(const std::string& name);
  void Drop(std::size_t from, std::size_t to);

  std::string_view h_;
  const std::size_t n_;
  const std::size_t maxDepth_, initialDepth_;
  std::vector<std::string> st_;
  std::unordered_map<std::string, std::size_t> dropped_;  // cut start tags still unmatched
  std::string out_;
  bool changed_ = false;
  std::size_t copied_ = 0;  // h[copied..) not yet copied to out
  std::size_t i_ = 0;       // where the scan is
};

std::string NestingLimiter::Run() {
  while (i_ < n_) {
    std::size_t lt = h_.find('<', i_);
    if (lt == std::string_view::npos || lt + 1 >= n_) break;
    i_ = lt + 1;
    if (h_[i_] == '!') {
      SkipDeclaration();
      continue;
    }
    Tag t;
    if (!ReadTag(lt, &t)) continue;
    i_ = t.end;
    if (t.closing) {
      CloseTag(t);
    } else if (IsRawText(t.name)) {
      if (t.name == "plaintext") break;
      SkipRawText(t.name);
    } else {
      OpenTag(t);
    }
  }
  if (!changed_) return std::string(h_);
  out_.append(h_.substr(copied_));
  return out_;
}

// A comment, a doctype or another declaration: no element.
void NestingLimiter::SkipDeclaration() {
  if (h_.substr(i_, 3) == "!--") {
    std::size_t e = h_.find("-->", i_ + 3);
    i_ = e == std::string_view::npos ? n_ : e + 3;
  } else {
    std::size_t e = h_.find('>', i_);
    i_ = e == std::string_view::npos ? n_ : e + 1;
  }
}

// False where what follows '<' is no tag name.
bool NestingLimiter::ReadTag(std::size_t lt, Tag* t) const {
  t->lt = lt;
  t->closing = h_[i_] == '/';
  std::size_t ns = t->closing ? i_ + 1 : i_;
  if (ns >= n_ || !std::isalpha(static_cast<unsigned char>(h_[ns]))) return false;
  std::size_t ne = ns;
  while (ne < n_ && !std::isspace(static_cast<unsigned char>(h_[ne])) && h_[ne] != '>' &&
         h_[ne] != '/')
    ++ne;
  t->name = std::string(h_.substr(ns, ne - ns));
  for (char& ch : t->name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  FindTagEnd(ne, t);
  return true;
}

// Finds the tag's end, honouring quoted attribute values.
void NestingLimiter::FindTagEnd(std::size_t from, Tag* t) const {
  std::size_t k = from;
  char quote = 0;
  for (; k < n_; ++k) {
    char ch = h_[k];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      if (k > 0 && (h_[k - 1] == '=' || std::isspace(static_cast<unsigned char>(h_[k - 1]))))
        quote = ch;
    } else if (ch == '>') {
      break;
    }
  }
  t->end = k < n_ ? k + 1 : n_;
  t->selfClosing = k > from && k < n_ && h_[k - 1] == '/';
}

// An end tag closes its open element, or is cut if its start tag was.
void NestingLimiter::CloseTag(const Tag& t) {
  auto d = dropped_.find(t.name);
  bool open = std::find(st_.rbegin(), st_.rend(), t.name) != st_.rend();
  if (!open && d != dropped_.end() && d->second > 0) {
    --d->second;
    Drop(t.lt, t.end);
  } else if (open) {
    for (std::size_t j = st_.size(); j-- > 0;)
      if (st_[j] == t.name) {
        st_.resize(j);
        break;
      }
  }
}

// Raw text: skip to the matching end tag.
void NestingLimiter::SkipRawText(const std::string& name) {
  std::size_t p = i_;
  for (;;) {
    p = h_.find("</", p);
    if (p == std::string_view::npos) {
      i_ = n_;
      return;
    }
    std::size_t q = p + 2;
    std::size_t m = 0;
    while (m < name.size() && q + m < n_ &&
           std::tolower(static_cast<unsigned char>(h_[q + m])) == name[m])
      ++m;
    if (m == name.size()) {
      i_ = p;
      return;
    }
    p += 2;
  }
}

void NestingLimiter::OpenTag(const Tag& t) {
  const std::string& name = t.name;
  if (IsVoid(name) || t.selfClosing) return;
  ImpliedEnds(name);
  if (name == "html" || name == "body" || name == "head") return;
  if (st_.size() + initialDepth_ >= maxDepth_) {
    ++dropped_[name];
    Drop(t.lt, t.end);
    return;
  }
  st_.push_back(name);
}

// The elements a start tag ends without an end tag of theirs.
void NestingLimiter::ImpliedEnds(const std::string& name) {
  if (ClosesP(name)) PopTo(st_, {"p"}, {"table", "button", "div", "td", "th", "li"});
  if (name == "li") PopTo(st_, {"li"}, {"ul", "ol", "table"});
  if (name == "dd" || name == "dt") PopTo(st_, {"dd", "dt"}, {"dl", "table"});
  if (name == "td" || name == "th") PopTo(st_, {"td", "th"}, {"tr", "table"});
  if (name == "tr") PopTo(st_, {"tr"}, {"table", "tbody", "thead", "tfoot"});
  if (name == "tbody" || name == "thead" || name == "tfoot")
    PopTo(st_, {"tbody", "thead", "tfoot"}, {"table"});
  if (name == "option") PopTo(st_, {"option"}, {"select"});
  if (name == "a" || name == "nobr" || name == "button" || name == "form")
    PopTo(st_, {name.c_str()}, {"table"});
}

void NestingLimiter::Drop(std::size_t from, std::size_t to) {
  if (!changed_) {
    out_.reserve(h_.size());
    changed_ = true;
  }
  out_.append(h_.substr(copied_, from - copied_));
  copied_ = to;
}

}  // namespace

std::string LimitNesting(std::string_view h, std::size_t maxDepth, std::size_t initialDepth) {
  return NestingLimiter(h, maxDepth, initialDepth).Run();
}

}  // namespace host::page
