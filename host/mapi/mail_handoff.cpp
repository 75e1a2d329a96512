// Handing a message on: xdg-email on a desktop, the prefix's outbox otherwise.
#include "host/mapi/mail_handoff.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/registry/prefix.h"

// The calling process's environment, handed to the child unchanged.
extern char** environ;

namespace host::mapi {

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all(path);
  // The loop runs up to at == size so that a trailing empty segment is reached, and empty segments
  // (end == at) are skipped; with PATH "/bin::/usr/bin" only /bin and /usr/bin are checked.
  for (std::size_t at = 0; at <= all.size();) {
    std::size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    const std::string candidate = all.substr(at, end - at) + "/" + program;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Loops because write may accept fewer bytes than asked, and a zero or failed write aborts; fsync
// puts the bytes on disk before the file is linked into place.
bool WriteWhole(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return fsync(fd) == 0;
}

}  // namespace

bool DesktopComposerAvailable() {
  // A non-empty MARGINO_MAIL_OUTBOX forces the outbox even on a desktop.
  if (const char* outbox = std::getenv("MARGINO_MAIL_OUTBOX"); outbox && *outbox) return false;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  return OnPath("xdg-email");
}

bool OpenComposer(const ComposerRequest& r) {
  std::vector<std::string> args = {"xdg-email", "--utf8", "--subject", r.subject, "--body", r.body};
  for (const std::string& a : r.cc) args.insert(args.end(), {"--cc", a});
  for (const std::string& a : r.bcc) args.insert(args.end(), {"--bcc", a});
  for (const std::string& a : r.attachments) args.insert(args.end(), {"--attach", a});
  // Recipients go last, as plain arguments after all the options.
  for (const std::string& a : r.to) args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH itself, and each argument reaches the child as one argv entry.
  if (posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // Success only when the child exited normally with status 0; death by a signal counts as
  // failure.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string OutboxDir() { return registry::PrefixDir() + "/Outbox"; }

std::string WriteToOutbox(const std::string& message) {
  const std::string dir = OutboxDir();
  if (!registry::MakeDirs(dir)) return {};
  // The temporary name carries the process id, and its leading dot keeps it outside the
  // message-N.eml pattern.
  const std::string temp = dir + "/.message-" + std::to_string(getpid()) + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  const bool written = WriteWhole(fd, message);
  close(fd);
  if (!written) {
    unlink(temp.c_str());
    return {};
  }
  // The next free number; link() never replaces a message another process put there.
  for (int n = 1; n < 100000; ++n) {
    const std::string path = dir + "/message-" + std::to_string(n) + ".eml";
    // link fails with EEXIST when a number is taken, so the loop tries the next one; any other
    // error ends the search.
    if (link(temp.c_str(), path.c_str()) == 0) {
      unlink(temp.c_str());
      return path;
    }
    if (errno != EEXIST) break;
  }
  // The temporary file is removed on every failure path.
  unlink(temp.c_str());
  return {};
}

}  // namespace host::mapi
