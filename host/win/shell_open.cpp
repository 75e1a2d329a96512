// Opening with the desktop's programs: xdg-open started without a shell, or a
// stand-in that sessions and tests install.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/win/dialog_testing.h"
#include "platform/shell.h"

extern char** environ;

namespace host::win {

namespace {

struct Opener {
  std::mutex mutex;
  ShellOpener opener;
};
Opener& TheOpener() {
  static auto* o = new Opener;
  return *o;
}

// The desktop's opener, its one argument passed as it is: no shell sees it.
bool OpenWithDesktop(const std::string& target) {
  // Without a desktop there is nobody to show it to.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
  const char* argv[] = {"xdg-open", target.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return false;
  // xdg-open hands the target on and ends; its child is not ours to wait for.
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ShellOpener SetShellOpener(ShellOpener opener) {
  auto& o = TheOpener();
  std::lock_guard lock(o.mutex);
  return std::exchange(o.opener, std::move(opener));
}

bool OpenTarget(const std::string& target) {
  ShellOpener opener;
  {
    auto& o = TheOpener();
    std::lock_guard lock(o.mutex);
    opener = o.opener;
  }
  return opener ? opener(target) : OpenWithDesktop(target);
}

}  // namespace host::win

HINSTANCE ShellExecute(HWND, std::string_view verb, std::string_view file, std::string_view,
                       std::string_view, int) {
  // Only opening is offered; an empty target opens nothing.
  constexpr std::uintptr_t kNoAssociation = 31, kFileNotFound = 2, kOk = 42;
  if (!verb.empty() && verb != "open") return HandleFromValue<HINSTANCE>(kNoAssociation);
  if (file.empty()) return HandleFromValue<HINSTANCE>(kFileNotFound);
  bool ok = host::win::OpenTarget(std::string(file));
  return HandleFromValue<HINSTANCE>(ok ? kOk : kNoAssociation);
}
