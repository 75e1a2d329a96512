// Maps page addresses to annotation file names.
#include "store/annotation_file_name.h"

#include <array>
#include <cstdint>

#include "platform/system.h"
#include "platform/text.h"
#include "settings/margino_opts.h"

namespace {

// What each byte becomes (':' is dropped instead). No replacement is itself a
// character that is replaced, so applying the substitutions one after another
// gives the same text as this table applied in one pass.
constexpr std::array<char, 256> kSubstitute = [] {
  std::array<char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i);
  t['\\'] = '_';
  t['/'] = '_';
  t['*'] = '_';
  t['?'] = '!';
  t['"'] = ' ';
  t['<'] = ' ';
  t['>'] = ' ';
  t['|'] = ' ';
  return t;
}();

}  // namespace

std::u16string annotationFileName(std::u16string_view pageAddress) {
  std::string ansi = WideToAnsi(pageAddress);
  std::size_t out = 0;
  for (char c : ansi) {
    if (c == ':') continue;
    ansi[out++] = kSubstitute[static_cast<unsigned char>(c)];
  }
  ansi.resize(out);
  std::u16string name = AnsiToWide(ansi);
  name += u".html";
  return store::FitFileName(name);
}

std::string annotationFilePath(std::u16string_view pageAddress) {
  return store::AnnotationFilePathIn(GetMemoryPath(), pageAddress);
}

namespace store {

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::u16string FitFileName(std::u16string_view name) {
  const std::string bytes = WideToAnsi(name);
  if (bytes.size() <= kLongestFileName) return std::u16string(name);
  // Cut by whole characters, as the code page writes them, so that no
  // multi-byte character is split.
  std::u16string fitted;
  std::size_t used = 0;
  for (std::size_t i = 0; i < name.size();) {
    const bool pair = i + 1 < name.size() && name[i] >= 0xD800 && name[i] <= 0xDBFF &&
                      name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF;
    const std::u16string_view character = name.substr(i, pair ? 2 : 1);
    const std::size_t size = WideToAnsi(character).size();
    if (used + size > kKeptNameBytes) break;
    fitted += character;
    used += size;
    i += character.size();
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t hash = Fnv1a64(bytes);
  std::u16string digits(16, u'0');
  for (int k = 15; k >= 0; --k, hash >>= 4) digits[k] = static_cast<char16_t>(kHex[hash & 15]);
  return fitted + u"~" + digits + u".html";
}

std::string AnnotationFilePathIn(std::string_view folder, std::u16string_view pageAddress) {
  if (folder.empty()) return {};
  return JoinPath(folder, WideToAnsi(annotationFileName(pageAddress)));
}

}  // namespace store
