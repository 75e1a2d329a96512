// CSS values, selector matching and the cascade.
#include "host/page/css.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/page/charset.h"
#include "host/page/html_tags.h"

namespace host::page {
namespace {

std::u16string Lower(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return r;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() &&
         (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\n' || s.front() == u'\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\n' || s.back() == u'\r'))
    s.remove_suffix(1);
  return s;
}

std::vector<std::u16string_view> Words(std::u16string_view s) {
  std::vector<std::u16string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == u' ') ++i;
    std::size_t b = i;
    while (i < s.size() && s[i] != u' ') ++i;
    if (i > b) w.push_back(s.substr(b, i - b));
  }
  return w;
}

int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool ParseBorderStyle(std::u16string_view v, BorderStyle* out) {
  std::u16string l = Lower(v);
  if (l == u"solid")
    *out = BorderStyle::Solid;
  else if (l == u"dotted")
    *out = BorderStyle::Dotted;
  else if (l == u"dashed")
    *out = BorderStyle::Dashed;
  else if (l == u"double")
    *out = BorderStyle::Double;
  else if (l == u"none" || l == u"hidden")
    *out = BorderStyle::None;
  else
    return false;
  return true;
}

// One property: its name and how a lower-cased value lands in the style.
// Unknown or malformed values leave the style as it was.
struct Property {
  std::u16string_view name;
  void (*apply)(std::u16string_view v, ComputedStyle& s, const ComputedStyle& parent);
};

void ApplyDisplay(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"none")
    s.display = Display::None;
  else if (v == u"inline")
    s.display = Display::Inline;
  else if (v == u"block" || v == u"list-item" || v == u"table" || v == u"table-row" ||
           v == u"table-cell")
    s.display = Display::Block;
}

void ApplyFontSize(std::u16string_view v, ComputedStyle& s, const ComputedStyle& parent) {
  static constexpr std::pair<std::u16string_view, double> kNamed[] = {
      {u"x-small", 10}, {u"small", 13}, {u"medium", 16}, {u"large", 18}, {u"x-large", 24}};
  for (const auto& [name, size] : kNamed)
    if (v == name) {
      s.fontSize = size;
      return;
    }
  double len;
  if (!v.empty() && v.back() == u'%')
    s.fontSize = parent.fontSize * std::atof(Utf16ToUtf8(v).c_str()) / 100;
  else if (ParseLength(v, parent.fontSize, &len) && len > 0)
    s.fontSize = std::min(len, 500.0);
}

void ApplyFontWeight(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  s.bold = v == u"bold" || v == u"bolder" || (std::atoi(Utf16ToUtf8(v).c_str()) >= 600);
}

void ApplyFontStyle(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  s.italic = v == u"italic" || v == u"oblique";
}

void ApplyColor(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c;
  if (ParseColor(v, &c)) s.color = c;
}

void ApplyBackground(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c;
  for (auto w : Words(v))
    if (ParseColor(w, &c) || w == u"transparent") {
      s.background = w == u"transparent" ? Color{} : c;
      break;
    }
}

void ApplyTextDecoration(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  std::uint8_t d = 0;
  for (auto w : Words(v)) {
    if (w == u"underline")
      d |= kUnderline;
    else if (w == u"overline")
      d |= kOverline;
    else if (w == u"line-through")
      d |= kLineThrough;
  }
  s.decoration = v == u"none" ? 0 : static_cast<std::uint8_t>(s.decoration | d);
}

void ApplyLetterSpacing(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (v == u"normal")
    s.letterSpacing = 0;
  else if (ParseLength(v, s.fontSize, &len))
    s.letterSpacing = len;
}

void ApplyVerticalAlign(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (v == u"super")
    s.verticalShift = s.fontSize / 3;
  else if (v == u"sub")
    s.verticalShift = -s.fontSize / 4;
  else if (v == u"baseline")
    s.verticalShift = 0;
  else if (ParseLength(v, s.fontSize, &len))
    s.verticalShift = len;
}

void ApplyBorderBottom(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  for (auto w : Words(v)) {
    BorderStyle bs;
    Color c;
    double len;
    if (ParseBorderStyle(w, &bs))
      s.borderBottomStyle = bs;
    else if (ParseColor(w, &c))
      s.borderBottomColor = c;
    else if (ParseLength(w, s.fontSize, &len))
      s.borderBottomWidth = std::max(0.0, len);
  }
}

