// CSS properties: how each declaration's value lands in a computed style.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/page/charset.h"
#include "host/page/css.h"
#include "host/page/css_properties.h"
#include "host/page/css_text.h"

namespace host::page {
namespace {

using css_text::Lower;
using css_text::Trim;
using css_text::Words;

// Matches in any case through Lower; "hidden" is folded into None, and on false *out is left
// untouched.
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
  // Compared exactly against the name ApplyDeclarations has already trimmed and lower-cased, so
  // the names in the table must be lower case.
  std::u16string_view name;
  // Receives the value trimmed, lower-cased and stripped of "!important"; only ApplyFontSize reads
  // parent, either directly or through ApplyFont.
  void (*apply)(std::u16string_view v, ComputedStyle& s, const ComputedStyle& parent);
};

// Table groups, flow-root, flex and grid collapse to Block, and the inline-* forms collapse to
// Inline; a value not listed leaves display unchanged.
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

// Tries named sizes first, then a percent of the parent's size, then a length with the parent's
// size as the em base. For example, "150%" under 16 gives 24, and "2em" under 16 gives 32; a
// length must be positive and is capped at 500.
void ApplyFontSize(std::u16string_view v, ComputedStyle& s, const ComputedStyle& parent) {
  static constexpr std::pair<std::u16string_view, double> kNamed[] = {
      {u"x-small", 10}, {u"small", 13}, {u"medium", 16}, {u"large", 18}, {u"x-large", 24}};
  for (const auto& [name, size] : kNamed)
    if (v == name) {
      s.fontSize = size;
      return;
    }
  double len;
  // atof reads the leading number and stops at '%'.
  if (!v.empty() && v.back() == u'%')
    s.fontSize = parent.fontSize * std::atof(Utf16ToUtf8(v).c_str()) / 100;
  else if (ParseLength(v, parent.fontSize, &len) && len > 0)
    s.fontSize = std::min(len, 500.0);
}

void ApplyFontWeight(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  // Every value assigns bold: "bold", "bolder" or a number of 600 or more set it, and anything
  // else clears it, since atoi gives 0 for words such as "normal".
  s.bold = v == u"bold" || v == u"bolder" || (std::atoi(Utf16ToUtf8(v).c_str()) >= 600);
}

void ApplyFontStyle(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  // Any value other than italic or oblique, "normal" included, clears italic.
  s.italic = v == u"italic" || v == u"oblique";
}

void ApplyColor(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c;
  if (ParseColor(v, &c)) s.color = c;
}

// The first word that is a color or "transparent" wins and the other words are skipped, so "url(x)
// #fff" takes #fff. "transparent" stores a default Color; a value with neither leaves background
// unchanged.
void ApplyBackground(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  Color c;
  for (auto w : Words(v))
    if (ParseColor(w, &c) || w == u"transparent") {
      s.background = w == u"transparent" ? Color{} : c;
      break;
    }
}

// New bits are ORed onto the bits already in s.decoration, so an existing underline plus
// "overline" gives both. Only the whole value "none" clears them, and unknown words add nothing.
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

// The em base is the element's own fontSize at this point, so a font-size declared earlier in the
// same text changes the result.
void ApplyLetterSpacing(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (v == u"normal")
    s.letterSpacing = 0;
  else if (ParseLength(v, s.fontSize, &len))
    s.letterSpacing = len;
}

// top, bottom and middle set cellAlign; the other values set verticalShift from the current
// fontSize. For example, super at 18 gives 6, and sub at 16 gives -4.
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
  // Each word is tried as a style, then a color, then a width keyword, then a length, and the
  // first that accepts it takes it. Negative lengths become 0, and words that fit none of these
  // are ignored.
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
  // The same words are applied to all four sides, each keeping whatever the value leaves out.
  for (BorderSide& b : s.border) ApplyBorderWords(v, b, s.fontSize);
}

// One to four values: top, right, bottom, left, the missing ones mirrored.
template <typename T, typename F>
bool FourSides(std::u16string_view v, F parse, T* out) {
  // An empty value, more than four words or any word the parser rejects makes the whole value
  // fail, and *out is written only on success. For example, "1 2 3" gives top 1, right 2, bottom 3
  // and left 2.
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
    // The -1 start marks "no width found": a word such as a color leaves it at -1, so the lambda
    // returns false and FourSides rejects the value. "thin" gives 1.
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
  // Reading through ApplyBorderWords lets this accept thin, medium, thick and lengths as well as
  // plain numbers.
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
  // All four paddings change together or none do, and each is clamped to at least 0.
  if (FourSides<double>(v, one, m))
    for (int i = 0; i < 4; ++i) s.padding[i] = std::max(0.0, m[i]);
}

template <int S>
void ApplyPaddingSide(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (ParseLength(v, s.fontSize, &len)) s.padding[S] = std::max(0.0, len);
}

