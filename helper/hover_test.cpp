// The mouse resting on a note opens its window, against the host's real browser.
#include <gtest/gtest.h>

#include <fstream>

#include "helper/marker.h"
#include "host/browser/browser_window.h"
#include "host/browser/page_view.h"
#include "host/browser/web_browser.h"
#include "host/win/clock.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "marking/mark_selection.h"
#include "platform/menu.h"
#include "platform/modal.h"
#include "tests/support/scoped_prefix.h"

namespace {

using std::chrono::milliseconds;

// The marker's side for its model, except that the windows the model asks
// for are only written down.
class ShownNotes final : public MarkerSide {
 public:
  explicit ShownNotes(TMarker& marker) : marker_(marker) {}
  HWND toolbarOwnerWindow() override { return marker_.toolbarOwnerWindow(); }
  HWND barWnd() override { return marker_.barWnd(); }
  ComPtr<IWebBrowser2> webBrowser() override { return marker_.webBrowser(); }
  ComPtr<IWebBrowser2> findFrame(std::u16string_view address) override {
    return marker_.findFrame(address);
  }
  ScreenOrigin documentScreenOrigin(IWebBrowser2* browser) override {
    return marker_.documentScreenOrigin(browser);
  }
  // Each opening appends the note's number, so a note opened twice appears twice.
  void showNote(aNote& note) override { shown.push_back(note.number); }

  std::vector<std::int32_t> shown;

 private:
  TMarker& marker_;
};

// A mark, a note with a mark inside it, plain text.
const char* const kPage =
    "<html><body><p>The quick fox</p><p>A second quick fox runs past a <b>bold</b> dog.</p>"
    "<p>Plain words here.</p></body></html>";

class HoverInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pointer is the process's: a new note window opens where it is, so every case starts
    // with it in the screen's middle, where a new process has it, not where the case before
    // left it.
    SetCursorPos(640, 512);
    // A virtual clock fixed at one point, so timers fire only when AdvanceTimers moves it.
    host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 56));
    // Queues an IDOK reply with the text Ann for a modal box, so a box raised while marking does
    // not wait for a user.
    boxes->Reply(IDOK, u"Ann");
    const std::string path = prefix.path() + "/page.html";
    std::ofstream(path, std::ios::binary) << kPage;
    // The marker is created through its class factory entry and site holds the counted reference;
    // marker is an uncounted view of the same object.
    ASSERT_EQ(TMarker::Create(IObjectWithSite::kIID, site.ReleaseAndGetVoidAddress()), S_OK);
    marker = static_cast<TMarker*>(site.Get());
    // Setting the site attaches the marker to the host's top browser; TearDown undoes it with
    // SetSite(nullptr) before the window goes.
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
    window->RequestNavigate(window->top(), "file://" + path, 0, u"", "", "");
    host::win::PumpMessages();
    Mark(u"The quick", "MARK001");
    Mark(u"runs past", "NOTE001");
    // "past" lies inside the note's "runs past", giving a mark within a note.
    Mark(u"past", "MARK001");
    // The number the note over "runs past" is expected to carry; the tests compare shown numbers
    // against it.
    note = 2;
    notes = std::make_unique<ShownNotes>(*marker);
    // The document's marker side becomes the recorder; TearDown puts the real marker back before
    // the site is released.
    marker->document()->marker = notes.get();
    Rest(u"Plain", milliseconds(1000));  // the pointer starts on plain text
  }
  void TearDown() override {
    // The menu driver is process-wide, so it is cleared here too in case a test ended with it set.
    host::win::SetMenuDriver(nullptr);
    marker->document()->marker = marker;
    site->SetSite(nullptr);
    site = nullptr;
    window.reset();
    host::win::UseRealClock();
  }

  std::size_t Find(const std::u16string& text) {
    // Offsets count into the page's body text, the same counting Select and ScreenPointOf use.
    const std::size_t at = window->top()->document()->page().BodyText().find(text);
    EXPECT_NE(at, std::u16string::npos);
    return at;
  }
  void Mark(const std::u16string& text, const char* kind) {
    const std::size_t at = Find(text);
    window->top()->document()->page().Select(at, at + text.size());
    MarkSelection(*marker, kind);
    host::win::PumpMessages();
  }
  POINT PointOf(const std::u16string& text) {
    POINT at{};
    host::browser::PageView* view = window->ViewOf(window->top());
    // The second character's offset, so the point lies inside the word rather than on its edge.
    EXPECT_TRUE(view && view->ScreenPointOf(Find(text) + 1, &at));
    return at;
  }
  // The pointer moves onto the text and rests there.
  void Rest(const std::u16string& text, milliseconds time) {
    const POINT at = PointOf(text);
    host::win::MoveMouseTo(at.x, at.y);
    host::win::PumpMessages();
    host::win::AdvanceTimers(time);
  }
  const std::vector<std::int32_t>& Shown() const { return notes->shown; }

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
  ComPtr<IObjectWithSite> site;
  TMarker* marker = nullptr;
  std::unique_ptr<ShownNotes> notes;
  std::int32_t note = 0;
};