void ApplyBorderBottomWidth(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (ParseLength(v, s.fontSize, &len)) s.borderBottomWidth = std::max(0.0, len);
}

void ApplyBorderBottomColor(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c;
  if (ParseColor(v, &c)) s.borderBottomColor = c;
}

void ApplyBorderBottomStyle(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  BorderStyle bs;
  if (ParseBorderStyle(v, &bs)) s.borderBottomStyle = bs;
}

// One to four lengths: top, right, bottom, left, the missing ones mirrored.
void ApplyMargin(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  auto w = Words(v);
  double m[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < w.size() && i < 4; ++i) ParseLength(w[i], s.fontSize, &m[i]);
  if (w.size() == 1) m[1] = m[2] = m[3] = m[0];
  if (w.size() == 2) m[2] = m[0], m[3] = m[1];
  if (w.size() == 3) m[3] = m[1];
  if (!w.empty())
    s.marginTop = m[0], s.marginRight = m[1], s.marginBottom = m[2], s.marginLeft = m[3];
}

template <double ComputedStyle::*Side>
void ApplyMarginSide(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (ParseLength(v, s.fontSize, &len)) s.*Side = len;
}

constexpr Property kProperties[] = {
    {u"display", ApplyDisplay},
    {u"font-size", ApplyFontSize},
    {u"font-weight", ApplyFontWeight},
    {u"font-style", ApplyFontStyle},
    {u"color", ApplyColor},
    {u"background-color", ApplyBackground},
    {u"background", ApplyBackground},
    {u"text-decoration", ApplyTextDecoration},
    {u"letter-spacing", ApplyLetterSpacing},
    {u"vertical-align", ApplyVerticalAlign},
    {u"border-bottom", ApplyBorderBottom},
    {u"border-bottom-width", ApplyBorderBottomWidth},
    {u"border-bottom-color", ApplyBorderBottomColor},
    {u"border-bottom-style", ApplyBorderBottomStyle},
    {u"margin", ApplyMargin},
    {u"margin-top", ApplyMarginSide<&ComputedStyle::marginTop>},
    {u"margin-bottom", ApplyMarginSide<&ComputedStyle::marginBottom>},
    {u"margin-left", ApplyMarginSide<&ComputedStyle::marginLeft>},
    {u"margin-right", ApplyMarginSide<&ComputedStyle::marginRight>},
};

void ApplyDeclaration(std::u16string_view name, std::u16string_view value, ComputedStyle& s,
                      const ComputedStyle& parent) {
  std::u16string v = Lower(Trim(value));
  if (v.size() > 10 && v.compare(v.size() - 10, 10, u"!important") == 0)
    v = Lower(Trim(std::u16string_view(v).substr(0, v.size() - 10)));
  for (const Property& p : kProperties)
    if (p.name == name) {
      p.apply(v, s, parent);
      return;
    }
}

void ApplyDeclarations(std::u16string_view text, ComputedStyle& s, const ComputedStyle& parent) {
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t e = text.find(u';', i);
    if (e == std::u16string_view::npos) e = text.size();
    std::u16string_view decl = text.substr(i, e - i);
    std::size_t colon = decl.find(u':');
    if (colon != std::u16string_view::npos)
      ApplyDeclaration(Lower(Trim(decl.substr(0, colon))), decl.substr(colon + 1), s, parent);
    i = e + 1;
  }
}

struct NamedColor {
  const char16_t* name;
  Color c;
};
constexpr NamedColor kNamed[] = {
    {u"black", {0, 0, 0, 255}},        {u"white", {255, 255, 255, 255}},
    {u"red", {255, 0, 0, 255}},        {u"green", {0, 128, 0, 255}},
    {u"blue", {0, 0, 255, 255}},       {u"yellow", {255, 255, 0, 255}},
    {u"gray", {128, 128, 128, 255}},   {u"grey", {128, 128, 128, 255}},
    {u"silver", {192, 192, 192, 255}}, {u"maroon", {128, 0, 0, 255}},
    {u"navy", {0, 0, 128, 255}},       {u"purple", {128, 0, 128, 255}},
    {u"orange", {255, 165, 0, 255}},   {u"lime", {0, 255, 0, 255}},
    {u"aqua", {0, 255, 255, 255}},     {u"fuchsia", {255, 0, 255, 255}},
    {u"teal", {0, 128, 128, 255}},     {u"olive", {128, 128, 0, 255}},
};

