/*
 * Drives the marker style dialog through scripted steps that RunDialog runs on the open dialog,
 * and checks what it shows at start, what it returns and how it ends. Colour and key answers are
 * queued before the run and must all be used up. Screen checks read real pixels after a full
 * repaint. The help test swaps in a recording shell opener and puts the previous one back
 * afterwards, so later tests open nothing.
 */
#include "config/marker_style_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/style_dialog_testing.h"
#include "host/win/dialog_testing.h"
#include "host/win/window_testing.h"
#include "platform/combo_box.h"
#include "platform/common_dialogs.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

namespace {

using config::testing::Click;
using config::testing::RunDialog;
using config::testing::Shown;
using config::testing::Step;

// The style a fresh marker starts from: a text colour of "#" is no colour, so its tick box starts
// empty, while the yellow background starts ticked.
const MarkerStyle kDefaultTeMa{"#", "#FFFF66", "none", "0", "0", false, false};

// Whether the dialog's client area shows a pixel of exactly this colour.
bool Shows(HWND dialog, COLORREF color) {
  host::win::PaintAll();
  RECT rc;
  GetClientRect(dialog, &rc);
  HDC dc = GetDC(dialog);
  bool found = false;
  for (int y = 0; y < rc.bottom && !found; ++y)
    for (int x = 0; x < rc.right && !found; ++x) found = GetPixel(dc, x, y) == color;
  ReleaseDC(dialog, dc);
  return found;
}

// What the dialog shows when it opens: the caption, each colour's tick box and whether its button
// is enabled, the shown texts of the effect, distance and position lists, and the bold and italic
// boxes.
struct StartState {
  std::string caption;
  bool textTicked = false, textButton = false, bgTicked = false, bgButton = false;
  std::string effect, dist, pos;
  bool bold = false, italic = false;
  bool operator==(const StartState&) const = default;
};

StartState ReadStart(HWND h) {
  return {GetWindowText(h),
          IsDlgButtonChecked(h, 112) == BST_CHECKED,
          IsWindowEnabled(GetDlgItem(h, 102)) != FALSE,
          IsDlgButtonChecked(h, 113) == BST_CHECKED,
          IsWindowEnabled(GetDlgItem(h, 103)) != FALSE,
          Shown(h, 405),
          Shown(h, 410),
          Shown(h, 411),
          IsDlgButtonChecked(h, 403) == BST_CHECKED,
          IsDlgButtonChecked(h, 404) == BST_CHECKED};
}

TEST(MarkerStyleDialog, StartsFromTheStyleAndOkGivesItBack) {
  struct Case {
    const char* name;
    MarkerStyle style;
    StartState start;
    MarkerStyle result;
  };
  // Each case opens a style and presses Enter. The second case shows lower-case hex coming back in
  // upper case. The third shows an unknown effect, distance or position falling back to "none" and
  // "0", and a background of "#" starting unticked.
  const Case cases[] = {
      {"default",
       kDefaultTeMa,
       {"Textmarkerstilkonfiguration", false, false, true, true, "keiner", "0", "0", false, false},
       kDefaultTeMa},
      {"every field set",
       {"#123456", "#abcdef", "underline", "+2", "-1", true, true},
       {"Textmarkerstilkonfiguration", true, true, true, true, "unterstrichen", "+2", "-1", true,
        true},
       {"#123456", "#ABCDEF", "underline", "+2", "-1", true, true}},
      {"unknown effect and distance fall back",
       {"#", "#", "blink", "+3", "x", false, false},
       {"Textmarkerstilkonfiguration", false, false, false, false, "keiner", "0", "0", false,
        false},
       {"#", "#", "none", "0", "0", false, false}},
      // A ticked box with no colour to show stays "no colour" on OK.
      {"colour text that is no colour",
       {"#GG0000", "33CC33X", "none", "0", "0", false, false},
       {"Textmarkerstilkonfiguration", true, true, true, true, "keiner", "0", "0", false, false},
       {"#", "#", "none", "0", "0", false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMarkerStyleDialog dialog(200, "", nullptr, c.style);
    StartState start;
    // The single step reads the start state, then Enter ends the dialog as OK.
    int ended = RunDialog(dialog, {[&](HWND h) {
                            start = ReadStart(h);
                            host::win::PressKey(VK_RETURN);
                          }});
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(dialog.result, c.result);
  }
}

TEST(MarkerStyleDialog, EscapeCancelAndTheCloseButtonEndWithZero) {
  // Three ways to close without OK; 416 is the cancel button.
  const std::vector<std::pair<const char*, Step>> ways = {
      {"Escape", [](HWND) { host::win::PressKey(VK_ESCAPE); }},
      {"Abbrechen", [](HWND h) { Click(h, 416); }},
      {"close", [](HWND h) { PostMessage(h, WM_CLOSE, 0, 0); }},
  };
  for (const auto& [name, step] : ways) {
    SCOPED_TRACE(name);
    TMarkerStyleDialog dialog(200, "", nullptr, kDefaultTeMa);
    // A marker value that only a completed OK could overwrite.
    dialog.result.text = "untouched";
    EXPECT_EQ(RunDialog(dialog, {step}), 0);
    EXPECT_EQ(dialog.result.text, "untouched");
  }
}

TEST(MarkerStyleDialog, TickingTheTextColourAsksForOneAndTheChoiceIsStored) {
  // Bold starts ticked here, so the click on 403 below turns it off in the result.
  TMarkerStyleDialog dialog(200, "", nullptr, {"", "#FFFF66", "none", "0", "0", true, false});
  // Ticked at start (the text is not "#"), with no colour: untick, tick again.
  host::win::PrepareColorAnswer(RGB(0x12, 0x34, 0x56));
  bool enabledAfterTick = false;
  int ended = RunDialog(dialog, {[](HWND h) { Click(h, 112); }, [](HWND h) { Click(h, 112); },
                                 [&](HWND h) {
                                   enabledAfterTick = IsWindowEnabled(GetDlgItem(h, 102));
                                   Click(h, 403);
                                 },
                                 [](HWND h) { Click(h, 415); }});
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(enabledAfterTick);
  EXPECT_EQ(host::win::UnusedColorAnswers(), 0u);
  EXPECT_EQ(dialog.result.text, "#123456");
  EXPECT_FALSE(dialog.result.bold);
}

TEST(MarkerStyleDialog, TheBackgroundButtonKeepsItsColourWhenTheColourDialogIsCancelled) {
  struct Case {
    std::optional<COLORREF> answer;
    const char* bg;
  };
  // A cancelled colour dialog (nullopt) keeps the starting yellow; an answer replaces it, written
  // as upper-case hex.
  for (const Case& c : {Case{std::nullopt, "#FFFF66"}, Case{RGB(0, 0x80, 0), "#008000"}}) {
    SCOPED_TRACE(c.bg);
    TMarkerStyleDialog dialog(200, "", nullptr, kDefaultTeMa);
    host::win::PrepareColorAnswer(c.answer);
    RunDialog(dialog,
              {[](HWND h) { Click(h, 103); }, [](HWND) { host::win::PressKey(VK_RETURN); }});
    EXPECT_EQ(host::win::UnusedColorAnswers(), 0u);
    EXPECT_EQ(dialog.result.bg, c.bg);
  }
}

TEST(MarkerStyleDialog, ThePreviewShowsTheColoursOfTheChoice) {
  TMarkerStyleDialog dialog(200, "", nullptr,
                            {"#123456", "#FFFF66", "none", "0", "0", true, false});
  // Each flag starts at the value that fails, so a step that never ran cannot pass.
  bool bgBefore = false, textBefore = false, bgAfter = true, textAfter = false;
  RunDialog(dialog, {[&](HWND h) {
                       bgBefore = Shows(h, RGB(0xFF, 0xFF, 0x66));
                       textBefore = Shows(h, RGB(0x12, 0x34, 0x56));
                       // Unticking the background box must take the yellow out of the preview
                       // while the text colour stays.
                       Click(h, 113);
                     },
                     [&](HWND h) {
                       bgAfter = Shows(h, RGB(0xFF, 0xFF, 0x66));
                       textAfter = Shows(h, RGB(0x12, 0x34, 0x56));
                       host::win::PressKey(VK_ESCAPE);
                     }});
  EXPECT_TRUE(bgBefore);
  EXPECT_TRUE(textBefore);
  EXPECT_FALSE(bgAfter) << "an unticked background leaves no yellow";
  EXPECT_TRUE(textAfter);
}

TEST(MarkerStyleDialog, HelpOnAControlOpensItsContextPopUp) {
  host::win::ClearHelpLog();
  std::vector<std::string> opened;
  // Records what the shell would open instead of opening it; the previous opener is put back after
  // the run.
  auto previous = host::win::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TMarkerStyleDialog dialog(200, "/opt/margino/marginos20000.html", nullptr, kDefaultTeMa);
  RunDialog(dialog, {[](HWND h) {
                       SetFocus(GetDlgItem(h, 415));
                       host::win::PressKey(VK_F1);
                     },
                     [](HWND) { host::win::PressKey(VK_ESCAPE); }});
  host::win::SetShellOpener(previous);
  // The page is the help file as a file URL, with a fragment built from the template and the
  // control: 200 * 1000 + 415 gives context-200415.
  EXPECT_EQ(opened,
            std::vector<std::string>{"file:///opt/margino/marginos20000.html#context-200415"});
  // The same number goes to the help log as a context pop-up for the help file.
  auto log = host::win::HelpLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].file, "/opt/margino/marginos20000.html");
  EXPECT_EQ(log[0].command, HELP_CONTEXTPOPUP);
  EXPECT_EQ(log[0].data, 200u * 1000 + 415);
}

}  // namespace
