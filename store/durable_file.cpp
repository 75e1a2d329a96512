// Durable replacement and reading of whole files.
#include "store/durable_file.h"

#include <cerrno>
#include <cstdint>
#include <random>

#include "platform/system.h"

namespace store {
namespace {

template <class Call>
auto Retrying(Call call) {
  for (;;) {
    auto r = call();
    if (r != -EINTR) return r;
  }
}

std::string TemporaryName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".margino-";
  std::uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits /= 36) name.push_back(kDigits[bits % 36]);
  name += ".tmp";
  return name;
}

// Writes all bytes, continuing after short writes; answers 0 or -errno.
long WriteAll(FileIo& io, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long n = Retrying([&] { return io.Write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return n;
    // A write that makes no progress would loop for ever.
    if (n == 0) return -EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool SyncFolder(FileIo& io, const std::string& folder) {
  const int fd = Retrying([&] { return io.OpenDirectory(folder); });
  if (fd < 0) return false;
  const int synced = Retrying([&] { return io.Fsync(fd); });
  const int closed = io.Close(fd);
  return synced == 0 && (closed == 0 || closed == -EINTR);
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind(kPathDelimiter);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return std::string(1, kPathDelimiter);
  return path.substr(0, slash);
}

SaveOutcome ReplaceFileDurably(FileIo& io, const std::string& path, std::string_view bytes) {
  const std::string folder = FolderOf(path);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = JoinPath(folder, TemporaryName());
    fd = Retrying([&] { return io.CreateNew(temporary); });
    if (fd != -EEXIST) break;
  }
  if (fd < 0) return SaveOutcome::kFailed;

  bool written = WriteAll(io, fd, bytes) == 0;
  written = written && Retrying([&] { return io.Fsync(fd); }) == 0;
  // close may answer EINTR after releasing the descriptor; the data is
  // already on disk by then, so that is no failure.
  const int closed = io.Close(fd);
  written = written && (closed == 0 || closed == -EINTR);
  if (!written || Retrying([&] { return io.Rename(temporary, path); }) != 0) {
    Retrying([&] { return io.Unlink(temporary); });
    return SaveOutcome::kFailed;
  }
  // After the rename the new file is what a reader finds; a folder that
  // cannot be synced only leaves the rename less certain to survive a crash.
  return SyncFolder(io, folder) ? SaveOutcome::kSaved : SaveOutcome::kRenameUnsynced;
}

int ReadWholeFile(FileIo& io, const std::string& path, std::string* bytes) {
  bytes->clear();
  const int fd = Retrying([&] { return io.OpenRead(path); });
  if (fd < 0) return fd;
  char buffer[1 << 16];
  for (;;) {
    const long n = Retrying([&] { return io.Read(fd, buffer, sizeof buffer); });
    if (n < 0) {
      io.Close(fd);
      bytes->clear();
      return static_cast<int>(n);
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  io.Close(fd);
  return 0;
}

}  // namespace store
