// Input of the window system: keys to characters, double clicks, focus and activation, moving and
// sizing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/win/window_recorder_testing.h"
#include "host/win/window_testing.h"
#include "platform/window.h"

namespace {

using host::win::PumpMessages;
using host::win::testing::LoggedMessage;
using host::win::testing::MatchesSequence;
using host::win::testing::Messages;
using host::win::testing::MessagesOf;
using host::win::testing::Recorder;
using host::win::testing::VirtualClock;

TEST(Input, KeysBecomeCharactersThroughTranslateMessage) {
  Recorder r("Keys");
  r.watched = {WM_KEYDOWN, WM_KEYUP, WM_CHAR};
  std::u16string typed;
  // Shift is down when A is translated and up again for B, so the text is "Ab\r". The left arrow
  // has no character.
  r.onMessage = [&](HWND, UINT m, WPARAM w, LPARAM) {
    if (m == WM_CHAR) typed += static_cast<char16_t>(w);
  };
  HWND h = r.Create(WS_POPUP | WS_VISIBLE);
  SetFocus(h);
  keybd_event(VK_SHIFT, 0, 0, 0);
  host::win::PressKey('A');
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  host::win::PressKey('B');
  host::win::PressKey(VK_RETURN);
  host::win::PressKey(VK_LEFT);  // no character
  PumpMessages();
  EXPECT_EQ(typed, u"Ab\r");
  // The character arrives between its key's down and up.
  EXPECT_TRUE(MatchesSequence(MessagesOf(r.log, h), {
                                                        {"shift down", h, WM_KEYDOWN, VK_SHIFT},
                                                        {"A down", h, WM_KEYDOWN, 'A'},
                                                        {"A", h, WM_CHAR, 'A'},
                                                        {"A up", h, WM_KEYUP, 'A'},
                                                        {"shift up", h, WM_KEYUP, VK_SHIFT},
                                                        {"B down", h, WM_KEYDOWN, 'B'},
                                                        {"b", h, WM_CHAR, 'b'},
                                                        {"B up", h, WM_KEYUP, 'B'},
                                                        {"return down", h, WM_KEYDOWN, VK_RETURN},
                                                        {"return", h, WM_CHAR, '\r'},
                                                        {"return up", h, WM_KEYUP, VK_RETURN},
                                                        {"left down", h, WM_KEYDOWN, VK_LEFT},
                                                        {"left up", h, WM_KEYUP, VK_LEFT},
                                                    }));
  DestroyWindow(h);
}

TEST_F(VirtualClock, DoubleClickNeedsTheClassStyleAndTheInterval) {
  Recorder dbl("DblClass", CS_DBLCLKS), plain("PlainClass");
  for (auto* r : {&dbl, &plain}) r->watched = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
  // Window a's class has CS_DBLCLKS and b's does not. Both are 100 by 100, a around (350,350) and
  // b around (550,350).
  HWND a = dbl.Create(WS_POPUP | WS_VISIBLE, nullptr, {300, 300, 400, 400});
  HWND b = plain.Create(WS_POPUP | WS_VISIBLE, nullptr, {500, 300, 600, 400});
  // Two quick clicks on a give down, up, double, up. The down messages carry MK_LBUTTON and the up
  // messages carry 0.
  host::win::ClickAt(350, 350);
  host::win::ClickAt(350, 350);
  // Three clicks on b give three downs and three ups, six messages, none of them a double.
  for (int i = 0; i < 3; ++i) host::win::ClickAt(550, 350);
  PumpMessages();
  EXPECT_TRUE(
      MatchesSequence(MessagesOf(dbl.log, a), {
                                                  {"down", a, WM_LBUTTONDOWN, MK_LBUTTON},
                                                  {"up", a, WM_LBUTTONUP, 0},
                                                  {"double", a, WM_LBUTTONDBLCLK, MK_LBUTTON},
                                                  {"up", a, WM_LBUTTONUP, 0},
                                              }));
  auto plainMsgs = Messages(plain, b);
  EXPECT_EQ(plainMsgs.size(), 6u);
  EXPECT_EQ(std::count(plainMsgs.begin(), plainMsgs.end(), WM_LBUTTONDBLCLK), 0);
  // The clicks on b made b the last clicked window, so the next click on a starts afresh. The
  // second click then misses only on the interval: 600 ms against the 500 ms limit.
  dbl.log.clear();
  host::win::ClickAt(350, 350);
  host::win::AdvanceClock(std::chrono::milliseconds(600));
  host::win::ClickAt(350, 350);
  PumpMessages();
  EXPECT_TRUE(std::none_of(dbl.log.begin(), dbl.log.end(), [&](const LoggedMessage& m) {
    return m.hwnd == a && m.msg == WM_LBUTTONDBLCLK;
  }));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(Focus, SetFocusActivationAndForeground) {
  Recorder r("Focus");
  r.watched = {WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATE};
  HWND top1 = r.Create(WS_POPUP | WS_VISIBLE), top2 = r.Create(WS_POPUP | WS_VISIBLE);
  HWND edit1 = r.Create(WS_CHILD | WS_VISIBLE, top1);
  HWND edit2 = r.Create(WS_CHILD | WS_VISIBLE, top2);
  // Focusing a child activates its top-level window and brings that window to the foreground.
  SetFocus(edit1);
  EXPECT_EQ(GetFocus(), edit1);
  EXPECT_EQ(GetActiveWindow(), top1);
  EXPECT_EQ(GetForegroundWindow(), top1);
  r.log.clear();
  // Moving focus to another top-level window changes activation first. Focus then passes through
  // top2 before reaching edit2, and each WM_KILLFOCUS and WM_SETFOCUS carries the handle at the
  // other end of the change.
  SetFocus(edit2);
  // Focus messages name the window at the other end of the change.
  EXPECT_TRUE(
      MatchesSequence(r.log, {
                                 {"top1 deactivated", top1, WM_ACTIVATE, WA_INACTIVE},
                                 {"top2 activated", top2, WM_ACTIVATE, WA_ACTIVE},
                                 {"edit1 loses to top2", edit1, WM_KILLFOCUS, HandleValue(top2)},
                                 {"top2 gains from edit1", top2, WM_SETFOCUS, HandleValue(edit1)},
                                 {"top2 loses to edit2", top2, WM_KILLFOCUS, HandleValue(edit2)},
                                 {"edit2 gains from top2", edit2, WM_SETFOCUS, HandleValue(top2)},
                             }));
  EXPECT_EQ(GetForegroundWindow(), top2);
  EXPECT_TRUE(SetForegroundWindow(top1));
  EXPECT_EQ(GetForegroundWindow(), top1);
  // Destroying top2 takes the focus away from edit2.
  DestroyWindow(top2);
  EXPECT_NE(GetFocus(), edit2);
  // SetCapture answers the previous capture, none here. Destroying top1 ends the capture and
  // leaves no foreground window.
  EXPECT_EQ(SetCapture(top1), nullptr);
  EXPECT_EQ(GetCapture(), top1);
  DestroyWindow(top1);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(Tracking, CaptionDragMovesAndBorderDragSizesWithinTheLimits) {
  Recorder r("Tracking");
  r.watched = {WM_SIZING, WM_GETMINMAXINFO, WM_SIZE, WM_MOVE};
  r.onMessage = [](HWND, UINT m, WPARAM, LPARAM l) {
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      // The window limits tracking to 60 to 600 pixels wide and 60 to 400 tall.
      mmi->ptMinTrackSize = POINT{60, 60};
      mmi->ptMaxTrackSize = POINT{600, 400};
    }
  };
  HWND h =
      r.Create(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, nullptr, {100, 100, 300, 300});
  PumpMessages();
  // The window is 200 by 200 at (100,100), and (200,110) lies in its caption. The drag to
  // (250,150) moves it by (50,40), to {150,140,350,340}.
  host::win::MoveMouseTo(200, 110);  // caption
  host::win::MouseButton(WM_LBUTTONDOWN, true);
  PumpMessages();
  host::win::MoveMouseTo(250, 150);
  host::win::MouseButton(WM_LBUTTONDOWN, false);
  PumpMessages();
  RECT rc;
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc, (RECT{150, 140, 350, 340}));
  r.log.clear();
  // The grip at (348,338) dragged to (1000,1000) asks for 852 by 862. The limits cut this to 600
  // by 400 with the top-left fixed, giving {150,140,750,540}.
  host::win::MoveMouseTo(348, 338);  // bottom-right corner
  host::win::MouseButton(WM_LBUTTONDOWN, true);
  PumpMessages();
  host::win::MoveMouseTo(1000, 1000);
  host::win::MouseButton(WM_LBUTTONDOWN, false);
  PumpMessages();
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc, (RECT{150, 140, 750, 540}));
  // The limits are asked for before WM_SIZING reports the bottom-right edge, and WM_SIZE follows
  // once the size is applied.
  EXPECT_TRUE(MatchesSequence(MessagesOf(r.log, h), {
                                                        {"limits", h, WM_GETMINMAXINFO, 0},
                                                        {"sizing", h, WM_SIZING, WMSZ_BOTTOMRIGHT},
                                                        {"sized", h, WM_SIZE, SIZE_RESTORED},
                                                    }));
  DestroyWindow(h);
}

