/*
 * Opens the note style dialog with scripted steps and checks the start state, the result on OK or
 * Escape, what the font and colour choosers change, and the pixels of both samples. Chooser
 * answers are queued before the run and taken in the order the buttons are clicked. Sample checks
 * read the desktop's picture after a full repaint, so lines drawn outside a sample's own window
 * count too.
 */
#include "config/note_style_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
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

// The style a fresh note starts from; its colours and list values are also the fallbacks the
// dialog uses.
const NoteStyle kDefaultNote{"#33CC33", "#FFFF99", "dashed", "1", 10, "Arial", false, true};

// The rows of a control's client area, and of `below` rows under it, that show a pixel of this
// colour in the desktop's picture.
std::set<int> RowsShowing(HWND control, COLORREF color, int below = 0) {
  host::win::PaintAll();
  RECT rc;
  GetClientRect(control, &rc);
  POINT origin{0, 0};
  ClientToScreen(control, &origin);
  // The control's client area in screen coordinates, made `below` rows taller.
  RECT screen{origin.x, origin.y, origin.x + rc.right, origin.y + rc.bottom + below};
  std::vector<COLORREF> pixels = host::win::DesktopPixels(screen);
  std::set<int> rows;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] == color) rows.insert(static_cast<int>(i) / rc.right);
  return rows;
}

TEST(NoteStyleDialog, StartsFromTheStyleAndOkGivesItBack) {
  struct Case {
    const char* name;
    NoteStyle style;
    std::string caption, type, width;
    NoteStyle result;
  };
  // The second case shows every fallback: "#" and "" become the default colours, and "wavy" and
  // "9" become the default type and width, while the font fields pass through.
  const Case cases[] = {
      {"default", kDefaultNote, "Notizstilkonfiguration", "gestrichelt", "1", kDefaultNote},
      {"values not in the lists and short colours take their defaults",
       {"#", "", "wavy", "9", 12, "Verdana", true, false},
       "Notizstilkonfiguration",
       "gestrichelt",
       "1",
       {"#33CC33", "#FFFF99", "dashed", "1", 12, "Verdana", true, false}},
      {"double of width 4",
       {"#000080", "#FFFFFF", "double", "4", 8, "Arial", false, false},
       "Notizstilkonfiguration",
       "doppelt",
       "4",
       {"#000080", "#FFFFFF", "double", "4", 8, "Arial", false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNoteStyleDialog dialog(300, "", nullptr, c.style);
    std::string caption, type, width;
    EXPECT_EQ(RunDialog(dialog, {[&](HWND h) {
                          caption = GetWindowText(h);
                          type = Shown(h, 410);
                          width = Shown(h, 411);
                          Click(h, 415);
                        }}),
              1);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(dialog.result, c.result);
  }
}

TEST(NoteStyleDialog, TheFontAndColourDialogsChangeTheStyleAndCancelLeavesIt) {
  TNoteStyleDialog dialog(300, "", nullptr, kDefaultNote);
  // The answers are used in click order: the font by 402, the colour by the line button 102, and
  // the cancelled answer by the note button 302, which keeps its yellow.
  host::win::PrepareFontAnswer(host::win::FontAnswer{"Times New Roman", 12, true, false});
  host::win::PrepareColorAnswer(RGB(0x12, 0x34, 0x56));
  host::win::PrepareColorAnswer(std::nullopt);
  EXPECT_EQ(RunDialog(dialog, {[](HWND h) { Click(h, 402); }, [](HWND h) { Click(h, 102); },
                               [](HWND h) { Click(h, 302); }, [](HWND h) { Click(h, 415); }}),
            1);
  EXPECT_EQ(host::win::UnusedFontAnswers(), 0u);
  EXPECT_EQ(host::win::UnusedColorAnswers(), 0u);
  EXPECT_EQ(dialog.result,
            (NoteStyle{"#123456", "#FFFF99", "dashed", "1", 12, "Times New Roman", true, false}));
  TNoteStyleDialog cancelled(300, "", nullptr, kDefaultNote);
  // Only a completed OK could overwrite this.
  cancelled.result.fName = "untouched";
  EXPECT_EQ(RunDialog(cancelled, {[](HWND) { host::win::PressKey(VK_ESCAPE); }}), 0);
  EXPECT_EQ(cancelled.result.fName, "untouched");
}

TEST(NoteStyleDialog, AFontTheDialogDoesNotOfferIsRefused) {
  TNoteStyleDialog dialog(300, "", nullptr, kDefaultNote);
  // Sizes are limited to 6 to 14 points.
  host::win::PrepareFontAnswer(host::win::FontAnswer{"Arial", 20, false, false});
  RunDialog(dialog, {[](HWND h) { Click(h, 402); }, [](HWND h) { Click(h, 415); }});
  EXPECT_EQ(dialog.result.fSize, 10);
}

// The reference lines run from 1 pixel above the sample's bottom edge
// downwards, past it: the sample's class draws with its parent's clipping
// (CS_PARENTDC), so every line shows, below the sample too.
TEST(NoteStyleDialog, TheSamplesShowTheNoteColourAndTheReferenceLine) {
  struct Case {
    const char* type;
    const char* width;
    std::set<int> rows;  // the line rows, relative to the sample's bottom edge
  };
  // Traced through PaintLineSample: width 3 draws rows -1, 0 and +1. Double skips the second row,
  // so width 4 gives -1, +1 and +2, and width 1 or 2 gives -1. Width 0 draws nothing.
  const Case cases[] = {
      {"solid", "3", {-1, 0, 1}},     {"solid", "0", {}},          {"double", "2", {-1}},
      {"double", "1", {-1}},          {"double", "4", {-1, 1, 2}}, {"dashed", "1", {-1}},
      {"dotted", "4", {-1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.width);
    NoteStyle style = kDefaultNote;
    style.ltype = c.type;
    style.lwidth = c.width;
    TNoteStyleDialog dialog(300, "", nullptr, style);
    std::set<int> noteRows, lineRows;
    int bottom = 0;
    RunDialog(dialog, {[&](HWND h) {
                noteRows = RowsShowing(GetDlgItem(h, 303), RGB(0xFF, 0xFF, 0x99));
                // Four rows below the sample are included, because the thicker lines reach past
                // its bottom edge.
                lineRows = RowsShowing(GetDlgItem(h, 304), RGB(0x33, 0xCC, 0x33), 4);
                RECT r;
                GetClientRect(GetDlgItem(h, 304), &r);
                bottom = r.bottom;
                host::win::PressKey(VK_ESCAPE);
              }});
    EXPECT_FALSE(noteRows.empty());
    std::set<int> relative;
    // Rows are made relative to the sample's bottom, so the cases do not depend on its height.
    for (int y : lineRows) relative.insert(y - bottom);
    EXPECT_EQ(relative, c.rows);
  }
}

TEST(NoteStyleDialog, HelpOnAControlOpensItsContextPopUp) {
  host::win::ClearHelpLog();
  std::vector<std::string> opened;
  auto previous = host::win::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TNoteStyleDialog dialog(300, "help.html", nullptr, kDefaultNote);
  RunDialog(dialog, {[](HWND h) {
                       SetFocus(GetDlgItem(h, 402));
                       host::win::PressKey(VK_F1);
                     },
                     [](HWND) { host::win::PressKey(VK_ESCAPE); }});
  host::win::SetShellOpener(previous);
  EXPECT_EQ(opened, std::vector<std::string>{"file://help.html#context-300402"});
  auto log = host::win::HelpLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data, 300u * 1000 + 402);
}

}  // namespace
