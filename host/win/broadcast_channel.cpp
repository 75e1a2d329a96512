// Registered window messages shared by the processes of one desktop, and their broadcast.
//
// A desktop is the set of processes using the same host prefix. Its runtime
// folder holds the table of registered names (one line each, guarded by a file
// lock) and one datagram socket per process with top-level windows. A
// broadcast of a registered message goes to every other socket; a socket whose
// process has gone is removed by the first sender that finds it dead.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/registry/prefix.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"

namespace host::win {

namespace {

constexpr UINT kFirstRegistered = 0xC000, kLastRegistered = 0xFFFF;
constexpr std::uint32_t kMagic = 0x4D52474E;  // datagram tag
constexpr int kMaxPeers = 256;

struct Datagram {
  std::uint32_t magic;
  std::uint32_t msg;
  std::uint64_t wParam;
  std::int64_t lParam;
  char name[128];
};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Inside the prefix, so that it goes with it; a prefix too deep for a socket
// address gets a folder of its own under the temporary folder.
std::string RuntimeDir() {
  std::string prefix = registry::PrefixDir();
  std::string base = prefix + "/run";
  if (base.size() > 80) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : prefix) h = (h ^ c) * 1099511628211ull;
    char tag[32];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(h));
    base = "/tmp/margino-" + std::to_string(getuid()) + "-" + tag;
  }
  mkdir(base.c_str(), 0700);
  return base;
}

struct NameTable {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, UINT> cache;  // (runtime dir, name)
  std::map<UINT, std::string> names;                          // number -> name, this process
};
NameTable& Names() {
  static NameTable* t = new NameTable;
  return *t;
}

// Whether the listener is handing a datagram on: together with the socket's
// queue it tells when every broadcast that has arrived has been delivered.
struct Progress {
  std::mutex mutex;
  std::condition_variable cv;
  bool busy = false;
};
Progress& TheProgress() {
  static auto* p = new Progress;
  return *p;
}

class Listener {
 public:
  ~Listener() { Stop(); }

  void EnsureStarted() {
    std::lock_guard lock(mutex_);
    std::string dir = RuntimeDir();
    if (fd_ >= 0 && dir == dir_) return;
    StopLocked();
    dir_ = dir;
    path_ = dir + "/p" + std::to_string(getpid()) + ".sock";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path_.size() >= sizeof addr.sun_path) {
      close(fd_);
      fd_ = -1;
      return;
    }
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    unlink(path_.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    stop_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([fd = fd_, stop = stop_] { Run(fd, stop); });
  }

  std::string Own() {
    std::lock_guard lock(mutex_);
    return fd_ >= 0 ? path_ : std::string();
  }

  int Fd() {
    std::lock_guard lock(mutex_);
    return fd_;
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    StopLocked();
  }

 private:
  void StopLocked() {
    if (fd_ < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    close(fd_);
    close(stop_);
    unlink(path_.c_str());
    fd_ = stop_ = -1;
  }

  static void Run(int fd, int stop) {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      auto& progress = TheProgress();
      {
        std::lock_guard lock(progress.mutex);
        progress.busy = true;
      }
      Deliver(fd);
      {
        std::lock_guard lock(progress.mutex);
        progress.busy = false;
      }
      progress.cv.notify_all();
    }
  }

  static void Deliver(int fd) {
    Datagram g{};
    ssize_t n = recv(fd, &g, sizeof g, MSG_DONTWAIT);
    if (n != static_cast<ssize_t>(sizeof g) || g.magic != kMagic) return;
    g.name[sizeof g.name - 1] = '\0';
    // The number is looked up again by name: it is the same on this desktop.
    UINT msg = RegisterWindowMessage(g.name);
    if (!msg) return;
    std::vector<HWND> targets;
    {
      auto& d = D();
      Lock lock(d.mutex);
      targets = d.topLevel;
    }
    for (HWND h : targets)
      SendNotifyMessage(h, msg, static_cast<WPARAM>(g.wParam), static_cast<LPARAM>(g.lParam));
  }

  std::mutex mutex_;
  std::string dir_, path_;
  int fd_ = -1, stop_ = -1;
  std::thread thread_;
};

Listener& TheListener() {
  static Listener listener;
  return listener;
}

}  // namespace

std::string DesktopRuntimeDir() { return RuntimeDir(); }

void SettleBroadcasts() {
  int fd = TheListener().Fd();
  if (fd < 0) return;
  auto& progress = TheProgress();
  std::unique_lock lock(progress.mutex);
  progress.cv.wait(lock, [&] {
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) != 0) return true;
    return !progress.busy && queued == 0;
  });
}

void StartBroadcastListener() {
  // A process that knows no registered message cannot take part: it would not
  // know what a broadcast means. It stays out of the desktop's folder.
  {
    auto& t = Names();
    std::lock_guard lock(t.mutex);
    if (t.names.empty()) return;
  }
  TheListener().EnsureStarted();
}

void BroadcastToOtherProcesses(UINT msg, WPARAM wParam, LPARAM lParam) {
  std::string name;
  {
    auto& t = Names();
    std::lock_guard lock(t.mutex);
    auto it = t.names.find(msg);
    if (it == t.names.end()) return;
    name = it->second;
  }
  std::string dir = RuntimeDir();
  std::string own = TheListener().Own();
  Datagram g{};
  g.magic = kMagic;
  g.msg = msg;
  g.wParam = wParam;
  g.lParam = lParam;
  std::snprintf(g.name, sizeof g.name, "%s", name.c_str());
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  std::error_code ec;
  int peers = 0;
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string path = e.path().string();
    if (e.path().extension() != ".sock" || path == own) continue;
    if (++peers > kMaxPeers) break;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) continue;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (sendto(fd, &g, sizeof g, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof addr) <
            0 &&
        (errno == ECONNREFUSED || errno == ENOENT))
      unlink(path.c_str());  // its process has ended without cleaning up
  }
  close(fd);
}

}  // namespace host::win

using namespace host::win;

UINT RegisterWindowMessage(std::string_view name) {
  if (name.empty() || name.size() >= sizeof(Datagram::name)) {
    SetError(ERROR_INVALID_PARAMETER_WIN);
    return 0;
  }
  std::string dir = RuntimeDir();
  std::string key = Lower(name);
  auto& t = Names();
  std::unique_lock lock(t.mutex);
  if (auto it = t.cache.find({dir, key}); it != t.cache.end()) return it->second;
  std::string path = dir + "/messages";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  UINT number = 0;
  if (flock(fd, LOCK_EX) == 0) {
    std::string content;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) content.append(buf, static_cast<std::size_t>(n));
    std::istringstream lines(content);
    std::string line;
    UINT highest = kFirstRegistered - 1;
    while (std::getline(lines, line)) {
      auto space = line.find(' ');
      if (space == std::string::npos) continue;
      UINT num = static_cast<UINT>(std::strtoul(line.c_str(), nullptr, 10));
      if (num < kFirstRegistered || num > kLastRegistered) continue;
      highest = std::max(highest, num);
      if (line.compare(space + 1, std::string::npos, key) == 0) number = num;
    }
    if (!number && highest < kLastRegistered) {
      number = highest + 1;
      std::string entry = std::to_string(number) + " " + key + "\n";
      lseek(fd, 0, SEEK_END);
      if (write(fd, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) number = 0;
    }
    flock(fd, LOCK_UN);
  }
  close(fd);
  if (number) {
    t.cache[{dir, key}] = number;
    t.names[number] = std::string(name);
  }
  lock.unlock();
  if (number) StartBroadcastListener();
  return number;
}