// A window that starts moving or sizing itself from a click in its client
// area, by WM_SYSCOMMAND, as the note window does.
TEST(Tracking, SysCommandFromAClickMovesOrSizes) {
  // Each case starts a drag from a client-area press, which the window answers with WM_SYSCOMMAND.
  // The cursor travels (30,20). SC_MOVE shifts the window by that much, and SC_SIZE moves its
  // right and bottom edges as the bottom-right grip would.
  struct Case {
    const char* name;
    WPARAM command;
    RECT expected;
  } cases[] = {{"SC_MOVE", SC_MOVE, {130, 120, 230, 220}},
               {"SC_SIZE", SC_SIZE, {100, 100, 230, 220}}};
  for (auto& c : cases) {
    Recorder r("SysCommandTrack");
    r.watched = {WM_SIZING, WM_SIZE};
    r.onMessage = [&](HWND h, UINT m, WPARAM, LPARAM l) {
      if (m == WM_LBUTTONDOWN) SendMessage(h, WM_SYSCOMMAND, c.command, l);
    };
    HWND h = r.Create(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 200, 200});
    PumpMessages();
    host::win::MoveMouseTo(150, 150);
    host::win::MouseButton(WM_LBUTTONDOWN, true);
    PumpMessages();
    host::win::MoveMouseTo(180, 170);
    host::win::MouseButton(WM_LBUTTONDOWN, false);
    PumpMessages();
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc, c.expected) << c.name;
    bool sized = std::any_of(r.log.begin(), r.log.end(), [&](const LoggedMessage& m) {
      return m.hwnd == h && m.msg == WM_SIZING;
    });
    // Only the size case reports WM_SIZING.
    EXPECT_EQ(sized, c.command == SC_SIZE) << c.name;
    DestroyWindow(h);
  }
}

}  // namespace
