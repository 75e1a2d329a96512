// Whole-file replacement that leaves either the old file or the new one, and
// whole-file reading, both through FileIo.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_io.h"

namespace store {

enum class SaveOutcome {
  kSaved,           // the new file is in place and the rename is durable
  kRenameUnsynced,  // the new file is in place, but the folder could not be synced
  kFailed,          // `path` is the old file, untouched
};

// Writes the bytes to a new file beside `path`, makes them durable and
// renames the new file over `path`, then makes the rename durable. The
// temporary file is removed on failure unless removing it fails as well.
// Temporary files of `path` left by killed writers are removed after the rename.
SaveOutcome ReplaceFileDurably(FileIo& io, const std::string& path, std::string_view bytes);

// Whether ReplaceFileDurably put the new file in place.
inline bool SaveFileDurably(FileIo& io, const std::string& path, std::string_view bytes) {
  return ReplaceFileDurably(io, path, bytes) != SaveOutcome::kFailed;
}

// The name of a temporary file that replaces `fileName`, written by process
// `pid`: ".margino-", 16 hex digits of the name's FNV-1a hash, "-", the pid,
// "-", 12 random characters, ".tmp". A save that puts its file in place
// removes such files of the same name whose writer no longer runs.
std::string TemporaryNameFor(const std::string& fileName, long pid);
inline constexpr std::string_view kTemporaryPrefix = ".margino-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// Reads the whole file into *bytes; answers 0 or -errno.
int ReadWholeFile(FileIo& io, const std::string& path, std::string* bytes);

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace store
