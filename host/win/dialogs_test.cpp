// Dialogs from templates: units, the messages a dialog procedure sees, keyboard and the modal loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/win/dialog_testing.h"
#include "host/win/window_testing.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/window.h"

namespace {

using host::win::ClickAt;
using host::win::PressKey;

// Control ids of the test template. OK and Cancel have their own ids rather than IDOK and
// IDCANCEL, so Escape's IDCANCEL is told apart from a click on Cancel.
constexpr WORD kCheck = 112, kEdit = 120, kLabel = 121, kDisabled = 122, kHidden = 123,
               kColour = 102, kGroup = 101, kOk = 415, kCancel = 416;

// Template order is tab order. The group box and the label are not stops, the disabled button is
// skipped, and the button without WS_VISIBLE is skipped. That leaves five stops: check box,
// Colour, edit, OK, Cancel. Fields run class, text, style, extended style, x, y, width, height and
// id, in dialog units.
const DialogItemTemplate kItems[] = {
    {"BUTTON", "Group", WS_VISIBLE | BS_GROUPBOX, 0, 6, 3, 117, 45, kGroup},
    {"BUTTON", "", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 25, 17, 10, 10, kCheck},
    {"BUTTON", "&Colour...", WS_VISIBLE | WS_TABSTOP, 0, 35, 15, 70, 14, kColour},
    {"STATIC", "&Name", WS_VISIBLE, 0, 6, 50, 30, 8, kLabel},
    {"EDIT", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 40, 50, 60, 12, kEdit},
    {"BUTTON", "Off", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 6, 70, 30, 14, kDisabled},
    {"BUTTON", "Hidden", WS_TABSTOP, 0, 40, 70, 30, 14, kHidden},
    {"BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 6, 165, 54, 14, kOk},
    {"BUTTON", "Abbrechen", WS_VISIBLE | WS_TABSTOP, 0, 62, 165, 60, 14, kCancel},
};
// A 128 by 184 unit dialog in a 10 point face. It is centred on screen, so its position fields
// have no effect.
const DialogTemplate kDialog{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
                             0,
                             0,
                             0,
                             128,
                             184,
                             "Probe",
                             "MS Sans Serif",
                             10,
                             kItems,
                             std::size(kItems)};

// A dialog procedure that logs what it sees and ends the dialog on OK and
// Cancel with the button's id, as the system's dialogs do.
struct Probe {
  // One logged message with the parameters it arrived with.
  struct Entry {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Entry> log;
  // Copies of each WM_HELP payload, since the pointer in l is only read during the call.
  std::vector<HELPINFO> help;
  std::function<void(HWND)> onInit;
  HWND dialog = nullptr;
  // BindWndProc turns the member function plus this into a plain procedure pointer. The destructor
  // releases it, so a Probe must outlive every dialog it runs.
  WndProcBinding binding{this, &Probe::Proc};
  WNDPROC proc = BindWndProc(&binding);
  ~Probe() { UnbindWndProc(proc); }

  static LRESULT Proc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto* p = static_cast<Probe*>(self);
    p->dialog = h;
    // Only these four messages are logged, so painting and focus traffic never change what the
    // tests compare.
    if (msg == WM_SETFONT || msg == WM_INITDIALOG || msg == WM_COMMAND || msg == WM_HELP)
      p->log.push_back({msg, w, l});
    if (msg == WM_INITDIALOG && p->onInit) p->onInit(h);
    if (msg == WM_HELP) p->help.push_back(*reinterpret_cast<const HELPINFO*>(l));
    // BN_CLICKED is zero, so a click from OK or Cancel arrives as a wParam equal to the bare id,
    // and the whole value is compared.
    if (msg == WM_COMMAND && (w == kOk || w == IDOK || w == kCancel || w == IDCANCEL)) {
      EndDialog(h, static_cast<INT_PTR>(w));
      return TRUE;
    }
    // TRUE for WM_INITDIALOG asks for the focus on the first tab stop. FALSE for everything else
    // leaves those messages to the dialog's default handling.
    return msg == WM_INITDIALOG;
  }
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> out;
    for (auto& e : log)
      if (e.msg == WM_COMMAND && HIWORD(e.w) == BN_CLICKED) out.push_back(e.w);
    return out;
  }
};

// Runs the dialog with a driver made of steps, one each time the loop is idle.
INT_PTR RunWith(Probe& probe, std::vector<std::function<void(HWND)>> steps) {
  // Each idle turn runs the next step. Once all steps have run, the driver answers false and the
  // loop takes its no-driver path, so a dialog still open then is cancelled.
  std::size_t next = 0;
  auto previous = host::win::SetDialogDriver([&](HWND h) {
    if (next == steps.size()) return false;
    steps[next++](h);
    return true;
  });
  // 77 is the init parameter the procedure should see in lParam.
  INT_PTR result = DialogBoxIndirectParam(nullptr, &kDialog, nullptr, probe.proc, 77);
  // Restores the earlier driver so tests do not leak drivers into each other.
  host::win::SetDialogDriver(previous);
  return result;
}

void Chord(BYTE modifier, BYTE key) {
  // Modifier down, then the key pressed and released, then modifier up: the key arrives with the
  // modifier held.
  keybd_event(modifier, 0, 0, 0);
  PressKey(key);
  keybd_event(modifier, 0, KEYEVENTF_KEYUP, 0);
}

POINT CentreOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  // The centre is in screen coordinates, which ClickAt takes.
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(Dialogs, ControlsSitAtTheirTemplatePlaceInTheFontsBaseUnits) {
  Probe probe;
  SIZE base{};
  RECT check{}, client{};
  RunWith(probe, {[&](HWND h) {
                    // Measurements are taken in the first idle turn while the dialog is up; the
                    // second turn closes it.
                    base = host::win::DialogBaseUnits(h);
                    GetClientRect(h, &client);
                    HWND c = GetDlgItem(h, kCheck);
                    GetWindowRect(c, &check);
                    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&check), 2);
                  },
                  [](HWND) { PressKey(VK_ESCAPE); }});
  // A 10 point face at 96 dpi has 13 pixels of character height, its cell a few more.
  EXPECT_GE(base.cy, 13);
  EXPECT_LE(base.cy, 17);
  EXPECT_GE(base.cx, 4);
  EXPECT_LE(base.cx, 8);
  // The client area is the template size through the same quarter and eighth conversion.
  EXPECT_EQ(client, (RECT{0, 0, MulDiv(128, base.cx, 4), MulDiv(184, base.cy, 8)}));
  // The check box sits at (25, 17) and is 10 by 10 units, so its far edges are converted from 35
  // and 27.
  EXPECT_EQ(check, (RECT{MulDiv(25, base.cx, 4), MulDiv(17, base.cy, 8), MulDiv(35, base.cx, 4),
                         MulDiv(27, base.cy, 8)}));
}

