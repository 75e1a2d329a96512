// The marker's items in the page's context menu, against the host's real
// browser: what each opening offers, and what a choice does once the menu has closed.
#include "helper/page_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helper/marker.h"
#include "host/browser/browser_window.h"
#include "host/browser/page_view.h"
#include "host/browser/web_browser.h"
#include "host/win/clock.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "marking/mark_selection.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "settings/margino_opts.h"
#include "store/annotation_file_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ReadAll;

using host::win::MenuSession;

// The browser's own menus, as the host's page window builds them.
const std::u16string kPlainMenu =
    u"Back | Forward (grayed) | - | Select All | - | Encoding | - | View Source | Print | "
    u"Refresh | - | Properties";
// The browser's menu when text is selected; the marker puts its items in front of it, so that a
// selection over plain text reads "Textmark | Note | - | " followed by this line.
const std::u16string kSelectionMenu = u"Copy | - | Select All | - | Print";

// The innermost open menu as a line: items apart by " | ", grayed ones marked.
std::u16string Listed(MenuSession& m) {
  // Items and Grayed are read as parallel lists, so the index i names the same entry in both.
  const auto texts = m.Items();
  const auto grayed = m.Grayed();
  std::u16string line;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The " | " goes only between entries, never before the first; a separator entry keeps its own
    // "-" text.
    line += (line.empty() ? u"" : u" | ") + texts[i];
    if (grayed[i]) line += u" (grayed)";
  }
  return line;
}

