// The toolbar buttons' pictures, drawn for this project from a few flat shapes
// so that every size is made from the same drawing.
#include "resources/toolbar_icons.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

struct Point {
  double x, y;  // in a 24 x 24 design grid
};

// One filled polygon: its palette colour for the 16-colour pictures and its
// full colour for the others.
struct Shape {
  std::vector<Point> outline;
  std::uint32_t paletteColour;
  std::uint32_t fullColour;
};

// The 16-colour palette's colours the shapes use.
constexpr std::uint32_t kBlack = 0xFF000000, kGrey = 0xFF808080, kSilver = 0xFFC0C0C0,
                        kWhite = 0xFFFFFFFF, kYellow = 0xFFFFFF00, kOlive = 0xFF808000,
                        kNavy = 0xFF000080, kBlue = 0xFF0000FF, kRed = 0xFFFF0000;

std::vector<Shape> MarkerPen(bool hot) {
  return {
      // The passage already marked.
      {{{2, 18}, {15, 18}, {15, 22}, {2, 22}}, kYellow, hot ? 0xFFFFF200u : 0xFFF2E64Du},
      // The pen's body, slanted from the upper right.
      {{{12, 4}, {16, 1}, {22, 7}, {18, 11}}, hot ? kBlue : kGrey, hot ? 0xFF2D6BD6u : 0xFF6E7C91u},
      {{{9, 7}, {12, 4}, {18, 11}, {15, 14}}, kSilver, hot ? 0xFFDCE6F5u : 0xFFC8CCD2u},
      // Its broad tip.
      {{{9, 7}, {15, 14}, {11, 17}, {6, 12}}, kYellow, hot ? 0xFFFFE600u : 0xFFE8D44Au},
      {{{6, 12}, {11, 17}, {8, 19}, {4, 16}}, kOlive, hot ? 0xFFC8A800u : 0xFFA89A3Cu},
  };
}

std::vector<Shape> NotePen(bool hot) {
  return {
      // A note sheet with its corner turned.
      {{{2, 4}, {16, 4}, {16, 16}, {12, 20}, {2, 20}}, kYellow, hot ? 0xFFFFF27Au : 0xFFF0E58Cu},
      {{{12, 20}, {12, 16}, {16, 16}}, kOlive, hot ? 0xFFD6C24Au : 0xFFB8AA5Cu},
      // Lines of text on it.
      {{{4, 8}, {13, 8}, {13, 9}, {4, 9}}, kGrey, 0xFF8A7F40u},
      {{{4, 11}, {13, 11}, {13, 12}, {4, 12}}, kGrey, 0xFF8A7F40u},
      {{{4, 14}, {10, 14}, {10, 15}, {4, 15}}, kGrey, 0xFF8A7F40u},
      // A pen writing on it.
      {{{14, 13}, {21, 4}, {23, 6}, {16, 15}}, hot ? kRed : kNavy, hot ? 0xFFD83A2Eu : 0xFF3A4A78u},
      {{{14, 13}, {16, 15}, {13, 16}}, kBlack, 0xFF202020u},
  };
}

std::vector<Shape> BarButton(bool hot) {
  return {
      // A browser window with a bar down its left side holding notes.
      {{{1, 3}, {23, 3}, {23, 21}, {1, 21}}, kGrey, 0xFF7A7F88u},
      {{{2, 6}, {22, 6}, {22, 20}, {2, 20}}, kWhite, 0xFFFFFFFFu},
      {{{1, 3}, {23, 3}, {23, 6}, {1, 6}}, hot ? kBlue : kNavy, hot ? 0xFF2D6BD6u : 0xFF3A4A78u},
      {{{2, 6}, {9, 6}, {9, 20}, {2, 20}}, kSilver, 0xFFDADDE2u},
      {{{3, 8}, {8, 8}, {8, 12}, {3, 12}}, kYellow, hot ? 0xFFFFF27Au : 0xFFF0E58Cu},
      {{{3, 14}, {8, 14}, {8, 18}, {3, 18}}, kYellow, hot ? 0xFFFFF27Au : 0xFFF0E58Cu},
      // Text of the page beside it.
      {{{11, 9}, {20, 9}, {20, 10}, {11, 10}}, kGrey, 0xFF9AA0A8u},
      {{{11, 12}, {20, 12}, {20, 13}, {11, 13}}, kGrey, 0xFF9AA0A8u},
      {{{11, 15}, {17, 15}, {17, 16}, {11, 16}}, kGrey, 0xFF9AA0A8u},
  };
}

bool Inside(const std::vector<Point>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Draws the shapes at a size: one sample a pixel in the palette's colours
// (no partial transparency there), or 4 x 4 samples blended in full colour.
std::vector<std::uint32_t> Render(const std::vector<Shape>& shapes, int size, bool fullColour) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
  const int grid = fullColour ? 4 : 1;
  const double scale = 24.0 / size;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < grid; ++sy)
        for (int sx = 0; sx < grid; ++sx) {
          const double x = (px + (sx + 0.5) / grid) * scale, y = (py + (sy + 0.5) / grid) * scale;
          const Shape* top = nullptr;
          for (const Shape& s : shapes)
            if (Inside(s.outline, x, y)) top = &s;
          if (!top) continue;
          const std::uint32_t c = fullColour ? top->fullColour : top->paletteColour;
          a += 1, r += (c >> 16) & 0xFF, g += (c >> 8) & 0xFF, b += c & 0xFF;
        }
      if (a == 0) continue;
      const auto channel = [&](double v) { return static_cast<std::uint32_t>(v / a + 0.5); };
      const auto alpha = static_cast<std::uint32_t>(a * 255 / (grid * grid) + 0.5);
      pixels[static_cast<std::size_t>(py) * size + px] =
          (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  return pixels;
}

constexpr UINT kFirstIcon = 12366;
constexpr std::size_t kIcons = 6;
// The sizes of each icon's pictures: 16-colour ones first.
constexpr struct {
  int size;
  bool fullColour;
} kSizes[] = {{16, false}, {20, false}, {20, true}, {24, true}};
constexpr std::size_t kPicturesEach = std::size(kSizes);

struct Table {
  std::array<std::vector<std::uint32_t>, kIcons * kPicturesEach> pixels;
  std::array<IconImage, kIcons * kPicturesEach> images;
  std::array<IconResource, kIcons> resources;
  Table() {
    for (std::size_t i = 0; i < kIcons; ++i) {
      const bool hot = i % 2 == 1;
      const std::vector<Shape> shapes = i < 2   ? MarkerPen(hot)
                                        : i < 4 ? NotePen(hot)
                                                : BarButton(hot);
      for (std::size_t k = 0; k < kPicturesEach; ++k) {
        const std::size_t at = i * kPicturesEach + k;
        pixels[at] = Render(shapes, kSizes[k].size, kSizes[k].fullColour);
        images[at] = IconImage{kSizes[k].size, kSizes[k].size, pixels[at].data()};
      }
      resources[i] = IconResource{kFirstIcon + static_cast<UINT>(i), &images[i * kPicturesEach],
                                  kPicturesEach};
    }
  }
};

const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

const IconResource* ToolbarIconTable() { return TheTable().resources.data(); }
std::size_t ToolbarIconCount() { return kIcons; }
