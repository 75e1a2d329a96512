// Help calls: recorded for sessions and tests; the topic address is the file at the context's
// anchor.
#include <mutex>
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
  auto& log = host::win::TheLog();
  std::lock_guard lock(log.mutex);
  log.calls.push_back({std::string(helpFile), command, data});
  return TRUE;
}
