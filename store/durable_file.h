// Whole-file replacement that leaves either the old file or the new one, and
// whole-file reading, both through FileIo.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace store {

// Writes the bytes to a new file beside `path`, makes them durable and
// renames the new file over `path`, then makes the rename durable. Answers
// true only when all of that succeeded; on false, `path` is either the old
// file, untouched, or (when only the final folder sync failed) the new one,
// whole. The temporary file is removed unless removing it fails as well.
bool SaveFileDurably(FileIo& io, const std::string& path, std::string_view bytes);

// Reads the whole file into *bytes; answers 0 or -errno.
int ReadWholeFile(FileIo& io, const std::string& path, std::string* bytes);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace store
