// Pages come from disk or over http(s); redirects are followed and the final address kept.
#include "host/browser/fetch.h"

#include "host/page/local_file.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace host::browser {
namespace {

// Lowers ASCII letters only. The unsigned char cast keeps bytes above 127 from reaching
// std::tolower as negative values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string SchemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon < 2) return {};  // "C:" is a drive, not a scheme
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
      return {};
  }
  return Lower(url.substr(0, colon));
}

// Turns each %XX with two hex digits into that byte, so "a%20b" becomes "a b". A '%' not followed
// by two hex digits, as in "%zz", is copied as is.
std::string PercentDecode(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Drops "." and resolves ".." against the segments kept so far: "/a/b/../c" splits into "", "a",
// "b", "..", "c" and yields "/a/c". A "." or ".." in last place leaves an empty segment, so the
// result still ends in a slash: "/a/b/.." gives "/a/".
std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  bool absolute = !path.empty() && path[0] == '/';
  std::string seg;
  std::stringstream ss(path);
  std::vector<std::string> parts;
  while (std::getline(ss, seg, '/')) parts.push_back(seg);
  // getline yields no empty piece after a trailing slash, so one is added to keep "/a/" distinct
  // from "/a".
  if (!path.empty() && path.back() == '/') parts.push_back("");
  for (i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    bool last = i + 1 == parts.size();
    if (p == ".") {
      if (last) out.push_back("");
    } else if (p == "..") {
      // For an absolute path the first kept segment is the empty one before the leading slash. It
      // is never popped, so "/../x" stays rooted as "/x".
      if (out.size() > (absolute ? 1u : 0u)) out.pop_back();
      if (last) out.push_back("");
    } else {
      out.push_back(p);
    }
  }
  std::string r;
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k) r += '/';
    r += out[k];
  }
  if (absolute && (r.empty() || r[0] != '/')) r = "/" + r;
  return r;
}

struct Parts {
  std::string scheme, authority, path, query, fragment;
  bool hasAuthority = false, hasQuery = false, hasFragment = false;
};

Parts Split(const std::string& url) {
  Parts p;
  std::string rest = url;
  p.scheme = SchemeOf(url);
  if (!p.scheme.empty()) rest = url.substr(p.scheme.size() + 1);
  auto hash = rest.find('#');
  if (hash != std::string::npos) {
    p.fragment = rest.substr(hash + 1);
    p.hasFragment = true;
    rest.resize(hash);
  }
  auto q = rest.find('?');
  if (q != std::string::npos) {
    p.query = rest.substr(q + 1);
    p.hasQuery = true;
    rest.resize(q);
  }
  if (rest.rfind("//", 0) == 0) {
    auto slash = rest.find('/', 2);
    p.authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    p.hasAuthority = true;
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  p.path = rest;
  return p;
}

// Rebuilds an address from its parts, in the order Split took them apart.
std::string Join(const Parts& p) {
  std::string r;
  if (!p.scheme.empty()) r += p.scheme + ":";
  if (p.hasAuthority) r += "//" + p.authority;
  r += p.path;
  if (p.hasQuery) r += "?" + p.query;
  if (p.hasFragment) r += "#" + p.fragment;
  return r;
}

std::string WithoutFragment(const std::string& url) {
  auto hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

// Unlike the fragment field of Parts, the result keeps its '#', so it can be appended to an
// address as it is.
std::string FragmentOf(const std::string& url) {
  auto hash = url.find('#');
  return hash == std::string::npos ? std::string() : url.substr(hash);
}

// A page is at most this large, from disk as over the network.
constexpr std::size_t kMaxPageBytes = std::size_t{64} << 20;

// Fills r from the file on success. Otherwise it sets only the error, naming a folder, a non-file
// or an oversized file; any other refusal gets the text of the current errno.
FetchResult& ReadPageFile(const std::string& path, FetchResult& r, std::size_t maxBytes) {
  host::page::FileRefusal why{};
  if (std::optional<std::string> bytes = host::page::ReadRegularFile(path, maxBytes, &why)) {
    r.bytes = std::move(*bytes);
    r.ok = true;
    return r;
  }
  const char* reason = why == host::page::FileRefusal::kFolder     ? "a folder"
                       : why == host::page::FileRefusal::kNotAFile ? "not a file"
                       : why == host::page::FileRefusal::kTooLarge ? "larger than a page can be"
                                                                   : std::strerror(errno);
  r.error = "cannot open " + path + ": " + reason;
  return r;
}

// The write target for Collect: bytes is the FetchResult's buffer, and max is the most it may
// hold.
struct Sink {
  std::string* bytes;
  std::size_t max;
};

// More than the caller takes ends the transfer (a server need not say the size beforehand).
size_t Collect(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  // Room left is max minus what is held, and min keeps that subtraction from wrapping. Returning
  // less than the chunk size makes libcurl abort the transfer. With max 10, 8 bytes held and a
  // 4-byte chunk, the room is 2, so 0 is returned.
  if (size * n > sink->max - std::min(sink->max, sink->bytes->size())) return 0;
  sink->bytes->append(data, size * n);
  return size * n;
}

void InitCurl() {
  static std::once_flag once;
  // call_once lets concurrent first fetches run curl_global_init only once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

FetchResult FetchHttp(const std::string& url, const std::string& postData,
                      const std::string& headers, std::size_t maxBytes) {
  InitCurl();
  FetchResult r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "cannot start a transfer";
    return r;
  }
  // The fragment is never sent to a server; it is put back on finalUrl after the transfer.
  std::string target = WithoutFragment(url);
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  // The web leads only to the web: no redirect reaches a local file or another protocol.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  Sink sink{&r.bytes, maxBytes};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // A server that accepts and then says nothing is given up after a while, not waited on.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; marginobrowser)");
  // An empty string asks for every encoding libcurl supports, and libcurl decodes the body, so
  // bytes hold the decoded page.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  // A page larger than this is not a page we can show.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  if (!postData.empty()) {
    // libcurl does not copy these fields. postData is the caller's argument, so it lives until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postData.size()));
  }
  curl_slist* list = nullptr;
  {
    std::stringstream ss(headers);
    std::string line;
    // Lines may end in CR LF or LF. A trailing CR is dropped and empty lines are skipped, so "A:
    // 1\r\n\r\nB: 2" sends two headers.
    while (std::getline(ss, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) list = curl_slist_append(list, line.c_str());
    }
  }
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) {
    r.error = curl_easy_strerror(rc);
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    char* ct = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ct);
    if (ct) r.contentType = ct;
    char* eff = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &eff);
    std::string finalUrl = eff ? eff : target;
    // The fragment stays with the address unless a redirect brought its own.
    if (FragmentOf(finalUrl).empty()) finalUrl += FragmentOf(url);
    r.finalUrl = finalUrl == target + FragmentOf(url) ? url : finalUrl;
    r.ok = true;
  }
  // The header list is freed only after the transfer, since libcurl uses it until then.
  if (list) curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return r;
}

}  // namespace

