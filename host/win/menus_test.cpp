// Popup menus: items, bad handles, and the messages of tracking a menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "host/win/clock.h"
#include "host/win/message_sequence_testing.h"
#include "host/win/window_testing.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace {

using host::win::testing::LoggedMessage;
using host::win::testing::MatchesSequence;

std::string TextAt(HMENU m, UINT pos) {
  char buf[64] = {};
  MENUITEMINFO mi;
  mi.fMask = MIIM_STRING | MIIM_FTYPE;
  mi.dwTypeData = buf;
  mi.cch = sizeof buf - 1;
  if (!GetMenuItemInfo(m, pos, TRUE, &mi)) return "<none>";
  return (mi.fType & MFT_SEPARATOR) ? "-" : buf;
}

// GetMenuItemCount is called each round, so a dead handle (-1) gives an empty list.
std::vector<std::string> AllTexts(HMENU m) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(m); ++i) out.push_back(TextAt(m, static_cast<UINT>(i)));
  return out;
}

TEST(MenuItems, InsertByPositionAndCommandDeleteAndInfo) {
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(IsMenu(m));
  AppendMenu(m, MF_STRING, 10, "Back");
  AppendMenu(m, MF_SEPARATOR, 0, "");
  AppendMenu(m, MF_STRING, 11, "Select all");
  // The list grows as [Back, -, Select all], then Textmark at 0, Delete textmark at 3 before
  // Select all, a separator at 4, and by command before 11, giving the list checked below.
  ASSERT_TRUE(InsertMenu(m, 0, MF_BYPOSITION | MF_STRING, 1981, "Textmark"));
  MENUITEMINFO mi;
  mi.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
  mi.wID = 1985;
  mi.fState = MFS_GRAYED;
  char text[] = "Delete textmark";
  mi.dwTypeData = text;
  ASSERT_TRUE(InsertMenuItem(m, 3, TRUE, &mi));
  MENUITEMINFO sep;
  // InsertMenuItem keeps the id given to a separator; the case for item 4 checks it and deleting
  // 1988 relies on it.
  sep.fMask = MIIM_ID | MIIM_FTYPE;
  sep.fType = MFT_SEPARATOR;
  sep.wID = 1988;
  ASSERT_TRUE(InsertMenuItem(m, 4, TRUE, &sep));
  ASSERT_TRUE(InsertMenu(m, 11, MF_BYCOMMAND | MF_STRING, 12, "Before select all"));
  EXPECT_EQ(AllTexts(m), (std::vector<std::string>{"Textmark", "Back", "-", "Delete textmark", "-",
                                                   "Before select all", "Select all"}));
  // The separator at 2 came from AppendMenu with id 0.
  struct Case {
    UINT item;
    UINT type, state, id;
  } cases[] = {{0, MFT_STRING, 0, 1981},
               {2, MFT_SEPARATOR, 0, 0},
               {3, MFT_STRING, MFS_GRAYED, 1985},
               {4, MFT_SEPARATOR, 0, 1988}};
  for (auto& c : cases) {
    MENUITEMINFO got;
    got.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfo(m, c.item, TRUE, &got)) << c.item;
    EXPECT_EQ(got.fType, c.type) << c.item;
    EXPECT_EQ(got.fState, c.state) << c.item;
    EXPECT_EQ(got.wID, c.id) << c.item;
  }
  // Deleting by command, separators included; a missing command is an error.
  for (UINT cmd : {1981u, 1982u, 1985u, 1986u, 1988u}) DeleteMenu(m, cmd, MF_BYCOMMAND);
  // 1982 and 1986 do not exist; 1988 removes the second separator, while the one with id 0 stays.
  EXPECT_EQ(AllTexts(m),
            (std::vector<std::string>{"Back", "-", "Before select all", "Select all"}));
  SetLastError(0);
  EXPECT_FALSE(DeleteMenu(m, 4242, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
  // Position 99 is past the four remaining items.
  EXPECT_FALSE(GetMenuItemInfo(m, 99, TRUE, &mi));
  // Back was enabled, so the previous bits are 0.
  EXPECT_EQ(EnableMenuItem(m, 10, MF_BYCOMMAND | MF_GRAYED), 0u);
  EXPECT_EQ(GetMenuState(m, 10, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(m, 4242, MF_BYCOMMAND), static_cast<UINT>(-1));
  // A submenu goes with its menu; commands inside it are found from the top.
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 50, "Inner");
  // More lands at position 4, after the four remaining items.
  AppendMenu(m, MF_POPUP, HandleValue(sub), "More");
  EXPECT_EQ(GetMenuString(m, 50, MF_BYCOMMAND), "Inner");
  EXPECT_EQ(GetSubMenu(m, 4), sub);
  // A popup item has no command, so -1.
  EXPECT_EQ(GetMenuItemID(m, 4), static_cast<UINT>(-1));
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(IsMenu(m));
  EXPECT_FALSE(IsMenu(sub));
  // Dead handles.
  EXPECT_FALSE(DestroyMenu(m));
  EXPECT_EQ(GetMenuItemCount(m), -1);
  EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  // sub died with m, so a popup item pointing at it is refused.
  EXPECT_FALSE(
      InsertMenu(CreatePopupMenu(), 0, MF_BYPOSITION | MF_POPUP, HandleValue(sub), "dead"));
  // A dead menu is refused before the owner is checked.
  EXPECT_FALSE(TrackPopupMenu(m, 0, 0, 0, 0, nullptr, nullptr));
}

// The wParam of WM_MENUSELECT: the item and its MF_ flags.
WPARAM Select(UINT item, UINT flags) {
  return MAKEWPARAM(static_cast<WORD>(item), static_cast<WORD>(flags));
}

// The page window of the browser, with the context-menu logic of a hook that
// records the last highlighted command, discards it on WM_NCHITTEST and
// carries it out by a 111 ms timer after the menu has closed.
struct PageWindow {
  std::vector<std::string> log;
  // The same messages with their wParam.
  std::vector<LoggedMessage> messages;
  // Counts open popups: up on each WM_INITMENUPOPUP, down on each WM_UNINITMENUPOPUP.
  int depth = 0;
  // Positive is the last highlighted command, negative a command waiting for the timer, 0 none.
  int choice = 0;
  std::vector<int> executed;
  HWND hwnd = nullptr;
  // binding is declared before proc, so it is built first; proc is the procedure SetUp registers
  // for the class.
  WndProcBinding binding{this, &PageWindow::Proc};
  WNDPROC proc = BindWndProc(&binding);

  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* p = static_cast<PageWindow*>(self);
    // Only these messages go into messages, so sequences compare without other traffic.
    static const UINT kLogged[] = {WM_INITMENU,        WM_INITMENUPOPUP, WM_MENUSELECT,
                                   WM_UNINITMENUPOPUP, WM_NCHITTEST,     WM_COMMAND,
                                   WM_ENTERMENULOOP,   WM_EXITMENULOOP};
    if (std::find(std::begin(kLogged), std::end(kLogged), msg) != std::end(kLogged))
      p->messages.push_back({h, msg, w});
    switch (msg) {
      case WM_INITMENUPOPUP:
        p->log.push_back("init " + std::to_string(GetMenuItemCount(HandleFromValue<HMENU>(w))));
        // A new popup forgets the choice; this drops the position a popup item's highlight
        // reported, such as 3 for Encoding.
        p->choice = 0;
        p->depth++;
        return 0;
      case WM_MENUSELECT:
        p->log.push_back("select " + std::to_string(LOWORD(w)) + "/" + std::to_string(HIWORD(w)));
        // The final WM_MENUSELECT has low word 0 and so keeps the choice.
        if (LOWORD(w)) p->choice = LOWORD(w);
        break;
      case WM_UNINITMENUPOPUP:
        p->log.push_back("uninit");
        p->depth--;
        // Only when the outermost menu closes does a choice arm the 111 ms timer, negated so a
        // later hit test cannot discard it.
        if (p->choice > 0 && p->depth == 0) {
          p->choice = -p->choice;
          SetTimer(h, 99999, 111, nullptr);
        }
        break;
      case WM_NCHITTEST:
        p->log.push_back("hittest");
        // Discards only a choice that is not yet waiting for the timer.
        if (p->choice > 0) p->choice = 0;
        break;
      case WM_TIMER:
        if (w == 99999) {
          KillTimer(h, 99999);
          // choice is negative here, so its negation is the command.
          p->executed.push_back(-p->choice);
          p->choice = 0;
        }
        return 0;
      case WM_COMMAND:
        p->log.push_back("command " + std::to_string(w));
        return 0;
      case WM_ENTERMENULOOP:
      case WM_EXITMENULOOP:
        p->log.push_back(msg == WM_ENTERMENULOOP ? "enter" : "exit");
        return 0;
    }
    return DefWindowProc(h, msg, w, l);
  }
};

