// The host's controls: multi-line edit, toolbar, tooltip, and modal boxes as windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/win/clock.h"
#include "host/win/message_sequence_testing.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/modal.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

using host::win::PumpMessages;
using host::win::testing::LoggedMessage;
using host::win::testing::MatchesSequence;

// A parent window that records the WM_COMMAND and WM_NOTIFY it gets, and
// answers notifications from a table.
struct Parent {
  // Records "command <id> <code>" and "notify <code> <item>" with codes in decimal, so tests
  // compare whole strings.
  std::vector<std::string> log;
  // The WM_COMMAND messages, each under the control that sent it.
  std::vector<LoggedMessage> commands;
  // Replies by notification code when onNotify is unset. Codes not in the table are answered 0.
  std::map<int, LRESULT> notifyAnswers;
  // When set, it answers every notification and the table is ignored.
  std::function<LRESULT(const NMTOOLBAR&)> onNotify;
  HWND hwnd = nullptr;
  // proc is built from binding, so binding must stay declared above it.
  WndProcBinding binding{this, &Parent::Proc};
  WNDPROC proc = BindWndProc(&binding);

  // A 400 by 300 pop-up at screen (50, 50). The tooltip test adds 50 to client points to get
  // screen points.
  Parent() {
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "ControlsParent";
    wc.hbrBackground = HandleFromValue<HBRUSH>(6);
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "ControlsParent", "", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
  }
  // The window is destroyed before its class and procedure binding are released.
  ~Parent() {
    DestroyWindow(hwnd);
    UnregisterClass("ControlsParent", nullptr);
    UnbindWndProc(proc);
  }
  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* p = static_cast<Parent*>(self);
    if (msg == WM_COMMAND) {
      p->log.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
      // A WM_COMMAND's lParam is the sending control, so sequences can check who sent each
      // notification.
      p->commands.push_back({HandleFromValue<HWND>(static_cast<std::uintptr_t>(l)), msg, w});
    }
    if (msg == WM_NOTIFY) {
      // Each WM_NOTIFY is read as an NMTOOLBAR, and its code and iItem are logged before any
      // answer is chosen.
      auto* nm = reinterpret_cast<const NMTOOLBAR*>(l);
      p->log.push_back("notify " + std::to_string(nm->hdr.code) + " " + std::to_string(nm->iItem));
      if (p->onNotify) return p->onNotify(*nm);
      auto it = p->notifyAnswers.find(nm->hdr.code);
      return it == p->notifyAnswers.end() ? 0 : it->second;
    }
    return DefWindowProc(h, msg, w, l);
  }
};

// The WM_COMMAND wParam of a control's notification.
WPARAM Code(WORD id, WORD notification) { return MAKEWPARAM(id, notification); }

// ---- Edit ----------------------------------------------------------------------------

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A multi-line, auto-scrolling edit with ID 7. It gets focus so typed keys reach it. The logs
    // are cleared so setup focus notifications do not count.
    edit = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0,
                          0, 200, 60, parent.hwnd, HandleFromValue<HMENU>(7), nullptr, nullptr);
    SetFocus(edit);
    PumpMessages();
    parent.log.clear();
    parent.commands.clear();
  }
  void Type(std::u16string_view text) {
    // Pumping afterwards delivers the notifications before the test checks them.
    host::win::TypeText(text);
    PumpMessages();
  }
  Parent parent;
  HWND edit = nullptr;
};

TEST_F(EditTest, TypingNotifiesTheParentAndStopsAtTheLimit) {
  // Limits typed text to 5 characters.
  SendMessage(edit, EM_LIMITTEXT, 5, 0);
  Type(u"ab");
  // Each character gives EN_UPDATE then EN_CHANGE, in that order.
  EXPECT_TRUE(
      MatchesSequence(parent.commands, {
                                           {"a EN_UPDATE", edit, WM_COMMAND, Code(7, EN_UPDATE)},
                                           {"a EN_CHANGE", edit, WM_COMMAND, Code(7, EN_CHANGE)},
                                           {"b EN_UPDATE", edit, WM_COMMAND, Code(7, EN_UPDATE)},
                                           {"b EN_CHANGE", edit, WM_COMMAND, Code(7, EN_CHANGE)},
                                       }));
  parent.log.clear();
  // "ab" plus "cde" reaches 5. "f" and "g" are refused, one EN_MAXTEXT each, hence the count of 2.
  Type(u"cdefg");
  EXPECT_EQ(GetWindowText(edit), "abcde");
  EXPECT_EQ(std::count(parent.log.begin(), parent.log.end(), "command 7 1281"), 2);  // EN_MAXTEXT
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
  // Text set by the program is not limited.
  SetWindowText(edit, "0123456789");
  EXPECT_EQ(GetWindowTextLength(edit), 10);
}

