// Pictures through Debian's libraries: libpng, libjpeg-turbo and giflib. Each decoder checks the
// size a header claims before it reserves anything for the pixels, and gives up on data cut short.
#include "host/page/image_decode.h"

#include <gif_lib.h>
#include <png.h>
// jpeglib.h needs the types of stdio first.
#include <jerror.h>
#include <jpeglib.h>
#include <cstdio>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace host::page {
namespace {

const unsigned char* Bytes(std::string_view b) {
  return reinterpret_cast<const unsigned char*>(b.data());
}

// Refuses a zero side, or a product over maxPixels; exactly maxPixels passes, so 4096 x 4096
// against the default bound is kept. Callers pass sides that are at most 32 bits, so the 64-bit
// product cannot wrap.
bool TooLarge(std::uint64_t w, std::uint64_t h, std::size_t maxPixels) {
  return w == 0 || h == 0 || w * h > maxPixels;
}

// Rounds c*a/255 to the nearest value and packs alpha into the top byte, as the ARGB32 word wants.
// For example, c=220 and a=128 give (28160+127)/255 = 110.
std::uint32_t Premultiplied(unsigned r, unsigned g, unsigned b, unsigned a) {
  auto mul = [a](unsigned c) { return (c * a + 127) / 255; };
  return a << 24 | mul(r) << 16 | mul(g) << 8 | mul(b);
}

// --- PNG ---

struct PngSource {
  std::string_view bytes;
  std::size_t pos = 0;
};

// pos only grows after this check, so bytes.size() - pos never wraps. A read past the end goes
// through png_error, which ends in PngError's longjmp.
void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > s->bytes.size() - s->pos) png_error(png, "cut short");
  std::memcpy(out, s->bytes.data() + s->pos, n);
  s->pos += n;
}

// Jumps back to the setjmp in DecodePng instead of returning, which libpng does not allow an error
// handler to do.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Rows are read as RGBA bytes straight into the pixels' own memory (four bytes either way), then
// turned into premultiplied words in place.
bool DecodePng(std::string_view bytes, std::size_t maxPixels, DecodedImage* out,
               std::vector<png_bytep>* rows) {
  PngSource src{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when any later libpng error jumps back here; the read struct is freed
  // and the picture refused.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, PngRead);
  // Bounds what libpng reserves for any one chunk at 8 MB.
  png_set_chunk_malloc_max(png, 8 << 20);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Checked from the header alone, before anything is reserved for the pixels.
  if (TooLarge(w, h, maxPixels)) png_error(png, "too large");
  // Together these turn every kind of PNG into R,G,B,A bytes of 8 bits: palette and low depths are
  // expanded, 16 bits cut to 8, gray copied to RGB, and an opaque alpha byte added after colour
  // when there is none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Each row must fill exactly w words of out->pixels, or the rows would overrun or misalign.
  if (png_get_rowbytes(png, info) != std::size_t{w} * 4) png_error(png, "unexpected rows");
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->pixels.resize(std::size_t{w} * h);
  rows->resize(h);
  for (png_uint_32 y = 0; y < h; ++y)
    (*rows)[y] = reinterpret_cast<png_bytep>(out->pixels.data() + std::size_t{y} * w);
  // With interlace handling on, png_read_image runs all passes over the same row pointers.
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Each word holds the bytes R,G,B,A in memory order; they become a<<24|r<<16|g<<8|b, so
  // 220,40,40,255 gives 0xFFDC2828.
  for (std::uint32_t& p : out->pixels) {
    unsigned char c[4];
    std::memcpy(c, &p, 4);
    p = Premultiplied(c[0], c[1], c[2], c[3]);
  }
  return true;
}

// --- JPEG ---

struct JpegErrors {
  // mgr comes first so that the c->err pointer the library hands back can be cast to the whole
  // struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool cutShort;
};

// Replaces the library's default of ending the program.
[[noreturn]] void JpegFail(j_common_ptr c) {
  std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
}

// The library fills a picture cut short with gray and only warns: such a picture is not shown.
void JpegMessage(j_common_ptr c, int level) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  // Negative levels are warnings. Only the premature end of data is recorded; other messages are
  // dropped.
  if (level < 0 && e->mgr.msg_code == JWRN_JPEG_EOF) e->cutShort = true;
}

// With alpha 255 no premultiplying is needed; on little-endian machines the bytes B,G,R,A read
// back as one ARGB32 word.
constexpr J_COLOR_SPACE kNativeArgb =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

