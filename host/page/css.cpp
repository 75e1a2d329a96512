// CSS values, selector matching and the cascade.
#include "host/page/css.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/page/charset.h"
#include "host/page/css_properties.h"
#include "host/page/css_text.h"
#include "host/page/html_tags.h"

namespace host::page {
namespace {

using css_text::Lower;
using css_text::Trim;
using css_text::Words;

// Value of one hex digit in either case, or -1 for any other character.
int Hex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

struct NamedColor {
  const char16_t* name;
  Color c;
};
// Colour names ParseColor accepts after lowering; each is fully opaque.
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

// Counts list ancestors only, not the element itself, so an outermost ul gets depth 0.
int ListDepth(const Node* e) {
  int depth = 0;
  for (const Node* a = e->parent(); a; a = a->parent())
    if (a->Is(u"ul") || a->Is(u"ol") || a->Is(u"menu") || a->Is(u"dir")) ++depth;
  return depth;
}

const Node* TableOf(const Node* e) {
  for (const Node* a = e->parent(); a; a = a->parent())
    if (a->Is(u"table")) return a;
  return nullptr;
}

// A table's "border" attribute: present without a number means 1.
double TableBorder(const Node* table) {
  const std::u16string* b = table ? table->GetAttr(u"border") : nullptr;
  if (!b) return 0;
  double len;
  // An empty attribute means 1, a length is clamped to 0..100, and an unparsable value also means
  // 1. For example, border="5px" gives 5 and border="thick" gives 1.
  return b->empty() ? 1 : ParseLength(*b, 16, &len) ? std::clamp(len, 0.0, 100.0) : 1;
}

void SetBorders(ComputedStyle& s, double width, Color c) {
  for (BorderSide& b : s.border) b = {width, c, BorderStyle::Solid};
}

void ApplyListDefaults(const Node* e, const std::u16string& t, ComputedStyle& s) {
  if (t == u"ul" || t == u"menu" || t == u"dir") {
    int depth = ListDepth(e);
    // The marker changes with nesting: depth 0 gives disc, depth 1 gives circle, and depth 2 or
    // more gives square.
    s.listStyle = depth == 0 ? ListStyle::Disc : depth == 1 ? ListStyle::Circle : ListStyle::Square;
  }
  if (t == u"ol") s.listStyle = ListStyle::Decimal;
  if (t == u"li") s.display = Display::ListItem;
  if (t == u"ul" || t == u"ol" || t == u"menu" || t == u"dir") {
    s.padding[kLeft] = 40;  // the markers stand in the list's padding
    // Only an outermost list gets 16 px above and below; nested lists get none.
    s.marginTop = s.marginBottom = ListDepth(e) ? 0 : 16;
  }
  const std::u16string* type = e->GetAttr(u"type");
  // The type attribute counts only on ul, ol and li. It is matched exactly, so "a" and "A" give
  // different styles.
  if (!type || (t != u"ul" && t != u"ol" && t != u"li")) return;
  static constexpr std::pair<std::u16string_view, ListStyle> kTypes[] = {
      {u"1", ListStyle::Decimal},     {u"a", ListStyle::LowerAlpha}, {u"A", ListStyle::UpperAlpha},
      {u"i", ListStyle::LowerRoman},  {u"I", ListStyle::UpperRoman}, {u"disc", ListStyle::Disc},
      {u"circle", ListStyle::Circle}, {u"square", ListStyle::Square}};
  for (const auto& [name, style] : kTypes)
    if (*type == name) s.listStyle = style;
}

// The align attribute: the text's side in blocks and cells, the side a picture floats to.
void ApplyAlignAttribute(const Node* e, const std::u16string& t, ComputedStyle& s) {
  if (t == u"center") s.textAlign = TextAlign::Center;
  if (t == u"th") s.textAlign = TextAlign::Center;
  if (const std::u16string* c = e->GetAttr(u"clear"); c && t == u"br") {
    // Any other value, or an empty one, clears nothing.
    std::u16string v = Lower(Trim(*c));
    s.clear = v == u"left"                  ? kClearLeft
              : v == u"right"               ? kClearRight
              : v == u"all" || v == u"both" ? kClearLeft | kClearRight
                                            : 0;
  }
  const std::u16string* a = e->GetAttr(u"align");
  if (!a) return;
  std::u16string v = Lower(Trim(*a));
  bool heading = t.size() == 2 && t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6';
  if (t == u"p" || t == u"div" || heading || t == u"td" || t == u"th" || t == u"tr")
    ParseTextAlign(v, &s.textAlign);
  // Pictures are img and input of type image. Only left and right make them float; other values
  // leave floating as it was.
  bool picture = t == u"img" || (t == u"input" && e->GetAttr(u"type") &&
                                 Lower(Trim(*e->GetAttr(u"type"))) == u"image");
  if (picture && v == u"left") s.floating = Float::Left;
  if (picture && v == u"right") s.floating = Float::Right;
}

void ApplyTableDefaults(const Node* e, const std::u16string& t, ComputedStyle& s) {
  static constexpr Color kGray{128, 128, 128, 255};
  double len;
  if (t == u"table") {
    s.display = Display::Table;
    s.borderSpacing = 2;
    // A bordered table gets gray solid borders of the attribute's width.
    if (double b = TableBorder(e); b > 0) SetBorders(s, b, kGray);
    if (const std::u16string* sp = e->GetAttr(u"cellspacing"); sp && ParseLength(*sp, 16, &len))
      s.borderSpacing = std::clamp(len, 0.0, 100.0);
  } else if (t == u"tr") {
    s.display = Display::TableRow;
  } else if (t == u"td" || t == u"th") {
    s.display = Display::TableCell;
    const Node* table = TableOf(e);
    // Cell padding comes from the enclosing table's cellpadding, clamped to 0..100, and is 1 px
    // without one.
    double pad = 1;
    if (const std::u16string* cp = table ? table->GetAttr(u"cellpadding") : nullptr;
        cp && ParseLength(*cp, 16, &len))
      pad = std::clamp(len, 0.0, 100.0);
    for (double& p : s.padding) p = pad;
    // Cells of a bordered table get 1 px borders whatever the table's own border width.
    if (TableBorder(table) > 0) SetBorders(s, 1, kGray);
    const std::u16string* va = e->GetAttr(u"valign");
    // A cell without valign takes its row's. Values other than top and bottom leave the cell in
    // the middle.
    if (!va && e->parent() && e->parent()->Is(u"tr")) va = e->parent()->GetAttr(u"valign");
    if (va && Lower(*va) == u"top") s.cellAlign = CellAlign::Top;
    if (va && Lower(*va) == u"bottom") s.cellAlign = CellAlign::Bottom;
  }
  // The width attribute counts only on table, td and th.
  if (const std::u16string* w = e->GetAttr(u"width");
      w && (t == u"table" || t == u"td" || t == u"th"))
    ParseWidth(Lower(Trim(*w)), 16, s);
}

// Vertical margins of the user agent's sheet in em of the element's font, as (top, bottom).
double UaVerticalMargin(const std::u16string& t) {
  // These are multiplied by the font size in ApplyDefaults after the heading scale is applied. For
  // example, h1 under 16 px text becomes 32 px, so its margins are 0.67 × 32 = 21.44 px.
  static constexpr std::pair<std::u16string_view, double> kEm[] = {
      {u"h1", 0.67},    {u"h2", 0.83},     {u"h3", 1.0},  {u"h4", 1.33}, {u"h5", 1.67},
      {u"h6", 2.33},    {u"p", 1.0},       {u"pre", 1.0}, {u"dl", 1.0},  {u"blockquote", 1.0},
      {u"figure", 1.0}, {u"listing", 1.0}, {u"xmp", 1.0}};
  for (const auto& [name, em] : kEm)
    if (t == name) return em;
  return 0;
}

// The user agent's look of the elements.
void ApplyDefaults(const Node* e, ComputedStyle& s) {
  const std::u16string& t = e->tag();
  // The hidden flag wins over the block flag; an element with neither keeps the inline default.
  if (HasTagFlag(e, kTagHidden))
    s.display = Display::None;
  else if (HasTagFlag(e, kTagBlock))
    s.display = Display::Block;
  if (t == u"b" || t == u"strong" || t == u"th") s.bold = true;
  if (t == u"i" || t == u"em" || t == u"cite" || t == u"var" || t == u"address" || t == u"dfn")
    s.italic = true;
  if (t == u"u" || t == u"ins") s.decoration |= kUnderline;
  if (t == u"s" || t == u"strike" || t == u"del") s.decoration |= kLineThrough;
  if (t == u"a" && e->GetAttr(u"href")) {
    s.color = {0, 0, 238, 255};
    s.decoration |= kUnderline;
  }
  // Indexed by heading level minus one, so h2 scales the inherited size by 1.5.
  static constexpr double kHeading[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
  if (t.size() == 2 && t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6') {
    s.fontSize *= kHeading[t[1] - u'1'];
    s.bold = true;
  }
  if (t == u"pre" || t == u"code" || t == u"tt" || t == u"kbd" || t == u"samp" || t == u"listing" ||
      t == u"xmp" || t == u"plaintext") {
    // A fixed-pitch face looks larger at the same size: browsers take 13 px for 16.
    if (!s.monospace) s.fontSize *= 13.0 / 16.0;
    s.monospace = true;
  }
  // This sets the vertical margins for every element, 0 for tags not in the table. The later tag
  // checks then override them for body and hr, and for lists in ApplyListDefaults.
  s.marginTop = s.marginBottom = UaVerticalMargin(t) * s.fontSize;
  if (t == u"blockquote" || t == u"dd" || t == u"figure") s.marginLeft = 40;
  if (t == u"blockquote" || t == u"figure") s.marginRight = 40;
  if (t == u"body") s.marginTop = s.marginBottom = s.marginLeft = s.marginRight = 8;
  if (t == u"hr") {
    s.marginTop = s.marginBottom = 8;
    SetBorders(s, 1, {128, 128, 128, 255});
  }
  if (t == u"small" || t == u"sub" || t == u"sup") s.fontSize *= 0.83;
  // The shift uses the already shrunk size: sup in 16 px text becomes 13.28 px and moves up about
  // 4.43 px.
  if (t == u"sup") s.verticalShift = s.fontSize / 3;
  if (t == u"sub") s.verticalShift = -s.fontSize / 4;
  if (HasTagFlag(e, kTagPreformatted)) s.preformatted = s.noWrap = true;
  if (t == u"nobr") s.noWrap = true;
  // Table defaults run after the tag flags, so they set display for table, tr, td and th whatever
  // those flags gave.
  ApplyListDefaults(e, t, s);
  ApplyTableDefaults(e, t, s);
  ApplyAlignAttribute(e, t, s);
  // The color attribute counts only on font, while bgcolor counts on any element.
  if (const std::u16string* c = e->GetAttr(u"color"); c && t == u"font") ParseColor(*c, &s.color);
  if (const std::u16string* b = e->GetAttr(u"bgcolor")) ParseColor(*b, &s.background);
}

}  // namespace

// "#rgb" repeats each digit, since ×17 is ×16+1, so "#f80" becomes 255, 136, 0. "#rrggbb" is read
// in pairs. Every other length, or a non-hex digit, returns false and leaves out untouched.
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
  // strtod reads the leading number and the rest is the unit, lowered. For example, "12pt" gives
  // 16, "2em" at 16 px gives 32, and "50%" is taken of the font size, giving 8. A space before the
  // unit makes it unknown, so the call fails.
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

// Splits the lowered text into words, one compound each, forming a descendant chain. A tag adds 1
// to specificity, a class 1 << 10 and an id 1 << 20. For example, "div.a #b" gives 1 + 1024 +
// 1048576. On failure out is left untouched.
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
      // "*" means any tag and adds no specificity, like a word that starts with "." or "#".
      if (c.tag == u"*")
        c.tag.clear();
      else if (!c.tag.empty())
        sel.specificity_ += 1;
    }
    while (i < word.size()) {
      char16_t k = word[i++];
      std::u16string name = ident();
      // An empty name after "." or "#", as in "a..b" or a trailing ".", rejects the whole
      // selector.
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
  // Empty or blank text gives no parts and fails.
  if (sel.parts_.empty()) return false;
  *out = std::move(sel);
  return true;
}

bool Selector::MatchesCompound(const Compound& c, const Node* e) {
  if (!e || !e->IsElement()) return false;
  // Parse lowered the selector and the element's values are lowered here, so tag, id and class all
  // match without regard to case.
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
    // Every class in the compound must be among the element's class words; the element may have
    // more.
    for (const std::u16string& want : c.classes)
      if (std::find(have.begin(), have.end(), std::u16string_view(want)) == have.end())
        return false;
  }
  return true;
}

