// The host's browser program: shows a page, runs scripted sessions, registers server libraries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/browser/session.h"
#include "host/registry/prefix.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: marginobrowser [--prefix DIR] URL [--screenshot PNG]   (a window when "
               "$DISPLAY is set)\n"
               "       marginobrowser [--prefix DIR] --session FILE [--screenshot PNG]\n"
               "       marginobrowser [--prefix DIR] register|unregister LIBRARY\n"
               "       marginobrowser [--prefix DIR] broadcast MESSAGE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string prefix, session, screenshot, url, command, library;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--prefix") {
      const char* v = next();
      if (!v) return Usage();
      prefix = v;
    } else if (a == "--session") {
      const char* v = next();
      if (!v) return Usage();
      session = v;
    } else if (a == "--screenshot") {
      const char* v = next();
      if (!v) return Usage();
      screenshot = v;
    } else if ((a == "register" || a == "unregister" || a == "broadcast") && command.empty() &&
               url.empty()) {
      const char* v = next();
      if (!v) return Usage();
      command = a;
      library = v;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (url.empty() && command.empty()) {
      url = a;
    } else {
      return Usage();
    }
  }
  std::string self = GetModuleFileName(nullptr);
  std::string programDir = self.substr(0, self.rfind('/'));
  if (!session.empty()) {
    if (!url.empty() || !command.empty()) return Usage();
    return host::browser::RunSession({session, prefix, screenshot, programDir});
  }
  if (!prefix.empty()) host::registry::UsePrefix(prefix);
  if (command == "broadcast") {
    // A registered message to every top-level window of the desktop, as the
    // configuration program sends its settings announcement.
    const UINT message = RegisterWindowMessage(library);
    return message != 0 && SendNotifyMessage(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
  }
  if (!command.empty()) return host::browser::RegisterLibrary(library, command == "unregister");
  if (url.empty()) return Usage();
  // A person at a display gets a window; without one (or asked for a
  // screenshot) the page is shown off-screen as before.
  const char* display = std::getenv("DISPLAY");
  if (screenshot.empty() && display && *display) return host::browser::ShowOnDisplay(url);
  return host::browser::ShowAddress(url, screenshot);
}
