// Drawing on a cairo image surface; text through pango with the layout's font.
#include <pango/pangocairo.h>

#include <cstring>

#include "host/page/charset.h"
#include "host/page/painter.h"

namespace host::page {

// CairoPainter draws into an RGB24 cairo image surface that its Impl owns together with the cairo
// context and one pango layout. The layout is reused by every DrawText call, and each call sets
// the font, attributes and text anew. The constructor gives the surface a size of at least 1×1 and
// paints it white. The destructor releases the layout, then the context, then the surface. The
// drawing methods draw nothing when the colour is none or the size is not positive. WritePng and
// PixelAt flush the surface before they read its pixels. DrawImageWithCairo works on any cairo
// context, not just the painter's own.
struct CairoPainter::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoLayout* layout = nullptr;
  int width = 0, height = 0;
};

CairoPainter::CairoPainter(int width, int height) : impl_(std::make_unique<Impl>()) {
  // A zero or negative size gives a 1-pixel side, so the surface is always made.
  impl_->width = std::max(1, width);
  impl_->height = std::max(1, height);
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, impl_->width, impl_->height);
  impl_->cr = cairo_create(impl_->surface);
  PangoContext* ctx = pango_font_map_create_context(PageFontMap());
  // The context is matched to the cairo target before the layout is made from it; the layout keeps
  // the context, so this function's reference is dropped next.
  pango_cairo_update_context(impl_->cr, ctx);
  impl_->layout = pango_layout_new(ctx);
  g_object_unref(ctx);
  // The surface starts white, not with whatever the new buffer holds.
  cairo_set_source_rgb(impl_->cr, 1, 1, 1);
  cairo_paint(impl_->cr);
}

CairoPainter::~CairoPainter() {
  g_object_unref(impl_->layout);
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

namespace {
void SetColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}
}  // namespace

void DrawImageWithCairo(cairo_t* cr, double x, double y, double w, double h,
                        const DecodedImage& img) {
  // The negated test also refuses a NaN width or height.
  if (!(w > 0 && h > 0) || img.width <= 0 || img.height <= 0) return;
  // The pixels are only read: cairo takes them as they are, without a copy.
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(img.pixels.data())),
      CAIRO_FORMAT_ARGB32, img.width, img.height, img.width * 4);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // The clip keeps filtered edge pixels inside the target rectangle.
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // The scale maps image pixels onto the target, so a 100-pixel-wide image drawn 50 wide gets a
  // factor of 0.5.
  cairo_scale(cr, w / img.width, h / img.height);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

void CairoPainter::DrawImage(double x, double y, double w, double h, const DecodedImage& img) {
  DrawImageWithCairo(impl_->cr, x, y, w, h, img);
}

void CairoPainter::FillRect(double x, double y, double w, double h, Color c) {
  if (c.none() || w <= 0 || h <= 0) return;
  SetColor(impl_->cr, c);
  cairo_rectangle(impl_->cr, x, y, w, h);
  cairo_fill(impl_->cr);
}

void CairoPainter::DrawText(double x, double baseline, std::u16string_view text,
                            const FontSpec& font, Color c) {
  if (c.none() || text.empty()) return;
  PangoFontDescription* desc =
      pango_font_description_from_string(font.monospace ? "Monospace" : "Sans");
  pango_font_description_set_absolute_size(
      desc, static_cast<int>(font.size * 10 + 0.5) / 10.0 * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(impl_->layout, desc);
  pango_font_description_free(desc);
  // A fresh attribute list each call means letter spacing from an earlier call never carries over.
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.letterSpacing != 0)
    pango_attr_list_insert(
        attrs, pango_attr_letter_spacing_new(static_cast<int>(font.letterSpacing * PANGO_SCALE)));
  pango_layout_set_attributes(impl_->layout, attrs);
  pango_attr_list_unref(attrs);
  std::string s = Utf16ToUtf8(text);
  pango_layout_set_text(impl_->layout, s.data(), static_cast<int>(s.size()));
  int base = pango_layout_get_baseline(impl_->layout);
  SetColor(impl_->cr, c);
  // The layout's baseline is measured from its top in pango units, so the layout starts that far
  // above the given baseline and its glyphs sit on it.
  cairo_move_to(impl_->cr, x, baseline - base / double(PANGO_SCALE));
  pango_cairo_show_layout(impl_->cr, impl_->layout);
}

void CairoPainter::DrawLine(double x1, double y1, double x2, double y2, double width, Color c,
                            BorderStyle style) {
  if (c.none() || width <= 0 || style == BorderStyle::None) return;
  cairo_t* cr = impl_->cr;
  SetColor(cr, c);
  cairo_save(cr);
  auto stroke = [&](double dy, double w) {
    cairo_set_line_width(cr, w);
    cairo_move_to(cr, x1, y1 + dy);
    cairo_line_to(cr, x2, y2 + dy);
    cairo_stroke(cr);
  };
  if (style == BorderStyle::Dotted) {
    // A dot pattern of one line width on and one off; dashes are three widths each. save and
    // restore keep the pattern from reaching later drawing.
    double d[] = {width, width};
    cairo_set_dash(cr, d, 2, 0);
  } else if (style == BorderStyle::Dashed) {
    double d[] = {3 * width, 3 * width};
    cairo_set_dash(cr, d, 2, 0);
  }
  // A double line needs a width of at least 3; narrower ones are drawn single. The two strokes are
  // offset in y only, so width 6 gives two 2-wide strokes at y-2 and y+2 with a 2-wide gap between
  // them.
  if (style == BorderStyle::Double && width >= 3) {
    double w = width / 3;
    stroke(-w, w);
    stroke(w, w);
  } else {
    stroke(0, width);
  }
  cairo_restore(cr);
}

bool CairoPainter::WritePng(const std::string& path) {
  // Flushing makes cairo finish any drawing still pending before the pixels are written out.
  cairo_surface_flush(impl_->surface);
  return cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::uint32_t CairoPainter::PixelAt(int x, int y) {
  // A point outside the surface returns 0, the same value as a black pixel.
  if (x < 0 || y < 0 || x >= impl_->width || y >= impl_->height) return 0;
  cairo_surface_flush(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  std::uint32_t v;
  std::memcpy(&v, data + y * stride + x * 4, 4);
  // RGB24 leaves the top byte of each pixel unused, so it is masked off.
  return v & 0xFFFFFF;
}

}  // namespace host::page