TEST_F(EditTest, SelectionCaretBackspaceAndLineEnds) {
  // A typed carriage return is stored as "\r\n", which makes two lines.
  Type(u"one\rtwo");
  EXPECT_EQ(GetWindowText(edit), "one\r\ntwo");
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
  SendMessage(edit, EM_SETSEL, 3, 5);  // the line end
  DWORD a = 0, b = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 5u);
  // The space replaces the selected line end, leaving "one two", 7 characters long. Selecting 0 to
  // -1 then ends at 7.
  Type(u" ");
  EXPECT_EQ(GetWindowText(edit), "one two");
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b, 7u);
  SetWindowText(edit, "ab\r\ncd");
  // The caret sits after "ab\r\n", at 4.
  SendMessage(edit, EM_SETSEL, 4, 4);
  Type(u"\b");  // removes the whole line end
  EXPECT_EQ(GetWindowText(edit), "abcd");
  SetWindowText(edit,
                "Gr\xfc\xdf"
                "e");  // code page text survives the round trip
  EXPECT_EQ(GetWindowText(edit),
            "Gr\xfc\xdf"
            "e");
  // The same text read as UTF-16 comes back converted from the code page.
  EXPECT_EQ(GetWindowTextW(edit), u"Grüße");
}

TEST_F(EditTest, CutCopyAndPasteByKeysAndMessagesWithinTheLimit) {
  // Presses Ctrl, presses and releases the key, releases Ctrl, then pumps so the edit acts before
  // the next step.
  auto chord = [&](BYTE key) {
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    PumpMessages();
  };
  Type(u"hello world");
  // Copies "world" (6 to 11), then pastes it at the start.
  SendMessage(edit, EM_SETSEL, 6, 11);
  chord('C');
  SendMessage(edit, EM_SETSEL, 0, 0);
  chord('V');
  EXPECT_EQ(GetWindowText(edit), "worldhello world");
  // Cut takes the selection away; nothing selected, nothing is cut.
  SendMessage(edit, EM_SETSEL, 5, 11);
  chord('X');
  EXPECT_EQ(GetWindowText(edit), "worldworld");
  SendMessage(edit, EM_SETSEL, 3, 3);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(GetWindowText(edit), "worldworld");
  // Pasting at the end of "worldworld" inserts the "hello " that was cut.
  SendMessage(edit, EM_SETSEL, 10, 10);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(GetWindowText(edit), "worldworldhello ");
  // Pasting stops at the limit like typing; a read-only field takes nothing.
  SendMessage(edit, EM_LIMITTEXT, 20, 0);
  // The text is 16 characters and the limit 20, so only "hell" of the 6-character clipboard fits.
  chord('V');
  EXPECT_EQ(GetWindowText(edit), "worldworldhello hell");
  // Ctrl+A selects everything and WM_CLEAR deletes it without touching the clipboard.
  chord('A');
  SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(GetWindowText(edit), "");
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  chord('V');
  EXPECT_EQ(GetWindowText(edit), "");
}

