/*
 * Drives a live TForm1 through the Windows message loop and checks its layout, captions, stored
 * settings, dialogs and help. FormTest gives each test a scoped prefix and a modal script that
 * answers the name question with "Anna", builds the form, and offers helpers that click, type and
 * pump messages as a person would; TearDown then checks that the script recorded no problems.
 * DialogSteps installs a driver that runs one step per idle turn in the modal dialogs the next
 * click opens, and puts back the previous driver when it goes out of scope. Results are read back
 * through window text, enabled state, the form's public style copies and the stored config values.
 */
#include "config/form1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/menu_entry.h"
#include "host/win/dialog_testing.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/combo_box.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "platform/tab_control.h"
#include "platform/text.h"
#include "tests/support/scoped_prefix.h"

namespace {

using host::win::PumpMessages;
using support::testing::ScopedPrefix;
using F = TForm1;

// A fresh prefix, the name question answered, and the form.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reply is queued before the form exists because a fresh start asks the name while the
    // form is being built; the fresh-start test sees exactly this one modal.
    script->Reply(IDOK, u"Anna");
    form = std::make_unique<TForm1>();
    // Lets the form handle its start-up messages before any test looks at it.
    PumpMessages();
  }
  void TearDown() override {
    // The form goes first, so the script's problem list also covers whatever happened while it was
    // being destroyed.
    form.reset();
    EXPECT_EQ(script.answerer().Problems(), std::vector<std::string>{});
  }

  std::string Text(F::Control c) { return GetWindowText(form->Item(c)); }
  // IsWindowEnabled returns a BOOL, so it is compared with FALSE to give a plain bool.
  bool Enabled(F::Control c) { return IsWindowEnabled(form->Item(c)) != FALSE; }
  // Clicks a real screen point, the centre of the control's window rect (left 8 and right 89 give
  // x 48), so whichever window lies on top there receives the click.
  void Click(F::Control c) {
    RECT r;
    GetWindowRect(form->Item(c), &r);
    host::win::ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpMessages();
  }
  void ClickTab(int index) {
    RECT r{};
    HWND tabs = form->Item(F::TabControl1);
    // TCM_GETITEMRECT gives the tab's rectangle in the tab control's client coordinates, so the
    // centre is converted to screen coordinates before the click.
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tabs, &p);
    host::win::ClickAt(p.x, p.y);
    PumpMessages();
  }
  // Types into a field: the person's way, with the field's change notices.
  void TypeInto(F::Control c, std::u16string_view text) {
    HWND h = form->Item(c);
    // An editable combo box's field is its child.
    if (GetClassName(h) == "COMBOBOX") h = GetWindow(h, GW_CHILD);
    SetFocus(h);
    // Selecting from 0 to -1 selects all existing text, so the typed text replaces it instead of
    // being added to it.
    SendMessage(h, EM_SETSEL, 0, -1);
    host::win::TypeText(text);
    PumpMessages();
  }
  // Pumps as the form's own loop does: its keyboard handling first.
  void PumpForm() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // IsDialogMessage gives the form its dialog keyboard handling (Tab, Space, F1); the IsWindow
      // check keeps this from running on a form that a message has already destroyed.
      if (IsWindow(form->Handle()) && IsDialogMessage(form->Handle(), &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // Drains anything the dispatched messages posted in turn.
    PumpMessages();
  }
  std::string TabText(int index) {
    char text[64] = {};
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = text;
    // The buffer holds 63 characters plus the terminator; it starts zeroed, so a failed request
    // returns an empty string.
    item.cchTextMax = sizeof text;
    SendMessage(form->Item(F::TabControl1), TCM_GETITEMA, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(&item));
    return text;
  }

  // The members are destroyed in reverse order, so the prefix outlives both the script and the
  // form.
  ScopedPrefix prefix;
  host::win::ScopedModalScript script;
  std::unique_ptr<TForm1> form;
};