TEST(Dialogs, TheProcedureGetsTheFontThenInitDialogWithTheFirstTabStopAndTheParameter) {
  Probe probe;
  HWND firstStop = nullptr, focus = nullptr;
  // The group box is not a tab stop, so the check box is the first stop and should be
  // WM_INITDIALOG's wParam.
  probe.onInit = [&](HWND h) { firstStop = GetDlgItem(h, kCheck); };
  INT_PTR result =
      RunWith(probe, {[&](HWND) { focus = GetFocus(); }, [](HWND) { PressKey(VK_RETURN); }});
  EXPECT_EQ(result, kOk);
  ASSERT_GE(probe.log.size(), 2u);
  // WM_SETFONT precedes WM_INITDIALOG because the procedure is attached only after the controls
  // exist.
  EXPECT_EQ(probe.log[0].msg, WM_SETFONT);
  EXPECT_EQ(probe.log[1].msg, WM_INITDIALOG);
  EXPECT_EQ(probe.log[1].w, HandleValue(firstStop));
  EXPECT_EQ(probe.log[1].l, 77);
  // INITDIALOG answered TRUE: the focus goes to that first stop.
  EXPECT_EQ(focus, firstStop);
}

TEST(Dialogs, EndedDuringInitDialogItIsNeverShown) {
  Probe probe;
  bool driven = false;
  // Ending inside WM_INITDIALOG must leave the driver uncalled: the loop checks ended before it
  // ever looks for idle time.
  probe.onInit = [&](HWND h) { EndDialog(h, 42); };
  auto previous = host::win::SetDialogDriver([&](HWND) {
    driven = true;
    return false;
  });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kDialog, nullptr, probe.proc, 0), 42);
  host::win::SetDialogDriver(previous);
  EXPECT_FALSE(driven);
}