// The user agent's look of the elements.
void ApplyDefaults(const Node* e, ComputedStyle& s) {
  const std::u16string& t = e->tag();
  if (HasTagFlag(e, kTagHidden))
    s.display = Display::None;
  else if (HasTagFlag(e, kTagBlock))
    s.display = Display::Block;
  if (t == u"b" || t == u"strong" || t == u"th") s.bold = true;
  if (t == u"i" || t == u"em" || t == u"cite" || t == u"var" || t == u"address") s.italic = true;
  if (t == u"u" || t == u"ins") s.decoration |= kUnderline;
  if (t == u"s" || t == u"strike" || t == u"del") s.decoration |= kLineThrough;
  if (t == u"a" && e->GetAttr(u"href")) {
    s.color = {0, 0, 238, 255};
    s.decoration |= kUnderline;
  }
  static constexpr double kHeading[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
  if (t.size() == 2 && t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6') {
    s.fontSize *= kHeading[t[1] - u'1'];
    s.bold = true;
    s.marginTop = s.marginBottom = s.fontSize * 0.67;
  }
  if (t == u"p" || t == u"ul" || t == u"ol" || t == u"pre" || t == u"blockquote" || t == u"dl")
    s.marginTop = s.marginBottom = 16;
  if (t == u"ul" || t == u"ol" || t == u"blockquote" || t == u"dd") s.marginLeft = 40;
  if (t == u"body") s.marginTop = s.marginBottom = s.marginLeft = s.marginRight = 8;
  if (t == u"small" || t == u"sub" || t == u"sup") s.fontSize *= 0.83;
  if (t == u"sup") s.verticalShift = s.fontSize / 3;
  if (t == u"sub") s.verticalShift = -s.fontSize / 4;
  if (HasTagFlag(e, kTagPreformatted)) s.preformatted = true;
  if (const std::u16string* c = e->GetAttr(u"color"); c && t == u"font") ParseColor(*c, &s.color);
  if (const std::u16string* b = e->GetAttr(u"bgcolor")) ParseColor(*b, &s.background);
}

}  // namespace

bool ParseColor(std::u16string_view v, Color* out) {
  v = Trim(v);
  if (!v.empty() && v[0] == u'#') {
    std::u16string_view h = v.substr(1);
    int d[6];
    for (std::size_t i = 0; i < h.size() && i < 6; ++i)
      if ((d[i] = Hex(h[i])) < 0) return false;
    if (h.size() == 6) {
      *out = {static_cast<std::uint8_t>(d[0] * 16 + d[1]),
              static_cast<std::uint8_t>(d[2] * 16 + d[3]),
              static_cast<std::uint8_t>(d[4] * 16 + d[5]), 255};
      return true;
    }
    if (h.size() == 3) {
      *out = {static_cast<std::uint8_t>(d[0] * 17), static_cast<std::uint8_t>(d[1] * 17),
              static_cast<std::uint8_t>(d[2] * 17), 255};
      return true;
    }
    return false;
  }
  std::u16string l = Lower(v);
  for (const NamedColor& n : kNamed)
    if (l == n.name) {
      *out = n.c;
      return true;
    }
  return false;
}

bool ParseLength(std::u16string_view v, double fontSize, double* out) {
  std::string s = Utf16ToUtf8(Trim(v));
  if (s.empty()) return false;
  char* end = nullptr;
  double n = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(n)) return false;
  std::string unit(end);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (unit.empty() || unit == "px")
    *out = n;
  else if (unit == "pt")
    *out = n * 96 / 72;
  else if (unit == "em")
    *out = n * fontSize;
  else if (unit == "ex")
    *out = n * fontSize / 2;
  else if (unit == "%")
    *out = n * fontSize / 100;
  else
    return false;
  *out = std::clamp(*out, -10000.0, 10000.0);
  return true;
}