// Runs the modal dialogs the next click opens with these steps, one per idle turn.
class DialogSteps {
 public:
  explicit DialogSteps(std::vector<std::function<void(HWND)>> steps) : steps_(std::move(steps)) {
    // The driver captures this, so a DialogSteps must stay in place while the click runs. Each
    // idle turn runs the next step. Once all steps have run, returning false leaves the dialog to
    // run without the driver.
    previous_ = host::win::SetDialogDriver([this](HWND h) {
      if (next_ == steps_.size()) return false;
      steps_[next_++](h);
      return true;
    });
  }
  // Restores the driver that was current when the steps were installed, so nested or later tests
  // are not affected.
  ~DialogSteps() { host::win::SetDialogDriver(previous_); }

 private:
  std::vector<std::function<void(HWND)>> steps_;
  std::size_t next_ = 0;
  host::win::DialogDriver previous_;
};

TEST_F(FormTest, WindowIsCentredOnTopWithAFixedFrameAndTheHelpButton) {
  HWND h = form->Handle();
  RECT client, window;
  GetClientRect(h, &client);
  GetWindowRect(h, &window);
  // The client area must be exactly 274 by 375 pixels.
  EXPECT_EQ(client.right, 274);
  EXPECT_EQ(client.bottom, 375);
  // Centred with integer division: on a 1920-pixel screen, a window 280 pixels wide sits at left
  // 820.
  EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2);
  EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 2);
  auto ex = static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE));
  auto style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_CONTEXTHELP);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(IsWindowVisible(h));
  // Context 10 belongs to the form itself. Controls without their own context, such as Edit2, fall
  // back on it in the help test.
  EXPECT_EQ(GetWindowContextHelpId(h), 10u);
}

