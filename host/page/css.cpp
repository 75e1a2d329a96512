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
  else if (v == u"list-item")
    s.display = Display::ListItem;
  else if (v == u"table")
    s.display = Display::Table;
  else if (v == u"table-row")
    s.display = Display::TableRow;
  else if (v == u"table-cell")
    s.display = Display::TableCell;
  else if (v == u"block" || v == u"table-row-group" || v == u"table-header-group" ||
           v == u"table-footer-group" || v == u"flow-root")
    s.display = Display::Block;
  else if (v == u"inline-block" || v == u"inline-table" || v == u"inline-flex")
    s.display = Display::Inline;
  else if (v == u"flex" || v == u"grid")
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
  if (v == u"top" || v == u"text-top")
    s.cellAlign = CellAlign::Top;
  else if (v == u"bottom" || v == u"text-bottom")
    s.cellAlign = CellAlign::Bottom;
  else if (v == u"middle")
    s.cellAlign = CellAlign::Middle;
  else if (v == u"super")
    s.verticalShift = s.fontSize / 3;
  else if (v == u"sub")
    s.verticalShift = -s.fontSize / 4;
  else if (v == u"baseline")
    s.verticalShift = 0;
  else if (ParseLength(v, s.fontSize, &len))
    s.verticalShift = len;
}

// "width style color" in any order; what is missing keeps its value.
void ApplyBorderWords(std::u16string_view v, BorderSide& b, double fontSize) {
  for (auto w : Words(v)) {
    BorderStyle bs;
    Color c;
    double len;
    if (ParseBorderStyle(w, &bs))
      b.style = bs;
    else if (ParseColor(w, &c))
      b.color = c;
    else if (w == u"thin")
      b.width = 1;
    else if (w == u"medium")
      b.width = 3;
    else if (w == u"thick")
      b.width = 5;
    else if (ParseLength(w, fontSize, &len))
      b.width = std::max(0.0, len);
  }
}

template <int S>
void ApplyBorderSide(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  ApplyBorderWords(v, s.border[S], s.fontSize);
}

void ApplyBorder(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  for (BorderSide& b : s.border) ApplyBorderWords(v, b, s.fontSize);
}

// One to four values: top, right, bottom, left, the missing ones mirrored.
template <typename T, typename F>
bool FourSides(std::u16string_view v, F parse, T* out) {
  auto w = Words(v);
  if (w.empty() || w.size() > 4) return false;
  T m[4];
  for (std::size_t i = 0; i < w.size(); ++i)
    if (!parse(w[i], &m[i])) return false;
  if (w.size() == 1) m[1] = m[2] = m[3] = m[0];
  if (w.size() == 2) m[2] = m[0], m[3] = m[1];
  if (w.size() == 3) m[3] = m[1];
  std::copy(m, m + 4, out);
  return true;
}

void ApplyBorderWidth(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double w[4];
  double fs = s.fontSize;
  auto one = [fs](std::u16string_view t, double* o) {
    BorderSide b{};
    b.width = -1;
    ApplyBorderWords(t, b, fs);
    *o = b.width;
    return b.width >= 0;
  };
  if (FourSides<double>(v, one, w))
    for (int i = 0; i < 4; ++i) s.border[i].width = w[i];
}

void ApplyBorderStyle(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  BorderStyle b[4];
  auto one = [](std::u16string_view t, BorderStyle* o) { return ParseBorderStyle(t, o); };
  if (FourSides<BorderStyle>(v, one, b))
    for (int i = 0; i < 4; ++i) s.border[i].style = b[i];
}

void ApplyBorderColor(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c[4];
  auto one = [](std::u16string_view t, Color* o) { return ParseColor(t, o); };
  if (FourSides<Color>(v, one, c))
    for (int i = 0; i < 4; ++i) s.border[i].color = c[i];
}

template <int S>
void ApplyBorderSideWidth(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  BorderSide b{};
  ApplyBorderWords(v, b, s.fontSize);
  s.border[S].width = b.width;
}

template <int S>
void ApplyBorderSideColor(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c;
  if (ParseColor(v, &c)) s.border[S].color = c;
}

template <int S>
void ApplyBorderSideStyle(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  BorderStyle bs;
  if (ParseBorderStyle(v, &bs)) s.border[S].style = bs;
}

void ApplyPadding(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double fs = s.fontSize, m[4];
  auto one = [fs](std::u16string_view t, double* o) { return ParseLength(t, fs, o); };
  if (FourSides<double>(v, one, m))
    for (int i = 0; i < 4; ++i) s.padding[i] = std::max(0.0, m[i]);
}

template <int S>
void ApplyPaddingSide(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (ParseLength(v, s.fontSize, &len)) s.padding[S] = std::max(0.0, len);
}

