// The menu loop for a person: input messages of the thread are taken by the open menus.
#include "host/win/x11_menu_tracking.h"

#include <vector>

#include "host/win/dialogs_internal.h"
#include "host/win/menu_window.h"

namespace host::win {

namespace {

bool IsMouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }
bool IsButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN;
}
bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }
bool IsKeyboard(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSCHAR; }

class MenuLoop {
 public:
  explicit MenuLoop(MenuSession& menu) : menu_(menu) {}

  void Run() {
    MSG m;
    while (Open()) {
      if (!IsInteractive()) return menu_.Cancel();
      if (GetMessage(&m, nullptr, 0, 0) <= 0) {
        menu_.Cancel();
        PostQuitMessage(static_cast<int>(m.wParam));  // for the loop outside the menu
        return;
      }
      if (IsMouse(m.message))
        Mouse(m.message);
      else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
        Key(static_cast<BYTE>(m.wParam));
      else if (!IsKeyboard(m.message)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
  }

 private:
  bool Open() const { return !menu_.Windows().empty(); }

  void Mouse(UINT message) {
    POINT at;
    GetCursorPos(&at);
    auto windows = menu_.Windows();
    int line = windows.empty() ? kOutsideMenu : MenuLineAt(windows.back(), at);
    bool overOuter = false;
    for (std::size_t i = 0; i + 1 < windows.size(); ++i)
      overOuter = overOuter || MenuLineAt(windows[i], at) != kOutsideMenu;
    if (line == kOutsideMenu) {
      if (IsButtonDown(message) && !overOuter) menu_.Cancel();
      return;
    }
    if (line == kOnNoLine) return;
    if (line != hot_) Highlight(line);
    if (IsButtonUp(message)) Choose();
  }

  void Key(BYTE vk) {
    switch (vk) {
      case VK_ESCAPE:
        menu_.Cancel();
        break;
      case VK_UP:
      case VK_DOWN:
        Step(vk == VK_DOWN ? 1 : -1);
        break;
      case VK_RETURN:
      case VK_RIGHT:
        if (hot_ >= 0) Choose();
        break;
    }
  }

  // The next line up or down that is not a separator, going round.
  void Step(int direction) {
    auto items = menu_.Items();
    int n = static_cast<int>(items.size());
    for (int k = 1; k <= n; ++k) {
      int i = ((hot_ < 0 ? (direction > 0 ? -1 : n) : hot_) + direction * k + 2 * n) % n;
      if (items[static_cast<std::size_t>(i)] != u"-") return Highlight(i);
    }
  }

  void Highlight(int line) {
    auto items = menu_.Items();
    if (line < 0 || line >= static_cast<int>(items.size())) return;
    hot_ = line;
    menu_.Highlight(items[static_cast<std::size_t>(line)]);
  }

  // A plain item closes the menus; a submenu's item opens the submenu, where nothing is
  // highlighted yet.
  void Choose() {
    auto items = menu_.Items();
    if (hot_ < 0 || hot_ >= static_cast<int>(items.size())) return;
    std::size_t depth = menu_.Windows().size();
    if (menu_.Choose(items[static_cast<std::size_t>(hot_)]) && menu_.Windows().size() > depth)
      hot_ = -1;
  }

  MenuSession& menu_;
  int hot_ = -1;  // the highlighted line of the innermost menu
};

}  // namespace

void TrackMenuWithInput(MenuSession& menu) { MenuLoop(menu).Run(); }

}  // namespace host::win
