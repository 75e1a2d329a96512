// The CSS the page model understands: values, selectors, and the cascade into computed styles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/page/dom.h"
#include "host/page/style_sheet.h"

namespace host::page {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;  // a = 0: none
  bool none() const { return a == 0; }
  friend bool operator==(const Color&, const Color&) = default;
};

enum class Display : std::uint8_t { Inline, Block, ListItem, Table, TableRow, TableCell, None };
enum class ListStyle : std::uint8_t {
  None,
  Disc,
  Circle,
  Square,
  Decimal,
  LowerAlpha,
  UpperAlpha,
  LowerRoman,
  UpperRoman
};
enum class CellAlign : std::uint8_t { Middle, Top, Bottom };
// Justified lines are set as left-aligned ones.
enum class TextAlign : std::uint8_t { Left, Right, Center, Justify };
enum class Float : std::uint8_t { None, Left, Right };
enum Clear : std::uint8_t { kClearLeft = 1, kClearRight = 2 };
enum Side : std::uint8_t { kTop = 0, kRight = 1, kBottom = 2, kLeft = 3 };
enum class BorderStyle : std::uint8_t { None, Solid, Dotted, Dashed, Double };
enum Decoration : std::uint8_t { kUnderline = 1, kOverline = 2, kLineThrough = 4 };

struct BorderSide {
  double width = 0;
  Color color;
  BorderStyle style = BorderStyle::None;
  // The width that takes room: none without a style.
  double used() const { return style == BorderStyle::None ? 0 : width; }
  friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

struct ComputedStyle {
  Display display = Display::Inline;
  double fontSize = 16;  // px
  bool bold = false;
  bool italic = false;
  Color color{0, 0, 0, 255};
  Color background;
  std::uint8_t decoration = 0;
  double letterSpacing = 0;  // px
  double verticalShift = 0;  // px upwards
  BorderSide border[4];      // by Side
  double padding[4] = {0, 0, 0, 0};
  double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
  bool preformatted = false;  // blanks and line breaks kept
  bool noWrap = false;
  bool monospace = false;
  ListStyle listStyle = ListStyle::Disc;
  // Line height: a multiple of the font size, else pixels, else (both 0) the font's own.
  double lineHeightScale = 0;
  double lineHeight = 0;
  // Width given in pixels or percent of the container (0: automatic).
  double width = 0, widthPercent = 0;
  // Tables: spacing between cells, and where a cell's content sits in a taller row.
  double borderSpacing = 2;
  CellAlign cellAlign = CellAlign::Middle;
  TextAlign textAlign = TextAlign::Left;
  Float floating = Float::None;
  std::uint8_t clear = 0;  // Clear bits
  double height = 0;       // px; 0: automatic (pictures only)
  double lineHeightPx() const {
    return lineHeightScale > 0 ? lineHeightScale * fontSize : lineHeight;
  }
  double horizontalExtras() const {
    return border[kLeft].used() + border[kRight].used() + padding[kLeft] + padding[kRight];
  }
  friend bool operator==(const ComputedStyle&, const ComputedStyle&) = default;
};

bool ParseColor(std::u16string_view v, Color* out);
// A length in px; unitless numbers count as px, as the old platform's quirks did.
bool ParseLength(std::u16string_view v, double fontSize, double* out);

// Selectors of type, class and id, compounds of them, and descendant chains.
class Selector {
 public:
  static bool Parse(std::u16string_view text, Selector* out);
  bool Matches(const Node* e) const;
  std::uint32_t specificity() const { return specificity_; }

 private:
  struct Compound {
    std::u16string tag;  // lower case; empty for any
    std::u16string id;
    std::vector<std::u16string> classes;
  };
  static bool MatchesCompound(const Compound& c, const Node* e);
  std::vector<Compound> parts_;  // left to right
  std::uint32_t specificity_ = 0;
};

// Computes the styles of a document's elements from the user agent's rules,
// the sheets in order and style attributes.
class StyleResolver {
 public:
  explicit StyleResolver(const std::vector<std::shared_ptr<StyleSheet>>& sheets);
  ComputedStyle Compute(const Node* e, const ComputedStyle& parent) const;

 private:
  struct Rule {
    Selector selector;
    std::u16string declarations;
    std::uint32_t order;
  };
  std::vector<Rule> rules_;
};

}  // namespace host::page
