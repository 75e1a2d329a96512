// The name of a page's annotation file, derived from the page address alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The file name (no folder) for a page address: the address in the ANSI code
// page with the characters the file system refuses substituted, plus ".html",
// shortened by FitFileName when it is longer than a file name may be.
std::u16string annotationFileName(std::u16string_view pageAddress);

// The annotation folder joined with annotationFileName, as 8-bit text for the
// file functions; empty when there is no annotation folder.
std::string annotationFilePath(std::u16string_view pageAddress);

namespace store {

// The FNV-1a 64-bit hash of the bytes.
std::uint64_t Fnv1a64(std::string_view bytes);

// The longest file name, in bytes, that the file systems take.
inline constexpr std::size_t kLongestFileName = 255;
// How much of a name that is too long is kept before its hash.
inline constexpr std::size_t kKeptNameBytes = 200;

// A name of at most kLongestFileName bytes (in the ANSI code page) as it is;
// a longer one as its first kKeptNameBytes bytes (whole characters only),
// "~", the 16 lower-case hexadecimal digits of the FNV-1a 64-bit hash of all
// its bytes, and ".html". Different long names thus stay different files.
std::u16string FitFileName(std::u16string_view name);

// annotationFilePath for a given folder; empty when the folder is empty, so
// that a missing annotation folder never turns into a path relative to
// whatever the current directory is.
std::string AnnotationFilePathIn(std::string_view folder, std::u16string_view pageAddress);

}  // namespace store