bool ParseListStyle(std::u16string_view w, ListStyle* out) {
  // The -latin names are aliases of the matching -alpha types.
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
  // The first word that names a type wins, so "square inside" gives Square; with no match
  // listStyle is unchanged.
  for (auto w : Words(v))
    if (ParseListStyle(w, &s.listStyle)) return;
}

// A first family that names a fixed-pitch face, or the generic one, makes the text monospace.
void ApplyFontFamily(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  // Only the family before the first comma counts, trimmed. Because the value is already lower
  // case, "'courier new', serif" contains "courier" and turns monospace on, while any other first
  // family turns it off.
  std::u16string_view first = Trim(v.substr(0, v.find(u',')));
  s.monospace = false;
  for (std::u16string_view mono : {u"mono", u"courier", u"consolas", u"menlo", u"monaco"})
    if (first.find(mono) != std::u16string_view::npos) s.monospace = true;
}

void ApplyWhiteSpace(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  // Only these four keywords are recognized; any other value leaves both flags as they were.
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
    // lineHeightScale and lineHeight are exclusive: each branch below sets one and zeroes the
    // other, and "normal" zeroes both.
    s.lineHeightScale = s.lineHeight = 0;
    return;
  }
  std::string t = Utf16ToUtf8(v);
  char* end = nullptr;
  double n = std::strtod(t.c_str(), &end);
  // The value is rejected if it has no leading number, if the number is not finite or if it is
  // negative.
  if (end == t.c_str() || !std::isfinite(n) || n < 0) return;
  // A bare number is a scale factor capped at 100, so "1.5" sets the scale 1.5.
  if (*end == '\0') {
    s.lineHeightScale = std::min(n, 100.0);
    s.lineHeight = 0;
  } else if (double len;
             *end == '%' ? (len = n * s.fontSize / 100, true) : ParseLength(v, s.fontSize, &len)) {
    s.lineHeightScale = 0;
    s.lineHeight = std::clamp(len, 0.0, 10000.0);
  }
}

// "[style] [weight] size[/line-height] family": what it leaves out goes back to its initial value.
void ApplyFont(std::u16string_view v, ComputedStyle& s, const ComputedStyle& parent) {
  // Leading words set italic or bold, or are skipped when they are neutral. The first other word
  // is taken as size[/line-height], and the rest of the text after it as the family. For example,
  // "bold 12px/1.5 monospace" sets bold, a size of 12, a scale of 1.5 and monospace.
  auto words = Words(v);
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::u16string_view w = words[i];
    if (w == u"italic" || w == u"oblique") {
      s.italic = true;
    } else if (w == u"bold" || w == u"bolder" || w == u"600" || w == u"700" || w == u"800" ||
               w == u"900") {
      s.bold = true;
    } else if (w == u"normal" || w == u"small-caps" || w == u"lighter" || w == u"400") {
      continue;
    } else {
      std::size_t slash = w.find(u'/');
      ComputedStyle before = s;
      ApplyFontSize(w.substr(0, slash), s, parent);
      // A size word that leaves fontSize unchanged ends the parse with nothing further applied,
      // except "medium", which may equal the current size.
      if (s.fontSize == before.fontSize && w.substr(0, slash) != u"medium") return;
      // The line height is reset before the optional "/value", so a font without one goes back to
      // normal spacing.
      s.lineHeightScale = s.lineHeight = 0;
      if (slash != std::u16string_view::npos) ApplyLineHeight(w.substr(slash + 1), s, parent);
      // The family is whatever follows the size word, found by searching v for that word.
      std::size_t at = v.find(w) + w.size();
      ApplyFontFamily(Trim(v.substr(at)), s, parent);
      return;
    }
  }
}

}  // namespace

// A width in pixels or percent; "auto" clears it.
void ParseWidth(std::u16string_view v, double fontSize, ComputedStyle& s) {
  // auto zeroes both fields; a positive percent, capped at 100, or a positive length sets its own
  // field and zeroes the other. For example, "50%" gives widthPercent 50 and width 0, and values
  // that are zero, negative or unreadable change nothing.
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

// Exact lower-case matches only; on false *out is not written.
bool ParseTextAlign(std::u16string_view v, TextAlign* out) {
  static constexpr std::pair<std::u16string_view, TextAlign> kAligns[] = {
      {u"left", TextAlign::Left},
      {u"right", TextAlign::Right},
      {u"center", TextAlign::Center},
      {u"justify", TextAlign::Justify}};
  for (const auto& [name, align] : kAligns)
    if (v == name) return *out = align, true;
  return false;
}

namespace {

void ApplyTextAlign(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  ParseTextAlign(v, &s.textAlign);
}

// Only these three keywords are recognized; any other value keeps the current float.
void ApplyFloat(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"left") s.floating = Float::Left;
  if (v == u"right") s.floating = Float::Right;
  if (v == u"none") s.floating = Float::None;
}

// clear is a bit mask, and "both" sets both bits.
void ApplyClear(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"left") s.clear = kClearLeft;
  if (v == u"right") s.clear = kClearRight;
  if (v == u"both") s.clear = kClearLeft | kClearRight;
  if (v == u"none") s.clear = 0;
}

