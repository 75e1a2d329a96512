// FileIo on the POSIX calls of the machine the system runs on.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "store/file_io.h"

namespace store {
namespace {

// Turns the -1 of a failed call into -errno, so every method answers a count, a descriptor or 0,
// or else a negative errno.
long Answer(long result) { return result < 0 ? -errno : result; }

class PosixIo final : public FileIo {
 public:
  int CreateNew(const std::string& path) override {
    // O_EXCL makes an existing name fail with -EEXIST, which ReplaceFileDurably retries with a
    // fresh random name.
    return Result(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  }
  int OpenRead(const std::string& path) override {
    return Result(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  }
  int OpenDirectory(const std::string& path) override {
    // O_DIRECTORY fails on anything but a folder, whose descriptor is opened to be fsynced.
    return Result(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  long Read(int fd, void* data, std::size_t size) override {
    return Answer(::read(fd, data, size));
  }
  long Write(int fd, const void* data, std::size_t size) override {
    return Answer(::write(fd, data, size));
  }
  int Fsync(int fd) override { return Result(::fsync(fd)); }
  int Close(int fd) override { return Result(::close(fd)); }
  int Rename(const std::string& from, const std::string& to) override {
    return Result(std::rename(from.c_str(), to.c_str()));
  }
  int Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }

 private:
  // Narrows Answer's long for the calls that answer int.
  static int Result(int r) { return static_cast<int>(Answer(r)); }
};

}  // namespace

FileIo& PosixFileIo() {
  // A function-local static is built once, on the first call.
  static PosixIo io;
  return io;
}

}  // namespace store
