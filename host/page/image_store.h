// A document's pictures by address: fetched and decoded once, kept while the document lives.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "host/page/image_decode.h"

namespace host::page {

// A picture's file is refused above this size before it is read whole: 16 MB holds any picture
// of kMaxImagePixels a page would show, compressed, and a page with a 100 MB picture still loads
// without the browser holding those bytes.
inline constexpr std::size_t kMaxImageBytes = std::size_t{16} << 20;
// All the pixels one document keeps: past this, further pictures show as their alt boxes.
inline constexpr std::size_t kMaxDocumentImageBytes = std::size_t{256} << 20;

class ImageStore {
 public:
  // The bytes of a picture the page at pageUrl refers to as src, at most maxBytes of them;
  // nothing when they cannot be had (or would be more).
  using Fetcher = std::function<std::optional<std::string>(
      const std::string& pageUrl, const std::string& src, std::size_t maxBytes)>;

  explicit ImageStore(std::string pageUrl);
  // The browser brings web pages' pictures through its own fetcher; without one, a local page's
  // pictures are read from files beside it, and a web page's are not shown.
  void SetFetcher(Fetcher f) { fetcher_ = std::move(f); }
  // The picture, or null when it cannot be shown (missing, unreadable, damaged, too large).
  const DecodedImage* Get(const std::string& src);
  // How many pictures were decoded, for the tests that watch the cache.
  std::size_t decodes() const { return decodes_; }

  // A local page's picture: a regular file (never a folder, a pipe or a device) of at most
  // maxBytes, read without reading further.
  static std::optional<std::string> ReadLocal(const std::string& pageUrl, const std::string& src,
                                              std::size_t maxBytes);

 private:
  std::string pageUrl_;
  Fetcher fetcher_;
  std::unordered_map<std::string, std::unique_ptr<const DecodedImage>> cache_;
  std::size_t kept_ = 0;
  std::size_t decodes_ = 0;
};

}  // namespace host::page
