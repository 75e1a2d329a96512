// Maps page addresses to annotation file names.
#include "store/annotation_file_name.h"

#include <array>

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
  return name;
}

std::string annotationFilePath(std::u16string_view pageAddress) {
  return store::AnnotationFilePathIn(GetMemoryPath(), pageAddress);
}

namespace store {

std::string AnnotationFilePathIn(std::string_view folder, std::u16string_view pageAddress) {
  if (folder.empty()) return {};
  return JoinPath(folder, WideToAnsi(annotationFileName(pageAddress)));
}

}  // namespace store