// Keys against the dialog: where the focus goes and which commands arrive.
TEST(Dialogs, KeyboardNavigation) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    WORD focusAfter;  // 0: not checked
    std::vector<WPARAM> commands;
    INT_PTR result;
  };
  // Each case starts with the focus on the check box, where WM_INITDIALOG put it. commands lists
  // only the clicks the keys cause, without Escape's closing cancel.
  const std::vector<Case> cases = {
      {"Tab to the next stop", [] { PressKey(VK_TAB); }, kColour, {}, IDCANCEL},
      {"Tab skips labels, disabled and hidden controls",
       [] {
         // Three tabs from the check box reach Colour, then the edit (label skipped), then OK
         // (disabled and hidden skipped).
         for (int i = 0; i < 3; ++i) PressKey(VK_TAB);
       },
       kOk,
       {},
       IDCANCEL},
      {"Shift+Tab from the first wraps to the last",
       [] { Chord(VK_SHIFT, VK_TAB); },
       kCancel,
       {},
       IDCANCEL},
      {"Tab from the last wraps to the first",
       [] {
         // There are five stops, so five tabs come back to where the focus started.
         for (int i = 0; i < 5; ++i) PressKey(VK_TAB);
       },
       kCheck,
       {},
       IDCANCEL},
      {"Space turns the focused check box",
       [] { PressKey(VK_SPACE); },
       kCheck,
       {MAKEWPARAM(kCheck, BN_CLICKED)},
       IDCANCEL},
      {"Alt and a button's mnemonic clicks it",
       [] { Chord(VK_MENU, 'C'); },
       kColour,
       {MAKEWPARAM(kColour, BN_CLICKED)},
       IDCANCEL},
      {"A label's mnemonic focuses the control after it",
       [] { Chord(VK_MENU, 'N'); },
       kEdit,
       {},
       IDCANCEL},
      {"Enter in the edit presses the default button",
       [] {
         // Alt+N puts the focus in the edit. Enter then clicks the default button, ending the
         // dialog with kOk before the second step, so the focus goes unchecked.
         Chord(VK_MENU, 'N');
         PressKey(VK_RETURN);
       },
       0,
       {kOk},
       kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    int focus = 0;
    // Keys go in the first idle turn. The second turn records the focus and presses Escape only if
    // the dialog still exists.
    INT_PTR result = RunWith(probe, {[&](HWND) { c.keys(); },
                                     [&](HWND) {
                                       focus = GetDlgCtrlID(GetFocus());
                                       if (IsWindow(probe.dialog)) PressKey(VK_ESCAPE);
                                     }});
    if (c.focusAfter) {
      EXPECT_EQ(focus, c.focusAfter);
    }
    std::vector<WPARAM> commands = probe.Commands();
    // A cancelled run always ends with Escape's IDCANCEL, which is removed so only the keys' own
    // commands remain.
    if (result == IDCANCEL) {
      ASSERT_FALSE(commands.empty());
      EXPECT_EQ(commands.back(), static_cast<WPARAM>(IDCANCEL)) << "Escape cancels";
      commands.pop_back();
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(result, c.result);
  }
}

TEST(Dialogs, EnterWithTheDefaultButtonDisabledDoesNothing) {
  Probe probe;
  INT_PTR result = RunWith(probe, {[](HWND h) {
                                     // OK is disabled just before Enter, so Enter must produce no
                                     // command at all.
                                     EnableWindow(GetDlgItem(h, kOk), FALSE);
                                     PressKey(VK_RETURN);
                                   },
                                   [](HWND) { PressKey(VK_ESCAPE); }});
  EXPECT_EQ(probe.Commands(), (std::vector<WPARAM>{IDCANCEL}));
  EXPECT_EQ(result, IDCANCEL);
}

TEST(Dialogs, AnAutomaticCheckBoxTurnsOnClickAndTellsTheDialog) {
  Probe probe;
  std::vector<UINT> states;
  RunWith(probe, {[](HWND h) {
                    // A real click at the check box's centre toggles it and sends BN_CLICKED.
                    POINT p = CentreOf(GetDlgItem(h, kCheck));
                    ClickAt(p.x, p.y);
                  },
                  [&](HWND h) {
                    states.push_back(IsDlgButtonChecked(h, kCheck));
                    // Setting the state by message sends no command, so only one check box click
                    // is logged.
                    CheckDlgButton(h, kCheck, BST_UNCHECKED);
                    states.push_back(IsDlgButtonChecked(h, kCheck));
                    // A click on the group box reaches nothing: it is transparent.
                    RECT g;
                    GetWindowRect(GetDlgItem(h, kGroup), &g);
                    // A point just inside the group box's lower left edge, clear of the other
                    // controls.
                    ClickAt(g.left + 2, g.bottom - 3);
                  },
                  [](HWND) { PressKey(VK_ESCAPE); }});
  EXPECT_EQ(states, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED}));
  EXPECT_EQ(probe.Commands(),
            (std::vector<WPARAM>{MAKEWPARAM(kCheck, BN_CLICKED), static_cast<WPARAM>(IDCANCEL)}));
}

