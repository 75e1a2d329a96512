// The small drawing interface that painting calls; the cairo backend implements it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/page/css.h"
#include "host/page/font.h"
#include "host/page/image_decode.h"

typedef struct _cairo cairo_t;

namespace host::page {

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void FillRect(double x, double y, double w, double h, Color c) = 0;
  // baseline is the y of the text's baseline.
  virtual void DrawText(double x, double baseline, std::u16string_view text, const FontSpec& font,
                        Color c) = 0;
  virtual void DrawLine(double x1, double y1, double x2, double y2, double width, Color c,
                        BorderStyle style) = 0;
  // Text that is none of the page's text (a list item's bullet or number): drawn like text, but
  // nothing that maps the page's text to places takes it for some.
  virtual void DrawMarker(double x, double baseline, std::u16string_view text, const FontSpec& font,
                          Color c) = 0;
  // A picture scaled into the box.
  virtual void DrawImage(double x, double y, double w, double h, const DecodedImage& img) = 0;
};

// Draws a picture scaled into a box of a cairo context; nothing for an empty box.
void DrawImageWithCairo(cairo_t* cr, double x, double y, double w, double h,
                        const DecodedImage& img);

class CairoPainter final : public Painter {
 public:
  CairoPainter(int width, int height);
  ~CairoPainter() override;
  CairoPainter(const CairoPainter&) = delete;
  CairoPainter& operator=(const CairoPainter&) = delete;

  void FillRect(double x, double y, double w, double h, Color c) override;
  void DrawText(double x, double baseline, std::u16string_view text, const FontSpec& font,
                Color c) override;
  void DrawLine(double x1, double y1, double x2, double y2, double width, Color c,
                BorderStyle style) override;
  void DrawMarker(double x, double baseline, std::u16string_view text, const FontSpec& font,
                  Color c) override {
    DrawText(x, baseline, text, font, c);
  }
  void DrawImage(double x, double y, double w, double h, const DecodedImage& img) override;
  // False when the file cannot be written.
  bool WritePng(const std::string& path);
  // The pixel at (x, y) as 0xRRGGBB.
  std::uint32_t PixelAt(int x, int y);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host::page