// Each test gets a visible page window at (100, 100), 400 by 300, and the menu Textmark, Note, a
// separator, Encoding (a popup at position 3 holding Encoding A) and the grayed Delete annotation.
class MenuTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 30));
    WNDCLASS wc;
    wc.lpfnWndProc = page.proc;
    wc.lpszClassName = "MenuPage";
    RegisterClass(&wc);
    page.hwnd = CreateWindowEx(0, "MenuPage", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
    menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 1981, "Textmark");
    AppendMenu(menu, MF_STRING, 1982, "Note");
    AppendMenu(menu, MF_SEPARATOR | MF_BYCOMMAND, 1988, "");
    sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 2001, "Encoding A");
    AppendMenu(menu, MF_POPUP, HandleValue(sub), "Encoding");
    AppendMenu(menu, MF_STRING | MF_GRAYED, 1986, "Delete annotation");
    // Messages and records from setting up are cleared so each test's expectations start at the
    // tracking.
    host::win::PumpMessages();
    page.log.clear();
    page.messages.clear();
    host::win::ClearMenuLog();
  }
  void TearDown() override {
    // The driver is per thread, so it is reset for the tests run after this one.
    host::win::SetMenuDriver(nullptr);
    DestroyMenu(menu);
    DestroyWindow(page.hwnd);
    UnregisterClass("MenuPage", nullptr);
    UnbindWndProc(page.proc);
    host::win::UseRealClock();
  }
  // Tracks at (150, 150), delivers the posted WM_COMMAND, then advances timers 200 ms, past the
  // page's 111 ms timer, so a waiting choice is executed.
  void Run(host::win::MenuDriver driver) {
    host::win::SetMenuDriver(std::move(driver));
    ASSERT_TRUE(TrackPopupMenu(menu, 0, 150, 150, 0, page.hwnd, nullptr));
    host::win::PumpMessages();
    host::win::AdvanceTimers(std::chrono::milliseconds(200));
  }
  PageWindow page;
  HMENU menu = nullptr, sub = nullptr;
};

