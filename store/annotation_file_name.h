// The name of a page's annotation file, derived from the page address alone.
#pragma once

#include <string>
#include <string_view>

// The file name (no folder) for a page address: the address in the ANSI code
// page with the characters the file system refuses substituted, plus ".html".
std::u16string annotationFileName(std::u16string_view pageAddress);

// The annotation folder joined with annotationFileName, as 8-bit text for the
// file functions; empty when there is no annotation folder.
std::string annotationFilePath(std::u16string_view pageAddress);

namespace store {

// annotationFilePath for a given folder; empty when the folder is empty, so
// that a missing annotation folder never turns into a path relative to
// whatever the current directory is.
std::string AnnotationFilePathIn(std::string_view folder, std::u16string_view pageAddress);

}  // namespace store