bool ParseListStyle(std::u16string_view w, ListStyle* out) {
  static constexpr std::pair<std::u16string_view, ListStyle> kTypes[] = {
      {u"none", ListStyle::None},
      {u"disc", ListStyle::Disc},
      {u"circle", ListStyle::Circle},
      {u"square", ListStyle::Square},
      {u"decimal", ListStyle::Decimal},
      {u"lower-alpha", ListStyle::LowerAlpha},
      {u"lower-latin", ListStyle::LowerAlpha},
      {u"upper-alpha", ListStyle::UpperAlpha},
      {u"upper-latin", ListStyle::UpperAlpha},
      {u"lower-roman", ListStyle::LowerRoman},
      {u"upper-roman", ListStyle::UpperRoman},
  };
  for (const auto& [name, type] : kTypes)
    if (w == name) {
      *out = type;
      return true;
    }
  return false;
}

void ApplyListStyle(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  for (auto w : Words(v))
    if (ParseListStyle(w, &s.listStyle)) return;
}

// A first family that names a fixed-pitch face, or the generic one, makes the text monospace.
void ApplyFontFamily(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  std::u16string_view first = Trim(v.substr(0, v.find(u',')));
  s.monospace = false;
  for (std::u16string_view mono : {u"mono", u"courier", u"consolas", u"menlo", u"monaco"})
    if (first.find(mono) != std::u16string_view::npos) s.monospace = true;
}

void ApplyWhiteSpace(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"normal")
    s.preformatted = s.noWrap = false;
  else if (v == u"pre")
    s.preformatted = s.noWrap = true;
  else if (v == u"pre-wrap")
    s.preformatted = true, s.noWrap = false;
  else if (v == u"nowrap")
    s.preformatted = false, s.noWrap = true;
}

void ApplyLineHeight(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"normal") {
    s.lineHeightScale = s.lineHeight = 0;
    return;
  }
  std::string t = Utf16ToUtf8(v);
  char* end = nullptr;
  double n = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(n) || n < 0) return;
  if (*end == '\0') {
    s.lineHeightScale = std::min(n, 100.0);
    s.lineHeight = 0;
  } else if (double len;
             *end == '%' ? (len = n * s.fontSize / 100, true) : ParseLength(v, s.fontSize, &len)) {
    s.lineHeightScale = 0;
    s.lineHeight = std::clamp(len, 0.0, 10000.0);
  }
}

// A width in pixels or percent; "auto" clears it.
void ParseWidth(std::u16string_view v, double fontSize, ComputedStyle& s) {
  double len;
  if (v == u"auto") {
    s.width = s.widthPercent = 0;
  } else if (!v.empty() && v.back() == u'%') {
    double n = std::atof(Utf16ToUtf8(v.substr(0, v.size() - 1)).c_str());
    if (n > 0) s.widthPercent = std::min(n, 100.0), s.width = 0;
  } else if (ParseLength(v, fontSize, &len) && len > 0) {
    s.width = len;
    s.widthPercent = 0;
  }
}

void ApplyWidth(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  ParseWidth(v, s.fontSize, s);
}

void ApplyBorderSpacing(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  auto w = Words(v);
  if (!w.empty() && ParseLength(w[0], s.fontSize, &len)) s.borderSpacing = std::max(0.0, len);
}

void ApplyBorderCollapse(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"collapse") s.borderSpacing = 0;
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
    {u"border", ApplyBorder},
    {u"border-top", ApplyBorderSide<kTop>},
    {u"border-right", ApplyBorderSide<kRight>},
    {u"border-bottom", ApplyBorderSide<kBottom>},
    {u"border-left", ApplyBorderSide<kLeft>},
    {u"border-width", ApplyBorderWidth},
    {u"border-style", ApplyBorderStyle},
    {u"border-color", ApplyBorderColor},
    {u"border-top-width", ApplyBorderSideWidth<kTop>},
    {u"border-right-width", ApplyBorderSideWidth<kRight>},
    {u"border-bottom-width", ApplyBorderSideWidth<kBottom>},
    {u"border-left-width", ApplyBorderSideWidth<kLeft>},
    {u"border-top-color", ApplyBorderSideColor<kTop>},
    {u"border-right-color", ApplyBorderSideColor<kRight>},
    {u"border-bottom-color", ApplyBorderSideColor<kBottom>},
    {u"border-left-color", ApplyBorderSideColor<kLeft>},
    {u"border-top-style", ApplyBorderSideStyle<kTop>},
    {u"border-right-style", ApplyBorderSideStyle<kRight>},
    {u"border-bottom-style", ApplyBorderSideStyle<kBottom>},
    {u"border-left-style", ApplyBorderSideStyle<kLeft>},
    {u"border-spacing", ApplyBorderSpacing},
    {u"border-collapse", ApplyBorderCollapse},
    {u"padding", ApplyPadding},
    {u"padding-top", ApplyPaddingSide<kTop>},
    {u"padding-right", ApplyPaddingSide<kRight>},
    {u"padding-bottom", ApplyPaddingSide<kBottom>},
    {u"padding-left", ApplyPaddingSide<kLeft>},
    {u"list-style", ApplyListStyle},
    {u"list-style-type", ApplyListStyle},
    {u"font-family", ApplyFontFamily},
    {u"white-space", ApplyWhiteSpace},
    {u"line-height", ApplyLineHeight},
    {u"width", ApplyWidth},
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
  return b->empty() ? 1 : ParseLength(*b, 16, &len) ? std::clamp(len, 0.0, 100.0) : 1;
}

