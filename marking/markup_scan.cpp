// The markup reader of the marking, one piece at a time.
#include "marking/markup_scan.h"

#include <algorithm>
#include <initializer_list>

namespace {

using namespace std::string_view_literals;
constexpr std::u16string_view kCommentOpen = u"<!--"sv, kCommentClose = u"-->"sv;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool EndsName(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u'/' ||
         c == u'>' || c == u'<';
}

bool SameName(std::u16string_view written, std::u16string_view lower) {
  if (written.size() != lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i)
    if (Lower(written[i]) != lower[i]) return false;
  return true;
}

bool OneOf(std::u16string_view name, std::initializer_list<std::u16string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::u16string_view n) { return SameName(name, n); });
}

// The name of the start tag (or, with end set, end tag) written at h[at].
std::u16string_view TagName(std::u16string_view h, std::size_t at, bool* end) {
  std::size_t i = at + 1;
  *end = i < h.size() && h[i] == u'/';
  if (*end) ++i;
  if (i >= h.size() || !IsLetter(h[i])) return {};
  std::size_t j = i;
  while (j < h.size() && !EndsName(h[j])) ++j;
  return h.substr(i, j - i);
}

// The "<" of the end tag that ends raw content the way the parser ends it:
// "</" and the name in any case, then white space, "/" or ">".
std::size_t RawContentEnd(std::u16string_view h, std::size_t from, std::u16string_view name) {
  for (std::size_t i = h.find(u"</"sv, from); i != std::u16string_view::npos;
       i = h.find(u"</"sv, i + 1)) {
    std::size_t after = i + 2 + name.size();
    if (after < h.size() && SameName(h.substr(i + 2, name.size()), name) && EndsName(h[after]) &&
        h[after] != u'<')
      return i;
  }
  return h.size();
}

}  // namespace

MarkupPiece MarkupScanner::Next() {
  if (contentKind_ != MarkupPiece::Text) {
    MarkupPiece p{contentKind_, i_, contentEnd_};
    contentKind_ = MarkupPiece::Text;
    i_ = contentEnd_;
    if (p.end > p.begin || AtEnd()) return p;
  }
  const std::size_t b = i_;
  if (h_[b] != u'<') {
    i_ = std::min(h_.find(u'<', b), h_.size());
    return {MarkupPiece::Text, b, i_};
  }
  if (h_.substr(b, 4) == kCommentOpen) {
    std::size_t e = h_.find(kCommentClose, b + 4);
    i_ = e == std::u16string_view::npos ? h_.size() : e + 3;
    return {MarkupPiece::Comment, b, i_};
  }
  // A tag ends at the ">" that brings the nesting of "<" and ">" back to zero.
  std::size_t depth = 1, j = b + 1;
  for (; j < h_.size(); ++j) {
    if (h_[j] == u'<')
      ++depth;
    else if (h_[j] == u'>' && --depth == 0)
      break;
  }
  if (j >= h_.size()) {
    i_ = h_.size();
    return {MarkupPiece::Tag, b, i_};
  }
  i_ = j + 1;
  bool endTag = false;
  std::u16string_view written = TagName(h_, b, &endTag);
  // No element whose content is special has a longer name.
  if (endTag || written.empty() || written.size() > 9) return {MarkupPiece::Tag, b, i_};
  char16_t lower[9];
  for (std::size_t k = 0; k < written.size(); ++k) lower[k] = Lower(written[k]);
  const std::u16string_view name(lower, written.size());
  // The parser drops a line feed right after these start tags, so the one
  // written there belongs to the tag.
  if (OneOf(name, {u"pre", u"listing", u"textarea"}) && h_.substr(i_, 5) == u"&#10;"sv) i_ += 5;
  if (OneOf(name, {u"script", u"style", u"iframe", u"noembed", u"noframes"})) {
    contentKind_ = MarkupPiece::Hidden;
    contentEnd_ = RawContentEnd(h_, i_, name);
  } else if (SameName(name, u"xmp")) {
    contentKind_ = MarkupPiece::Shown;
    contentEnd_ = RawContentEnd(h_, i_, name);
  } else if (SameName(name, u"plaintext")) {
    // Nothing ends it: the parser reads the rest of the page as its text.
    contentKind_ = MarkupPiece::Shown;
    contentEnd_ = h_.size();
  } else if (OneOf(name, {u"title", u"textarea", u"select", u"noscript", u"template", u"object",
                          u"head"})) {
    // Their content is markup (a form field's options, a NOSCRIPT's elements)
    // that the body's text leaves out: it runs to the matching end tag.
    MarkupScanner inner(h_);
    inner.i_ = i_;
    std::size_t open = 0;
    contentEnd_ = h_.size();
    while (!inner.AtEnd()) {
      MarkupPiece p = inner.Next();
      if (p.kind != MarkupPiece::Tag) continue;
      bool isEnd = false;
      if (!SameName(TagName(h_, p.begin, &isEnd), name)) continue;
      if (!isEnd) {
        ++open;
      } else if (open == 0) {
        contentEnd_ = p.begin;
        break;
      } else {
        --open;
      }
    }
    contentKind_ = MarkupPiece::Hidden;
  }
  return {MarkupPiece::Tag, b, i_};
}
