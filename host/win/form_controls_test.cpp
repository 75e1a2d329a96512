// The controls forms are laid out with: the tab control, panels, bevels, and push buttons' clicks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/tab_control.h"
#include "platform/window.h"

namespace {

using host::win::PumpMessages;

// A top-level window recording the commands and notifications that reach it.
struct NotifyRecorder {
  // Each entry is "command <id> <code>", "down", "up" or "notify <id> <code>", in arrival order;
  // the tests compare the whole sequence, so any extra message fails them.
  std::vector<std::string> log;
  // Returned for TCN_SELCHANGING; a nonzero answer refuses the change, as the "the parent refuses"
  // case does with 1.
  LRESULT answerSelChanging = 0;
  HWND hwnd = nullptr;
  // binding must come before proc: members are initialised in declaration order and proc is built
  // from &binding.
  WndProcBinding binding{this, &NotifyRecorder::Proc};
  WNDPROC proc = BindWndProc(&binding);

  // Registers the class with COLOR_BTNFACE + 1 as its background, the system colour index plus one
  // that class brushes may carry, and shows a 400 x 300 popup at screen position (40, 40).
  NotifyRecorder() {
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "FormControlsRecorder";
    wc.hbrBackground = HandleFromValue<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "FormControlsRecorder", "", WS_POPUP | WS_VISIBLE, 40, 40, 400, 300,
                          nullptr, nullptr, nullptr, nullptr);
  }
  // The window goes first, while its class and bound procedure still exist, since destroying it
  // still delivers messages through proc.
  ~NotifyRecorder() {
    DestroyWindow(hwnd);
    UnregisterClass("FormControlsRecorder", nullptr);
    UnbindWndProc(proc);
  }
  // WM_COMMAND is logged as control id (low word) and notification code (high word), so a
  // push-button click from id 42 reads "command 42 0". Only TCN_SELCHANGING is answered here;
  // every other message, logged or not, still goes on to DefWindowProc.
  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* r = static_cast<NotifyRecorder*>(self);
    if (msg == WM_COMMAND)
      r->log.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
      r->log.push_back(msg == WM_LBUTTONDOWN ? "down" : "up");
    if (msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<const NMHDR*>(l);
      r->log.push_back("notify " + std::to_string(hdr->idFrom) + " " + std::to_string(hdr->code));
      if (hdr->code == TCN_SELCHANGING) return r->answerSelChanging;
    }
    return DefWindowProc(h, msg, w, l);
  }
};

// The RECT carries left, top, width and height, not right and bottom: {8, 8, 300, 200} makes a 300
// x 200 child at (8, 8). The control id travels in the menu-handle argument.
HWND Child(const char* cls, const char* text, DWORD style, RECT r, HWND parent, int id) {
  return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right,
                        r.bottom, parent, HandleFromValue<HMENU>(static_cast<std::uintptr_t>(id)),
                        nullptr, nullptr);
}

HWND MakeTabs(HWND parent, DWORD style) {
  // Id 5 is the one kChanging and kChanged expect in "notify 5 ...".
  HWND tabs = Child(WC_TABCONTROL, "", style, {8, 8, 300, 200}, parent, 5);
  for (const char* text : {"Styles", "System", "More"}) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    // Index 99 lies past the end, so each tab is appended, giving Styles, System, More in that
    // order.
    SendMessage(tabs, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&item));
  }
  return tabs;
}

// The control reports the item rectangle in its own client coordinates; its centre is converted to
// screen coordinates, the form in which the clicks and moves below are given.
POINT TabCentre(HWND tabs, int index) {
  RECT r{};
  SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tabs, &p);
  return p;
}

// Paints everything pending first so the pixels read are current, then scans row by row and stops
// at the first pixel the predicate accepts; an empty area answers false.
bool Shows(HWND h, RECT area, const std::function<bool(COLORREF)>& wanted) {
  host::win::PaintAll();
  HDC dc = GetDC(h);
  bool found = false;
  for (int y = area.top; y < area.bottom && !found; ++y)
    for (int x = area.left; x < area.right && !found; ++x) found = wanted(GetPixel(dc, x, y));
  ReleaseDC(h, dc);
  return found;
}

