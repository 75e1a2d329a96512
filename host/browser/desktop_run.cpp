// The browser for a person at a display: one window on the X desktop until it is closed.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/session.h"
#include "host/win/window_testing.h"
#include "host/win/x11_display.h"
#include "platform/text.h"

namespace host::browser {

int ShowOnDisplay(const std::string& url) {
  std::string error;
  auto display = host::win::X11Display::Open(&error);
  if (!display) {
    std::fprintf(stderr, "marginobrowser: %s\n", error.c_str());
    return 1;
  }
  // Boxes wait for the person's answer instead of closing with their default.
  host::win::SetInteractive(true);
  host::win::InstallWindowedModalBoxes();
  std::string address = url;
  if (address.find("://") == std::string::npos && address.rfind("about:", 0) != 0)
    address = NormalizeAddress(std::filesystem::absolute(address).lexically_normal().string());
  auto window = std::make_unique<BrowserWindow>();
  try {
    window->top()->Navigate(Utf16(address), VARIANT(), VARIANT(), VARIANT(), VARIANT());
  } catch (const ComError& e) {
    std::fprintf(stderr, "marginobrowser: %s\n", e.what());
    return 1;
  }
  MSG m;
  while (!window->closed() && GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  window.reset();
  return 0;
}

}  // namespace host::browser