// UTF-8, for readable comparisons of the menus' texts.
std::string Narrow(std::u16string_view s) {
  std::string out;
  // Each UTF-16 unit is encoded on its own in one to three bytes; for example 'ö' (0xF6) gives
  // 0xC0|3 = 0xC3 and 0x80|0x36 = 0xB6.
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A window procedure below the marker's hook: what the page window's own procedure gets.
struct BelowHook {
  // Every message is recorded before it is handed to the procedure that was in place when this one
  // was installed, so counts show what got past the marker's hook.
  static LRESULT Proc(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* below = static_cast<BelowHook*>(self);
    below->seen.push_back(m);
    return CallWindowProc(below->previous, h, m, w, l);
  }
  int count(UINT msg) const { return static_cast<int>(std::count(seen.begin(), seen.end(), msg)); }
  WndProcBinding binding{this, &BelowHook::Proc};
  // The binding ties the procedure to this object; it is declared first, so it already exists when
  // the procedure is bound, and the destructor unbinds the procedure again.
  WNDPROC proc = BindWndProc(&binding);
  WNDPROC previous = nullptr;
  std::vector<UINT> seen;
  ~BelowHook() { UnbindWndProc(proc); }
};

// Marks: "The quick" (s1); note: "runs past" (s2) with "past" marked inside it (s3).
const char* const kPage =
    "<html><body><p>The quick fox</p><p>A second quick fox runs past a <b>bold</b> dog.</p>"
    "<p>Plain words here.</p></body></html>";

class PageMenuInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pointer is the process's: a new note window opens where it is, so every case starts
    // with it in the screen's middle, where a new process has it, not where the case before
    // left it.
    SetCursorPos(640, 512);
    // Timers run on the virtual clock, so the choice timer fires only when a case advances time.
    host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 56));
    // The window can be gone here only when a case calls TearDown and then SetUp again.
    if (!window) window = std::make_unique<host::browser::BrowserWindow>();
    // Answers the next modal box with IDOK and this text, so nothing waits on a person.
    boxes->Reply(IDOK, u"Ann");
    const std::string path = prefix.path() + "/page.html";
    std::ofstream(path, std::ios::binary) << kPage;
    address = "file://" + path;
    // Create writes the new object's interface into site, after releasing any pointer held from an
    // earlier SetUp.
    ASSERT_EQ(TMarker::Create(IObjectWithSite::kIID, site.ReleaseAndGetVoidAddress()), S_OK);
    marker = static_cast<TMarker*>(site.Get());
    // Installed before SetSite, which puts this procedure below the hook the marker adds to the
    // page window.
    below.previous = SetWindowProc(window->top()->pageWindow(), below.proc);
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
    Show(address);
  }
  // The site is let go before the window is destroyed, and the menu driver is cleared so that no
  // later menu is worked by a closure from this case.
  void TearDown() override {
    host::win::SetMenuDriver(nullptr);
    if (site) site->SetSite(nullptr);
    site = nullptr;
    window.reset();
    host::win::UseRealClock();
  }

  void Show(const std::string& url) {
    window->RequestNavigate(window->top(), url, 0, u"", "", "");
    // Pumping lets the navigation finish, and with it the page's load.
    host::win::PumpMessages();
  }
  // Another page, for the first one to unload.
  std::string Other() {
    const std::string path = prefix.path() + "/other.html";
    std::ofstream(path, std::ios::binary) << "<html><body><p>Another page</p></body></html>";
    return "file://" + path;
  }
  std::u16string BodyHtml() { return window->top()->document()->page().BodyHtml(); }
  // The first search starts at npos + 1, which wraps to 0; each later one starts one past the
  // previous match, so nth = 2 finds the second occurrence.
  std::size_t Find(const std::u16string& text, int nth = 1) {
    const std::u16string body = window->top()->document()->page().BodyText();
    std::size_t at = std::u16string::npos;
    for (int k = 0; k < nth; ++k) at = body.find(text, at + 1);
    EXPECT_NE(at, std::u16string::npos) << Narrow(text);
    return at;
  }
  void Select(const std::u16string& text, int nth = 1) {
    const std::size_t at = Find(text, nth);
    // The offsets in the body's text are used directly as the ends of the selection.
    window->top()->document()->page().Select(at, at + text.size());
  }
  void Mark(const std::u16string& text, const char* kind, int nth = 1) {
    Select(text, nth);
    MarkSelection(*marker, kind);
    // Pumping lets the marker finish its changes to the page before the next step.
    host::win::PumpMessages();
  }
  // The page as the tests expect it: a mark, a note, a mark inside the note.
  void MarkThePage() {
    // Made in this order, the three annotations get the numbers 1, 2 and 3, which the cases below
    // expect as s1, s2 and s3.
    Mark(u"The quick", "MARK001");
    Mark(u"runs past", "NOTE001");
    Mark(u"past", "MARK001");
    ASSERT_NE(BodyHtml().find(u"id=s3"), std::u16string::npos) << Narrow(BodyHtml());
  }
  // A right click in the middle of the text, the menu worked by the driver.
  void RightClick(const std::u16string& text, host::win::MenuDriver driver, int nth = 1) {
    POINT at{};
    host::browser::PageView* view = window->ViewOf(window->top());
    // The point under the middle character of the text; for "quick" that is the offset found plus
    // 2.
    ASSERT_TRUE(view && view->ScreenPointOf(Find(text, nth) + text.size() / 2, &at));
    // The driver must be in place before the button is released, because the menu opens then and
    // works modally inside the pump.
    host::win::SetMenuDriver(std::move(driver));
    host::win::MoveMouseTo(at.x, at.y);
    host::win::PumpMessages();
    host::win::MouseButton(WM_RBUTTONDOWN, true);
    host::win::PumpMessages();
    host::win::MouseButton(WM_RBUTTONDOWN, false);
    host::win::PumpMessages();
    host::win::SetMenuDriver(nullptr);
  }
  // A right click whose menu chooses the item; then the choice timer's time passes.
  void Choose(const std::u16string& text, const std::u16string& item) {
    // The item is captured by reference, which holds because the driver is used only within
    // RightClick.
    RightClick(text, [&](MenuSession& m) { EXPECT_TRUE(m.Choose(item)) << Narrow(item); });
    // kChoiceDelay is exactly the delay of the timer that message sets when the menu closes, so
    // the choice is carried out here.
    host::win::AdvanceTimers(std::chrono::milliseconds(PageMenu::kChoiceDelay));
  }
  // The number of the annotation that marks exactly this text.
  std::int32_t NumberOf(const std::u16string& text) {
    // Slots in the list can be empty, and those are skipped.
    for (const auto& a : marker->document()->annotations)
      if (a && a->markedText == text) return a->number;
    ADD_FAILURE() << "no annotation marks " << Narrow(text);
    return -1;
  }
  // Its id as the page writes it.
  std::u16string IdOf(const std::u16string& text) {
    // The trailing space keeps "id=s1 " from also matching the start of "id=s13".
    return u"id=s" + AnsiToWide(std::to_string(NumberOf(text))) + u" ";
  }
  int Live() {
    int n = 0;
    for (const auto& a : marker->document()->annotations) n += a ? 1 : 0;
    return n;
  }

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
  BelowHook below;
  ComPtr<IObjectWithSite> site;
  TMarker* marker = nullptr;
  std::string address;
};

