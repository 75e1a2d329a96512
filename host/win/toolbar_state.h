// A toolbar's state, and what the control and its customise dialog both do with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/window.h"

namespace host::win {

struct Toolbar {
  std::vector<TBBUTTON> buttons;
  std::vector<std::u16string> strings;
  HIMAGELIST images = nullptr, hot = nullptr;
  HWND notify = nullptr;
  SIZE buttonSize{24, 22};
  SIZE bitmapSize{16, 16};
  int pressed = -1;
  bool customizing = false;
};

// Sends a WM_NOTIFY with an NMTOOLBAR to the toolbar's notification window.
LRESULT NotifyToolbarOwner(HWND h, Toolbar& t, int code, int item, const TBBUTTON* button = nullptr,
                           RECT rect = {});
// The index of the button with this command; -1 when there is none.
int IndexOf(const Toolbar& t, int command);
// Removes a button after TBN_DELETINGBUTTON; false when it is gone by then.
bool DeleteButton(HWND h, Toolbar& t, int index);

// Runs the customise dialog (TB_CUSTOMIZE) through the thread's driver.
void RunCustomizeDialog(HWND h, const std::shared_ptr<Toolbar>& t);

}  // namespace host::win
