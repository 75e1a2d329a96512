// Named mutexes shared by the processes of a prefix: a lock on a file of the prefix's, which
// the kernel lets go when its process ends, so a program that dies owning one never leaves it
// held. Unlike the platform, a thread that opens the same name twice holds two handles that
// exclude each other.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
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
  int owned = 0;        // how often the owner has taken it
  bool taking = false;  // a thread is between this table and the file lock
};

struct Table {
  std::mutex mutex;
  std::condition_variable released;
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
  const std::uintptr_t key = HandleValue(mutex);
  std::unique_lock lock(t.mutex);
  auto it = t.open.find(key);
  if (it == t.open.end()) return WAIT_FAILED;
  if (it->second.owned > 0 && it->second.owner == std::this_thread::get_id()) {
    ++it->second.owned;
    return WAIT_OBJECT_0;
  }
  // The file lock belongs to the open file, so it cannot keep out another thread of this
  // process using the same handle: those wait here.
  auto busy = [&] {
    it = t.open.find(key);
    return it != t.open.end() && (it->second.owned > 0 || it->second.taking);
  };
  if (busy()) {
    if (milliseconds != INFINITE) return WAIT_TIMEOUT;
    t.released.wait(lock, [&] { return !busy(); });
    if (it == t.open.end()) return WAIT_FAILED;
  }
  it->second.taking = true;
  const int fd = it->second.fd;
  lock.unlock();
  // Only waiting for ever or not at all: nothing here waits for a while.
  const int how = milliseconds == INFINITE ? LOCK_EX : LOCK_EX | LOCK_NB;
  int rc;
  while ((rc = flock(fd, how)) != 0 && errno == EINTR) {
  }
  const int error = errno;
  lock.lock();
  it = t.open.find(key);
  if (it == t.open.end()) return WAIT_FAILED;  // closed meanwhile
  it->second.taking = false;
  if (rc != 0) {
    t.released.notify_all();
    return error == EWOULDBLOCK ? WAIT_TIMEOUT : WAIT_FAILED;
  }
  it->second.owner = std::this_thread::get_id();
  it->second.owned = 1;
  return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto& t = TheTable();
  std::lock_guard lock(t.mutex);
  auto it = t.open.find(HandleValue(mutex));
  if (it == t.open.end() || it->second.owned == 0 || it->second.owner != std::this_thread::get_id())
    return FALSE;
  if (--it->second.owned == 0) {
    flock(it->second.fd, LOCK_UN);
    t.released.notify_all();
  }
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
  t.released.notify_all();
  return TRUE;
}
