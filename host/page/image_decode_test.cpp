// Pictures decoded from the fixtures, and refused when damaged, cut short or claiming too much.
#include "host/page/image_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/page/image_store.h"
#include "host/page/page_test_support.h"

namespace host::page {
namespace {

using testing::ReadFile;
using testing::SourceDir;

std::string Fixture(const std::string& name) {
  std::string bytes = ReadFile(SourceDir() + "/tests/pages/pictures/" + name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
  return bytes;
}

struct Rgba {
  unsigned r, g, b, a;
};
Rgba At(const DecodedImage& img, int x, int y) {
  std::uint32_t p = img.pixels[static_cast<std::size_t>(y) * img.width + x];
  return {p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24};
}

TEST(ImageDecode, FixturesGiveTheirSizeAndColours) {
  struct Case {
    const char* file;
    int width, height;
    int x, y;
    Rgba want;
    unsigned tolerance;  // JPEG is lossy
  } cases[] = {
      {"red.png", 40, 30, 20, 0, {220, 40, 40, 255}, 0},
      {"red.png", 40, 30, 5, 5, {255, 255, 255, 255}, 0},
      {"green.jpg", 48, 24, 10, 10, {30, 160, 60, 255}, 6},
      {"blue.gif", 32, 20, 31, 19, {20, 40, 200, 255}, 0},
  };
  for (const Case& c : cases) {
    std::optional<DecodedImage> img = DecodeImage(Fixture(c.file));
    ASSERT_TRUE(img) << c.file;
    EXPECT_EQ(img->width, c.width) << c.file;
    EXPECT_EQ(img->height, c.height) << c.file;
    ASSERT_EQ(img->pixels.size(), std::size_t(c.width) * c.height) << c.file;
    Rgba got = At(*img, c.x, c.y);
    auto near = [&](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= c.tolerance; };
    EXPECT_TRUE(near(got.r, c.want.r) && near(got.g, c.want.g) && near(got.b, c.want.b) &&
                got.a == c.want.a)
        << c.file << " at " << c.x << "," << c.y << ": " << got.r << " " << got.g << " " << got.b
        << " " << got.a;
  }
}

TEST(ImageDecode, CutShortOrDamagedIsRefused) {
  for (const char* file : {"red.png", "green.jpg", "blue.gif"}) {
    std::string bytes = Fixture(file);
    ASSERT_TRUE(DecodeImage(bytes)) << file;
    // Every cut short of the whole: never a picture, never a crash. A GIF whose first frame is
    // whole is shown without the trailer byte that ends the file, as browsers show it.
    std::size_t whole = bytes.size() - (bytes[0] == 'G' ? 1 : 0);
    for (std::size_t cut = 0; cut < whole; ++cut)
      EXPECT_FALSE(DecodeImage(std::string_view(bytes).substr(0, cut)))
          << file << " cut at " << cut;
    std::string garbled = bytes;
    for (std::size_t i = garbled.size() / 3; i < garbled.size(); ++i) garbled[i] = '\x5a';
    EXPECT_FALSE(DecodeImage(garbled)) << file;
  }
  for (std::string_view junk : {"", "not a picture", "\x89PNG\r\n\x1a\n", "GIF89a", "\xff\xd8\xff"})
    EXPECT_FALSE(DecodeImage(junk));
}

// CRC-32 as PNG chunks carry it, so that a crafted header passes libpng's own check.
std::uint32_t Crc32(std::string_view data) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}

void PutBig(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}

// Headers that claim far more pixels than the bound: refused before anything is reserved for
// them (under the sanitizers a reservation of that size would end the test).
TEST(ImageDecode, HugeClaimedSizesAreRefusedUnread) {
  std::string png = Fixture("red.png");
  PutBig(png, 16, 100000, 4);  // IHDR width and height
  PutBig(png, 20, 100000, 4);
  PutBig(png, 29, Crc32(std::string_view(png).substr(12, 17)), 4);
  std::string jpg = Fixture("green.jpg");
  std::size_t sof = jpg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  PutBig(jpg, sof + 5, 65000, 2);  // height, then width
  PutBig(jpg, sof + 7, 65000, 2);
  std::string gif = Fixture("blue.gif");
  gif[6] = gif[7] = gif[8] = gif[9] = '\xff';  // the logical screen, little-endian
  for (const std::string* s : {&png, &jpg, &gif}) EXPECT_FALSE(DecodeImage(*s));
  // The same pictures at their own size pass a bound just above it and fail one just below.
  EXPECT_TRUE(DecodeImage(Fixture("red.png"), 40 * 30));
  EXPECT_FALSE(DecodeImage(Fixture("red.png"), 40 * 30 - 1));
  EXPECT_FALSE(DecodeImage(Fixture("green.jpg"), 48 * 24 - 1));
  EXPECT_FALSE(DecodeImage(Fixture("blue.gif"), 32 * 20 - 1));
}

// A local page's pictures: regular files beside it within the byte bound, decoded once each.
TEST(ImageStore, ReadsOnlyBoundedRegularFilesBesideLocalPages) {
  std::string dir = SourceDir() + "/tests/pages/pictures";
  std::string page = "file://" + dir + "/page.html";
  EXPECT_TRUE(ImageStore::ReadLocal(page, "red.png", kMaxImageBytes));
  EXPECT_FALSE(ImageStore::ReadLocal(page, "red.png", 100));  // over the bound: not read
  EXPECT_FALSE(ImageStore::ReadLocal(page, "missing.png", kMaxImageBytes));
  EXPECT_FALSE(ImageStore::ReadLocal(page, ".", kMaxImageBytes));  // the folder
  EXPECT_FALSE(ImageStore::ReadLocal(page, "file:///dev/zero", kMaxImageBytes));
  EXPECT_FALSE(ImageStore::ReadLocal(page, "/dev/zero", kMaxImageBytes));
  EXPECT_FALSE(ImageStore::ReadLocal("http://example.invalid/p.html", "red.png", kMaxImageBytes));

  ImageStore store(page);
  const DecodedImage* a = store.Get("red.png");
  ASSERT_TRUE(a);
  EXPECT_EQ(store.Get("red.png"), a);
  EXPECT_FALSE(store.Get("missing.png"));
  EXPECT_FALSE(store.Get("missing.png"));
  EXPECT_FALSE(store.Get("/dev/zero"));
  EXPECT_EQ(store.decodes(), 1u);  // nothing to decode for what could not be read

  // A fetcher the browser gives takes over, and is asked once an address.
  int asked = 0;
  ImageStore web("http://example.invalid/p.html");
  web.SetFetcher([&](const std::string& p, const std::string& src,
                     std::size_t max) -> std::optional<std::string> {
    ++asked;
    EXPECT_EQ(p, "http://example.invalid/p.html");
    EXPECT_EQ(max, kMaxImageBytes);
    if (src == "big.gif") return std::string(max + 1, 'x');
    return ReadFile(dir + "/" + src);
  });
  EXPECT_TRUE(web.Get("blue.gif"));
  EXPECT_TRUE(web.Get("blue.gif"));
  EXPECT_FALSE(web.Get("big.gif"));
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace host::page
