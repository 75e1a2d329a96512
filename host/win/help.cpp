// Help calls: recorded for sessions and tests; the topic address is the file at the context's
// anchor.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "host/win/dialog_testing.h"
#include "platform/common_dialogs.h"

namespace host::win {

namespace {

struct Log {
  std::mutex mutex;
  std::vector<HelpCall> calls;
};
Log& TheLog() {
  static auto* log = new Log;
  return *log;
}

}  // namespace

std::string HelpTopicAddress(const std::string& helpFile, UINT_PTR context) {
  std::string address = "file://";
  // The path as an address: characters with a meaning there are escaped.
  for (unsigned char c : helpFile) {
    if (c == '%' || c == '#' || c == '?' || c == ' ' || c < 0x20 || c >= 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      address += buf;
    } else {
      address += static_cast<char>(c);
    }
  }
  if (context) address += "#context-" + std::to_string(context);
  return address;
}

std::vector<HelpCall> HelpLog() {
  auto& log = TheLog();
  std::lock_guard lock(log.mutex);
  return log.calls;
}

void ClearHelpLog() {
  auto& log = TheLog();
  std::lock_guard lock(log.mutex);
  log.calls.clear();
}

}  // namespace host::win

BOOL WinHelp(HWND, std::string_view helpFile, UINT command, UINT_PTR data) {
  // An empty file name is no help file: nothing is shown.
  if (helpFile.empty()) return FALSE;
  {
    auto& log = host::win::TheLog();
    std::lock_guard lock(log.mutex);
    log.calls.push_back({std::string(helpFile), command, data});
  }
  if (command == HELP_QUIT) return TRUE;
  // Help files are HTML here: a topic is an anchor of the file.
  UINT_PTR context = command == HELP_CONTEXT || command == HELP_CONTEXTPOPUP ? data : 0;
  return host::win::OpenTarget(host::win::HelpTopicAddress(std::string(helpFile), context));
}
