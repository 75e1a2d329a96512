// Font measurement through pango, cached per font and character.
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "host/page/charset.h"
#include "host/page/font.h"

namespace host::page {
namespace {

// Owns one thread's font map and releases it when that thread ends; a fontconfig-backed map is
// shut down before its reference is dropped.
struct FontMapHolder {
  PangoFontMap* map = nullptr;
  ~FontMapHolder() {
    if (!map) return;
    if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(map));
    g_object_unref(map);
  }
};

struct SpecKey {
  int size10;
  bool bold, italic, monospace;
  bool operator<(const SpecKey& o) const {
    return std::tie(size10, bold, italic, monospace) <
           std::tie(o.size10, o.bold, o.italic, o.monospace);
  }
};

// Measures through one shared layout on a scratch surface, with no locking, so one instance must
// stay on one thread.
class PangoFonts final : public FontMetrics {
 public:
  PangoFonts() {
    // The 1 x 1 surface exists only so pango_cairo_update_context can give the context cairo's
    // settings; nothing is ever drawn on it.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr_ = cairo_create(surface_);
    PangoContext* ctx = pango_font_map_create_context(PageFontMap());
    pango_cairo_update_context(cr_, ctx);
    layout_ = pango_layout_new(ctx);
    g_object_unref(ctx);
  }
  ~PangoFonts() override {
    for (auto& [k, f] : faces_) pango_font_description_free(f.desc);
    g_object_unref(layout_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }

  // Each UTF-16 unit is measured alone and the advances are summed, so no kerning or shaping
  // between characters counts; letter spacing is added after every character, including the last,
  // so "ab" at spacing 1 gains 2.
  double Width(std::u16string_view text, const FontSpec& font) override {
    Face& f = FaceFor(font);
    double w = 0;
    for (char16_t c : text) w += Advance(f, c) + font.letterSpacing;
    return w;
  }
  double Ascent(const FontSpec& font) override { return FaceFor(font).ascent; }
  double Descent(const FontSpec& font) override { return FaceFor(font).descent; }

 private:
  struct Face {
    PangoFontDescription* desc = nullptr;
    double ascent = 0, descent = 0;
    std::vector<float> ascii;  // advances of U+0000..U+00FF, -1 unknown
    std::unordered_map<char16_t, float> other;
  };

  Face& FaceFor(const FontSpec& font) {
    SpecKey key{static_cast<int>(font.size * 10 + 0.5), font.bold, font.italic, font.monospace};
    // Layout asks word after word in one font: the last face answers most calls.
    if (last_ && !(key < lastKey_) && !(lastKey_ < key)) return *last_;
    auto it = faces_.find(key);
    if (it != faces_.end()) {
      lastKey_ = key;
      last_ = &it->second;
      return it->second;
    }
    Face f;
    f.desc = pango_font_description_from_string(font.monospace ? "Monospace" : "Sans");
    // Absolute size in pango units: size10 160 gives 16.0 times PANGO_SCALE.
    pango_font_description_set_absolute_size(f.desc, key.size10 / 10.0 * PANGO_SCALE);
    pango_font_description_set_weight(f.desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(f.desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoContext* ctx = pango_layout_get_context(layout_);
    PangoFontMetrics* m = pango_context_get_metrics(ctx, f.desc, nullptr);
    f.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    f.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    // Advances start at -1, meaning not yet measured; Advance fills each entry on first use.
    f.ascii.assign(256, -1.f);
    return faces_.emplace(key, std::move(f)).first->second;
  }

  // Sets the font description on every call because the one layout is shared by all faces.
  double Measure(Face& f, char16_t c) {
    std::string s = Utf16ToUtf8(std::u16string_view(&c, 1));
    pango_layout_set_font_description(layout_, f.desc);
    pango_layout_set_text(layout_, s.data(), static_cast<int>(s.size()));
    int w = 0, h = 0;
    pango_layout_get_size(layout_, &w, &h);
    return w / double(PANGO_SCALE);
  }

  double Advance(Face& f, char16_t c) {
    // Units below 256 use the flat table; any other unit goes to the hash map, measured once and
    // kept.
    if (c < 256) {
      if (f.ascii[c] < 0) f.ascii[c] = static_cast<float>(Measure(f, c));
      return f.ascii[c];
    }
    auto it = f.other.find(c);
    if (it != f.other.end()) return it->second;
    return f.other[c] = static_cast<float>(Measure(f, c));
  }

  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoLayout* layout_;
  std::map<SpecKey, Face> faces_;  // map nodes stay put, so last_ stays valid
  SpecKey lastKey_{};
  Face* last_ = nullptr;
};

}  // namespace

PangoFontMap* PageFontMap() {
  thread_local FontMapHolder holder;
  // Created lazily on the first call on each thread and freed by the holder at thread exit.
  if (!holder.map) holder.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  return holder.map;
}

std::unique_ptr<FontMetrics> MakePangoFonts() { return std::make_unique<PangoFonts>(); }

// One per thread: each browser window runs on its own thread, and the cache
// needs no lock that way.
FontMetrics& SharedFonts() {
  thread_local std::unique_ptr<FontMetrics> fonts = MakePangoFonts();
  return *fonts;
}

}  // namespace host::page
