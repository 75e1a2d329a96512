// Draws the programs' icons at one size: a page with lines of text, one of them under a
// marker's stroke; the configuration program's has a slider over it.
//   make_icon browser|config SIZE PNG
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Page(cairo_t* cr, double s) {
  cairo_rectangle(cr, s * 0.16, s * 0.06, s * 0.68, s * 0.88);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.4);
  cairo_set_line_width(cr, s / 32 < 1 ? 1 : s / 32);
  cairo_stroke(cr);
}

void Lines(cairo_t* cr, double s) {
  for (int i = 0; i < 5; ++i) {
    double y = s * (0.22 + 0.14 * i);
    if (i == 2) {  // the marked line
      cairo_set_source_rgb(cr, 1, 1, 0.4);
      cairo_rectangle(cr, s * 0.22, y - s * 0.07, s * 0.56, s * 0.12);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    cairo_rectangle(cr, s * 0.26, y - s * 0.02, s * (i == 4 ? 0.3 : 0.48), s * 0.04 + 0.5);
    cairo_fill(cr);
  }
}

void Slider(cairo_t* cr, double s) {
  cairo_set_source_rgb(cr, 0.15, 0.35, 0.75);
  cairo_rectangle(cr, s * 0.1, s * 0.74, s * 0.8, s * 0.06 + 0.5);
  cairo_fill(cr);
  cairo_arc(cr, s * 0.62, s * 0.77, s * 0.11, 0, 6.2832);
  cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icon browser|config SIZE PNG\n");
    return 2;
  }
  std::string kind = argv[1];
  int size = std::atoi(argv[2]);
  if ((kind != "browser" && kind != "config") || size < 8 || size > 1024) return 2;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(img);
  Page(cr, size);
  Lines(cr, size);
  if (kind == "config") Slider(cr, size);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(img, argv[3]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(img);
  return ok ? 0 : 1;
}
