// The platform's file operations on the POSIX calls of the machine.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_io.h"

namespace {

// Folds the POSIX failure convention into one return value: a negative result becomes the negated
// errno, so open failing with ENOENT returns -ENOENT, and success values pass through unchanged.
long Answer(long result) { return result < 0 ? -errno : result; }
int Answer(int result) { return result < 0 ? -errno : result; }

class PosixFileIo final : public FileIo {
 public:
  // O_EXCL makes creation fail with -EEXIST when the name exists, instead of opening the existing
  // file.
  int CreateNew(const std::string& path) override {
    return Answer(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  }
  int OpenRead(const std::string& path) override {
    return Answer(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  }
  int OpenDirectory(const std::string& path) override {
    return Answer(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  long Read(int fd, void* data, std::size_t size) override {
    return Answer(static_cast<long>(::read(fd, data, size)));
  }
  long Write(int fd, const void* data, std::size_t size) override {
    return Answer(static_cast<long>(::write(fd, data, size)));
  }
  int Fsync(int fd) override { return Answer(::fsync(fd)); }
  int Close(int fd) override { return Answer(::close(fd)); }
  int Rename(const std::string& from, const std::string& to) override {
    return Answer(std::rename(from.c_str(), to.c_str()));
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    const int renamed =
        Answer(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
    // Any answer other than "flag unsupported" is final, -EEXIST included.
    if (renamed != -EINVAL && renamed != -ENOSYS) return renamed;
    // A file system without the flag: a hard link also refuses an existing name.
    if (const int linked = Answer(::link(from.c_str(), to.c_str())); linked != 0) return linked;
    // The link has already made the new name; removing the old name completes the move.
    return Unlink(from);
  }
  int Unlink(const std::string& path) override { return Answer(::unlink(path.c_str())); }
  int ListFolder(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return -errno;
    // readdir returns null both at the end and on error, so errno is zeroed first and only a
    // nonzero errno afterwards marks an error; a full read returns 0.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    // Read before closedir, which may set errno itself.
    const int failed = errno;
    ::closedir(folder);
    return -failed;
  }
  long ProcessId() override { return static_cast<long>(::getpid()); }
  // Signal 0 checks that the process exists without delivering anything; a pid of 0 or below is
  // refused because kill would address a process group.
  bool ProcessRuns(long pid) override {
    // EPERM: it runs, under another user.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
  }
};

}  // namespace

// One shared instance for the whole process.
FileIo& PlatformFileIo() {
  static PosixFileIo io;
  return io;
}
