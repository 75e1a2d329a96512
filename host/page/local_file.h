// Reading a local file that a page or its pictures name.
#ifndef HOST_PAGE_LOCAL_FILE_H
#define HOST_PAGE_LOCAL_FILE_H

#include <cstddef>
#include <optional>
#include <string>

namespace host::page {

// Why a file was not read; kNone when it was.
enum class FileRefusal { kNone, kCannotOpen, kFolder, kNotAFile, kTooLarge };

// The bytes of a regular file of at most maxBytes. Only a regular file is read: a pipe or a
// device (a FIFO nobody writes to, /dev/zero) would hold the reader for ever, a folder reads as
// nothing. A file that shrinks while read gives what was there.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           FileRefusal* why = nullptr);

}  // namespace host::page

#endif  // HOST_PAGE_LOCAL_FILE_H