bool Selector::Parse(std::u16string_view text, Selector* out) {
  Selector sel;
  std::u16string t = Lower(Trim(text));
  for (auto word : Words(t)) {
    Compound c;
    std::size_t i = 0;
    auto ident = [&]() {
      std::size_t b = i;
      while (i < word.size() && word[i] != u'.' && word[i] != u'#') ++i;
      return std::u16string(word.substr(b, i - b));
    };
    if (word[0] != u'.' && word[0] != u'#') {
      c.tag = ident();
      if (c.tag == u"*")
        c.tag.clear();
      else if (!c.tag.empty())
        sel.specificity_ += 1;
    }
    while (i < word.size()) {
      char16_t k = word[i++];
      std::u16string name = ident();
      if (name.empty()) return false;
      if (k == u'.') {
        c.classes.push_back(name);
        sel.specificity_ += 1 << 10;
      } else {
        c.id = name;
        sel.specificity_ += 1 << 20;
      }
    }
    // Combinators, attribute selectors and pseudo-classes are not understood.
    for (char16_t ch : word)
      if (ch == u'>' || ch == u'+' || ch == u'~' || ch == u'[' || ch == u':' || ch == u'(')
        return false;
    sel.parts_.push_back(std::move(c));
  }
  if (sel.parts_.empty()) return false;
  *out = std::move(sel);
  return true;
}

bool Selector::MatchesCompound(const Compound& c, const Node* e) {
  if (!e || !e->IsElement()) return false;
  if (!c.tag.empty() && Lower(e->tag()) != c.tag) return false;
  if (!c.id.empty()) {
    const std::u16string* id = e->GetAttr(u"id");
    if (!id || Lower(*id) != c.id) return false;
  }
  if (!c.classes.empty()) {
    const std::u16string* cls = e->GetAttr(u"class");
    if (!cls) return false;
    std::u16string low = Lower(*cls);
    auto have = Words(low);
    for (const std::u16string& want : c.classes)
      if (std::find(have.begin(), have.end(), std::u16string_view(want)) == have.end())
        return false;
  }
  return true;
}

bool Selector::Matches(const Node* e) const {
  if (!MatchesCompound(parts_.back(), e)) return false;
  const Node* a = e->parent();
  for (std::size_t i = parts_.size() - 1; i-- > 0;) {
    while (a && !MatchesCompound(parts_[i], a)) a = a->parent();
    if (!a) return false;
    a = a->parent();
  }
  return true;
}

StyleResolver::StyleResolver(const std::vector<std::shared_ptr<StyleSheet>>& sheets) {
  std::uint32_t order = 0;
  for (const auto& sheet : sheets)
    for (const auto& rule : sheet->rules) {
      Rule r;
      // Selector text that lists several selectors gives one rule each.
      std::u16string_view all = rule->selectorText;
      std::size_t from = 0;
      while (from <= all.size()) {
        std::size_t comma = all.find(u',', from);
        if (comma == std::u16string_view::npos) comma = all.size();
        if (Selector::Parse(all.substr(from, comma - from), &r.selector)) {
          r.declarations = rule->cssText;
          r.order = order++;
          rules_.push_back(r);
        }
        from = comma + 1;
      }
    }
  std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
    return a.selector.specificity() < b.selector.specificity();
  });
}

ComputedStyle StyleResolver::Compute(const Node* e, const ComputedStyle& parent) const {
  ComputedStyle s;
  // Inherited properties; decorations are carried down as they paint under the text.
  s.fontSize = parent.fontSize;
  s.bold = parent.bold;
  s.italic = parent.italic;
  s.color = parent.color;
  s.decoration = parent.decoration;
  s.letterSpacing = parent.letterSpacing;
  s.preformatted = parent.preformatted;
  ApplyDefaults(e, s);
  for (const Rule& r : rules_)
    if (r.selector.Matches(e)) ApplyDeclarations(r.declarations, s, parent);
  if (const std::u16string* inline_ = e->GetAttr(u"style")) ApplyDeclarations(*inline_, s, parent);
  if (s.borderBottomStyle != BorderStyle::None && s.borderBottomColor.none())
    s.borderBottomColor = s.color;
  return s;
}

}  // namespace host::page
