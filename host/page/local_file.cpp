/*
 * Reads a regular file whole, checking its kind and size with fstat on the already opened
 * descriptor so that the checks and the read concern one file; the reason for a refusal goes to
 * the optional why, and errno survives the close.
 */
#include "host/page/local_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host::page {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes,
                                           FileRefusal* why) {
  FileRefusal refusal = FileRefusal::kNone;
  std::optional<std::string> r;
  // O_NONBLOCK keeps open from waiting on a FIFO that has no writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    refusal = FileRefusal::kCannotOpen;
  } else if (!S_ISREG(st.st_mode)) {
    refusal = S_ISDIR(st.st_mode) ? FileRefusal::kFolder : FileRefusal::kNotAFile;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    refusal = FileRefusal::kTooLarge;
  } else {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended early, so the buffer is cut to what arrived.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    r = std::move(bytes);
  }
  const int openError = errno;
  if (fd >= 0) close(fd);
  errno = openError;  // a caller that names the cause reads it after a refusal to open
  if (why) *why = refusal;
  return r;
}

}  // namespace host::page
