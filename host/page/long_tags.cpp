// The cut of long start tags and the parse of their further attributes.
#include "host/page/long_tags.h"

#include <gumbo.h>

#include <unordered_set>

namespace host::page {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

bool IsRawText(const std::string& t) {
  for (const char* s : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                        "noframes", "plaintext"})
    if (t == s) return true;
  return false;
}

// One start or end tag read as the tokenizer reads it: its name and where each attribute's
// source begins and ends.
struct TagSource {
  std::size_t lt = 0, end = 0;  // "<" and just past ">" (or the end of the markup)
  std::string name;             // lower case
  bool closing = false;
  std::vector<std::pair<std::size_t, std::size_t>> attrs;
};

class TagReader {
 public:
  explicit TagReader(std::string_view h) : h_(h) {}

  // Reads the tag whose "<" is at lt; false when no tag name follows.
  bool Read(std::size_t lt, TagSource* t) {
    std::size_t i = lt + 1;
    t->lt = lt;
    t->closing = i < h_.size() && h_[i] == '/';
    if (t->closing) ++i;
    if (i >= h_.size() || !IsLetter(h_[i])) return false;
    std::size_t ne = i;
    while (ne < h_.size() && !IsSpace(h_[ne]) && h_[ne] != '/' && h_[ne] != '>') ++ne;
    t->name = Lower(h_.substr(i, ne - i));
    i = ne;
    while (i < h_.size()) {
      while (i < h_.size() && (IsSpace(h_[i]) || h_[i] == '/')) ++i;
      if (i >= h_.size() || h_[i] == '>') break;
      const std::size_t b = i;
      i = Attribute(i);
      t->attrs.push_back({b, i});
    }
    t->end = i < h_.size() ? i + 1 : h_.size();
    return true;
  }

 private:
  // Past the attribute that begins at i: its name (which may begin with "="), then an
  // optional "=" and a quoted or unquoted value.
  std::size_t Attribute(std::size_t i) const {
    const std::size_t n = h_.size();
    ++i;
    while (i < n && !IsSpace(h_[i]) && h_[i] != '/' && h_[i] != '>' && h_[i] != '=') ++i;
    std::size_t j = i;
    while (j < n && IsSpace(h_[j])) ++j;
    if (j >= n || h_[j] != '=') return i;
    ++j;
    while (j < n && IsSpace(h_[j])) ++j;
    if (j < n && (h_[j] == '"' || h_[j] == '\'')) {
      const std::size_t close = h_.find(h_[j], j + 1);
      return close == std::string_view::npos ? n : close + 1;
    }
    while (j < n && !IsSpace(h_[j]) && h_[j] != '>') ++j;
    return j;
  }

  std::string_view h_;
};

// Past the raw text of element `name` whose start tag ends at i.
std::size_t SkipRawText(std::string_view h, std::size_t i, const std::string& name) {
  for (std::size_t p = h.find("</", i); p != std::string_view::npos; p = h.find("</", p + 2))
    if (Lower(h.substr(p + 2, name.size())) == name) return p;
  return h.size();
}

}  // namespace

LongTags CutLongTags(std::string_view h) {
  LongTags r;
  TagReader reader(h);
  std::size_t copied = 0, i = 0;
  while ((i = h.find('<', i)) != std::string_view::npos) {
    if (h.substr(i, 4) == "<!--") {
      const std::size_t e = h.find("-->", i + 4);
      i = e == std::string_view::npos ? h.size() : e + 3;
      continue;
    }
    TagSource t;
    if (!reader.Read(i, &t)) {
      // "<!", "<?" and "</" without a name open a bogus comment that the next ">" ends.
      const char c = i + 1 < h.size() ? h[i + 1] : ' ';
      const std::size_t e = c == '!' || c == '?' || c == '/' ? h.find('>', i) : i;
      i = e == std::string_view::npos ? h.size() : e + 1;
      continue;
    }
    i = t.end;
    if (t.attrs.size() > kAttributeRun) {
      const std::size_t keepEnd = t.attrs[kAttributeRun - 1].second;
      r.html.append(h.substr(copied, keepEnd - copied));
      if (!t.closing) {
        auto& runs = r.rest[r.html.size() - (keepEnd - t.lt)];
        for (std::size_t a = kAttributeRun; a < t.attrs.size(); a += kAttributeRun) {
          const std::size_t last = std::min(a + kAttributeRun, t.attrs.size()) - 1;
          runs.emplace_back(h.substr(t.attrs[a].first, t.attrs[last].second - t.attrs[a].first));
        }
      }
      copied = t.attrs.back().second;
    }
    if (t.closing || !IsRawText(t.name)) continue;
    if (t.name == "plaintext") break;
    i = SkipRawText(h, i, t.name);
  }
  if (!r.rest.empty() || copied > 0) r.html.append(h.substr(copied));
  return r;
}

void AddAttributeRuns(const std::vector<std::string>& runs,
                      std::vector<std::pair<std::string, std::string>>* attrs) {
  std::unordered_set<std::string> seen;
  for (const auto& a : *attrs) seen.insert(a.first);
  for (const std::string& run : runs) {
    const std::string doc = "<b " + run + ">";
    GumboOptions o = kGumboDefaultOptions;
    o.max_errors = 0;
    GumboOutput* out = gumbo_parse_with_options(&o, doc.data(), doc.size());
    // html > body > b
    const GumboNode* body = static_cast<const GumboNode*>(out->root->v.element.children.data[1]);
    auto* b = body->v.element.children.length > 0
                  ? static_cast<const GumboNode*>(body->v.element.children.data[0])
                  : nullptr;
    if (b && b->type == GUMBO_NODE_ELEMENT && b->v.element.tag == GUMBO_TAG_B) {
      const GumboVector& list = b->v.element.attributes;
      for (unsigned k = 0; k < list.length; ++k) {
        auto* a = static_cast<const GumboAttribute*>(list.data[k]);
        if (seen.insert(a->name).second) attrs->push_back({a->name, a->value});
      }
    }
    gumbo_destroy_output(&o, out);
  }
}

}  // namespace host::page
