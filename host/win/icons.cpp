// Icons: per-module icon tables, loading the best-fitting size, drawing.
#include "host/win/gdi_objects.h"

#include <cairo.h>

#include <climits>
#include <cstdlib>

namespace host::win {

namespace {

// Scales each colour channel by the pixel's alpha, rounded to nearest, as cairo's ARGB32 format
// expects. For example, a channel of 255 at alpha 128 gives (255*128+127)/255 = 128. Alpha stays
// in the top byte.
void Premultiply(const std::uint32_t* src, std::size_t n, std::vector<std::uint32_t>& out) {
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t p = src[i], a = p >> 24;
    auto mul = [&](std::uint32_t c) { return (c * a + 127) / 255; };
    out[i] =
        (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
  }
}

}  // namespace

}  // namespace host::win

using namespace host::win;

// Registering an id again replaces its images. Images with no size or no pixels are skipped, so an
// id can end with an empty list, which LoadImage treats as unknown.
void RegisterIconTable(HINSTANCE module, const IconResource* table, std::size_t count) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  auto& m = g.icons[module];
  for (std::size_t i = 0; table && i < count; ++i) {
    auto& list = m[table[i].id];
    list.clear();
    for (std::size_t j = 0; j < table[i].count; ++j) {
      const IconImage& img = table[i].images[j];
      if (img.width <= 0 || img.height <= 0 || !img.pixels) continue;
      Icon icon{img.width, img.height, {}};
      Premultiply(img.pixels, static_cast<std::size_t>(img.width) * img.height, icon.premultiplied);
      list.push_back(std::move(icon));
    }
  }
}

void UnregisterIconTable(HINSTANCE module) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  g.icons.erase(module);
}

HICON LoadImage(HINSTANCE module, UINT id, UINT type, int cx, int cy, UINT) {
  if (type != IMAGE_ICON) return nullptr;
  Icon chosen;
  {
    auto& g = G();
    std::lock_guard lock(g.mutex);
    auto m = g.icons.find(module);
    if (m == g.icons.end()) return nullptr;
    auto it = m->second.find(id);
    if (it == m->second.end() || it->second.empty()) return nullptr;
    const Icon* best = &it->second.front();
    // Picks the image whose width and height are closest by summed difference; a cy of 0 takes cx.
    // With no size asked for, the first image wins. Asking for 24 among 16 and 32 scores 16 for
    // both, and the earlier one stays because only a lower score replaces it.
    if (cx > 0 || cy > 0) {
      int bestScore = INT32_MAX;
      for (auto& i : it->second) {
        int score = std::abs(i.width - cx) + std::abs(i.height - (cy ? cy : cx));
        if (score < bestScore) bestScore = score, best = &i;
      }
    }
    // The chosen image is copied under the lock. The new handle owns this copy, so unregistering
    // the table later leaves the handle drawable.
    chosen = *best;
  }
  return FromGdiObj<HICON>(AddObject(std::move(chosen)));
}

HICON LoadIcon(HINSTANCE module, UINT id) { return LoadImage(module, id, IMAGE_ICON, 0, 0, 0); }

BOOL DestroyIcon(HICON icon) {
  auto& g = G();
  std::lock_guard lock(g.mutex);
  auto it = g.objects.find(HandleValue(icon));
  // Only an icon handle is removed; any other object kind answers FALSE.
  if (it == g.objects.end() || !std::holds_alternative<Icon>(it->second.value)) return FALSE;
  g.objects.erase(it);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  return WithDC(hdc, FALSE, [&](DC& dc, auto&) {
    Icon* i = FindObject<Icon>(ToGdiObj(icon));
    if (!i) return FALSE;
    // The surface points into the icon's own pixels, with a stride of four bytes per pixel. WithDC
    // holds the table lock throughout, so the icon cannot be erased before the surface is
    // destroyed.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(i->premultiplied.data()), CAIRO_FORMAT_ARGB32, i->width,
        i->height, i->width * 4);
    cairo_save(dc.cr);
    cairo_translate(dc.cr, x, y);
    // Scaling applies only when both sizes are positive; otherwise the icon is drawn at its own
    // size. The nearest filter keeps scaled pixels sharp, and save and restore keep the
    // translation and scale out of later drawing.
    if (cx > 0 && cy > 0) cairo_scale(dc.cr, double(cx) / i->width, double(cy) / i->height);
    cairo_set_source_surface(dc.cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(dc.cr), CAIRO_FILTER_NEAREST);
    cairo_paint(dc.cr);
    cairo_restore(dc.cr);
    cairo_surface_destroy(s);
    return TRUE;
  });
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
