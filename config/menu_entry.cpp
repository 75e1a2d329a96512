// Writing and removing the browser's menu entry for the configuration program.
#include "config/menu_entry.h"

#include <utility>

#include "platform/registry.h"
#include "platform/text.h"
#include "settings/margino_opts.h"

namespace {

// One open key, closed in every case.
class OpenKey {
 public:
  // Opens or creates the key below HKEY_LOCAL_MACHINE; a failure is kept in status_ rather than
  // thrown, and it surfaces on the first Write.
  explicit OpenKey(const std::string& path) {
    status_ = RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, &key_);
  }
  // Closes only a key that was opened, on every exit, including a throw from Write.
  ~OpenKey() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  // Not copyable, so the handle is closed only once.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  void Write(const std::string& name, const std::string& value) {
    // With no open key, the open's error is reported as this value's failure, so the first value
    // named carries the cause.
    LSTATUS s = status_ == ERROR_SUCCESS ? RegSetValueEx(key_, name, REG_SZ, value) : status_;
    if (s != ERROR_SUCCESS)
      throw RegistryError(s, "\"" + name + "\" cannot be written: " + RegErrorText(s));
  }

 private:
  HKEY key_ = nullptr;
  LSTATUS status_ = ERROR_SUCCESS;
};

}  // namespace

std::string MenuEntryKeyPath() {
  return "Software\\Microsoft\\Internet Explorer\\Extensions\\" + GuidToString(kMenuEntryId);
}

std::string MenuEntryText() { return WideToAnsi(u"Marginosoptionen"); }

std::string MenuEntryStatusText() {
  return WideToAnsi(u"Ermöglicht, das Marginos-Plugin zu konfigurieren");
}

void WriteMenuEntry() {
  OpenKey key(MenuEntryKeyPath());
  // Written in this order; the first failure throws and the later values are not written, while
  // the key still closes.
  const std::pair<const char*, std::string> values[] = {
      {"CLSID", kRunProgramEntryClass},
      {"MenuText", MenuEntryText()},
      {"MenuStatusBar", MenuEntryStatusText()},
      {"Exec", GetSetupPath()},
  };
  for (const auto& [name, value] : values) key.Write(name, value);
}

// The result of the delete is ignored, so a missing key gives no error.
void RemoveMenuEntry() { RegDeleteTree(HKEY_LOCAL_MACHINE, MenuEntryKeyPath()); }