TEST_F(PageMenuInBrowser, ItemsFollowTheSelectionAndTheAnnotationsUnderThePointer) {
  MarkThePage();
  // Each case clears the selection, optionally selects text, right-clicks, and compares the menu
  // shown.
  struct Case {
    const char* name;
    const char16_t* selection;  // none: nothing selected
    const char16_t* clicked;
    int nth;
    std::u16string menu;
  };
  // With a selection, Textmark and Note take positions 0 and 1, the delete items 2 and 3, and the
  // separator 4; without one, the delete items follow the first separator, at 3 and 4, with the
  // separator at 5.
  const Case cases[] = {
      {"plain text", nullptr, u"Plain", 1, kPlainMenu},
      {"a selection over plain text", u"Plain words", u"Plain", 1,
       u"Textmark | Note | - | " + kSelectionMenu},
      {"a mark", nullptr, u"quick", 1,
       u"Back | Forward (grayed) | - | Delete textmark | Delete annotation (grayed) | - | Select "
       u"All | - | Encoding | - | View Source | Print | Refresh | - | Properties"},
      {"a note", nullptr, u"runs", 1,
       u"Back | Forward (grayed) | - | Delete textmark (grayed) | Delete annotation | - | Select "
       u"All | - | Encoding | - | View Source | Print | Refresh | - | Properties"},
      {"a mark inside a note", nullptr, u"past", 1,
       u"Back | Forward (grayed) | - | Delete textmark | Delete annotation | - | Select All | - | "
       u"Encoding | - | View Source | Print | Refresh | - | Properties"},
      {"a selection and a mark", u"quick", u"quick", 1,
       u"Textmark | Note | Delete textmark | Delete annotation (grayed) | - | " + kSelectionMenu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->top()->document()->page().Select(0, 0);
    if (c.selection) Select(c.selection, c.nth);
    std::u16string shown;
    RightClick(
        c.clicked, [&](MenuSession& m) { shown = Listed(m); }, c.nth);
    EXPECT_EQ(Narrow(shown), Narrow(c.menu));
  }
  // While the marker is attached, its hook keeps WM_INITMENUPOPUP from the page window but passes
  // WM_UNINITMENUPOPUP on.
  EXPECT_EQ(below.count(WM_INITMENUPOPUP), 0) << "the page window never sees the menu prepared";
  EXPECT_GT(below.count(WM_UNINITMENUPOPUP), 0);
}

TEST_F(PageMenuInBrowser, TheItemsSpeakTheInterfaceLanguage) {
  MarkThePage();
  // itemText adds the item's number, from 1 to 4, to this base.
  SetLanguageBase(30000);
  // The marker is told to read its settings again, so the new base is used from the next menu on.
  marker->reloadSettings();
  std::u16string shown;
  Select(u"Plain words");
  RightClick(u"Plain", [&](MenuSession& m) { shown = Listed(m); });
  EXPECT_EQ(Narrow(shown), Narrow(u"Markieren | Notiz | - | " + kSelectionMenu));
  window->top()->document()->page().Select(0, 0);
  RightClick(u"past", [&](MenuSession& m) { shown = Listed(m); });
  EXPECT_NE(Narrow(shown).find("Markierung löschen | Anmerkung löschen | -"), std::string::npos)
      << Narrow(shown);
}

TEST_F(PageMenuInBrowser, ASubmenuDoesNotAddTheItemsAgain) {
  MarkThePage();
  std::u16string submenu, after;
  // Opening Encoding sends a second WM_INITMENUPOPUP at depth 1, so buildContextMenu runs only for
  // the outer menu.
  RightClick(u"quick", [&](MenuSession& m) {
    ASSERT_TRUE(m.Open(u"Encoding"));
    submenu = Listed(m);
  });
  EXPECT_EQ(Narrow(submenu), "Western European (Windows) | Unicode (UTF-8)");
  // Closing the submenu and its parent leaves no menu open for the hover to wait on.
  EXPECT_FALSE(marker->menuOpen());
  RightClick(u"quick", [&](MenuSession& m) { after = Listed(m); });
  // The plain menu's 12 entries, the two delete items and the separator make 15 entries, so 14
  // dividers; a doubled item would add more.
  EXPECT_EQ(std::count(after.begin(), after.end(), u'|'), 14)
      << "no item doubled: " << Narrow(after);
}

TEST_F(PageMenuInBrowser, AChoiceIsCarriedOutWhenTheTimerFiresAfterTheMenuHasClosed) {
  struct Case {
    const char16_t* item;
    const char16_t* tag;
  };
  const Case cases[] = {{u"Textmark", u"<SPAN class=MARK001 id=s1"},
                        {u"Note", u"<SPAN class=NOTE001 id=s2"}};
  int nth = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.item));
    // After the first case marks the first "quick fox", the second case selects the next one.
    Select(u"quick fox", nth);
    RightClick(
        u"quick fox", [&](MenuSession& m) { EXPECT_TRUE(m.Choose(c.item)); }, nth);
    // At 110 ms the page is unchanged; the last millisecond makes the timer fire.
    host::win::AdvanceTimers(std::chrono::milliseconds(PageMenu::kChoiceDelay - 1));
    EXPECT_EQ(BodyHtml().find(c.tag), std::u16string::npos) << "not before the timer";
    host::win::AdvanceTimers(std::chrono::milliseconds(1));
    EXPECT_NE(BodyHtml().find(c.tag), std::u16string::npos) << Narrow(BodyHtml());
    ++nth;
  }
  EXPECT_EQ(Live(), 2);
}