bool ShowsColour(HWND h, RECT area, COLORREF color) {
  return Shows(h, area, [color](COLORREF c) { return c == color; });
}

// Text is smoothed: a text in the (dark blue) highlight colour shows as
// pixels clearly bluer than they are red, where black text shows only greys.
bool ShowsHighlightedText(HWND h, RECT area) {
  // With the highlight at RGB(0, 0, 128), a fully covered pixel has blue 128 against red 0 and
  // passes the 0x30 margin; a grey has equal red and blue and never does.
  return Shows(h, area, [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x30; });
}

const std::string kChanging = "notify 5 " + std::to_string(TCN_SELCHANGING);
const std::string kChanged = "notify 5 " + std::to_string(TCN_SELCHANGE);

// Adjacent tabs share an edge, the first tab's right being the second's left, and asking for index
// 3, one past the last, must fail.
TEST(TabControl, TheFirstTabIsSelectedAndTabsKeepTheirOrderAndText) {
  NotifyRecorder parent;
  HWND tabs = MakeTabs(parent.hwnd, 0);
  EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
  char text[16] = {};
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(text, "System");
  // Renames tab 0 through the same TCITEM, then reads it back into the buffer.
  item.pszText = const_cast<char*>("Stile");
  SendMessage(tabs, TCM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  item.pszText = text;
  SendMessage(tabs, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Stile");
  EXPECT_FALSE(SendMessage(tabs, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&item)));
  RECT first{}, second{};
  SendMessage(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(first.right, second.left);
  EXPECT_GT(first.right, first.left);
}

// Each case gives the parent's answer to TCN_SELCHANGING, an action, the selection expected
// afterwards and the exact notifications the parent must see; changes by click or key are asked
// and told, while TCM_SETCURSEL sends nothing.
TEST(TabControl, PersonChangesAreAskedAndToldSetCurSelTellsNothing) {
  struct Case {
    const char* name;
    LRESULT refuse;
    std::function<void(HWND)> act;
    int selected;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"click on another tab",
       0,
       [](HWND t) {
         POINT p = TabCentre(t, 1);
         host::win::ClickAt(p.x, p.y);
       },
       1,
       {kChanging, kChanged}},
      {"the parent refuses",
       1,
       [](HWND t) {
         // With the parent refusing, clicking tab 2 logs only the question and the selection stays
         // on tab 0.
         POINT p = TabCentre(t, 2);
         host::win::ClickAt(p.x, p.y);
       },
       0,
       {kChanging}},
      {"click on the selected tab",
       0,
       [](HWND t) {
         POINT p = TabCentre(t, 0);
         host::win::ClickAt(p.x, p.y);
       },
       0,
       {}},
      {"right arrow with the focus",
       0,
       [](HWND t) {
         // The arrow key goes to the window with the focus, so the control must have it first.
         SetFocus(t);
         host::win::PressKey(VK_RIGHT);
       },
       1,
       {kChanging, kChanged}},
      {"left arrow on the first tab",
       0,
       [](HWND t) {
         SetFocus(t);
         // From the first tab a left arrow has nowhere to go, so nothing is asked or told.
         host::win::PressKey(VK_LEFT);
       },
       0,
       {}},
      {"set by the program", 0, [](HWND t) { SendMessage(t, TCM_SETCURSEL, 2, 0); }, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh parent and control per case, so no selection or log carries over.
    NotifyRecorder parent;
    parent.answerSelChanging = c.refuse;
    HWND tabs = MakeTabs(parent.hwnd, 0);
    PumpMessages();
    // Creating the control may itself cause messages; pumping and clearing leaves only what the
    // action causes.
    parent.log.clear();
    c.act(tabs);
    PumpMessages();
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), c.selected);
    EXPECT_EQ(parent.log, c.log);
  }
}

