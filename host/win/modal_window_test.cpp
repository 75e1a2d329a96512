// Modal boxes as windows: a box grows with its text up to the screen, and lays
// out no more of a huge text than it can show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

struct Shown {
  RECT rect{};
  std::size_t laidOut = 0;  // UTF-16 units laid out while the box came up and was painted
};

// Shows a message box (or the name question) with this text, answered by a
// script, and measures its window.
Shown ShowBox(const std::u16string& text, bool input = false) {
  host::win::InstallWindowedModalBoxes();
  host::win::ScopedModalScript script;
  script->Reply(IDOK);
  Shown shown;
  std::size_t before = host::win::LaidOutTextUnits();
  host::win::SetModalBoxObserver([&](HWND box) {
    GetWindowRect(box, &shown.rect);
    shown.laidOut = host::win::LaidOutTextUnits() - before;
  });
  if (input) {
    InputBox(u"Name", text, u"");
  } else {
    MessageBox(nullptr, text, u"Information", MB_OK | MB_ICONINFORMATION);
  }
  host::win::SetModalBoxObserver(nullptr);
  EXPECT_TRUE(script->Problems().empty());
  auto log = host::win::ModalLog();
  EXPECT_EQ(log.size(), 1u);
  // The record keeps the text whole, however little of it shows.
  if (!log.empty()) {
    EXPECT_TRUE(log[0].box.text == text) << log[0].box.text.size();
  }
  return shown;
}

int Height(const RECT& r) { return r.bottom - r.top; }
int Width(const RECT& r) { return r.right - r.left; }

std::u16string Lines(int n, std::u16string_view line) {
  std::u16string text;
  for (int i = 0; i < n; ++i) (text += line) += u"\r\n";
  return text;
}

std::u16string Repeated(std::u16string_view piece, std::size_t units) {
  std::u16string text;
  while (text.size() < units) text += piece;
  text.resize(units);
  return text;
}

TEST(ModalBoxText, EachLineOfAShortTextMakesTheBoxTaller) {
  // Past the height of the box's sign, every line shows, at the same height.
  int three = Height(ShowBox(Lines(3, u"Line")).rect);
  int five = Height(ShowBox(Lines(5, u"Line")).rect);
  int seven = Height(ShowBox(Lines(7, u"Line")).rect);
  EXPECT_GT(five, three);
  EXPECT_NEAR(seven - five, five - three, 1);  // lines are fractional pixels high
}

// Texts far taller or wider than the screen: the box fits the screen and the
// layout work stays near what one screen of text costs, whatever the text's size.
TEST(ModalBoxText, AHugeTextIsLaidOutOnlyAsFarAsItShows) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    std::u16string text;
    bool input;
  };
  const std::vector<Case> cases = {
      {"words", Repeated(u"lorem ipsum dolor sit amet ", 400'000), false},
      {"one word", Repeated(u"x", 400'000), false},
      {"short lines", Lines(40'000, u"ab"), false},
      {"empty lines", Lines(100'000, u""), false},
      {"narrow characters", Repeated(u"i.l,", 400'000), false},
      {"a question", Repeated(u"lorem ipsum ", 400'000), true},
  };
  int wordsHeight = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shown s = ShowBox(c.text, c.input);
    EXPECT_LE(Height(s.rect), screenH);
    EXPECT_LE(Width(s.rect), screenW);
    EXPECT_GT(s.laidOut, 0u);
    EXPECT_LT(s.laidOut, 100'000u);
    if (std::string(c.name) == "words") wordsHeight = Height(s.rect);
  }
  // Far more text than fits still fills the screen's height, as the
  // 40,000 short lines do.
  EXPECT_GT(wordsHeight, screenH * 3 / 4);
}

// A box answered by a person at the keyboard: keys posted to the focused
// control as they would arrive, handled as a dialog handles them.
TEST(ModalBoxKeys, EnterPressesTheDefaultButtonAndEscapeCancelsWhereItCan) {
  struct Case {
    const char* name;
    bool input;
    UINT type;
    std::vector<std::pair<UINT, WPARAM>> keys;  // posted in order to the focus
    int button;
    std::u16string text;
  };
  const auto chars = [](std::u16string_view text) {
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (char16_t c : text) keys.push_back({WM_CHAR, c});
    return keys;
  };
  auto typedThenEnter = chars(u"Ann");
  typedThenEnter.push_back({WM_KEYDOWN, VK_RETURN});
  auto typedThenEscape = chars(u"Ann");
  typedThenEscape.push_back({WM_KEYDOWN, VK_ESCAPE});
  const std::vector<Case> cases = {
      {"name typed, Enter", true, 0, typedThenEnter, IDOK, u"Ann"},
      {"name typed, Escape", true, 0, typedThenEscape, IDCANCEL, u"preset"},
      {"OK box, Enter", false, MB_OK, {{WM_KEYDOWN, VK_RETURN}}, IDOK, u""},
      {"OK box, Escape", false, MB_OK, {{WM_KEYDOWN, VK_ESCAPE}}, IDOK, u""},
      {"OK/Cancel, Escape", false, MB_OKCANCEL, {{WM_KEYDOWN, VK_ESCAPE}}, IDCANCEL, u""},
      {"Yes/No, Enter", false, MB_YESNO, {{WM_KEYDOWN, VK_RETURN}}, IDYES, u""},
      {"Yes/No, Escape ignored, Tab, Enter",
       false,
       MB_YESNO,
       {{WM_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, VK_TAB}, {WM_KEYDOWN, VK_RETURN}},
       IDNO,
       u""},
  };
  host::win::InstallWindowedModalBoxes();
  host::win::SetInteractive(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::win::SetModalBoxObserver([&](HWND box) {
      for (const auto& [msg, key] : c.keys) PostMessage(GetFocus(), msg, key, 0);
      // Ends a box the keys left open with an answer no case expects, so a
      // fault fails rather than hangs.
      PostMessage(box, WM_COMMAND, MAKEWPARAM(999, BN_CLICKED), 0);
    });
    if (c.input) {
      EXPECT_EQ(InputBox(u"Name", u"Your name:", u"preset"), c.text);
    } else {
      EXPECT_EQ(MessageBox(nullptr, u"Go on?", u"Question", c.type), c.button);
    }
  }
  host::win::SetModalBoxObserver(nullptr);
  host::win::SetInteractive(false);
}

}  // namespace