TEST_F(MenuTracking, ChosenItemArrivesAfterTheMenuHasClosed) {
  Run([](host::win::MenuSession& s) {
    EXPECT_EQ(s.Items(), (std::vector<std::u16string>{u"Textmark", u"Note", u"-", u"Encoding",
                                                      u"Delete annotation"}));
    EXPECT_EQ(s.Grayed(), (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(s.Highlight(u"Note"));
    EXPECT_TRUE(s.Highlight(u"Textmark"));
    // Choosing the highlighted item moves no highlight: no second WM_MENUSELECT.
    EXPECT_TRUE(s.Choose(u"Textmark"));
    EXPECT_FALSE(s.Highlight(u"Note"));  // closed
  });
  // Note sets the choice to 1982, Textmark to 1981, the single uninit at depth 0 makes it -1981,
  // the closing select keeps it, and the timer executes 1981.
  HWND h = page.hwnd;
  EXPECT_TRUE(MatchesSequence(page.messages,
                              {
                                  {"enter", h, WM_ENTERMENULOOP},
                                  {"init", h, WM_INITMENU, HandleValue(menu)},
                                  {"init the menu", h, WM_INITMENUPOPUP, HandleValue(menu)},
                                  {"highlight Note", h, WM_MENUSELECT, Select(1982, MF_HILITE)},
                                  {"highlight Textmark", h, WM_MENUSELECT, Select(1981, MF_HILITE)},
                                  {"uninit", h, WM_UNINITMENUPOPUP, HandleValue(menu)},
                                  {"closed", h, WM_MENUSELECT, Select(0, 0xFFFF)},
                                  {"exit", h, WM_EXITMENULOOP},
                                  {"command", h, WM_COMMAND, 1981},
                              }));
  EXPECT_EQ(page.executed, (std::vector<int>{1981}));
  auto log = host::win::MenuLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].chosen, 1981u);
  EXPECT_TRUE(log[0].expected);
}

