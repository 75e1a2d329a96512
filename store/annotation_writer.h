// Writes a page's annotations into its annotation file.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "store/annotation_record.h"

// Writes the annotations (empty entries skipped) into the file of the page
// address, or deletes that file when none are left. Shows the error box on
// failure; answers whether the file now holds exactly these annotations.
bool writeAnnotationFile(std::u16string_view pageAddress, store::RecordList notes);
// writeAnnotationFile without the error box, for callers that say themselves
// what was not saved.
bool tryWriteAnnotationFile(std::u16string_view pageAddress, store::RecordList notes);

namespace store {

// The product's download page, linked from the file's visible text.
inline constexpr std::string_view kDownloadAddress = "http://www.marginos.invalid/download";

inline constexpr std::u16string_view kSavingFailedText = u"internal error 202: saving margino";

// The file's bytes for these annotations (no empty entries) and this page address.
std::string FormatAnnotationFile(std::u16string_view pageAddress, RecordList notes, char decimal);

// writeAnnotationFile at a given path, through the given file operations,
// with the given decimal separator. An empty path counts as a file that
// cannot be created.
bool WriteAnnotationFileAt(FileIo& io, const std::string& path, std::u16string_view pageAddress,
                           RecordList notes, char decimal);
// WriteAnnotationFileAt without the error box.
bool SaveAnnotationFileAt(FileIo& io, const std::string& path, std::u16string_view pageAddress,
                          RecordList notes, char decimal);

}  // namespace store