void SetBorders(ComputedStyle& s, double width, Color c) {
  for (BorderSide& b : s.border) b = {width, c, BorderStyle::Solid};
}

void ApplyListDefaults(const Node* e, const std::u16string& t, ComputedStyle& s) {
  if (t == u"ul" || t == u"menu" || t == u"dir") {
    int depth = ListDepth(e);
    s.listStyle = depth == 0 ? ListStyle::Disc : depth == 1 ? ListStyle::Circle : ListStyle::Square;
  }
  if (t == u"ol") s.listStyle = ListStyle::Decimal;
  if (t == u"li") s.display = Display::ListItem;
  if (t == u"ul" || t == u"ol" || t == u"menu" || t == u"dir") {
    s.padding[kLeft] = 40;  // the markers stand in the list's padding
    s.marginTop = s.marginBottom = ListDepth(e) ? 0 : 16;
  }
  const std::u16string* type = e->GetAttr(u"type");
  if (!type || (t != u"ul" && t != u"ol" && t != u"li")) return;
  static constexpr std::pair<std::u16string_view, ListStyle> kTypes[] = {
      {u"1", ListStyle::Decimal},     {u"a", ListStyle::LowerAlpha}, {u"A", ListStyle::UpperAlpha},
      {u"i", ListStyle::LowerRoman},  {u"I", ListStyle::UpperRoman}, {u"disc", ListStyle::Disc},
      {u"circle", ListStyle::Circle}, {u"square", ListStyle::Square}};
  for (const auto& [name, style] : kTypes)
    if (*type == name) s.listStyle = style;
}

void ApplyTableDefaults(const Node* e, const std::u16string& t, ComputedStyle& s) {
  static constexpr Color kGray{128, 128, 128, 255};
  double len;
  if (t == u"table") {
    s.display = Display::Table;
    s.borderSpacing = 2;
    if (double b = TableBorder(e); b > 0) SetBorders(s, b, kGray);
    if (const std::u16string* sp = e->GetAttr(u"cellspacing"); sp && ParseLength(*sp, 16, &len))
      s.borderSpacing = std::clamp(len, 0.0, 100.0);
  } else if (t == u"tr") {
    s.display = Display::TableRow;
  } else if (t == u"td" || t == u"th") {
    s.display = Display::TableCell;
    const Node* table = TableOf(e);
    double pad = 1;
    if (const std::u16string* cp = table ? table->GetAttr(u"cellpadding") : nullptr;
        cp && ParseLength(*cp, 16, &len))
      pad = std::clamp(len, 0.0, 100.0);
    for (double& p : s.padding) p = pad;
    if (TableBorder(table) > 0) SetBorders(s, 1, kGray);
    const std::u16string* va = e->GetAttr(u"valign");
    if (!va && e->parent() && e->parent()->Is(u"tr")) va = e->parent()->GetAttr(u"valign");
    if (va && Lower(*va) == u"top") s.cellAlign = CellAlign::Top;
    if (va && Lower(*va) == u"bottom") s.cellAlign = CellAlign::Bottom;
  }
  if (const std::u16string* w = e->GetAttr(u"width");
      w && (t == u"table" || t == u"td" || t == u"th"))
    ParseWidth(Lower(Trim(*w)), 16, s);
}

// Vertical margins of the user agent's sheet in em of the element's font, as (top, bottom).
double UaVerticalMargin(const std::u16string& t) {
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
  s.marginTop = s.marginBottom = UaVerticalMargin(t) * s.fontSize;
  if (t == u"blockquote" || t == u"dd" || t == u"figure") s.marginLeft = 40;
  if (t == u"blockquote" || t == u"figure") s.marginRight = 40;
  if (t == u"body") s.marginTop = s.marginBottom = s.marginLeft = s.marginRight = 8;
  if (t == u"hr") {
    s.marginTop = s.marginBottom = 8;
    SetBorders(s, 1, {128, 128, 128, 255});
  }
  if (t == u"small" || t == u"sub" || t == u"sup") s.fontSize *= 0.83;
  if (t == u"sup") s.verticalShift = s.fontSize / 3;
  if (t == u"sub") s.verticalShift = -s.fontSize / 4;
  if (HasTagFlag(e, kTagPreformatted)) s.preformatted = s.noWrap = true;
  if (t == u"nobr") s.noWrap = true;
  ApplyListDefaults(e, t, s);
  ApplyTableDefaults(e, t, s);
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
  s.noWrap = parent.noWrap;
  s.monospace = parent.monospace;
  s.listStyle = parent.listStyle;
  s.lineHeightScale = parent.lineHeightScale;
  s.lineHeight = parent.lineHeight;
  s.borderSpacing = parent.borderSpacing;
  ApplyDefaults(e, s);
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