TEST_F(MenuTracking, SubmenuOpensWithItsOwnInitAndEachCloses) {
  Run([](host::win::MenuSession& s) {
    EXPECT_TRUE(s.Open(u"Encoding"));
    EXPECT_EQ(s.Items(), (std::vector<std::u16string>{u"Encoding A"}));
    EXPECT_TRUE(s.Choose(u"Encoding A"));
  });
  HWND h = page.hwnd;
  // The Encoding highlight reports position 3 with MF_POPUP; the submenu's init resets the page's
  // choice before Encoding A gives 2001, and the uninits come innermost first.
  EXPECT_TRUE(MatchesSequence(
      page.messages, {
                         {"enter", h, WM_ENTERMENULOOP},
                         {"init", h, WM_INITMENU, HandleValue(menu)},
                         {"init the menu", h, WM_INITMENUPOPUP, HandleValue(menu)},
                         {"highlight Encoding", h, WM_MENUSELECT, Select(3, MF_HILITE | MF_POPUP)},
                         {"init the submenu", h, WM_INITMENUPOPUP, HandleValue(sub)},
                         {"highlight Encoding A", h, WM_MENUSELECT, Select(2001, MF_HILITE)},
                         {"uninit the submenu", h, WM_UNINITMENUPOPUP, HandleValue(sub)},
                         {"uninit the menu", h, WM_UNINITMENUPOPUP, HandleValue(menu)},
                         {"closed", h, WM_MENUSELECT, Select(0, 0xFFFF)},
                         {"exit", h, WM_EXITMENULOOP},
                         {"command", h, WM_COMMAND, 2001},
                     }));
}

TEST_F(MenuTracking, HitTestBetweenHighlightAndCloseDiscardsTheChoice) {
  struct Case {
    const char* name;
    bool moveOverPage;
    std::vector<int> executed;
  } cases[] = {{"highlight only", false, {1982}}, {"pointer over the page", true, {}}};
  for (auto& c : cases) {
    // The fixture is set up once for both runs, so executed is cleared per case.
    page.executed.clear();
    Run([&](host::win::MenuSession& s) {
      s.Highlight(u"Note");
      if (c.moveOverPage) s.MoveMouse(300, 300);
      s.Cancel();
    });
    EXPECT_EQ(page.executed, c.executed) << c.name;
  }
}

