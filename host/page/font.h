// The one font interface through which layout measures and painting draws text.
#pragma once

#include <memory>
#include <string_view>

namespace host::page {

struct FontSpec {
  double size = 16;  // px
  bool bold = false;
  bool italic = false;
  double letterSpacing = 0;
  bool monospace = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  // Advance of the text, letter spacing included.
  virtual double Width(std::u16string_view text, const FontSpec& font) = 0;
  virtual double Ascent(const FontSpec& font) = 0;
  virtual double Descent(const FontSpec& font) = 0;
};

// Pango and fontconfig behind the interface ("Sans", so "Arial" pages get a
// metric-compatible or close face).
std::unique_ptr<FontMetrics> MakePangoFonts();
// The thread's instance; layout and painting use the same one.
FontMetrics& SharedFonts();

}  // namespace host::page

struct _PangoFontMap;

namespace host::page {

// The thread's pango font map behind both (ours, so that its caches can be
// shut down when the thread ends rather than left to the process's default map).
_PangoFontMap* PageFontMap();

}  // namespace host::page