// auto gives 0; otherwise only a positive length is stored.
void ApplyHeight(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (v == u"auto")
    s.height = 0;
  else if (ParseLength(v, s.fontSize, &len) && len > 0)
    s.height = len;
}

void ApplyWidth(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  ParseWidth(v, s.fontSize, s);
}

// Only the first word is used, clamped to at least 0.
void ApplyBorderSpacing(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  auto w = Words(v);
  if (!w.empty() && ParseLength(w[0], s.fontSize, &len)) s.borderSpacing = std::max(0.0, len);
}

// "collapse" zeroes borderSpacing, and "separate" does nothing, so the later of border-spacing and
// border-collapse decides the spacing.
void ApplyBorderCollapse(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  if (v == u"collapse") s.borderSpacing = 0;
}

// One to four lengths: top, right, bottom, left, the missing ones mirrored.
void ApplyMargin(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  // Up to four lengths are read, and words after the fourth are ignored. For example, "10 20"
  // gives 10 at top and bottom and 20 at right and left; unlike padding, negative margins are
  // kept.
  auto w = Words(v);
  double m[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < w.size() && i < 4; ++i) ParseLength(w[i], s.fontSize, &m[i]);
  if (w.size() == 1) m[1] = m[2] = m[3] = m[0];
  if (w.size() == 2) m[2] = m[0], m[3] = m[1];
  if (w.size() == 3) m[3] = m[1];
  if (!w.empty())
    s.marginTop = m[0], s.marginRight = m[1], s.marginBottom = m[2], s.marginLeft = m[3];
}

// The member pointer picks which margin field the one length goes to.
template <double ComputedStyle::*Side>
void ApplyMarginSide(std::u16string_view v, ComputedStyle& s, const ComputedStyle&) {
  double len;
  if (ParseLength(v, s.fontSize, &len)) s.*Side = len;
}

// Searched in order by ApplyDeclaration; background and background-color share a handler, and so
// do list-style and list-style-type.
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
    {u"font", ApplyFont},
    {u"white-space", ApplyWhiteSpace},
    {u"line-height", ApplyLineHeight},
    {u"width", ApplyWidth},
    {u"height", ApplyHeight},
    {u"text-align", ApplyTextAlign},
    {u"float", ApplyFloat},
    {u"clear", ApplyClear},
    {u"margin", ApplyMargin},
    {u"margin-top", ApplyMarginSide<&ComputedStyle::marginTop>},
    {u"margin-bottom", ApplyMarginSide<&ComputedStyle::marginBottom>},
    {u"margin-left", ApplyMarginSide<&ComputedStyle::marginLeft>},
    {u"margin-right", ApplyMarginSide<&ComputedStyle::marginRight>},
};

void ApplyDeclaration(std::u16string_view name, std::u16string_view value, ComputedStyle& s,
                      const ComputedStyle& parent) {
  // The value is trimmed and lowered once here, so every handler compares against lower-case
  // keywords.
  std::u16string v = Lower(Trim(value));
  // Strips a trailing "!important" and trims again, so "red !important" becomes "red"; the value
  // must be longer than those ten characters for this to happen.
  if (v.size() > 10 && v.compare(v.size() - 10, 10, u"!important") == 0)
    v = Lower(Trim(std::u16string_view(v).substr(0, v.size() - 10)));
  // A name missing from the table is ignored.
  for (const Property& p : kProperties)
    if (p.name == name) {
      p.apply(v, s, parent);
      return;
    }
}

}  // namespace

// Splits the text on ';' and applies each "name: value" piece in order, so a later declaration of
// the same property overrides an earlier one. A piece without ':' is skipped; the name is trimmed
// and lowered, and the value is passed on untouched.
void ApplyDeclarations(std::u16string_view text, ComputedStyle& s, const ComputedStyle& parent) {
  std::size_t i = 0;
  // The <= lets the last piece run even without a trailing ';'; for an empty text the single empty
  // piece has no colon and changes nothing.
  while (i <= text.size()) {
    std::size_t e = text.find(u';', i);
    if (e == std::u16string_view::npos) e = text.size();
    std::u16string_view decl = text.substr(i, e - i);
    std::size_t colon = decl.find(u':');
    if (colon != std::u16string_view::npos)
      ApplyDeclaration(Lower(Trim(decl.substr(0, colon))), decl.substr(colon + 1), s, parent);
    // After the last piece, e equals the text's size, so i becomes size + 1 and the loop ends.
    i = e + 1;
  }
}

}  // namespace host::page