TEST_F(MenuTracking, GrayedItemCannotBeChosenAndNoDriverIsUnexpected) {
  Run([](host::win::MenuSession& s) {
    // The grayed item is highlighted but refused; the unknown text is refused without any message.
    EXPECT_FALSE(s.Choose(u"Delete annotation"));
    EXPECT_FALSE(s.Choose(u"No such item"));
    s.Cancel();
  });
  EXPECT_EQ(std::count(page.log.begin(), page.log.end(), "command 1986"), 0);
  // No driver: the menu closes at once with nothing chosen, and its record is marked unexpected.
  Run(nullptr);
  auto log = host::win::MenuLog();
  // One record per tracking, since SetUp cleared the log.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[1].expected);
  EXPECT_EQ(log[1].chosen, 0u);
  // With TPM_RETURNCMD the command is the answer and nothing is posted.
  host::win::SetMenuDriver([](host::win::MenuSession& s) { s.Choose(u"Note"); });
  page.log.clear();
  // The return value is the command 1982, and the pump that follows delivers no WM_COMMAND.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, page.hwnd, nullptr), 1982);
  host::win::PumpMessages();
  EXPECT_EQ(std::count(page.log.begin(), page.log.end(), "command 1982"), 0);
}

TEST_F(MenuTracking, AnOpenMenuShowsAtThePointAsAWindowThatNeverTakesTheActivation) {
  // The page is made foreground first, so the check inside the driver shows the menu windows did
  // not take it.
  SetForegroundWindow(page.hwnd);
  HWND menuWindow = nullptr, submenuWindow = nullptr;
  RECT menuRect{}, submenuRect{};
  std::string menuClass, submenuClass;
  host::win::SetMenuDriver([&](host::win::MenuSession& s) {
    // (155, 155) lies inside a menu placed with its corner at (150, 150).
    menuWindow = WindowFromPoint(POINT{155, 155});
    menuClass = GetClassName(menuWindow);
    GetWindowRect(menuWindow, &menuRect);
    s.Open(u"Encoding");
    // A point right of the menu's frame, where the submenu opened beside Encoding is looked for.
    submenuWindow = WindowFromPoint(POINT{menuRect.right + 5, menuRect.top + 65});
    submenuClass = GetClassName(submenuWindow);
    GetWindowRect(submenuWindow, &submenuRect);
    EXPECT_EQ(GetForegroundWindow(), page.hwnd);
    s.Cancel();
  });
  ASSERT_TRUE(TrackPopupMenu(menu, 0, 150, 150, 0, page.hwnd, nullptr));
  EXPECT_EQ(menuClass, "#32768");
  EXPECT_EQ(menuRect.left, 150);
  EXPECT_EQ(menuRect.top, 150);
  // Four lines and a separator.
  EXPECT_EQ(menuRect.bottom - menuRect.top, 4 * 20 + 8 + 2);
  EXPECT_EQ(submenuClass, "#32768");
  EXPECT_NE(submenuWindow, menuWindow);
  EXPECT_LT(submenuRect.left, menuRect.right) << "beside its item, overlapping the frame";
  // Both windows are checked after TrackPopupMenu returned, when Close had destroyed them.
  EXPECT_FALSE(IsWindow(menuWindow)) << "gone with the menu";
  EXPECT_FALSE(IsWindow(submenuWindow));
  // Near the screen's corner the menu opens up and to the left of the point.
  const int right = GetSystemMetrics(SM_CXSCREEN) - 1, bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
  host::win::SetMenuDriver([&](host::win::MenuSession& s) {
    menuWindow = WindowFromPoint(POINT{right - 5, bottom - 5});
    menuClass = GetClassName(menuWindow);
    GetWindowRect(menuWindow, &menuRect);
    s.Cancel();
  });
  menuClass.clear();
  // Tracked at the screen's last pixel, the menu is moved so its bottom right corner lands on that
  // point.
  ASSERT_TRUE(TrackPopupMenu(menu, 0, right, bottom, 0, page.hwnd, nullptr));
  EXPECT_EQ(menuClass, "#32768");
  EXPECT_EQ(menuRect.bottom, bottom);
  EXPECT_EQ(menuRect.right, right);
}

}  // namespace
