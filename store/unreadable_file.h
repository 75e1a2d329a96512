// Keeping an annotation file that could not be read whole beside the one that
// replaces it, so that no save loses what the reader could not take in.
#pragma once

#include <string>

#include "platform/file_io.h"

namespace store {

// The name (no folder) the file `fileName` is kept under: "NAME.unreadable.html"
// for "NAME.html", with ".N" before ".html" for the N-th (N > 1), fitted by
// FitFileName.
std::string UnreadableFileName(const std::string& fileName, int n);

// Renames the file at `path` to the first unreadable name not taken yet; an
// earlier kept file is never replaced. Answers true when the file is kept or
// there is none.
bool KeepUnreadableFile(FileIo& io, const std::string& path);

}  // namespace store
