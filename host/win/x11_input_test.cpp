// X input as the platform's messages: key symbols, modifiers, characters, wheel and buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/win/window_recorder_testing.h"
#include "host/win/window_testing.h"
#include "host/win/x11_input.h"
#include "platform/window.h"

// X's headers last: their None would shadow GoogleTest's.
#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using host::win::FeedButton;
using host::win::FeedKey;
using host::win::PumpMessages;
using host::win::TypedCharacter;
using host::win::VirtualKeyOfKeysym;
using host::win::testing::MatchesSequence;
using host::win::testing::MessagesOf;
using host::win::testing::Recorder;

// Letters map to their upper-case code whichever case X gives, digits to themselves, and F keys
// count up from 0x70, so F12 is 0x70 + (F12 − F1) = 0x70 + 11 = 0x7B; other keys go through the
// named and punctuation tables, and anything left over is 0.
TEST(X11Input, KeySymbolsBecomeVirtualKeys) {
  struct Case {
    unsigned long keysym;
    BYTE vk;
  };
  const Case cases[] = {
      {XK_a, 'A'},
      {XK_z, 'Z'},
      {XK_Q, 'Q'},
      {XK_0, '0'},
      {XK_9, '9'},
      {XK_F1, 0x70},
      {XK_F12, 0x7B},
      {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN},
      {XK_BackSpace, VK_BACK},
      {XK_Escape, VK_ESCAPE},
      {XK_space, VK_SPACE},
      {XK_Left, VK_LEFT},
      {XK_Next, VK_NEXT},
      {XK_Delete, VK_DELETE},
      {XK_Shift_R, VK_SHIFT},
      {XK_Control_L, VK_CONTROL},
      {XK_Alt_L, VK_MENU},
      {XK_comma, 0xBC},
      {XK_slash, 0xBF},
      {XK_bracketright, 0xDD},
      // Keys the platform has no code for.
      {XK_Hyper_L, 0},
      {XK_eacute, 0},
      {0x01000391, 0},
      {0xFFFFFF, 0},
  };
  // The cases carry no description, so each failure prints the key symbol in hex to tell them
  // apart.
  for (const Case& c : cases)
    EXPECT_EQ(VirtualKeyOfKeysym(c.keysym), c.vk) << "keysym 0x" << std::hex << c.keysym;
}

TEST(X11Input, KeysTypeOnlyCharactersATextCanHold) {
  struct Case {
    const char* what;
    unsigned long keysym;
    const char* bytes;
    char32_t typed;
  };
  // Worked cases: 0x0101F98A has top byte 0x01, so its low 24 bits, 0x01F98A, are the character;
  // the media key's top byte is not 0x01 and it has no byte, so it stays 0; keysym 0 with "x"
  // skips both symbol branches and takes the single byte.
  const Case cases[] = {
      {"latin letter", XK_a, "a", U'a'},
      {"latin-1 letter", XK_eacute, "\xE9", U'\u00E9'},
      {"unicode symbol", 0x01000391, "", U'\u0391'},
      {"beyond the basic plane", 0x0101F98A, "", U'\U0001F98A'},
      {"media key", 0x1008FF12, "", 0},
      {"no symbol, one byte", 0, "x", U'x'},
      {"no symbol, no byte", 0, "", 0},
      {"void symbol", 0xFFFFFF, "", 0},
      {"control from the mapping", 0, "\x07", 0},
      {"delete", 0x7F, "\x7F", 0},
      {"C1 control", 0x01000085, "", 0},
      {"high surrogate", 0x0100D800, "", 0},
      {"low surrogate", 0x0100DFFF, "", 0},
      {"noncharacter", 0x0100FFFE, "", 0},
      {"noncharacter of a plane", 0x0101FFFF, "", 0},
      {"noncharacter block", 0x0100FDD0, "", 0},
      {"beyond unicode", 0x01110000, "", 0},
      {"largest unicode symbol", 0x01FFFFFF, "", 0},
  };
  // The length is strlen of the bytes, so an empty string gives 0 and only one-byte mappings reach
  // the byte branch.
  for (const Case& c : cases)
    EXPECT_EQ(TypedCharacter(c.keysym, c.bytes, static_cast<int>(std::strlen(c.bytes))), c.typed)
        << c.what;
}