TEST(Dialogs, CloseIsCancelAndF1AsksForHelpOnTheFocusedControl) {
  Probe probe;
  INT_PTR result = RunWith(probe, {[](HWND h) {
                                     // 2102 is the context id the HELPINFO should carry back.
                                     SetWindowContextHelpId(GetDlgItem(h, kColour), 2102);
                                     SetFocus(GetDlgItem(h, kColour));
                                     PressKey(VK_F1);
                                   },
                                   [](HWND h) { PostMessage(h, WM_CLOSE, 0, 0); }});
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(probe.help.size(), 1u);
  EXPECT_EQ(probe.help[0].iCtrlId, kColour);
  EXPECT_EQ(probe.help[0].iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(probe.help[0].dwContextId, 2102u);
}

TEST(Dialogs, TheOwnerIsDisabledWhileTheDialogRuns) {
  HWND owner = CreateWindowEx(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  Probe probe;
  bool enabledDuring = true;
  // A single driver turn records the owner's state while the dialog runs, then ends it with
  // Escape.
  auto previous = host::win::SetDialogDriver([&](HWND) {
    enabledDuring = IsWindowEnabled(owner);
    PressKey(VK_ESCAPE);
    return false;
  });
  DialogBoxIndirectParam(nullptr, &kDialog, owner, probe.proc, 0);
  host::win::SetDialogDriver(previous);
  EXPECT_FALSE(enabledDuring);
  // The owner is enabled again once DialogBoxIndirectParam returns.
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST(Dialogs, WithoutADriverTheDialogIsCancelledAndRecorded) {
  host::win::ClearUnexpectedDialogs();
  Probe probe;
  // With no driver the loop takes its no-driver path: with nobody at the desktop it records the
  // caption and cancels.
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kDialog, nullptr, probe.proc, 0), IDCANCEL);
  EXPECT_EQ(host::win::UnexpectedDialogs(), (std::vector<std::u16string>{u"Probe"}));
}

TEST(Dialogs, TemplatesAreFoundByModuleAndNumber) {
  // The handle value serves as the table key.
  HINSTANCE module = HandleFromValue<HINSTANCE>(0x5000);
  const DialogResource table[] = {{200, &kDialog}};
  RegisterDialogTable(module, table, 1);
  Probe probe;
  auto previous = host::win::SetDialogDriver([](HWND) {
    PressKey(VK_RETURN);
    return false;
  });
  // Enter clicks the default OK, so the registered template ran.
  EXPECT_EQ(DialogBoxParam(module, 200, nullptr, probe.proc, 0), kOk);
  // An unregistered number, the right number under another module, and the number after
  // unregistering all fail with -1 before any dialog runs.
  EXPECT_EQ(DialogBoxParam(module, 201, nullptr, probe.proc, 0), -1);
  EXPECT_EQ(DialogBoxParam(nullptr, 200, nullptr, probe.proc, 0), -1);
  UnregisterDialogTable(module);
  EXPECT_EQ(DialogBoxParam(module, 200, nullptr, probe.proc, 0), -1);
  host::win::SetDialogDriver(previous);
}

TEST(ColorDialog, TypedChannelsMakeTheColourAndCancelKeepsTheOldOne) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    BOOL ok;
    COLORREF result;
  };
  const std::vector<Case> cases = {
      {"red field typed, OK",
       [](HWND h) {
         SetFocus(GetDlgItem(h, 706));
         // Selecting all of the field first makes the typed digits replace its text.
         SendDlgItemMessage(h, 706, EM_SETSEL, 0, -1);
         host::win::TypeText(u"200");
         PressKey(VK_RETURN);
       },
       TRUE, RGB(200, 0x34, 0x56)},
      {"HTML field typed, OK",
       [](HWND h) {
         // Hex digits are read in either letter case: 0a, 0B and 0c give 10, 11 and 12.
         SetDlgItemText(h, 710, "#0a0B0c");
         PressKey(VK_RETURN);
       },
       TRUE, RGB(10, 11, 12)},
      {"out of range is not taken",
       [](HWND h) {
         // 300 is beyond a channel's 0 to 255, so OK still answers TRUE but the starting colour is
         // kept.
         SetDlgItemText(h, 706, "300");
         PressKey(VK_RETURN);
       },
       TRUE, RGB(0x12, 0x34, 0x56)},
      {"cancelled",
       [](HWND h) {
         SetDlgItemText(h, 710, "#FFFFFF");
         // Cancelling answers FALSE and leaves rgbResult untouched, whatever was typed.
         PressKey(VK_ESCAPE);
       },
       FALSE, RGB(0x12, 0x34, 0x56)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool acted = false;
    // The driver acts once, in the first idle turn, then answers false.
    auto previous = host::win::SetDialogDriver([&](HWND h) {
      if (acted) return false;
      acted = true;
      c.act(h);
      return true;
    });
    CHOOSECOLOR cc;
    cc.rgbResult = RGB(0x12, 0x34, 0x56);
    // CC_RGBINIT makes rgbResult the starting colour, which each case compares against.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    EXPECT_EQ(ChooseColor(&cc), c.ok);
    host::win::SetDialogDriver(previous);
    EXPECT_EQ(cc.rgbResult, c.result);
  }
}

