// The browser for a person at a display: one window on the X desktop until it is closed.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The boxes and dialogs open on the browser threads, which wait in loops of their own for an
// answer.
std::vector<HWND> ModalWindows() {
  std::vector<HWND> out;
  auto& d = host::win::D();
  host::win::Lock lock(d.mutex);
  for (HWND h : d.topLevel) {
    auto w = host::win::FindWindowPtr(h);
    if (w && (w->cls->name == "MarginoModalBox" || w->cls->name == "#32770")) out.push_back(h);
  }
  return out;
}

// Nobody can answer on the display any more: a box still open closes as its close button
// closes it, and later ones are told on the terminal (asked there when there is one).
void StopAskingOnTheDisplay() {
  std::fprintf(stderr,
               "marginobrowser: the display went away; closing the browser windows so that "
               "their annotations are saved\n");
  host::win::SetInteractive(false);
  host::win::SetModalPresenter(nullptr);
  for (HWND h : ModalWindows()) PostMessage(h, WM_CLOSE, 0, 0);
  PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop, which waits on nothing else now
}

// Each browser window is closed as its close button closes it, on its own thread: the plug-in
// saves its pages. A closed window's frame is no window any more.
void CloseEveryWindow() {
  for (BrowserWindow* w : OpenWindows())
    if (IsWindow(w->frameWindow())) PostMessage(w->frameWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Runs one browser window's loop on the calling thread until the window is closed.
void RunWindow(BrowserWindow& window) {
  MSG m;
  while (!window.closed()) {
    if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// The browser windows a page opens (a link to a new window), each on a thread of its own as on
// the platform, with its own messages, timers and plug-in state, until it is closed. The
// display's thread, which reads the display for every window, is told when one ends.
class NewWindows {
 public:
  explicit NewWindows(DWORD displayThread) : displayThread_(displayThread) {}
  ~NewWindows() {
    for (auto& t : threads_) t.join();
  }
  NewWindows(const NewWindows&) = delete;
  NewWindows& operator=(const NewWindows&) = delete;

  void Open(const std::string& url) {
    std::lock_guard lock(mutex_);
    ++running_;
    threads_.emplace_back([this, url] { Run(url); });
  }
  bool running() const {
    std::lock_guard lock(mutex_);
    return running_ > 0;
  }

 private:
  void Run(const std::string& url) {
    try {
      BrowserWindow window;
      try {
        window.RequestNavigate(window.top(), url, 0, {}, {}, {});
      } catch (const ComError& e) {
        std::fprintf(stderr, "marginobrowser: %s\n", e.what());
      }
      RunWindow(window);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "marginobrowser: the new window failed: %s\n", e.what());
    }
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    PostThreadMessage(displayThread_, WM_NULL, 0, 0);
  }

  const DWORD displayThread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
  int running_ = 0;
};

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
  NewWindows opened(GetCurrentThreadId());
  BrowserWindow::NewWindowHandler() = [&opened](const std::string& url) -> BrowserWindow* {
    opened.Open(url);
    return nullptr;  // it is made on its own thread
  };
  auto window = std::make_unique<BrowserWindow>();
  display->OnLost(&StopAskingOnTheDisplay);
  try {
    window->top()->Navigate(Utf16(address), VARIANT(), VARIANT(), VARIANT(), VARIANT());
  } catch (const ComError& e) {
    std::fprintf(stderr, "marginobrowser: %s\n", e.what());
    BrowserWindow::NewWindowHandler() = nullptr;
    return 1;
  }
  bool closing = false;
  MSG m;
  // This thread reads the display for every window: it runs on while any window is open.
  while (!window->closed() || opened.running()) {
    // Here no box or menu of the window is open any more: closing it is safe.
    if (display->lost() && !std::exchange(closing, true)) CloseEveryWindow();
    if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  BrowserWindow::NewWindowHandler() = nullptr;
  window.reset();
  if (display->lost()) {
    std::fprintf(stderr, "marginobrowser: the display went away; the browser has ended\n");
    return 1;
  }
  return 0;
}

}  // namespace host::browser