bool Selector::Matches(const Node* e) const {
  // The rightmost compound must match the element itself. Each earlier one is looked for among
  // successively higher ancestors, nearest first. For "ul li a", e must be an a, then the search
  // finds the nearest li above it, then a ul above that li.
  if (!MatchesCompound(parts_.back(), e)) return false;
  const Node* a = e->parent();
  for (std::size_t i = parts_.size() - 1; i-- > 0;) {
    while (a && !MatchesCompound(parts_[i], a)) a = a->parent();
    if (!a) return false;
    // The search moves above the matched ancestor, so two compounds never match the same node.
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
        // With "a,b" the loop parses "a", then "b", then stops once from passes the end.
        from = comma + 1;
      }
    }
  // The sort is stable, so rules of equal specificity keep sheet order. Compute applies them in
  // this order, which lets the more specific or later rule win.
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
  s.noWrap = parent.noWrap;
  s.monospace = parent.monospace;
  s.listStyle = parent.listStyle;
  s.lineHeightScale = parent.lineHeightScale;
  s.lineHeight = parent.lineHeight;
  s.borderSpacing = parent.borderSpacing;
  s.textAlign = parent.textAlign;
  // The order is inherited values, then the user agent's defaults, then matching rules, then the
  // style attribute last.
  ApplyDefaults(e, s);
  // These are kept so the user agent's em-based margins can be rescaled below.
  const double uaSize = s.fontSize, uaTop = s.marginTop, uaBottom = s.marginBottom;
  for (const Rule& r : rules_)
    if (r.selector.Matches(e)) ApplyDeclarations(r.declarations, s, parent);
  if (const std::u16string* inline_ = e->GetAttr(u"style")) ApplyDeclarations(*inline_, s, parent);
  // The user agent's margins are in em: they follow a font size the page set.
  if (s.fontSize != uaSize && uaSize > 0) {
    if (s.marginTop == uaTop) s.marginTop = uaTop * s.fontSize / uaSize;
    if (s.marginBottom == uaBottom) s.marginBottom = uaBottom * s.fontSize / uaSize;
  }
  for (BorderSide& b : s.border)
    if (b.style != BorderStyle::None && b.color.none()) b.color = s.color;
  return s;
}

}  // namespace host::page