TEST(Shell, OpeningGoesToTheDesktopsOpenerAsOneArgument) {
  std::vector<std::string> opened;
  bool answer = true;
  // The opener records every target it gets and answers with the current value of answer.
  auto previous = host::win::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return answer;
  });
  auto code = [](HINSTANCE h) { return HandleValue(h); };
  // A path with spaces and shell characters must reach the opener as one unchanged string. A
  // result above 32 means success.
  EXPECT_GT(code(ShellExecute(nullptr, "open", "/tmp/a folder; rm -rf x", "", "", SW_SHOW)), 32u);
  // An empty verb counts as open.
  EXPECT_GT(code(ShellExecute(nullptr, "", "/tmp/b", "", "", SW_SHOW)), 32u);
  // A verb other than open fails without reaching the opener, as does an empty file on the next
  // line.
  EXPECT_LE(code(ShellExecute(nullptr, "print", "/tmp/c", "", "", SW_SHOW)), 32u);
  EXPECT_LE(code(ShellExecute(nullptr, "open", "", "", "", SW_SHOW)), 32u);
  answer = false;
  // The opener's refusal comes back as a failure code.
  EXPECT_LE(code(ShellExecute(nullptr, "open", "/tmp/d", "", "", SW_SHOW)), 32u);
  host::win::SetShellOpener(previous);
  // Only the three open attempts that named a file arrived, in call order.
  EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a folder; rm -rf x", "/tmp/b", "/tmp/d"}));
}

TEST(Help, ATopicIsTheHelpFilesAnchorForTheContext) {
  // The context number becomes the address's fragment.
  EXPECT_EQ(host::win::HelpTopicAddress("/opt/m/marginos20000.html", 200102),
            "file:///opt/m/marginos20000.html#context-200102");
  // Spaces, number signs and percent signs in the path are escaped so they stay part of the file
  // name.
  EXPECT_EQ(host::win::HelpTopicAddress("/a b/x#1%.html", 10),
            "file:///a%20b/x%231%25.html#context-10");
  // Context 0 adds no fragment.
  EXPECT_EQ(host::win::HelpTopicAddress("/h.html", 0), "file:///h.html");
  std::vector<std::string> opened;
  auto previous = host::win::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  // An empty help file name fails without calling the opener.
  EXPECT_FALSE(WinHelp(nullptr, "", HELP_CONTEXTPOPUP, 5)) << "no help file, no help";
  EXPECT_TRUE(WinHelp(nullptr, "/h.html", HELP_CONTEXT, 10));
  host::win::SetShellOpener(previous);
  // The only address opened is the one for HELP_CONTEXT 10.
  EXPECT_EQ(opened, std::vector<std::string>{"file:///h.html#context-10"});
}

}  // namespace
