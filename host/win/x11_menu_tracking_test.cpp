// A popup menu worked by the person's mouse and keys through the host's input path.
#include "host/win/x11_menu_tracking.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/win/window_testing.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace {

using host::win::MenuLog;
using host::win::MouseButton;
using host::win::MoveMouseTo;
using host::win::PumpMessages;
using host::win::SetInteractive;
using host::win::SetMenuDriver;

constexpr UINT kOne = 101, kTwo = 102, kThree = 103;
constexpr int kX = 300, kY = 200;  // where the menu opens
// Line centres in the menu window: 20-pixel lines, 8-pixel separators, a 1-pixel border.
constexpr int kTwoY = kY + 1 + 28 + 10, kMoreY = kY + 1 + 48 + 10;

// An owner window, the menu One | - | Two | More > Three, and the person's tracking.
struct MenuTracking : ::testing::Test {
  HWND owner = nullptr;
  HMENU menu = nullptr;
  host::win::MenuDriver previous;
  void SetUp() override {
    owner = CreateWindowEx(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                           nullptr, nullptr, nullptr);
    menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, kThree, "Three");
    AppendMenu(menu, MF_STRING, kOne, "One");
    AppendMenu(menu, MF_SEPARATOR, 0, "");
    AppendMenu(menu, MF_STRING, kTwo, "Two");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
    SetForegroundWindow(owner);
    SetFocus(owner);
    PumpMessages();
    previous = SetMenuDriver(&host::win::TrackMenuWithInput);
    SetInteractive(true);
  }
  void TearDown() override {
    SetInteractive(false);
    SetMenuDriver(previous);
    DestroyMenu(menu);
    DestroyWindow(owner);
    PumpMessages();
  }
  UINT Track() {
    return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, kX, kY, 0, owner, nullptr));
  }
  static void Key(BYTE vk) {
    keybd_event(vk, 0, 0, 0);
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  }
  static void Click(int x, int y) {
    MoveMouseTo(x, y);
    MouseButton(WM_LBUTTONDOWN, true);
    MouseButton(WM_LBUTTONDOWN, false);
  }
};

// The input is queued before the menu opens; the menu's loop takes it in order.
TEST_F(MenuTracking, KeysMoveOverSeparatorsAndChoose) {
  struct Case {
    const char* what;
    std::vector<BYTE> keys;
    UINT chosen;
  };
  const Case cases[] = {
      {"down to the first line", {VK_DOWN, VK_RETURN}, kOne},
      {"down past the separator", {VK_DOWN, VK_DOWN, VK_RETURN}, kTwo},
      {"up from nothing to the last line", {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, kThree},
      {"round from the last to the first", {VK_UP, VK_DOWN, VK_RETURN}, kOne},
      {"escape", {VK_DOWN, VK_ESCAPE}, 0},
      {"enter on nothing, then escape", {VK_RETURN, VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    for (BYTE vk : c.keys) Key(vk);
    EXPECT_EQ(Track(), c.chosen) << c.what;
    PumpMessages();
  }
}

TEST_F(MenuTracking, TheMouseChoosesTheLineUnderIt) {
  Click(kX + 20, kTwoY);
  EXPECT_EQ(Track(), kTwo);

  // A click on the separator chooses nothing; the menu stays until Escape.
  Click(kX + 20, kY + 1 + 24);
  Key(VK_ESCAPE);
  EXPECT_EQ(Track(), 0u);

  // A submenu's line opens the submenu beside it, where the keys go on.
  Click(kX + 20, kMoreY);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Track(), kThree);
}

TEST_F(MenuTracking, AClickBesideTheMenuCancelsIt) {
  Click(kX - 100, kY - 100);
  EXPECT_EQ(Track(), 0u);
  ASSERT_FALSE(MenuLog().empty());
  EXPECT_EQ(MenuLog().back().chosen, 0u);
  EXPECT_TRUE(MenuLog().back().expected);
}

TEST_F(MenuTracking, NobodyToAskClosesTheMenu) {
  SetInteractive(false);  // the display has gone
  EXPECT_EQ(Track(), 0u);
}

}  // namespace