TEST(TabControl, HotTrackingShowsTheTabUnderThePointerInTheHighlightColour) {
  // The pointer makes tab 1 the hot item in both styles; only with TCS_HOTTRACK is it drawn in the
  // highlight colour.
  for (DWORD style : {DWORD{0}, TCS_HOTTRACK}) {
    SCOPED_TRACE(style ? "hot tracking" : "plain");
    NotifyRecorder parent;
    HWND tabs = MakeTabs(parent.hwnd, style);
    RECT second{};
    SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    // ShowsHighlightedText depends on the highlight being this dark blue.
    ASSERT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    EXPECT_FALSE(ShowsHighlightedText(tabs, second));
    POINT p = TabCentre(tabs, 1);
    host::win::MoveMouseTo(p.x, p.y);
    PumpMessages();
    EXPECT_EQ(SendMessage(tabs, TCM_GETHOTITEM, 0, 0), 1);
    EXPECT_EQ(ShowsHighlightedText(tabs, second), style == TCS_HOTTRACK);
    RECT first{};
    SendMessage(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    EXPECT_FALSE(ShowsHighlightedText(tabs, first));
    // Leaving the control puts the tab back, also when no move lands on it again.
    RECT whole;
    GetWindowRect(tabs, &whole);
    // Five pixels beyond the control's lower-right corner, outside it.
    host::win::MoveMouseTo(whole.right + 5, whole.bottom + 5);
    PumpMessages();
    EXPECT_EQ(SendMessage(tabs, TCM_GETHOTITEM, 0, 0), -1);
    EXPECT_FALSE(ShowsHighlightedText(tabs, second));
    // Coming back checks that tracking starts again after a leave was seen.
    host::win::MoveMouseTo(p.x, p.y);
    PumpMessages();
    EXPECT_EQ(SendMessage(tabs, TCM_GETHOTITEM, 0, 0), 1) << "tracked again after a leave";
    host::win::MoveMouseTo(whole.right + 5, whole.bottom + 5);
    PumpMessages();
    EXPECT_EQ(SendMessage(tabs, TCM_GETHOTITEM, 0, 0), -1);
  }
}

// The button sits inside the panel, yet its click must reach the form as exactly one WM_COMMAND
// with id 42 and code 0.
TEST(Panel, PassesItsControlsCommandsToTheWindowThatLaidItOut) {
  NotifyRecorder form;
  HWND panel = Child(WC_PANEL, "", WS_EX_CONTROLPARENT, {10, 10, 200, 150}, form.hwnd, 1);
  HWND button = Child(WC_BUTTON, "Press", BS_PUSHBUTTON, {10, 10, 100, 25}, panel, 42);
  PumpMessages();
  RECT r;
  GetWindowRect(button, &r);
  host::win::ClickAt(r.left + 5, r.top + 5);
  PumpMessages();
  EXPECT_EQ(form.log, std::vector<std::string>{"command 42 0"});
  // The panel's surface is the colour of button faces.
  RECT inside{150, 100, 190, 140};
  // The area lies in the panel's lower-right part, clear of the button at (10, 10) to (110, 35);
  // this RECT is a true left, top, right, bottom.
  EXPECT_TRUE(ShowsColour(panel, inside, GetSysColor(COLOR_BTNFACE)));
}

// A click in the middle row of the bevel must reach the form as a button down and up, so the bevel
// lets clicks through.
TEST(Bevel, DrawsItsSunkenOrRaisedLineAndLetsClicksThrough) {
  struct Case {
    const char* name;
    DWORD style;
    int row1, row2;  // rows of the two lines in a 9-pixel-high bevel
    int colour1, colour2;
  };
  const Case cases[] = {
      {"sunken bottom line", BVS_BOTTOMLINE, 7, 8, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
      {"raised bottom line", BVS_BOTTOMLINE | BVS_RAISED, 7, 8, COLOR_BTNHIGHLIGHT,
       COLOR_BTNSHADOW},
      {"sunken top line", BVS_TOPLINE, 0, 1, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotifyRecorder form;
    // 225 wide and 9 high at (8, 112) in the form's client area.
    HWND bevel = Child(WC_BEVEL, "", c.style, {8, 112, 225, 9}, form.hwnd, 3);
    host::win::PaintAll();
    HDC dc = GetDC(bevel);
    EXPECT_EQ(GetPixel(dc, 100, c.row1), GetSysColor(c.colour1));
    EXPECT_EQ(GetPixel(dc, 100, c.row2), GetSysColor(c.colour2));
    // Row 4, between the two line pairs, shows the face colour in every case.
    EXPECT_EQ(GetPixel(dc, 100, 4), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(bevel, dc);
    POINT p{100, 4};
    ClientToScreen(bevel, &p);
    host::win::ClickAt(p.x, p.y);
    PumpMessages();
    EXPECT_EQ(form.log, (std::vector<std::string>{"down", "up"}));
  }
}

// (70, 70) lies inside all three windows: the form spans (40, 40) to (440, 340), other ends at
// (140, 140), owned starts at (60, 60). Owned was created after the form became topmost and must
// be on top of both.
TEST(TopLevelWindows, AWindowOwnedByATopmostOneIsTopmostAndAboveIt) {
  NotifyRecorder form;
  SetWindowPos(form.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HWND other = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 40, 40, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  HWND owned = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 60, 60, 100, 100, form.hwnd,
                              nullptr, nullptr, nullptr);
  EXPECT_TRUE(GetWindowLong(owned, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLong(other, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(WindowFromPoint(POINT{70, 70}), owned);
  DestroyWindow(owned);
  DestroyWindow(other);
}

// After a full paint the control has no update region; a new caption must give it one again. Each
// control is destroyed before the next, so id 9 is reused.
TEST(Captions, ANewCaptionOfAButtonOrLabelIsRepainted) {
  NotifyRecorder form;
  for (const char* cls : {WC_BUTTON, WC_STATIC}) {
    SCOPED_TRACE(cls);
    HWND h = Child(cls, "Cancel", 0, {20, 20, 100, 25}, form.hwnd, 9);
    host::win::PaintAll();
    RECT update{};
    ASSERT_FALSE(GetUpdateRect(h, &update, FALSE));
    SetWindowText(h, "Abbrechen");
    EXPECT_TRUE(GetUpdateRect(h, &update, FALSE));
    DestroyWindow(h);
  }
}

// Each button starts disabled, is enabled and then disabled again; after a full paint clears it,
// each change must leave an update region.
TEST(Buttons, EnablingOrDisablingRepaintsTheButton) {
  NotifyRecorder form;
  for (DWORD style : {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX}) {
    SCOPED_TRACE(style);
    HWND h = Child(WC_BUTTON, "Apply", style | WS_DISABLED, {20, 20, 100, 25}, form.hwnd, 9);
    for (BOOL enable : {TRUE, FALSE}) {
      host::win::PaintAll();
      RECT update{};
      ASSERT_FALSE(GetUpdateRect(h, &update, FALSE));
      EnableWindow(h, enable);
      EXPECT_TRUE(GetUpdateRect(h, &update, FALSE)) << (enable ? "enabled" : "disabled");
    }
    DestroyWindow(h);
  }
}

// Two clicks in a row on the same spot must each give their own WM_COMMAND.
TEST(PushButton, AQuickSecondClickIsASecondClick) {
  NotifyRecorder form;
  HWND button = Child(WC_BUTTON, "Again", BS_PUSHBUTTON, {20, 20, 100, 25}, form.hwnd, 7);
  PumpMessages();
  RECT r;
  GetWindowRect(button, &r);
  host::win::ClickAt(r.left + 10, r.top + 10);
  host::win::ClickAt(r.left + 10, r.top + 10);
  PumpMessages();
  EXPECT_EQ(form.log, (std::vector<std::string>{"command 7 0", "command 7 0"}));
}

}  // namespace
