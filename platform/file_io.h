// The file operations that durable saving and whole-file reading go through;
// the system holds the interface so that tests can fail any one call.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Each call answers a result >= 0 on success and -errno on failure, and is
// made once: retrying on EINTR and continuing short transfers is the
// caller's business.
class FileIo {
 public:
  virtual ~FileIo() = default;

  // Creates a file that must not exist yet, for writing; answers the descriptor.
  virtual int CreateNew(const std::string& path) = 0;
  virtual int OpenRead(const std::string& path) = 0;
  // Opens a folder so that Fsync makes its entries durable.
  virtual int OpenDirectory(const std::string& path) = 0;
  // Answers the number of bytes transferred (0 at the end of a file for Read).
  virtual long Read(int fd, void* data, std::size_t size) = 0;
  virtual long Write(int fd, const void* data, std::size_t size) = 0;
  virtual int Fsync(int fd) = 0;
  // The descriptor is released whatever the answer.
  virtual int Close(int fd) = 0;
  // Replaces `to` atomically.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Renames only while `to` does not exist (-EEXIST otherwise).
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // The names in a folder, without "." and "..".
  virtual int ListFolder(const std::string& path, std::vector<std::string>* names) = 0;
  // This process's id, and whether a process with that id runs.
  virtual long ProcessId() = 0;
  virtual bool ProcessRuns(long pid) = 0;
};

// The platform's real file system; lives as long as the process.
FileIo& PlatformFileIo();