TEST_F(FormTest, ControlsSitWhereTheLayoutPutsThem) {
  struct Row {
    F::Control control;
    int parent;  // -1: the form
    RECT rect;   // left, top, width, height
    const char* cls;
    DWORD help;
  };
  // Each row's rect holds left, top, width and height. A help value of 0 means the control has no
  // context of its own.
  const Row rows[] = {
      {F::TabControl1, -1, {8, 8, 259, 297}, "SysTabControl32", 0},
      {F::Button1, F::TabControl1, {15, 248, 114, 25}, "BUTTON", 0},
      {F::Button3, F::TabControl1, {96, 200, 113, 25}, "BUTTON", 0},
      {F::Panel1, F::TabControl1, {8, 24, 249, 265}, WC_PANEL, 0},
      {F::Bevel2, F::Panel1, {8, 112, 225, 9}, WC_BEVEL, 0},
      {F::Label3, F::Panel1, {8, 128, 130, 16}, "STATIC", 0},
      {F::AltColorBut, F::Panel1, {8, 48, 225, 25}, "BUTTON", 101},
      {F::ColorBut, F::Panel1, {8, 16, 225, 25}, "BUTTON", 100},
      {F::NotizStyle, F::Panel1, {8, 80, 225, 25}, "BUTTON", 94},
      {F::Edit2, F::Panel1, {8, 144, 225, 24}, "EDIT", 0},
      // Moved from 332 when the form was made.
      {F::Panel2, F::TabControl1, {2, 24, 249, 265}, WC_PANEL, 0},
      {F::Label1, F::Panel2, {14, 8, 199, 16}, "STATIC", 0},
      {F::Bevel1, F::Panel2, {6, 86, 241, 10}, WC_BEVEL, 0},
      {F::Label2, F::Panel2, {14, 104, 54, 16}, "STATIC", 0},
      {F::Edit1, F::Panel2, {16, 26, 225, 24}, "EDIT", 96},
      {F::Button2, F::Panel2, {16, 56, 225, 25}, "BUTTON", 100},
      {F::Button4, F::Panel2, {16, 56, 225, 25}, "BUTTON", 96},
      {F::ComboBox1, F::Panel2, {16, 120, 225, 24}, "COMBOBOX", 95},
      {F::OKBut, -1, {8, 344, 81, 25}, "BUTTON", 97},
      {F::AbortBut, -1, {96, 344, 81, 25}, "BUTTON", 98},
      {F::SaveBut, -1, {184, 344, 83, 25}, "BUTTON", 99},
      {F::ResetAllBut, -1, {24, 312, 225, 25}, "BUTTON", 102},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    HWND h = form->Item(row.control);
    // A parent of -1 stands for the form's handle; any other value is a control enum stored as an
    // int.
    HWND parent = row.parent < 0 ? form->Handle() : form->Item(static_cast<F::Control>(row.parent));
    EXPECT_EQ(GetParent(h), parent);
    EXPECT_EQ(GetClassName(h), row.cls);
    EXPECT_EQ(GetWindowContextHelpId(h), row.help);
    RECT r;
    GetWindowRect(h, &r);
    POINT origin{r.left, r.top};
    // Converts the window's screen origin into the parent's client coordinates, which is how the
    // layout gives positions.
    ScreenToClient(parent, &origin);
    EXPECT_EQ(origin.x, row.rect.left);
    EXPECT_EQ(origin.y, row.rect.top);
    // Labels take the width of their text.
    if (std::string(row.cls) != "STATIC") {
      EXPECT_EQ(r.right - r.left, row.rect.right);
    }
    // The combo box's window also holds its two rows of list.
    if (row.control != F::ComboBox1) {
      EXPECT_EQ(r.bottom - r.top, row.rect.bottom);
    }
  }
  // The height of a list item is checked separately, because the window height also covers the
  // dropped list.
  EXPECT_EQ(SendMessage(form->Item(F::ComboBox1), CB_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_EQ(GetWindowLong(form->Item(F::TabControl1), GWL_STYLE) & TCS_HOTTRACK, TCS_HOTTRACK);
}

TEST_F(FormTest, LaterControlsLieAboveEarlierOnesAndTheTabOrderFollowsCreation) {
  auto topAt = [&](F::Control c) {
    RECT r;
    GetWindowRect(form->Item(c), &r);
    // Takes a point 3 pixels inside the control's top-left corner. WindowFromPoint returns
    // whichever window is topmost there, which shows the stacking order.
    return WindowFromPoint(POINT{r.left + 3, r.top + 3});
  };
  // The registration buttons are covered by the page.
  EXPECT_EQ(topAt(F::Button1), form->Item(F::Panel1));
  ClickTab(1);
  // Button2 and Button4 share the same rectangle, so Button4, created later, covers Button2.
  EXPECT_EQ(topAt(F::Button2), form->Item(F::Button4));
  // Keyboard order on the second page: into the tab control's children first.
  std::vector<HWND> order;
  HWND at = form->Item(F::TabControl1);
  // Steps forward nine tab stops, starting from the tab control.
  for (int i = 0; i < 9; ++i) order.push_back(at = GetNextDlgTabItem(form->Handle(), at, FALSE));
  // SaveBut is absent because it is still disabled, and GetNextDlgTabItem passes over disabled
  // controls. Panel1's controls are absent while the second page shows.
  const std::vector<HWND> expected = {
      form->Item(F::Button1), form->Item(F::Button3),  form->Item(F::Edit1),
      form->Item(F::Button2), form->Item(F::Button4),  form->Item(F::ComboBox1),
      form->Item(F::OKBut),   form->Item(F::AbortBut), form->Item(F::ResetAllBut)};
  ASSERT_EQ(order.size(), expected.size());
  // Controls are compared by ID; on a failure the streamed i names the position in the order.
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(GetDlgCtrlID(order[i]), GetDlgCtrlID(expected[i])) << i;
}

TEST_F(FormTest, AFreshStartShowsTheDefaultsAsksTheNameOnceAndSpeaksEnglish) {
  std::vector<host::win::ModalRecord> log = host::win::ModalLog();
  // Exactly one modal: the name question that SetUp answered.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].box.caption, u"Marginos onetime question");
  EXPECT_EQ(Text(F::Edit2), "Anna");
  // The default folder is Marginos inside the prefix's documents folder.
  EXPECT_EQ(Text(F::Edit1), prefix.documents() + "/Marginos");
  EXPECT_EQ(Text(F::ComboBox1), "English");
  // Apply starts disabled, before anything has changed.
  EXPECT_FALSE(Enabled(F::SaveBut));
  EXPECT_TRUE(IsWindowVisible(form->Item(F::Panel1)));
  EXPECT_FALSE(IsWindowVisible(form->Item(F::Panel2)));
  // The form's working copies start equal to the stored styles.
  EXPECT_EQ(form->teMa, ReadMarkerStyle("TeMa"));
  EXPECT_EQ(form->annote, ReadNoteStyle("Annote"));
  EXPECT_EQ(form->helpFile, GetHelpFile());
}

TEST_F(FormTest, CaptionsComeFromTheStringTableOfTheLanguage) {
  using Captions = std::map<std::string, std::string>;
  // Collects every visible caption under a fixed key, so one map comparison checks them all.
  auto captions = [&] {
    return Captions{{"form", GetWindowText(form->Handle())},
                    {"tab 1", TabText(0)},
                    {"tab 2", TabText(1)},
                    {"ok", Text(F::OKBut)},
                    {"cancel", Text(F::AbortBut)},
                    {"apply", Text(F::SaveBut)},
                    {"reset", Text(F::ResetAllBut)},
                    {"style", Text(F::ColorBut)},
                    {"alt", Text(F::AltColorBut)},
                    {"notes", Text(F::NotizStyle)},
                    {"path", Text(F::Label1)},
                    {"show", Text(F::Button4)},
                    {"language", Text(F::Label2)},
                    {"name", Text(F::Label3)},
                    {"register", Text(F::Button1)},
                    {"unregister", Text(F::Button3)},
                    {"stored", Text(F::Button2)}};
  };
  Captions english{{"form", "Marginos Configuration"},
                   {"tab 1", "Styles"},
                   {"tab 2", "System"},
                   {"ok", "OK"},
                   {"cancel", "Cancel"},
                   {"apply", "Apply"},
                   {"reset", "Reset all settings"},
                   {"style", "Style of textmarker"},
                   {"alt", "Alternative textmarkers style"},
                   {"notes", "Style of notes"},
                   {"path", "Path for saving your Marginos:"},
                   {"show", "Show content of folder"},
                   {"language", "Language:"},
                   {"name", "Your name / nickname:"},
                   {"register", "Register in IE"},
                   {"unregister", "Unregister"},
                   {"stored", "gespeicherte Inhalte anzeigen"}};
  EXPECT_EQ(captions(), english);
  Captions german = english;
  german["form"] = "Marginos Konfiguration";
  german["tab 1"] = "Stile";
  german["cancel"] = "Abbrechen";
  // Window text is read as ANSI, so the umlaut captions are converted the same way before
  // comparing.
  german["apply"] = WideToAnsi(u"Übernehmen");
  german["reset"] = WideToAnsi(u"Alle Einstellungen zurücksetzen");
  german["style"] = "Textmarkerstil";
  german["alt"] = "Alternativer Textmarkerstil";
  german["notes"] = "Notizstil";
  german["path"] = "Pfad zum Speichern der Marginos:";
  german["show"] = "Ordnerinhalt anzeigen";
  german["language"] = "Sprache:";
  german["name"] = "Ihr Name / Spitzname:";
  // Only "Apply" loads the form again: the captions change then and there.
  ClickTab(1);
  TypeInto(F::ComboBox1, u"Deutsch");
  EXPECT_EQ(captions(), english);
  Click(F::SaveBut);
  // Choosing "Deutsch" stores Lang as "30000"; the next test shows that any other choice stores
  // "20000".
  EXPECT_EQ(ReadConfigValue("Lang"), "30000");
  EXPECT_EQ(captions(), german);
  // After the reload the combo box still shows the choice that was applied.
  EXPECT_EQ(Text(F::ComboBox1), "Deutsch");
}

TEST_F(FormTest, ApplyStoresEverythingAndBroadcastsAfterTheStylesBeforeTheRest) {
  // A window of the desktop notes what the registry held when the news came.
  struct Listener {
    // The message number comes from its registered name, so it matches what the form broadcasts
    // under that name.
    UINT message = RegisterWindowMessage("Marginos Configuration Updated");
    std::vector<std::string> heard;
    // The binding is declared before proc and proc before hwnd, so each member is ready when the
    // next one is initialised. The handler reads the stored values at the moment the broadcast
    // arrives.
    WndProcBinding binding{this, [](void* self, HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                             auto* me = static_cast<Listener*>(self);
                             if (m == me->message)
                               me->heard.push_back(ReadConfigValue("TeMatext") + " | " +
                                                   ReadConfigValue("MemoryPath") + " | " +
                                                   ReadConfigValue("username"));
                             return DefWindowProc(h, m, w, l);
                           }};
    WNDPROC proc = BindWndProc(&binding);
    HWND hwnd =
        CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Points the popup's window procedure at the bound handler, so it hears the broadcast.
    Listener() { SetWindowLong(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc)); }
    ~Listener() {
      // The window is destroyed before the procedure is unbound, so no message can reach a
      // released binding.
      DestroyWindow(hwnd);
      UnbindWndProc(proc);
    }
  } listener;
  std::string folder = prefix.path() + "/elsewhere";
  std::filesystem::create_directories(folder);
  // Kept to show that the folder was not yet stored when the broadcast came.
  std::string before = ReadConfigValue("MemoryPath");
  // Changes the form's copy directly instead of going through the style dialog.
  form->teMa.text = "#123456";
  TypeInto(F::Edit2, u"Bert");
  // A new name alone leaves Apply disabled; changing the folder at the next steps enables it.
  EXPECT_FALSE(Enabled(F::SaveBut));  // a new name alone does not enable "Apply"
  ClickTab(1);
  TypeInto(F::Edit1, AnsiToWide(folder));
  EXPECT_TRUE(Enabled(F::SaveBut));
  TypeInto(F::ComboBox1, u"Klingonisch");
  Click(F::SaveBut);
  // Lets any broadcast still in the queue reach the listener's window before heard is read.
  PumpMessages();
  EXPECT_EQ(listener.heard,
            std::vector<std::string>{ReadMarkerStyle("TeMa").text + " | " + before + " | Anna"});
  EXPECT_EQ(ReadMarkerStyle("TeMa").text, "#123456");
  EXPECT_EQ(ReadConfigValue("MemoryPath"), folder);
  EXPECT_EQ(ReadConfigValue("username"), "Bert");
  EXPECT_EQ(ReadConfigValue("Lang"), "20000");  // anything but "Deutsch" is English
  // Focus left the folder field when the combo box was typed into, and that check wrote the
  // readme.
  EXPECT_TRUE(std::filesystem::exists(folder + "/readme.txt"));  // checked on leaving the field
  EXPECT_FALSE(Enabled(F::SaveBut));
  EXPECT_FALSE(form->Closed());
}

TEST_F(FormTest, OkAppliesAndClosesCancelClosesWithoutApplying) {
  // The form is rebuilt for each button. Writing the username first means the rebuilt form finds a
  // name, while the script's single reply was already used up in SetUp.
  for (F::Control button : {F::OKBut, F::AbortBut}) {
    SCOPED_TRACE(button == F::OKBut ? "OK" : "Cancel");
    form.reset();
    WriteConfigValue("username", "Anna");
    form = std::make_unique<TForm1>();
    PumpMessages();
    TypeInto(F::Edit2, u"Carla");
    Click(button);
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(IsWindow(form->Handle()));
    // OK stores the typed name; Cancel leaves the earlier "Anna".
    EXPECT_EQ(ReadConfigValue("username"), button == F::OKBut ? "Carla" : "Anna");
  }
}

TEST_F(FormTest, StyleDialogsChangeTheCopyAndEnableApplyOnlyWithOk) {
  struct Case {
    const char* name;
    F::Control button;
    int key;  // how the dialog ends
    std::function<bool(const TForm1&)> changed;
  };
  // The stored copies from the start. Each case first puts the form back to them.
  const MarkerStyle teMa = form->teMa, altTeMa = form->altTeMa;
  const Case cases[] = {
      {"marker style, cancelled", F::ColorBut, VK_ESCAPE,
       [&](const TForm1& f) { return !(f.teMa == teMa); }},
      {"marker style", F::ColorBut, VK_RETURN,
       [&](const TForm1& f) { return f.teMa.bold != teMa.bold; }},
      {"alternative style", F::AltColorBut, VK_RETURN,
       [&](const TForm1& f) { return f.altTeMa.bold != altTeMa.bold && f.teMa == teMa; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->teMa = teMa;
    form->altTeMa = altTeMa;
    // Apply is disabled again before each case, so its state shows only what that dialog did.
    EnableWindow(form->Item(F::SaveBut), FALSE);
    // The first step flips the box with ID 403, which the marker dialog uses for bold. The second
    // step ends the dialog with the case's key: Escape cancels and Return accepts.
    DialogSteps steps({[](HWND d) { CheckDlgButton(d, 403, IsDlgButtonChecked(d, 403) ? 0 : 1); },
                       [&](HWND) { host::win::PressKey(static_cast<BYTE>(c.key)); }});
    Click(c.button);
    // Only an accepted dialog may change the copy; with Escape, any difference at all counts as a
    // failure.
    EXPECT_EQ(c.changed(*form), c.key == VK_RETURN);
    EXPECT_EQ(Enabled(F::SaveBut), c.key == VK_RETURN);
  }
}

TEST_F(FormTest, TheNoteStyleDialogTakesTheFontAnswered) {
  // The prepared font answer is what the font choice returns: Arial, size 12, bold, not italic.
  host::win::PrepareFontAnswer(host::win::FontAnswer{"Arial", 12, true, false});
  // Command 402 goes to the note dialog and then Return closes it with OK; the checks below expect
  // the prepared font's values.
  DialogSteps steps({[](HWND d) { SendMessage(d, WM_COMMAND, 402, 0); },
                     [](HWND) { host::win::PressKey(VK_RETURN); }});
  Click(F::NotizStyle);
  EXPECT_EQ(form->annote.fName, "Arial");
  EXPECT_EQ(form->annote.fSize, 12);
  EXPECT_TRUE(form->annote.fBold);
  EXPECT_TRUE(Enabled(F::SaveBut));
}

TEST_F(FormTest, LeavingTheFolderFieldChecksTheFolder) {
  struct Case {
    const char* name;
    std::string folder;  // relative to the prefix; "" for an empty field
    bool make;           // the folder exists
    bool message;
  };
  const Case cases[] = {
      {"a folder with its readme", "Documents/Marginos", true, false},
      {"a folder without one gets it", "fresh", true, false},
      {"a folder that does not exist", "missing/deeper", false, true},
      {"an empty field", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the log so its size counts only the messages of this case.
    host::win::ClearModalLog();
    // An empty case keeps the field empty instead of naming the prefix itself.
    std::string folder = c.folder.empty() ? "" : prefix.path() + "/" + c.folder;
    if (c.make) std::filesystem::create_directories(folder);
    ClickTab(1);
    // The field's check must never fall back on the current folder.
    std::string current = prefix.path() + "/current";
    std::filesystem::create_directories(current);
    // The working folder becomes "current", so a check that wrongly resolved an empty or relative
    // path would leave a readme there, which the last check catches.
    std::filesystem::current_path(current);
    if (folder.empty()) {
      SetFocus(form->Item(F::Edit1));
      // An empty field cannot be typed, so its text is set directly while it holds the focus.
      SetWindowText(form->Item(F::Edit1), "");
    } else {
      TypeInto(F::Edit1, AnsiToWide(folder));
    }
    // The warning is expected only for the failing cases, and it is answered with OK.
    if (c.message) script->Prepare({u"Dieses Verzeichnis existiert nicht!", {IDOK, {}}});
    // Moving the focus away from the folder field is what starts the check.
    SetFocus(form->Item(F::ComboBox1));
    PumpMessages();
    EXPECT_EQ(host::win::ModalLog().size(), c.message ? 1u : 0u);
    // After the warning the field falls back to the path the form loaded; otherwise it keeps the
    // typed folder.
    EXPECT_EQ(Text(F::Edit1), c.message ? form->loadedMemoryPath : folder);
    if (!c.message) {
      EXPECT_TRUE(std::filesystem::exists(folder + "/readme.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(current + "/readme.txt"));
  }
}

TEST_F(FormTest, ShowingTheFolderOpensWhatTheFieldHoldsNow) {
  std::vector<std::string> opened;
  // The opener records its target and returns false. Only the name question may appear in the
  // modal log afterwards, so a failed start shows no message.
  auto previous = host::win::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return false;  // a failed start is not reported
  });
  ClickTab(1);
  std::string folder = prefix.path() + "/notyet";
  std::filesystem::create_directories(folder);
  TypeInto(F::Edit1, AnsiToWide(folder));
  Click(F::Button4);
  host::win::SetShellOpener(previous);
  // The folder opened is the one just typed, even though it was never applied.
  EXPECT_EQ(opened, std::vector<std::string>{folder});
  EXPECT_TRUE(host::win::ModalLog().size() == 1);  // only the name question
}

TEST_F(FormTest, ResetAsksFirstAndOnOkStartsFromTheDefaults) {
  // Cancel runs first, so the second pass starts from settings that are still intact.
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    WriteConfigValue("Lang", "30000");
    host::win::ClearModalLog();
    script->Prepare(
        {u"Alle Einstellungen zurücksetzten? Dies kann nicht rückgängig gemacht werden!",
         {answer, {}}});
    // After an accepted reset the form asks the name again, which is why OK expects two modals.
    if (answer == IDOK) script->Reply(IDOK, u"Dora");
    Click(F::ResetAllBut);
    std::vector<host::win::ModalRecord> log = host::win::ModalLog();
    ASSERT_EQ(log.size(), answer == IDOK ? 2u : 1u);
    // The low four bits of a message box type select its buttons, and those must be OK and Cancel.
    EXPECT_EQ(log[0].box.type & 0xF, MB_OKCANCEL);
    // Lang is stored as "30000" before each pass. An accepted reset leaves it empty; a cancelled
    // one keeps it.
    EXPECT_EQ(ReadConfigValue("Lang"), answer == IDOK ? "" : "30000");
    EXPECT_EQ(Text(F::Edit2), answer == IDOK ? "Dora" : "Anna");
    EXPECT_FALSE(Enabled(F::SaveBut));
  }
}

TEST_F(FormTest, TheRegistrationButtonsWriteAndRemoveTheMenuEntry) {
  auto present = [] {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, MenuEntryKeyPath(), KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  };
  // The buttons lie under the pages: the keyboard reaches them.
  SendMessage(form->Handle(), WM_COMMAND, MAKEWPARAM(F::IdOf(F::Button1), BN_CLICKED), 0);
  EXPECT_TRUE(present());
  SetFocus(form->Item(F::Button3));
  // Space on the focused button goes through PumpForm, whose IsDialogMessage turns it into the
  // button's click.
  host::win::PressKey(VK_SPACE);
  PumpForm();
  EXPECT_FALSE(present());
}

TEST_F(FormTest, HelpNamesTheNearestContextSet) {
  struct Case {
    F::Control focus;
    UINT_PTR context;
  };
  const Case cases[] = {
      {F::ColorBut, 100}, {F::NotizStyle, 94}, {F::Edit2, 10}, {F::ResetAllBut, 102}};
  form->helpFile = prefix.path() + "/marginos20000.html";
  std::vector<std::string> opened;
  // Returns true and counts each target; the final check expects one opening per F1.
  auto previous = host::win::SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    host::win::ClearHelpLog();
    SetFocus(form->Item(c.focus));
    host::win::PressKey(VK_F1);
    PumpForm();
    std::vector<host::win::HelpCall> calls = host::win::HelpLog();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].data, c.context);
    // Each F1 asks for a context popup from the form's help file.
    EXPECT_EQ(calls[0].command, HELP_CONTEXTPOPUP);
    EXPECT_EQ(calls[0].file, form->helpFile);
  }
  host::win::SetShellOpener(previous);
  EXPECT_EQ(opened.size(), std::size(cases));
}

}  // namespace