TEST_F(PageMenuInBrowser, AChoiceIsDroppedWhenThePointerLeftTheMenuOrTheBrowserIsNotInFront) {
  struct Case {
    const char* name;
    std::function<void(MenuSession&)> menu;
    bool otherWindowInFront;
    int made;
  };
  // A highlighted item counts as chosen when the menu closes, because WM_MENUSELECT already stored
  // its number; moving over the page clears it through WM_NCHITTEST, and a different foreground
  // window stops carryOut.
  const Case cases[] = {
      {"chosen", [](MenuSession& m) { m.Choose(u"Textmark"); }, false, 1},
      {"highlighted when the menu closed", [](MenuSession& m) { m.Highlight(u"Textmark"); }, false,
       1},
      {"the pointer went over the page before the menu closed",
       [](MenuSession& m) {
         m.Highlight(u"Textmark");
         POINT p{};
         GetCursorPos(&p);
         // Above the click: the menu opens below it.
         m.MoveMouse(p.x, p.y - 15);
       },
       false, 0},
      {"another window in front", [](MenuSession& m) { m.Choose(u"Textmark"); }, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->top()->document()->page().Select(0, 0);
    host::win::PumpMessages();
    const int before = Live();
    Select(u"Plain words");
    RightClick(u"Plain", c.menu);
    std::unique_ptr<host::browser::BrowserWindow> other;
    // Creating another browser window brings it in front of this one.
    if (c.otherWindowInFront) other = std::make_unique<host::browser::BrowserWindow>();
    host::win::AdvanceTimers(std::chrono::milliseconds(PageMenu::kChoiceDelay));
    EXPECT_EQ(Live() - before, c.made);
    other.reset();
    SetForegroundWindow(window->frameWindow());
    // Whatever was dropped stays dropped.
    host::win::AdvanceTimers(std::chrono::milliseconds(1000));
    EXPECT_EQ(Live() - before, c.made);
  }
}

TEST_F(PageMenuInBrowser, DeletingRemovesTheSpansTheOpenWindowAndAtTheNextSaveTheRecord) {
  MarkThePage();
  // Leaving the page saves its annotations, and coming back loads them from the file.
  Show(Other());  // saved, then restored on the next visit
  Show(address);
  ASSERT_EQ(Live(), 3);
  const std::u16string mark = IdOf(u"The quick"), note = IdOf(u"runs past"), inner = IdOf(u"past");
  const std::string file = annotationFilePath(AnsiToWide(address));
  // The first MARK001 in the file must be followed directly by CRLF.
  ASSERT_EQ(ReadAll(file).find("MARK001\r\n"), ReadAll(file).find("MARK001"));

  // The note's floating window is open: deleting the note closes it.
  struct FloatingWindow final : NoteWindow {
    FloatingWindow(myDoc& doc, std::int32_t n, int* closed) : doc(doc), n(n), closed(closed) {}
    std::int32_t number() const override { return n; }
    HWND window() const override { return nullptr; }
    void takeText() override {}
    void close() override {
      ++*closed;
      doc.popup.reset();
    }
    void layout(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    myDoc& doc;
    std::int32_t n;
    int* closed;
  };
  int closed = 0;
  // The floating window is given the note's number; its close drops the document's popup, which
  // the checks after the note's deletion rely on.
  marker->document()->popup =
      std::make_unique<FloatingWindow>(*marker->document(), NumberOf(u"runs past"), &closed);

  Choose(u"quick", u"Delete textmark");
  EXPECT_EQ(BodyHtml().find(mark), std::u16string::npos) << Narrow(BodyHtml());
  EXPECT_EQ(closed, 0) << "a mark's deletion leaves the note's window";
  Choose(u"runs", u"Delete annotation");
  EXPECT_EQ(BodyHtml().find(note), std::u16string::npos) << Narrow(BodyHtml());
  // Only the note's own span goes; the mark nested inside it stays in the page.
  EXPECT_NE(BodyHtml().find(inner), std::u16string::npos) << "the mark inside stays";
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(marker->document()->popup);
  EXPECT_EQ(Live(), 1);
  // The file still holds the note until the page is saved on leaving.
  EXPECT_NE(ReadAll(file).find("runs past"), std::string::npos) << "written only at the save";

  Show(Other());
  const std::string saved = ReadAll(file);
  EXPECT_EQ(saved.find("NOTE001"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("The quick"), std::string::npos) << saved;
  EXPECT_NE(saved.find("marked_text:\r\npast\r\n"), std::string::npos) << saved;
}

TEST_F(PageMenuInBrowser, ANumberFromAnEarlierOpeningIsNeverActedOn) {
  MarkThePage();
  // The mark's number is found at this opening, which closes without a choice.
  RightClick(u"quick", [](MenuSession& m) { m.Cancel(); });
  // On the note the mark's item is grayed, but it can still be highlighted last.
  RightClick(u"runs", [](MenuSession& m) { EXPECT_TRUE(m.Highlight(u"Delete textmark")); });
  host::win::AdvanceTimers(std::chrono::milliseconds(PageMenu::kChoiceDelay));
  EXPECT_NE(BodyHtml().find(u"id=s1"), std::u16string::npos) << "the earlier mark stays";

  // A menu opened without a new right click knows no element under the pointer.
  RightClick(u"past", [](MenuSession& m) { m.Cancel(); });
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "Back");
  AppendMenu(menu, MF_SEPARATOR, 0, "");
  AppendMenu(menu, MF_STRING, 2, "Select All");
  std::u16string shown;
  host::win::SetMenuDriver([&](MenuSession& m) {
    shown = Listed(m);
    m.Highlight(u"Delete annotation");
  });
  // TrackPopupMenu is modal: the driver runs inside it, and without an element no delete item is
  // added, so highlighting "Delete annotation" matches nothing.
  TrackPopupMenu(menu, 0, 0, 0, 0, window->top()->pageWindow(), nullptr);
  host::win::SetMenuDriver(nullptr);
  DestroyMenu(menu);
  host::win::AdvanceTimers(std::chrono::milliseconds(PageMenu::kChoiceDelay));
  EXPECT_EQ(Narrow(shown), "Back | - | Select All");
  EXPECT_EQ(Live(), 3);
}

TEST_F(PageMenuInBrowser, TheHookOnlyPassesMessagesOnOnceItsMarkerHasGone) {
  std::unique_ptr<host::browser::BrowserWindow> other;
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"the marker serves another browser window",
       [&] {
         other = std::make_unique<host::browser::BrowserWindow>();
         ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(other->top())), S_OK);
         SetForegroundWindow(window->frameWindow());
       }},
      {"the marker is released",
       [&] {
         site->SetSite(nullptr);
         site = nullptr;
       }},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case after the first rebuilds the fixture, so every case begins with a freshly attached
    // marker.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    MarkThePage();
    below.seen.clear();
    // After this, the marker no longer serves the page window, yet the hook is still in its chain.
    c.leave();
    std::u16string shown;
    RightClick(u"quick", [&](MenuSession& m) {
      shown = Listed(m);
      m.Choose(u"Select All");
    });
    // Passing time shows that no choice of the marker's is left to fire.
    host::win::AdvanceTimers(std::chrono::milliseconds(PageMenu::kChoiceDelay));
    EXPECT_EQ(Narrow(shown), Narrow(kPlainMenu)) << "the browser's own menu";
    // With the marker gone, the hook hands on the menu's preparation and the chosen command, so
    // the browser carries out Select All itself.
    EXPECT_EQ(below.count(WM_INITMENUPOPUP), 1) << "passed on to the page window";
    EXPECT_EQ(below.count(WM_COMMAND), 1);
  }
  // The window goes with the hook still in its chain: the hook goes with it
  // (the leak check would tell otherwise).
  window.reset();
}

}  // namespace
