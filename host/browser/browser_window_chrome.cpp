// The browser window's own controls: history steps, the home page, the address bar and the
// buttons' states, the find box.
#include <cctype>
#include <string>

#include "host/browser/address_bar.h"
#include "host/browser/browser_window.h"
#include "host/browser/find_dialog.h"
#include "host/browser/page_view.h"
#include "platform/controls.h"
#include "platform/registry.h"

namespace host::browser {

namespace {

constexpr const char* kMainKey = "Software\\Microsoft\\Internet Explorer\\Main";

std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// "http:", "file:", "about:": letters first, then letters, digits, "+", "-" or "."; a digit
// after the colon makes it a host and its port instead ("localhost:8080").
bool HasScheme(const std::string& s) {
  std::size_t colon = s.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (colon + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[colon + 1]))) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::string BrowserWindow::TypedAddress(const std::string& typed) {
  std::string s = Trimmed(typed);
  if (s.empty()) return s;
  if (s[0] == '/') return "file://" + s;
  if (HasScheme(s)) return s;
  // A bare host name, as people type them.
  return "http://" + s;
}

std::string BrowserWindow::HomePage() {
  std::string value;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kMainKey, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    if (RegQueryValueEx(key, "Start Page", &type, &value) != ERROR_SUCCESS) value.clear();
    RegCloseKey(key);
  }
  while (!value.empty() && value.back() == '\0') value.pop_back();
  std::string address = TypedAddress(value);
  return address.empty() ? std::string(kStartPage) : address;
}

bool BrowserWindow::GoForward() {
  if (closed_ || !CanGoForward()) return false;
  ++historyAt_;
  Travel(history_[historyAt_]);
  return true;
}

void BrowserWindow::GoHome() {
  if (closed_) return;
  RequestNavigate(nullptr, HomePage(), 0, u"", {}, {});
}

void BrowserWindow::UpdateChrome() {
  if (closed_) return;
  if (IsWindow(toolbar_)) {
    auto enable = [this](int command, bool on) {
      SendMessage(toolbar_, TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(on, 0));
    };
    enable(kCmdBack, CanGoBack());
    enable(kCmdForward, CanGoForward());
    enable(kCmdStop, navigating_);
  }
  if (address_) address_->Show(top_->url());
}

void BrowserWindow::ShowFindDialog() {
  if (closed_) return;
  if (!find_) find_ = std::make_unique<FindDialog>(this);
  find_->Show();
}

}  // namespace host::browser
