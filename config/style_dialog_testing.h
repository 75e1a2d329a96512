// Driving the style dialogs in tests: a run with scripted steps, the choice a
// list shows, and a click on a control.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/win/dialog_testing.h"
#include "host/win/window_testing.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"

namespace config::testing {

using Step = std::function<void(HWND)>;

// Runs the dialog with a driver of steps, one each time its loop is idle.
template <class Dialog>
int RunDialog(Dialog& dialog, std::vector<Step> steps) {
  std::size_t next = 0;
  auto previous = host::win::SetDialogDriver([&](HWND h) {
    if (next == steps.size()) return false;
    steps[next++](h);
    return true;
  });
  int ended = dialog.Execute();
  host::win::SetDialogDriver(previous);
  return ended;
}

// The text of the item a drop-down list shows.
inline std::string Shown(HWND dialog, int id) {
  char text[64] = {};
  LRESULT i = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
  SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(text));
  return text;
}

// A click in the middle of the control.
inline void Click(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  host::win::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace config::testing