// A window that holds the focus and records keys and characters.
struct KeyTarget {
  Recorder r{"X11Keys"};
  HWND h = nullptr;
  std::u16string typed;
  KeyTarget() {
    // Only these messages are logged; WM_CHAR is also gathered into `typed`, so tests can check
    // the text apart from message order.
    r.watched = {WM_KEYDOWN,    WM_KEYUP,       WM_SYSKEYDOWN, WM_CHAR,
                 WM_MOUSEWHEEL, WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_RBUTTONDOWN};
    r.onMessage = [this](HWND, UINT m, WPARAM w, LPARAM) {
      if (m == WM_CHAR) typed += static_cast<char16_t>(w);
    };
    // The button test's point 150,160 falls inside this window, so the mouse messages land on it.
    h = r.Create(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 300, 300});
    // Foreground and focus make keybd_event input, and GetFocus for the wheel, reach this window;
    // clearing the log after pumping drops the messages from creation and activation.
    SetForegroundWindow(h);
    SetFocus(h);
    PumpMessages();
    r.log.clear();
  }
  // Modifiers a test leaves held are let go here, so the next test's SyncModifiers starts with all
  // of them up.
  ~KeyTarget() {
    for (BYTE vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
      if (GetAsyncKeyState(vk) < 0) keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
    PumpMessages();
    DestroyWindow(h);
  }
};

// FeedKey sends no character while ControlMask is set; the WM_CHAR comes from the loop's
// TranslateMessage, because 'Y' is a key the loop translates.
TEST(X11Input, CtrlYFromTheDisplayIsTheAccelerator) {
  KeyTarget t;
  FeedKey(XK_Control_L, 0, true, 0);
  FeedKey(XK_y, U'y', true, ControlMask);
  FeedKey(XK_y, U'y', false, ControlMask);
  // The state still has ControlMask, but SyncModifiers skips the key the event itself presses, so
  // Ctrl is released exactly once, by this key.
  FeedKey(XK_Control_L, 0, false, ControlMask);
  PumpMessages();
  EXPECT_TRUE(
      MatchesSequence(MessagesOf(t.r.log, t.h), {
                                                    {"ctrl down", t.h, WM_KEYDOWN, VK_CONTROL},
                                                    {"Y down", t.h, WM_KEYDOWN, 'Y'},
                                                    {"ctrl+y", t.h, WM_CHAR, 0x19},
                                                    {"Y up", t.h, WM_KEYUP, 'Y'},
                                                    {"ctrl up", t.h, WM_KEYUP, VK_CONTROL},
                                                }));
  // Checks that the sequence leaves no Ctrl held down.
  EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) < 0);
}

// The first event's state has Ctrl while no Ctrl is held, so SyncModifiers presses it before S;
// the next event's empty state then releases Shift and Ctrl, in kModifiers order, before A goes
// down.
TEST(X11Input, ModifiersFollowTheEventsState) {
  KeyTarget t;
  // Ctrl went down while another program had the focus: the event's state tells.
  FeedKey(XK_s, U's', true, ControlMask);
  // Shift was let go elsewhere: it is released before the next key.
  keybd_event(VK_SHIFT, 0, 0, 0);
  FeedKey(XK_a, U'a', true, 0);
  PumpMessages();
  EXPECT_TRUE(
      MatchesSequence(MessagesOf(t.r.log, t.h), {
                                                    {"ctrl down", t.h, WM_KEYDOWN, VK_CONTROL},
                                                    {"S down", t.h, WM_KEYDOWN, 'S'},
                                                    {"ctrl+s", t.h, WM_CHAR, 0x13},
                                                    {"shift down", t.h, WM_KEYDOWN, VK_SHIFT},
                                                    {"shift up", t.h, WM_KEYUP, VK_SHIFT},
                                                    {"ctrl up", t.h, WM_KEYUP, VK_CONTROL},
                                                    {"A down", t.h, WM_KEYDOWN, 'A'},
                                                    {"a", t.h, WM_CHAR, 'a'},
                                                }));
}