std::string FilePathOfUrl(const std::string& url) {
  if (SchemeOf(url) != "file") return {};
  Parts p = Split(url);
  std::string path = PercentDecode(p.path);
  if (p.hasAuthority && !p.authority.empty() && Lower(p.authority) != "localhost")
    return {};  // another host's share cannot be reached
  return path;
}

std::string NormalizeAddress(const std::string& typed) {
  if (!typed.empty() && typed[0] == '/') return "file://" + typed;
  return typed;
}

std::string ResolveUrl(const std::string& base, const std::string& ref) {
  if (ref.empty()) return WithoutFragment(base);
  // A reference with its own scheme is used as written, dot segments included.
  if (!SchemeOf(ref).empty()) return ref;
  Parts b = Split(base), r = Split(ref), t;
  t.scheme = b.scheme;
  if (ref.rfind("//", 0) == 0) {
    t = r;
    t.scheme = b.scheme;
    t.path = RemoveDotSegments(r.path);
    return Join(t);
  }
  t.authority = b.authority;
  t.hasAuthority = b.hasAuthority;
  // A reference with no path, like "?y" or "#f", keeps the base path. Its query replaces the
  // base's only when it has one.
  if (r.path.empty()) {
    t.path = b.path;
    t.query = r.hasQuery ? r.query : b.query;
    t.hasQuery = r.hasQuery || b.hasQuery;
  } else {
    if (r.path[0] == '/') {
      t.path = RemoveDotSegments(r.path);
    } else {
      std::string dir = b.path.substr(0, b.path.rfind('/') + 1);
      if (dir.empty() && b.hasAuthority) dir = "/";
      t.path = RemoveDotSegments(dir + r.path);
    }
    t.query = r.query;
    t.hasQuery = r.hasQuery;
  }
  // The fragment always comes from the reference; a base's fragment never carries over.
  t.fragment = r.fragment;
  t.hasFragment = r.hasFragment;
  return Join(t);
}

FetchResult Fetch(const std::string& url, const std::string& postData, const std::string& headers,
                  std::size_t maxBytes) {
  // Zero, or anything above kMaxPageBytes, means the page cap.
  if (maxBytes == 0 || maxBytes > kMaxPageBytes) maxBytes = kMaxPageBytes;
  std::string scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https") return FetchHttp(url, postData, headers, maxBytes);
  FetchResult r;
  r.finalUrl = url;
  // An address without a scheme is a plain path, including one with a drive letter. Any scheme
  // other than http, https or file yields an empty path and so the unsupported-address error.
  std::string path = scheme.empty() ? url : FilePathOfUrl(url);
  if (scheme.empty()) {
    // A plain path loses everything from its first '?' or '#': "/tmp/p.html?x#y" reads
    // "/tmp/p.html".
    auto cut = path.find_first_of("?#");
    if (cut != std::string::npos) path.resize(cut);
  }
  if (path.empty()) {
    r.error = "cannot open " + url + ": unsupported address";
    return r;
  }
  return ReadPageFile(path, r, maxBytes);
}

}  // namespace host::browser
