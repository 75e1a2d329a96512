// Fetching and decoding a document's pictures once each.
#include "host/page/image_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> r;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::size_t>(st.st_size) <= maxBytes) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    r = std::move(bytes);
  }
  close(fd);
  return r;
}

}  // namespace host::page