// The comma's virtual key is not one the loop translates, so FeedKey types ',' after the key goes
// down; 'b' is translated by the loop, so FeedKey must not also type it, or it would appear twice.
TEST(X11Input, CharactersWithoutALetterKeyAreTypedOnce) {
  KeyTarget t;
  FeedKey(XK_comma, U',', true, 0);
  FeedKey(XK_comma, U',', false, 0);
  FeedKey(XK_eacute, U'\u00E9', true, 0);  // no virtual key: the character alone
  FeedKey(XK_b, U'b', true, 0);            // the loop makes the letter's character
  FeedKey(XK_Hyper_L, 0, true, 0);         // neither key nor character: nothing
  FeedKey(XK_Control_L, 0, true, 0);
  FeedKey(XK_period, U'.', true, ControlMask);  // with Ctrl, no character
  PumpMessages();
  // Each character arrives once; the Ctrl+period adds none.
  EXPECT_EQ(t.typed, u",\u00E9b");
  EXPECT_TRUE(
      MatchesSequence(MessagesOf(t.r.log, t.h), {
                                                    {"comma down", t.h, WM_KEYDOWN, 0xBC},
                                                    {"comma", t.h, WM_CHAR, ','},
                                                    {"comma up", t.h, WM_KEYUP, 0xBC},
                                                    {"e acute", t.h, WM_CHAR, 0xE9},
                                                    {"B down", t.h, WM_KEYDOWN, 'B'},
                                                    {"b", t.h, WM_CHAR, 'b'},
                                                    {"ctrl down", t.h, WM_KEYDOWN, VK_CONTROL},
                                                    {"period down", t.h, WM_KEYDOWN, 0xBE},
                                                }));
}

TEST(X11Input, ButtonsAndTheWheel) {
  KeyTarget t;
  FeedButton(Button1, true, 150, 160, 0);
  // Button1Mask is none of the synced modifiers, so this release changes no key state.
  FeedButton(Button1, false, 150, 160, Button1Mask);
  FeedButton(Button5, true, 150, 160, 0);
  // A wheel release returns early, so each notch posts one message, on the press.
  FeedButton(Button5, false, 150, 160, 0);  // a notch is one press
  // ShiftMask makes SyncModifiers press Shift first, which is why "shift down" comes before the
  // second wheel message.
  FeedButton(Button4, true, 150, 160, ShiftMask);
  PumpMessages();
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 150);
  EXPECT_EQ(cursor.y, 160);
  auto log = MessagesOf(t.r.log, t.h);
  std::vector<int> wheel;
  for (auto& m : log)
    if (m.msg == WM_MOUSEWHEEL) wheel.push_back(static_cast<short>(HIWORD(m.wParam)));
  EXPECT_EQ(wheel, (std::vector<int>{-120, 120}));
  EXPECT_TRUE(MatchesSequence(log, {
                                       {"left down", t.h, WM_LBUTTONDOWN},
                                       {"left up", t.h, WM_LBUTTONUP},
                                       {"wheel down", t.h, WM_MOUSEWHEEL},
                                       {"shift down", t.h, WM_KEYDOWN, VK_SHIFT},
                                       {"wheel up", t.h, WM_MOUSEWHEEL},
                                   }));
}

TEST(X11Input, KeysThatTypeNothingLeaveThePageAlone) {
  KeyTarget t;
  // Symbols no keyboard of the platform has, handed on as the display gave them.
  for (char32_t odd : {char32_t{0xD800}, char32_t{0x110000}, char32_t{0xFFFFFF}, char32_t{0x85}}) {
    // These values skip TypedCharacter, so FeedKey's own Typeable check must zero them; the media
    // key has no virtual key either, so nothing at all is sent.
    FeedKey(0x1008FF12, odd, true, 0);
    FeedKey(0x1008FF12, odd, false, 0);
    // The comma key still goes down, with its character dropped.
    FeedKey(XK_comma, odd, true, 0);  // a key with a code: the key, and no character
  }
  FeedKey(XK_Hyper_L, 0, true, 0);
  FeedKey(XK_a, U'a', true, 0);
  PumpMessages();
  // Only the final 'a' is typed; none of the four odd values gets through.
  EXPECT_EQ(t.typed, u"a");
  int keys = 0;
  // Four odd values give four comma key-downs and no more.
  for (auto& m : MessagesOf(t.r.log, t.h)) keys += m.msg == WM_KEYDOWN && m.wParam == 0xBC;
  EXPECT_EQ(keys, 4);
}

}  // namespace
