// Decoding of a page's pictures (PNG, JPEG, the first frame of a GIF) into pixels to draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host::page {

// Pixels in cairo's ARGB32 layout: one 32-bit word a pixel, alpha premultiplied, rows of width.
struct DecodedImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// A picture of more pixels than this is refused before any of them is decoded. 16 megapixels
// (4096 x 4096) is more than any page shows at screen size and already takes 64 MB at four bytes
// a pixel; a header claiming more (a crafted or a raw camera picture) would make the browser
// reserve hundreds of megabytes for one picture.
inline constexpr std::size_t kMaxImagePixels = std::size_t{16} << 20;

// Nothing when the bytes are no picture of a known kind, are damaged or cut short, or claim more
// than maxPixels pixels.
std::optional<DecodedImage> DecodeImage(std::string_view bytes,
                                        std::size_t maxPixels = kMaxImagePixels);

}  // namespace host::page