TEST_F(HoverInBrowser, Resting500MillisecondsOnANoteOpensItsWindowOnce) {
  struct Case {
    const char* name;
    const char16_t* text;
    bool opens;
  };
  const Case cases[] = {
      {"the note's own text", u"runs", true},
      {"a mark inside the note", u"past", true},
      {"a mark outside any note", u"quick", false},
      {"plain text", u"words", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes->shown.clear();
    // 499 ms and then 1 ms pin the opening to exactly 500 ms of rest.
    Rest(c.text, milliseconds(499));
    EXPECT_TRUE(Shown().empty()) << "not before 500 ms";
    host::win::AdvanceTimers(milliseconds(1));
    EXPECT_EQ(Shown(), c.opens ? std::vector<std::int32_t>{note} : std::vector<std::int32_t>{});
    host::win::AdvanceTimers(milliseconds(5000));
    EXPECT_EQ(Shown().size(), c.opens ? 1u : 0u) << "resting longer opens nothing more";
    // A full second on plain text ends this case's rest, so the next case starts with no timer
    // running.
    Rest(u"Plain", milliseconds(1000));
  }
}

TEST_F(HoverInBrowser, LeavingBeforeTheTimeAndComingBackOpensOnce) {
  Rest(u"runs", milliseconds(300));
  // Leaving after 300 ms drops the first rest; the total of 600 ms opens nothing.
  Rest(u"Plain", milliseconds(300));
  EXPECT_TRUE(Shown().empty()) << "the pointer left in time";
  Rest(u"runs", milliseconds(499));
  EXPECT_TRUE(Shown().empty()) << "the wait starts again";
  host::win::AdvanceTimers(milliseconds(1));
  EXPECT_EQ(Shown(), std::vector<std::int32_t>{note});
  // Moving from the note's text onto the mark inside it waits anew, as one timer.
  Rest(u"past", milliseconds(2000));
  // The same number twice: the mark inside the note starts a new rest, which opens the note again.
  EXPECT_EQ(Shown(), (std::vector<std::int32_t>{note, note}));
}

TEST_F(HoverInBrowser, NothingOpensWhileAMenuIsOpen) {
  // 99 stays if the menu driver never runs.
  std::size_t shownDuringMenu = 99;
  const POINT at = PointOf(u"runs");
  host::win::MoveMouseTo(at.x, at.y);
  host::win::PumpMessages();
  // Runs while the context menu is open: 2000 ms pass inside it, four times the rest, before it
  // cancels.
  host::win::SetMenuDriver([&](host::win::MenuSession& m) {
    host::win::AdvanceTimers(milliseconds(2000));
    shownDuringMenu = Shown().size();
    m.Cancel();
  });
  // A right click over the note's text opens the page's context menu, which the driver then
  // handles.
  host::win::MouseButton(WM_RBUTTONDOWN, true);
  host::win::PumpMessages();
  host::win::MouseButton(WM_RBUTTONDOWN, false);
  host::win::PumpMessages();
  host::win::SetMenuDriver(nullptr);
  EXPECT_EQ(shownDuringMenu, 0u);
  // Once the menu has closed, the waiting timer opens the note.
  host::win::AdvanceTimers(milliseconds(500));
  EXPECT_EQ(Shown(), std::vector<std::int32_t>{note});
}

TEST_F(HoverInBrowser, NothingOpensWhileTheBrowserIsInTheBackground) {
  const POINT at = PointOf(u"runs");
  host::win::MoveMouseTo(at.x, at.y);
  host::win::PumpMessages();
  // A second browser window takes the foreground from the first, as the assertion checks.
  auto other = std::make_unique<host::browser::BrowserWindow>();
  ASSERT_NE(GetForegroundWindow(), window->frameWindow());
  host::win::AdvanceTimers(milliseconds(1000));
  EXPECT_TRUE(Shown().empty());
  other.reset();
  SetForegroundWindow(window->frameWindow());
  host::win::AdvanceTimers(milliseconds(1000));
  EXPECT_TRUE(Shown().empty()) << "that rest is over; the next one counts";
  // A short move off and back starts a new rest, which opens the note at 500 ms.
  Rest(u"Plain", milliseconds(10));
  Rest(u"runs", milliseconds(500));
  EXPECT_EQ(Shown(), std::vector<std::int32_t>{note});
}

}  // namespace