TEST_F(EditTest, FormattingRectWrapsAndTypingScrollsWithNotification) {
  // Narrows the formatting rectangle to 52 pixels wide. EM_GETRECT must give it back unchanged.
  RECT fmt{8, 6, 60, 60};
  SendMessage(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
  RECT got;
  SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got, fmt);
  // In that narrow rectangle the sentence wraps onto more than three lines.
  SetWindowText(edit, "several words that do not fit on one narrow line");
  EXPECT_GT(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
  SetWindowText(edit, "");
  parent.log.clear();
  // Eight lines overflow a 60-pixel control, so typing scrolls the first visible line past 0.
  Type(u"1\r2\r3\r4\r5\r6\r7\r8");
  EXPECT_GT(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_GE(std::count(parent.log.begin(), parent.log.end(), "command 7 1538"), 1);  // EN_VSCROLL
}

TEST_F(EditTest, FocusNotifications) {
  // A second edit, ID 8, placed below the first.
  HWND other = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 0, 70, 100, 20, parent.hwnd,
                              HandleFromValue<HMENU>(8), nullptr, nullptr);
  SetFocus(other);
  SetFocus(edit);
  // Each move sends the loser's EN_KILLFOCUS before the gainer's EN_SETFOCUS.
  EXPECT_TRUE(
      MatchesSequence(parent.commands, {
                                           {"7 loses", edit, WM_COMMAND, Code(7, EN_KILLFOCUS)},
                                           {"8 gains", other, WM_COMMAND, Code(8, EN_SETFOCUS)},
                                           {"8 loses", other, WM_COMMAND, Code(8, EN_KILLFOCUS)},
                                           {"7 gains", edit, WM_COMMAND, Code(7, EN_SETFOCUS)},
                                       }));
}

// ---- Toolbar -----------------------------------------------------------------------

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const StringResource strings[] = {{32366, "|Textmarker||"}, {32368, "|Note||"}};
    RegisterStringTable(module, strings, 2);
    // The owner window has the ControlsParent class, whose procedure is bound to the parent
    // object. Notifications sent to the owner therefore land in parent.log as well.
    owner = CreateWindowEx(0, "ControlsParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 40,
                           parent.hwnd, nullptr, nullptr, nullptr);
    // ID 40. CCS_ADJUSTABLE allows TB_CUSTOMIZE in the test below.
    toolbar = CreateWindowEx(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_ADJUSTABLE, 0, 0,
                             400, 36, parent.hwnd, HandleFromValue<HMENU>(40), nullptr, nullptr);
    // The browser's toolbar tells another window than its parent.
    SendMessage(toolbar, TB_SETPARENT, HandleValue(owner), 0);
    // Command 100 with no string (-1). Index 999 lies past the end and appends, which makes it the
    // first button of each test.
    TBBUTTON back{0, 100, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, -1};
    SendMessage(toolbar, TB_INSERTBUTTON, 999, reinterpret_cast<LPARAM>(&back));
  }
  // The string table is removed so that no other test finds it.
  void TearDown() override { UnregisterStringTable(module); }
  void Insert(int command, BYTE style, LPARAM stringId) {
    // The button's string index is whatever TB_ADDSTRING answers for the resource.
    TBBUTTON b{0,
               command,
               TBSTATE_ENABLED,
               style,
               {},
               0,
               SendMessage(toolbar, TB_ADDSTRING, HandleValue(module), stringId)};
    SendMessage(toolbar, TB_INSERTBUTTON, 999, reinterpret_cast<LPARAM>(&b));
  }
  // This handle only ties TB_ADDSTRING to the table registered in SetUp.
  HINSTANCE module = HandleFromValue<HINSTANCE>(0x7A000);
  Parent parent;
  HWND owner = nullptr, toolbar = nullptr;
};

TEST_F(ToolbarTest, SetParentAnswersThePreviousNotificationWindow) {
  // Each call answers the window set before it: first the owner from SetUp, then the parent.
  EXPECT_EQ(SendMessage(toolbar, TB_SETPARENT, HandleValue(parent.hwnd), 0),
            static_cast<LRESULT>(HandleValue(owner)));
  EXPECT_EQ(SendMessage(toolbar, TB_SETPARENT, HandleValue(owner), 0),
            static_cast<LRESULT>(HandleValue(parent.hwnd)));
}

TEST_F(ToolbarTest, ButtonsStringsIndexesAndDeletion) {
  // Successive strings get successive indexes. An ID missing from the table answers -1.
  EXPECT_EQ(SendMessage(toolbar, TB_ADDSTRING, HandleValue(module), 32366), 0);
  EXPECT_EQ(SendMessage(toolbar, TB_ADDSTRING, HandleValue(module), 32368), 1);
  EXPECT_EQ(SendMessage(toolbar, TB_ADDSTRING, HandleValue(module), 99), -1);
  Insert(12366, TBSTYLE_CHECK, 32366);
  Insert(12370, TBSTYLE_DROPDOWN, 32368);
  // The SetUp button holds index 0, so 12370 is at 2. An unknown command answers -1.
  EXPECT_EQ(SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(toolbar, TB_COMMANDTOINDEX, 12370, 0), 2);
  EXPECT_EQ(SendMessage(toolbar, TB_COMMANDTOINDEX, 4242, 0), -1);
  EXPECT_TRUE(SendMessage(toolbar, TB_CHECKBUTTON, 12366, TRUE));
  EXPECT_EQ(SendMessage(toolbar, TB_ISBUTTONCHECKED, 12366, 0), 1);
  EXPECT_FALSE(SendMessage(toolbar, TB_CHECKBUTTON, 4242, TRUE));
  RECT r;
  EXPECT_TRUE(SendMessage(toolbar, TB_GETRECT, 12370, reinterpret_cast<LPARAM>(&r)));
  EXPECT_GT(r.right, r.left);
  EXPECT_FALSE(SendMessage(toolbar, TB_GETRECT, 4242, reinterpret_cast<LPARAM>(&r)));
  parent.log.clear();
  // Deleting index 1 removes 12366 and logs one notification with its command. Index 9 does not
  // exist and fails. 12370 then moves down to index 1.
  EXPECT_TRUE(SendMessage(toolbar, TB_DELETEBUTTON, 1, 0));
  EXPECT_FALSE(SendMessage(toolbar, TB_DELETEBUTTON, 9, 0));
  EXPECT_EQ(parent.log, (std::vector<std::string>{"notify -715 12366"}));
  EXPECT_EQ(SendMessage(toolbar, TB_COMMANDTOINDEX, 12370, 0), 1);
}

