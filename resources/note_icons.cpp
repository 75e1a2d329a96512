// The pictures of the note window's title-row buttons, drawn for this project.
#include "resources/note_icons.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One character a pixel: "." lets the background through, a hexadecimal
// digit picks a colour of the 16-colour palette below.
// clang-format off
// 13991
const char* const kClose[] = {
    "FFFFFFFFF80",
    "F7777777780",
    "F7777777780",
    "F7007700780",
    "F7700007780",
    "F7770077780",
    "F7700007780",
    "F7007700780",
    "F7777777780",
    "F7777777780",
    "88888888880",
    "00000000000",
};

// 13996
const char* const kClosePressed[] = {
    "00000000000",
    "08888888888",
    "0877777777F",
    "0877777777F",
    "0870077007F",
    "0877000077F",
    "0877700777F",
    "0877000077F",
    "0870077007F",
    "0877777777F",
    "0877777777F",
    "08FFFFFFFFF",
};

// 13990
const char* const kDelete[] = {
    "FFFFFFFFF80",
    "F7777777780",
    "F7770077780",
    "F7000000780",
    "F7708807780",
    "F7708807780",
    "F7708807780",
    "F7708807780",
    "F7700007780",
    "F7777777780",
    "88888888880",
    "00000000000",
};

// 13995
const char* const kDeletePressed[] = {
    "00000000000",
    "08888888888",
    "0877777777F",
    "0877700777F",
    "0870000007F",
    "0877088077F",
    "0877088077F",
    "0877088077F",
    "0877088077F",
    "0877000077F",
    "0877777777F",
    "08FFFFFFFFF",
};

// 13992
const char* const kScroll[] = {
    "FFFFFFFFFFFF80",
    "F7777777777780",
    "F7777747777780",
    "F7777444777780",
    "F7774444477780",
    "F7744444447780",
    "F7777444777780",
    "F7777444777780",
    "F7777444777780",
    "F7777777777780",
    "F7700000007780",
    "F7777777777780",
    "88888888888880",
    "00000000000000",
};
// clang-format on

constexpr std::uint32_t kPalette[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// One button picture: the icon resource id it is registered under, its rows of palette characters,
// and its size. Table reads exactly width characters from each of height rows, so both numbers
// must match the row strings.
struct Picture {
  UINT id;
  const char* const* rows;
  int width, height;
};

// Each entry becomes an icon resource holding a single picture. kScroll is drawn as 14 rows of 14
// characters; the others are 12 rows of 11.
constexpr Picture kPictures[] = {{13990, kDelete, 11, 12},
                                 {13991, kClose, 11, 12},
                                 {13992, kScroll, 14, 14},
                                 {13995, kDeletePressed, 11, 12},
                                 {13996, kClosePressed, 11, 12}};
// kCount also sizes every array in Table, so a new entry in kPictures is built and registered with
// no other change.
constexpr std::size_t kCount = sizeof(kPictures) / sizeof(kPictures[0]);

// Digits '0' to '9' pick palette entries 0 to 9, and 'A' to 'F' pick 10 to 15. Any other
// character, including '.' and lowercase letters, gives 0, a pixel with zero alpha.
std::uint32_t PixelOf(char c) {
  if (c >= '0' && c <= '9') return kPalette[c - '0'];
  if (c >= 'A' && c <= 'F') return kPalette[c - 'A' + 10];
  return 0;  // transparent
}

// The pictures as the platform takes them, made once.
struct Table {
  // pixels owns the colour data that images point into, and resources point into images. All three
  // live in one static object, so those pointers stay valid for as long as the table does.
  std::array<std::vector<std::uint32_t>, kCount> pixels;
  std::array<IconImage, kCount> images;
  std::array<IconResource, kCount> resources;
  // The pixels are pushed row by row, top row first, so each vector holds width * height values in
  // row-major order before images takes its data pointer.
  Table() {
    for (std::size_t i = 0; i < kCount; ++i) {
      const Picture& p = kPictures[i];
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) pixels[i].push_back(PixelOf(p.rows[y][x]));
      images[i] = IconImage{p.width, p.height, pixels[i].data()};
      resources[i] = IconResource{p.id, &images[i], 1};
    }
  }
};

// The table is built on the first call, under C++'s thread-safe initialisation of function-local
// statics; every later call returns the same object.
const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

// The returned pointer stays valid after the call because it points into the function-local static
// table.
const IconResource* NoteIconTable() { return TheTable().resources.data(); }
std::size_t NoteIconCount() { return kCount; }