bool DecodeJpeg(std::string_view bytes, std::size_t maxPixels, DecodedImage* out,
                std::vector<unsigned char>* row) {
  jpeg_decompress_struct cinfo;
  JpegErrors err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.emit_message = JpegMessage;
  err.cutShort = false;
  // Reached again by JpegFail from any later failure.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, Bytes(bytes), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // cinfo.err points into err, so this jumps to the setjmp above.
  if (TooLarge(cinfo.image_width, cinfo.image_height, maxPixels)) JpegFail(j_common_ptr(&cinfo));
  // CMYK and YCCK pictures are decoded to CMYK bytes in the scratch row; all others are decoded
  // straight into the pixels.
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : kNativeArgb;
  jpeg_start_decompress(&cinfo);
  std::size_t w = cinfo.output_width, h = cinfo.output_height;
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->pixels.resize(w * h);
  row->resize(w * 4);
  while (cinfo.output_scanline < h) {
    // output_scanline is the row the next read fills.
    std::uint32_t* dest = out->pixels.data() + cinfo.output_scanline * w;
    JSAMPROW line = cmyk ? row->data() : reinterpret_cast<JSAMPROW>(dest);
    if (jpeg_read_scanlines(&cinfo, &line, 1) != 1) JpegFail(j_common_ptr(&cinfo));
    // Such files are written inverted (as Adobe's programs do): k scales the three others.
    for (std::size_t x = 0; cmyk && x < w; ++x) {
      const unsigned char* p = row->data() + 4 * x;
      // With c=200 and k=255 the red channel stays 200; with k=0 the pixel is black.
      dest[x] = Premultiplied(p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255, 255);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // A picture the library completed with gray is still refused.
  return !err.cutShort;
}

// --- GIF: the first frame on the logical screen ---

struct GifSource {
  std::string_view bytes;
  std::size_t pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  std::size_t k =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), s->bytes.size() - s->pos);
  std::memcpy(out, s->bytes.data() + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int error = 0;
    DGifCloseFile(g, &error);
  }
};

class GifFrame {
 public:
  GifFrame(GifFileType* gif, std::size_t maxPixels) : gif_(gif), max_(maxPixels) {}
  // Skips extensions until the first image. The transparent index comes from the last graphic
  // control extension before it, if its flag bit is set.
  bool Read(DecodedImage* out) {
    int transparent = -1;
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif_, &type) != GIF_OK) return false;
      if (type == IMAGE_DESC_RECORD_TYPE) return Image(transparent, out);
      if (type != EXTENSION_RECORD_TYPE) return false;  // the end, before any frame
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif_, &code, &ext) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
        transparent = (ext[1] & 1) ? ext[4] : -1;
      // Reads past the extension's remaining sub-blocks, until ext comes back null.
      while (ext)
        if (DGifGetExtensionNext(gif_, &ext) != GIF_OK) return false;
    }
  }

 private:
  bool Image(int transparent, DecodedImage* out) {
    if (DGifGetImageDesc(gif_) != GIF_OK) return false;
    const GifImageDesc& d = gif_->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
    // The canvas is the logical screen, or the frame's own size when the screen gives none.
    std::int64_t w = gif_->SWidth > 0 ? gif_->SWidth : d.Width;
    std::int64_t h = gif_->SHeight > 0 ? gif_->SHeight : d.Height;
    // The frame is bounded as well as the canvas, since each of its lines is buffered and read
    // whole.
    if (!map || d.Width <= 0 || d.Height <= 0 || TooLarge(w, h, max_) ||
        TooLarge(d.Width, d.Height, max_))
      return false;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    // Pixels left unpainted stay 0, which is transparent black.
    out->pixels.assign(static_cast<std::size_t>(w * h), 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
    // from 2, then every 2nd from 1. A frame 5 rows high comes as 0, 4, 2, 1, 3.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (d.Interlace ? 4 : 1); ++pass)
      for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height;
           y += d.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif_, line.data(), d.Width) != GIF_OK) return false;
        // Lines outside the canvas are still read so the decoder stays in step, then skipped.
        std::int64_t row = d.Top + y;
        if (row < 0 || row >= h) continue;
        for (int x = 0; x < d.Width; ++x) {
          std::int64_t col = d.Left + x;
          int i = line[static_cast<std::size_t>(x)];
          // Transparent pixels, pixels outside the canvas and indices beyond the colour map leave
          // the pixel unpainted.
          if (col < 0 || col >= w || i == transparent || i >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[i];
          out->pixels[static_cast<std::size_t>(row * w + col)] =
              Premultiplied(c.Red, c.Green, c.Blue, 255);
        }
      }
    return true;
  }
  GifFileType* gif_;
  std::size_t max_;
};

bool DecodeGif(std::string_view bytes, std::size_t maxPixels, DecodedImage* out) {
  GifSource src{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, GifRead, &error));
  return gif && GifFrame(gif.get(), maxPixels).Read(out);
}

bool StartsWith(std::string_view b, std::string_view magic) {
  return b.size() >= magic.size() && b.substr(0, magic.size()) == magic;
}

}  // namespace

std::optional<DecodedImage> DecodeImage(std::string_view bytes, std::size_t maxPixels) {
  DecodedImage img;
  bool ok = false;
  // The kind is chosen by the leading bytes alone. The scratch vectors live in this frame, so a
  // longjmp out of a decoder skips no destructor.
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
    std::vector<png_bytep> rows;
    ok = DecodePng(bytes, maxPixels, &img, &rows);
  } else if (StartsWith(bytes, "\xff\xd8\xff")) {
    std::vector<unsigned char> row;
    ok = DecodeJpeg(bytes, maxPixels, &img, &row);
  } else if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
    ok = DecodeGif(bytes, maxPixels, &img);
  }
  if (!ok) return std::nullopt;
  return img;
}

}  // namespace host::page
