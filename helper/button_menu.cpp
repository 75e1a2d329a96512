// The bar button's drop-down menu.
#include "helper/button_menu.h"

#include "helper/thread_state.h"
#include "helper/toolbar_buttons.h"
#include "platform/menu.h"
#include "platform/text.h"
#include "settings/interface_text.h"

namespace {

std::u16string InterfaceText(std::int32_t n) {
  return LoadInterfaceText(static_cast<UINT>(CurrentThreadState().languageBase + n));
}

}  // namespace

void ShowButtonMenu(HWND owner, POINT at) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenu(menu, MF_STRING, kCmdBar, WideToAnsi(InterfaceText(10)));
  AppendMenu(menu, MF_STRING, kCmdSendByMail, WideToAnsi(InterfaceText(11)));
  AppendMenu(menu, MF_STRING, kCmdOnlineHelp, WideToAnsi(InterfaceText(12)));
  TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, owner, nullptr);
  DestroyMenu(menu);
}

void ShowMenuHelp(IShellBrowser* browser, UINT item) {
  if (!browser) return;
  browser->SetStatusTextSB(item == 0 ? std::u16string()
                                     : InterfaceText(static_cast<int>(item % 100)));
}
