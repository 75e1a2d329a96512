// Fetching and decoding a document's pictures once each.
#include "host/page/image_store.h"

#include "host/page/local_file.h"
#include "host/page/style_sheet.h"

namespace host::page {

ImageStore::ImageStore(std::string pageUrl) : pageUrl_(std::move(pageUrl)) {}

const DecodedImage* ImageStore::Get(const std::string& src) {
  if (auto it = cache_.find(src); it != cache_.end()) return it->second.get();
  std::unique_ptr<const DecodedImage> img;
  std::optional<std::string> bytes =
      fetcher_ ? fetcher_(pageUrl_, src, kMaxImageBytes) : ReadLocal(pageUrl_, src, kMaxImageBytes);
  if (bytes && bytes->size() <= kMaxImageBytes) {
    std::size_t room = (kMaxDocumentImageBytes - kept_) / 4;
    std::optional<DecodedImage> d = DecodeImage(*bytes, std::min(room, kMaxImagePixels));
    ++decodes_;
    if (d) {
      kept_ += d->pixels.size() * 4;
      img = std::make_unique<const DecodedImage>(std::move(*d));
    }
  }
  return cache_.emplace(src, std::move(img)).first->second.get();
}

std::optional<std::string> ImageStore::ReadLocal(const std::string& pageUrl, const std::string& src,
                                                 std::size_t maxBytes) {
  // The same rule as for style sheets: a local page reads only local files, beside it or named.
  std::string path = LinkedSheetFile(pageUrl, src);
  if (path.empty()) return std::nullopt;
  return ReadRegularFile(path, maxBytes);
}

}  // namespace host::page
