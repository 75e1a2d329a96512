// The browser program's commands: a scripted session, one address shown, a library registered.
#include "host/browser/session.h"

#include <cstdio>
#include <filesystem>

#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/com/activation.h"
#include "host/win/window_testing.h"

namespace fs = std::filesystem;

namespace host::browser {

int RunSession(const SessionOptions& options) {
  ScriptedSession s(options);
  return s.Run();
}

int ShowAddress(const std::string& url, const std::string& screenshot) {
  BrowserWindow w;
  std::string address = url;
  // An address with no scheme that does not start with "about:" is treated as a local path: made
  // absolute, normalized, then passed to NormalizeAddress.
  if (address.find("://") == std::string::npos && address.rfind("about:", 0) != 0)
    address = NormalizeAddress(fs::absolute(address).lexically_normal().string());
  try {
    w.top()->Navigate(Utf16(address), VARIANT(), VARIANT(), VARIANT(), VARIANT());
  } catch (const ComError& e) {
    std::fprintf(stderr, "marginobrowser: %s\n", e.what());
    return 1;
  }
  // Pumps until a pass handles no message, up to 1000 passes.
  for (int i = 0; i < 1000 && host::win::PumpMessages() > 0; ++i) {
  }
  int code = 0;
  if (!screenshot.empty()) {
    host::win::PaintAll();
    // The screenshot failure is returned as code 1 only after the window has been closed.
    if (!host::win::WriteDesktopPng(screenshot)) {
      std::fprintf(stderr, "marginobrowser: cannot write %s\n", screenshot.c_str());
      code = 1;
    }
  }
  w.Close();
  return code;
}

int RegisterLibrary(const std::string& path, bool unregister) {
  std::string error;
  HRESULT hr = host::com::RegisterServer(path, unregister, &error);
  // The result code is printed on stdout whether or not it succeeded; any error text goes to
  // stderr.
  std::printf("%s %s: %s\n", unregister ? "unregister" : "register", path.c_str(),
              HexCode(hr).c_str());
  if (!error.empty()) std::fprintf(stderr, "marginobrowser: %s\n", error.c_str());
  // FAILED is true for a negative HRESULT, which gives 1.
  return FAILED(hr) ? 1 : 0;
}

}  // namespace host::browser