TEST_F(ToolbarTest, ClicksToggleCheckButtonsAndDropDownsNotify) {
  Insert(12366, TBSTYLE_CHECK, 32366);
  Insert(12370, TBSTYLE_DROPDOWN, 32368);
  PumpMessages();
  // Clicks the centre of the button's rectangle, converted to screen coordinates.
  auto clickOn = [&](int command) {
    RECT r;
    SendMessage(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(toolbar, &p);
    host::win::ClickAt(p.x, p.y);
    PumpMessages();
  };
  parent.log.clear();
  // Each click toggles the check button and sends WM_COMMAND with its command and code 0.
  clickOn(12366);
  EXPECT_EQ(SendMessage(toolbar, TB_ISBUTTONCHECKED, 12366, 0), 1);
  clickOn(12366);
  EXPECT_EQ(SendMessage(toolbar, TB_ISBUTTONCHECKED, 12366, 0), 0);
  // The drop-down button sends a notification, not a command.
  clickOn(12370);
  EXPECT_EQ(parent.log,
            (std::vector<std::string>{"command 12366 0", "command 12366 0", "notify -710 12370"}));
}

TEST_F(ToolbarTest, CustomiseDialogMovesRemovesAndResets) {
  Insert(12366, TBSTYLE_CHECK, 32366);
  Insert(12368, TBSTYLE_CHECK, 32368);
  // The one button offered for adding. TBN_GETBUTTONINFOA gives it at index 0 and answers FALSE
  // after that, so Available() is just 12370.
  TBBUTTON offered{0, 12370, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, {}, 0, -1};
  parent.onNotify = [&](const NMTOOLBAR& nm) -> LRESULT {
    switch (nm.hdr.code) {
      case TBN_QUERYINSERT:
      case TBN_QUERYDELETE:
        // Index 0 refuses both insertion and deletion, which is why Remove(0) fails.
        return nm.iItem != 0;  // the first button stays where it is
      case TBN_GETBUTTONINFOA:
        if (nm.iItem > 0) return FALSE;
        const_cast<NMTOOLBAR&>(nm).tbButton = offered;
        return TRUE;
    }
    return 0;
  };
  // The driver acts in place of a user during TB_CUSTOMIZE. It is cleared afterwards so no later
  // test sees it.
  host::win::SetToolbarCustomizeDriver([&](host::win::ToolbarCustomizeSession& s) {
    EXPECT_EQ(s.Buttons(), (std::vector<int>{100, 12366, 12368}));
    EXPECT_EQ(s.Available(), (std::vector<int>{12370}));
    EXPECT_FALSE(s.Remove(0));
    // Moving index 2 to 1 gives 100, 12368, 12366. Removing index 2 drops 12366, and adding 12370
    // at 1 gives the order checked below.
    EXPECT_TRUE(s.Move(2, 1));
    EXPECT_TRUE(s.Remove(2));
    EXPECT_TRUE(s.Add(12370, 1));
    EXPECT_EQ(s.Buttons(), (std::vector<int>{100, 12370, 12368}));
    s.Reset();
  });
  parent.log.clear();
  SendMessage(toolbar, TB_CUSTOMIZE, 0, 0);
  host::win::SetToolbarCustomizeDriver(nullptr);
  // Every query and change is logged in order. The 12366 entry has the same form as the deletion
  // logged in the test above.
  EXPECT_EQ(parent.log, (std::vector<std::string>{
                            "notify -703 0", "notify -700 0", "notify -700 1", "notify -707 0",
                            "notify -707 2", "notify -706 1", "notify -708 0", "notify -707 2",
                            "notify -715 12366", "notify -708 0", "notify -706 1", "notify -708 0",
                            "notify -705 0", "notify -704 0"}));
}

// ---- Tooltip -----------------------------------------------------------------------

TEST(Tooltip, ShownAfterTheDelayWhileThePointerRestsOnTheTool) {
  // A virtual clock, so the tip's delays pass only through AdvanceTimers.
  host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 30));
  Parent parent;
  HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "",
                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, parent.hwnd, nullptr, nullptr, nullptr);
  TOOLINFO ti;
  // TTF_SUBCLASS lets the tip watch the parent's mouse traffic itself. The tool rectangle is in
  // the parent's client coordinates.
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = parent.hwnd;
  ti.uId = 0;
  ti.rect = RECT{10, 10, 40, 30};
  char text[] = "Close";
  ti.lpszText = text;
  ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  // Parent origin (50, 50) plus (20, 20) lies inside the tool rectangle.
  host::win::MoveMouseTo(50 + 20, 50 + 20);
  PumpMessages();
  // Hidden at 499 ms and shown at 500, so the delay is exactly 500 ms.
  host::win::AdvanceTimers(std::chrono::milliseconds(499));
  EXPECT_FALSE(IsWindowVisible(tip));
  host::win::AdvanceTimers(std::chrono::milliseconds(1));
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(GetWindowText(tip), "Close");
  // Leaving the rectangle hides the tip at once.
  host::win::MoveMouseTo(50 + 200, 50 + 200);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tip));
  ti.rect = RECT{200, 200, 220, 220};
  // After the rectangle moves, resting inside it shows the tip again after the same delay.
  SendMessage(tip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
  host::win::MoveMouseTo(50 + 205, 50 + 205);
  PumpMessages();
  host::win::AdvanceTimers(std::chrono::milliseconds(500));
  EXPECT_TRUE(IsWindowVisible(tip));
  // Deleting the tool hides the tip and leaves no tools.
  SendMessage(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  // The tooltip goes first; the tool window's hook passes on safely.
  DestroyWindow(tip);
  host::win::MoveMouseTo(50 + 20, 50 + 20);
  PumpMessages();
  host::win::UseRealClock();
}

// ---- Modal boxes -------------------------------------------------------------------

TEST(ModalBoxes, ShownAsWindowsWhileAnsweredByTheScript) {
  // Boxes appear as real windows while the script supplies their answers.
  host::win::InstallWindowedModalBoxes();
  host::win::ScopedModalScript script;
  // Replies are used in order: the first for the message box, the second with the text the input
  // box returns.
  script->Reply(IDOK);
  script->Reply(IDOK, u"Anna");
  Parent parent;
  std::vector<std::string> seen;
  // Called for each box. It records class, title and visibility, then each child in window order.
  host::win::SetModalBoxObserver([&](HWND box) {
    seen.push_back(GetClassName(box) + "|" + GetWindowText(box) + "|" +
                   (IsWindowVisible(box) ? "shown" : "hidden"));
    HWND child = GetWindow(box, GW_CHILD);
    for (; child; child = GetWindow(child, GW_HWNDNEXT))
      seen.push_back(GetClassName(child) + ":" + GetWindowText(child));
    // The owner is disabled while its box is up.
    if (GetWindow(box, GW_OWNER) == parent.hwnd) {
      EXPECT_FALSE(IsWindowEnabled(parent.hwnd));
    }
  });
  EXPECT_EQ(MessageBox(parent.hwnd, u"error 3", u"Fehler", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(InputBox(u"Name", u"Your name", u"someone"), u"Anna");
  host::win::SetModalBoxObserver(nullptr);
  // After both boxes the owner is enabled again.
  EXPECT_TRUE(IsWindowEnabled(parent.hwnd));
  EXPECT_EQ(GetForegroundWindow(), parent.hwnd);  // active again after its box
  // The message box has a single OK button. The input box holds Cancel, OK and an edit showing the
  // scripted text.
  EXPECT_EQ(seen, (std::vector<std::string>{"MarginoModalBox|Fehler|shown", "BUTTON:OK",
                                            "MarginoModalBox|Name|shown", "BUTTON:Cancel",
                                            "BUTTON:OK", "EDIT:Anna"}));
  // No box window remains once both calls have returned.
  EXPECT_EQ(FindWindow("MarginoModalBox", ""), nullptr);
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                          [](const std::string& s) { return s.find("MarginoModalBox") == 0; }),
            2);
  // Both boxes are logged, the first with its message text.
  auto log = host::win::ModalLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].box.text, u"error 3");
  EXPECT_TRUE(script->Problems().empty());
}

}  // namespace
