// Fonts on pango: the platform's faces mapped to installed ones, layouts, font files.
#include "host/win/gdi_objects.h"
#include "host/win/painting.h"
#include "host/win/utf8.h"
#include "host/win/window_testing.h"

// glib's TRUE and FALSE macros would shadow the platform's constants.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <strings.h>
#undef TRUE
#undef FALSE

#include <cstring>
#include <utility>

namespace host::win {

namespace {

std::mutex gFontMutex;

// Fonts keep their font map's caches alive: the caches are cleared before the
// map is let go, so that nothing of fontconfig's is left behind.
void ReleaseFontMap(PangoFontMap*& map) {
  if (!map) return;
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map));
  g_object_unref(std::exchange(map, nullptr));
}

struct FontMapHolder {
  PangoFontMap* map = nullptr;
  ~FontMapHolder() { ReleaseFontMap(map); }
};
thread_local FontMapHolder tFontMap;

#ifdef __SANITIZE_ADDRESS__
// Leak checking sees cairo's caches as lost at exit: they are released here,
// after the last drawing. fontconfig is not shut down: pango may still be
// matching fonts on a worker thread of its own, and FcFini under it aborts
// the process; the little fontconfig keeps is suppressed for the leak check
// instead (cmake/lsan_suppressions.cpp).
struct FontShutdown {
  ~FontShutdown() {
    ReleaseFontMap(tFontMap.map);
    cairo_debug_reset_static_data();
  }
} gFontShutdown;
#endif

PangoFontMap* FontMap() {
  std::lock_guard lock(gFontMutex);
  if (!tFontMap.map) tFontMap.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  return tFontMap.map;
}

// Faces of the platform mapped to installed ones: metric-compatible where one exists.
const char* FamilyFor(const char* face) {
  struct Map {
    const char* from;
    const char* to;
  };
  static constexpr Map kMap[] = {
      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},
      {"MS Shell Dlg", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},
      {"System", "Liberation Sans"},
  };
  for (auto& m : kMap)
    if (strcasecmp(face, m.from) == 0) return m.to;
  return *face ? face : "Liberation Sans";
}

PangoFontDescription* Describe(const LOGFONT& lf) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, FamilyFor(lf.lfFaceName));
  // Negative heights are the character (em) height; positive ones the cell
  // height, of which the em takes about 7/8 for these faces.
  double px = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight > 0 ? lf.lfHeight * 0.875 : 13;
  pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(lf.lfWeight ? lf.lfWeight : 400));
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

}  // namespace

LOGFONT DefaultFont() {
  LOGFONT lf;
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return lf;
}

Layout::~Layout() {
  if (layout) g_object_unref(layout);
}

namespace {
thread_local std::size_t tLaidOut = 0;
}  // namespace

std::size_t LaidOutTextUnits() { return tLaidOut; }

void MakeLayout(Layout& out, const DC& dc, std::u16string_view text) {
  tLaidOut += text.size();
  LOGFONT lf = DefaultFont();
  {
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (Font* f = FindObject<Font>(dc.font)) lf = f->lf;
  }
  PangoContext* ctx = pango_font_map_create_context(FontMap());
  cairo_font_options_t* opts = cairo_font_options_create();
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, opts);
  cairo_font_options_destroy(opts);
  pango_cairo_context_set_resolution(ctx, 96);
  out.layout = pango_layout_new(ctx);
  g_object_unref(ctx);
  PangoFontDescription* d = Describe(lf);
  pango_layout_set_font_description(out.layout, d);
  pango_font_description_free(d);
  std::string utf8 = Utf16ToUtf8(text);
  pango_layout_set_text(out.layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (lf.lfUnderline)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (lf.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (dc.charExtra)
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(dc.charExtra * PANGO_SCALE));
  pango_layout_set_attributes(out.layout, attrs);
  pango_attr_list_unref(attrs);
}

SIZE LayoutSize(PangoLayout* layout) {
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  return SIZE{w, h};
}

int LayoutBaseline(PangoLayout* layout) { return pango_layout_get_baseline(layout) / PANGO_SCALE; }

void DrawLayout(DC& dc, PangoLayout* layout, int x, int y) {
  SIZE s = LayoutSize(layout);
  cairo_save(dc.cr);
  if (dc.bkMode == OPAQUE) {
    SetColor(dc.cr, dc.bk);
    cairo_rectangle(dc.cr, x, y, s.cx, s.cy);
    cairo_fill(dc.cr);
  }
  SetColor(dc.cr, dc.text);
  cairo_move_to(dc.cr, x, y);
  pango_cairo_update_layout(dc.cr, layout);
  pango_cairo_show_layout(dc.cr, layout);
  cairo_restore(dc.cr);
}

std::string FontFileFor(const std::string& face, bool bold, bool italic) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(FamilyFor(face.c_str())));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  std::string file;
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(p);
  return file;
}

}  // namespace host::win
