// Durable replacement and reading of whole files.
#include "store/durable_file.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "platform/system.h"
#include "store/annotation_file_name.h"

namespace store {
namespace {

template <class Call>
auto Retrying(Call call) {
  for (;;) {
    auto r = call();
    if (r != -EINTR) return r;
  }
}

// The part of a temporary name that ties it to the file it replaces.
std::string FileTag(const std::string& fileName) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t hash = Fnv1a64(fileName);
  std::string tag(16, '0');
  for (int k = 15; k >= 0; --k, hash >>= 4) tag[static_cast<std::size_t>(k)] = kHex[hash & 15];
  return tag;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind(kPathDelimiter);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The writer's process id in a name TemporaryNameFor made for the tag; none
// when the name is not one.
std::optional<long> WriterOf(std::string_view name, std::string_view tag) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return {};
  name.remove_prefix(kTemporaryPrefix.size());
  if (!name.starts_with(tag) || name.size() <= tag.size() || name[tag.size()] != '-') return {};
  name.remove_prefix(tag.size() + 1);
  long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end == name.data() || *end != '-' || pid <= 0) return {};
  return pid;
}

// Removes the temporary files that writers of the same file left when they
// were killed. Best effort: a save never fails for it.
void RemoveLeftovers(FileIo& io, const std::string& folder, const std::string& fileName) {
  std::vector<std::string> names;
  if (io.ListFolder(folder, &names) != 0) return;
  const std::string tag = FileTag(fileName);
  const long self = io.ProcessId();
  for (const std::string& name : names) {
    const std::optional<long> writer = WriterOf(name, tag);
    // This process's own may belong to a save another thread is making.
    if (!writer || *writer == self || io.ProcessRuns(*writer)) continue;
    Retrying([&] { return io.Unlink(JoinPath(folder, name)); });
  }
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

std::string TemporaryNameFor(const std::string& fileName, long pid) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name =
      std::string(kTemporaryPrefix) + FileTag(fileName) + "-" + std::to_string(pid) + "-";
  std::uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits /= 36) name.push_back(kDigits[bits % 36]);
  return name + std::string(kTemporarySuffix);
}

SaveOutcome ReplaceFileDurably(FileIo& io, const std::string& path, std::string_view bytes) {
  const std::string folder = FolderOf(path);
  const std::string fileName = NameOf(path);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = JoinPath(folder, TemporaryNameFor(fileName, io.ProcessId()));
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
  const bool synced = SyncFolder(io, folder);
  RemoveLeftovers(io, folder, fileName);
  return synced ? SaveOutcome::kSaved : SaveOutcome::kRenameUnsynced;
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
