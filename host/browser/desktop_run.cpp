// The browser for a person at a display: one window on the X desktop until it is closed.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/browser/browser_window.h"
#include "host/browser/fetch.h"
#include "host/browser/session.h"
#include "host/win/modal_service.h"
#include "host/win/window_system.h"
#include "host/win/window_testing.h"
#include "host/win/x11_display.h"
#include "host/win/x11_menu_tracking.h"
#include "platform/text.h"

namespace host::browser {

namespace {

// The boxes and dialogs open on this thread, which wait in loops of their own for an answer.
std::vector<HWND> ModalWindows() {
  std::vector<HWND> out;
  auto& d = host::win::D();
  host::win::Lock lock(d.mutex);
  auto self = host::win::CurrentQueue();
  for (HWND h : d.topLevel) {
    auto w = host::win::FindWindowPtr(h);
    if (w && w->queue == self && (w->cls->name == "MarginoModalBox" || w->cls->name == "#32770"))
      out.push_back(h);
  }
  return out;
}

// Nobody can answer on the display any more: a box still open closes as its close button
// closes it, and later ones are told on the terminal (asked there when there is one).
void StopAskingOnTheDisplay(HWND frame) {
  std::fprintf(stderr,
               "marginobrowser: the display went away; closing the browser windows so that "
               "their annotations are saved\n");
  host::win::SetInteractive(false);
  host::win::SetModalPresenter(nullptr);
  for (HWND h : ModalWindows()) PostMessage(h, WM_CLOSE, 0, 0);
  PostMessage(frame, WM_NULL, 0, 0);  // wakes the loop, which waits on nothing else now
}

// Each browser window is closed as its close button closes it: the plug-in saves its pages.
void CloseEveryWindow() {
  for (BrowserWindow* w : OpenWindows())
    if (!w->closed() && IsWindow(w->frameWindow()))
      PostMessage(w->frameWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

}  // namespace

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
  host::win::SetMenuDriver(&host::win::TrackMenuWithInput);
  std::string address = url;
  if (address.find("://") == std::string::npos && address.rfind("about:", 0) != 0)
    address = NormalizeAddress(std::filesystem::absolute(address).lexically_normal().string());
  auto window = std::make_unique<BrowserWindow>();
  display->OnLost([frame = window->frameWindow()] { StopAskingOnTheDisplay(frame); });
  try {
    window->top()->Navigate(Utf16(address), VARIANT(), VARIANT(), VARIANT(), VARIANT());
  } catch (const ComError& e) {
    std::fprintf(stderr, "marginobrowser: %s\n", e.what());
    return 1;
  }
  bool closing = false;
  MSG m;
  while (!window->closed()) {
    // Here no box or menu of the window is open any more: closing it is safe.
    if (display->lost() && !std::exchange(closing, true)) CloseEveryWindow();
    if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  window.reset();
  if (display->lost()) {
    std::fprintf(stderr, "marginobrowser: the display went away; the browser has ended\n");
    return 1;
  }
  return 0;
}

}  // namespace host::browser
