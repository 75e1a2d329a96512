// Named mutexes shared by the processes of a prefix: a lock on a file of the prefix's, which
// the kernel lets go when its process ends, so a program that dies owning one never leaves it
// held. Unlike the platform, a thread that opens the same name twice holds two handles that
// exclude each other.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "host/registry/prefix.h"
#include "platform/sync.h"

namespace host::win {
namespace {

struct NamedMutex {
  int fd = -1;
  std::thread::id owner;
  int owned = 0;  // how often the owner has taken it
};

struct Table {
  std::mutex mutex;
  std::map<std::uintptr_t, NamedMutex> open;
  std::uintptr_t next = 1;
};
Table& TheTable() {
  static auto* t = new Table;
  return *t;
}

// The name as a file name: anything but letters, digits, "-" and "_" is written as its code.
std::string FileOf(std::string_view name) {
  std::string file = host::registry::PrefixDir() + "/mutexes";
  host::registry::MakeDirs(file);
  file += "/";
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_')
      file += static_cast<char>(c);
    else
      file += "%" + std::to_string(c);
  }
  // A lock file, as the hive's writer lock is: sessions do not count it among written files.
  return file + ".lock";
}

}  // namespace
}  // namespace host::win

using namespace host::win;

HANDLE CreateMutex(void*, BOOL, std::string_view name) {
  if (name.empty()) return nullptr;
  int fd = open(FileOf(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.open[t.next].fd = fd;
  return HandleFromValue<HANDLE>(t.next++);
}

DWORD WaitForSingleObject(HANDLE mutex, DWORD milliseconds) {
  auto& t = TheTable();
  int fd;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.open.find(HandleValue(mutex));
    if (it == t.open.end()) return WAIT_FAILED;
    if (it->second.owned > 0 && it->second.owner == std::this_thread::get_id()) {
      ++it->second.owned;
      return WAIT_OBJECT_0;
    }
    fd = it->second.fd;
  }
  // Only waiting for ever or not at all: nothing here waits for a while.
  const int how = milliseconds == INFINITE ? LOCK_EX : LOCK_EX | LOCK_NB;
  int rc;
  while ((rc = flock(fd, how)) != 0 && errno == EINTR) {
  }
  if (rc != 0) return errno == EWOULDBLOCK ? WAIT_TIMEOUT : WAIT_FAILED;
  std::lock_guard lock(t.mutex);
  NamedMutex& m = t.open[HandleValue(mutex)];
  m.owner = std::this_thread::get_id();
  m.owned = 1;
  return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.open.find(HandleValue(mutex));
  if (it == t.open.end() || it->second.owned == 0 || it->second.owner != std::this_thread::get_id())
    return FALSE;
  if (--it->second.owned == 0) flock(it->second.fd, LOCK_UN);
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  auto& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.open.find(HandleValue(object));
  if (it == t.open.end()) return FALSE;
  // Closing the file lets go of an ownership still held.
  close(it->second.fd);
  t.open.erase(it);
  return TRUE;
}
