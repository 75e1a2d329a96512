// Fetching a page: file paths and file: addresses from disk, http: and https: through libcurl.
#pragma once

#include <cstddef>
#include <string>

namespace host::browser {

struct FetchResult {
  bool ok = false;
  std::string bytes;
  std::string contentType;  // as served, charset parameter included; empty for files
  std::string finalUrl;     // after redirects, fragment kept
  long status = 0;          // HTTP status; 0 for files
  std::string error;        // one line when !ok
};

// postData empty: GET. headers: "Name: value" lines separated by CR LF or LF. What is larger
// than maxBytes (0: as large as a page may be) fails.
FetchResult Fetch(const std::string& url, const std::string& postData = {},
                  const std::string& headers = {}, std::size_t maxBytes = 0);

// The address a browser shows for what the user typed: an absolute path
// becomes a file: address; addresses keep their query and fragment.
std::string NormalizeAddress(const std::string& typed);

// Resolves a reference against a base address (RFC 3986, enough for pages:
// scheme, authority, absolute and relative paths, dot segments, query, fragment).
std::string ResolveUrl(const std::string& base, const std::string& ref);

// The local path of a file: address (percent-decoded, without query and
// fragment); empty when the address is not a file: address.
std::string FilePathOfUrl(const std::string& url);

}  // namespace host::browser
