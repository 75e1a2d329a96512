// The floating note window: its parts, its buttons, moving and sizing by the mouse, its text.
#include "notewindow/t_note.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/win/clock.h"
#include "host/win/window_testing.h"
#include "model/my_doc.h"
#include "resources/string_table.h"

namespace {

using host::win::MouseButton;
using host::win::MoveMouseTo;
using host::win::PumpMessages;

constexpr COLORREF kYellow = RGB(255, 255, 160);

RECT WindowRectOf(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

// The frame is a borderless popup at the screen origin, so a note opened at (100,100) has its
// client point (x,y) at screen point (100+x, 100+y).
class FloatingNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1000, nullptr,
                           nullptr, nullptr, nullptr);
    note = doc.addAnnotation("file:///page.html", "NOTE001", u"bm");
    note->noteText = u"first";
  }
  void TearDown() override {
    // The popup is freed first so that the note's window goes before the frame that parents it.
    doc.popup.reset();
    DestroyWindow(frame);
  }
  // doc.popup owns the window, so the returned pointer is valid only until the window is closed or
  // the popup is reset.
  TNote* Open(std::u16string text = u"first", LONG x = 100, LONG y = 100) {
    auto window = std::make_unique<TNote>(note->number, note, frame, false, kYellow, nullptr,
                                          std::move(text), u"someone 2.1.2026 10:00");
    TNote* raw = window.get();
    doc.popup = std::move(window);
    raw->open(x, y, 200, 200);
    PumpMessages();
    return raw;
  }
  // A press and release at a point of the screen.
  void Press(LONG x, LONG y, LONG upX, LONG upY) {
    MoveMouseTo(x, y);
    PumpMessages();
    MouseButton(WM_LBUTTONDOWN, true);
    PumpMessages();
    MoveMouseTo(upX, upY);
    PumpMessages();
    MouseButton(WM_LBUTTONDOWN, false);
    PumpMessages();
  }
  void Type(std::u16string_view text) {
    host::win::TypeText(text);
    PumpMessages();
  }

  myDoc doc{nullptr, {[] { return 46000.0; }, [] { return std::u16string(u"me"); }}};
  aNote* note = nullptr;
  HWND frame = nullptr;
};

// The edit sits one pixel inside each side, starts below the 17-pixel title row and stops 14
// pixels above the bottom: 101..299 by 117..286 for a window at 100..300.
TEST_F(FloatingNoteTest, OpensWithItsPartsWhereTheyBelong) {
  TNote* n = Open();
  EXPECT_EQ(WindowRectOf(n->window()), (RECT{100, 100, 300, 300}));
  EXPECT_TRUE(IsWindowVisible(n->window()));
  EXPECT_EQ(GetClassName(n->window()), kNoteWindowClass);
  EXPECT_EQ(GetParent(n->window()), frame);
  // The edit below the title row, above the stamp line.
  EXPECT_EQ(WindowRectOf(n->edit()), (RECT{101, 117, 299, 286}));
  EXPECT_EQ(GetWindowTextW(n->edit()), u"first");
  EXPECT_EQ(SendMessage(n->edit(), EM_GETLIMITTEXT, 0, 0), 512);
  RECT format;
  SendMessage(n->edit(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(format, (RECT{8, 6, 192, 200}));
  MINMAXINFO info;
  EXPECT_EQ(SendMessage(n->window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.ptMinTrackSize, (POINT{60, 60}));
  EXPECT_EQ(info.ptMaxTrackSize, (POINT{600, 400}));
}

// Points are screen coordinates: 295 passes right-14 = 286 for the grip, and 200 lies in the
// caption span 123..267.
TEST_F(FloatingNoteTest, HitTestingAnswers) {
  TNote* n = Open();
  struct Case {
    const char* name;
    POINT at;
    LRESULT expected;
  } cases[] = {
      {"grip corner", {295, 295}, HTBOTTOMRIGHT}, {"title strip", {200, 108}, HTCAPTION},
      {"close button", {290, 108}, HTCLIENT},     {"scroll button", {110, 108}, HTCLIENT},
      {"edit area", {200, 200}, HTCLIENT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(n->window(), WM_NCHITTEST, 0,
                          MAKELPARAM(static_cast<WORD>(c.at.x), static_cast<WORD>(c.at.y))),
              c.expected)
        << c.name;
}

// Dragging the title by (60,50) moves the window to 160,150; dragging the grip by (100,50) makes
// it 300 by 250; the stamp-line press at client y 243 moves it back by (10,10).
TEST_F(FloatingNoteTest, DraggingTheTitleMovesAndTheGripSizes) {
  TNote* n = Open();
  Press(200, 108, 260, 158);
  EXPECT_EQ(WindowRectOf(n->window()), (RECT{160, 150, 360, 350}));
  Press(355, 345, 455, 395);
  EXPECT_EQ(WindowRectOf(n->window()), (RECT{160, 150, 460, 400}));
  // The edit follows the new size.
  EXPECT_EQ(WindowRectOf(n->edit()), (RECT{161, 167, 459, 386}));
  // A press on the stamp line moves the window as well.
  Press(200, 393, 190, 383);
  EXPECT_EQ(WindowRectOf(n->window()), (RECT{150, 140, 450, 390}));
}

// The grip drag makes the window 250 by 230; the final press at right-8, top+8 is client (242,8),
// inside Close's 235..247.
TEST_F(FloatingNoteTest, CloseButtonSavesTextAndSize) {
  TNote* n = Open(u"line one\r\nline two");
  Press(295, 295, 345, 325);  // the grip
  SetFocus(n->edit());
  SendMessage(n->edit(), EM_SETSEL, 0, 0);
  Type(u"!");
  RECT r = WindowRectOf(n->window());
  Press(r.right - 8, r.top + 8, r.right - 8, r.top + 8);
  EXPECT_FALSE(doc.popup);
  EXPECT_EQ(note->noteText, u"!line one\r\nline two");
  EXPECT_EQ(note->windowRect.width, r.right - r.left);
  EXPECT_EQ(note->windowRect.height, r.bottom - r.top);
  EXPECT_EQ(note->windowRect.width, 250);
  EXPECT_EQ(note->windowRect.height, 230);
}

// Screen x 277 is client 177, on Delete; screen x 292 is client 192, on Close.
TEST_F(FloatingNoteTest, ReleasingOffAPressedButtonDoesNothing) {
  TNote* n = Open();
  // Pressed on Delete and released on the title strip: nothing is deleted.
  Press(300 - 23, 108, 200, 108);
  ASSERT_TRUE(doc.popup);
  EXPECT_EQ(doc.annotations.size(), 1u);
  // Pressed on Close, released on Delete: not closed.
  Press(300 - 8, 108, 300 - 23, 108);
  EXPECT_TRUE(doc.popup);
  EXPECT_TRUE(IsWindow(n->window()));
}

// Client (10,8) lies on the scroll icon, within x 3..17 and y 4..15.
TEST_F(FloatingNoteTest, DoubleClickOnTheScrollButtonCloses) {
  TNote* n = Open();
  SendMessage(n->window(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 8));
  EXPECT_FALSE(doc.popup);
  EXPECT_EQ(note->noteText, u"first");
}

// 500 stored characters plus 20 typed against the 512 limit leaves room for only 12 of them.
TEST_F(FloatingNoteTest, TypingStopsAt512Characters) {
  TNote* n = Open(std::u16string(500, u'x'));
  SetFocus(n->window());  // the window hands the focus to its edit
  EXPECT_EQ(GetFocus(), n->edit());
  SendMessage(n->edit(), EM_SETSEL, 500, 500);
  Type(u"abcdefghijklmnopqrst");
  n->close();
  EXPECT_EQ(note->noteText, std::u16string(500, u'x') + u"abcdefghijkl");
}

// A stored text over the limit stays whole, and the typed character is refused.
TEST_F(FloatingNoteTest, AStoredTextLongerThanTheLimitIsKeptButNotLengthened) {
  const std::u16string text(600, u'y');
  TNote* n = Open(text);
  SetFocus(n->edit());
  Type(u"z");
  n->close();
  EXPECT_EQ(note->noteText, text);
}

TEST_F(FloatingNoteTest, LineBreaksAndCodePageTextComeBackUnchanged) {
  const std::u16string text = u"Gr\u00fc\u00dfe \u20ac\r\n\r\nzwei\r\n";
  TNote* n = Open(text);
  n->close();
  EXPECT_EQ(note->noteText, text);
}

// Only doc.popup, the floating window's owner, is freed; the docked window in barWindow stays.
TEST_F(FloatingNoteTest, ClosingAWindowFreesOnlyItsOwnOwner) {
  TNote* n = Open();
  // A docked window of the same note is left alone when the floating one closes.
  note->barWindow =
      std::make_unique<TNote>(note->number, note, frame, true, kYellow, nullptr, u"docked", u"");
  n->close();
  EXPECT_FALSE(doc.popup);
  EXPECT_TRUE(note->barWindow);
  note->barWindow.reset();
}

// Both windows share the class; after the first closes, the class is still registered and FillRect
// with its background brush answers 1.
TEST_F(FloatingNoteTest, TheClassOutlivesTheWindowThatRegisteredIt) {
  TNote* first = Open();
  auto second =
      std::make_unique<TNote>(note->number, note, frame, false, RGB(0, 0, 255), nullptr, u"", u"");
  second->open(400, 100, 200, 200);
  first->close();
  WNDCLASS wc;
  ASSERT_TRUE(GetClassInfo(ThisModule(), kNoteWindowClass, &wc));
  // The class's brush still paints: the second window's background is not lost.
  HDC dc = GetDC(second->window());
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(dc, &r, wc.hbrBackground), 1);
  ReleaseDC(second->window(), dc);
}

}  // namespace

namespace {

// The window whose text is shown as a tooltip above the note, if any.
std::string ShownTip(HWND note) {
  // Walks the windows at the note's own level for a visible tooltip whose parent is the note,
  // answering its text, or an empty string when none is shown.
  for (HWND w = GetWindow(note, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetClassName(w) == TOOLTIPS_CLASS && IsWindowVisible(w) && GetParent(w) == note)
      return GetWindowText(w);
  return {};
}

TEST_F(FloatingNoteTest, TheButtonsShowTheirTips) {
  // With the clock virtual, AdvanceTimers below makes the tooltip's delay pass under the test's
  // control.
  host::win::UseVirtualClock(host::win::WallTime{} + std::chrono::hours(24 * 365 * 30));
  TNote* n = Open();
  struct Case {
    POINT at;
    const char* tip;
  } cases[] = {
      {{291, 108}, "Close"}, {{277, 108}, "Delete"}, {{110, 108}, "scroll reference into view"}};
  for (const Case& c : cases) {
    // Moving to the edit area first hides the previous tip before the next button is hovered.
    MoveMouseTo(200, 200);
    PumpMessages();
    MoveMouseTo(c.at.x, c.at.y);
    PumpMessages();
    host::win::AdvanceTimers(std::chrono::milliseconds(500));
    EXPECT_EQ(ShownTip(n->window()), c.tip);
  }
}

// The frame colour takes 60 from each component: 0x20 = 32 gives -28, wrapping to 228; 0x30 = 48
// gives 244; 0x4A = 74 gives 14.
TEST_F(FloatingNoteTest, PaintsTheTitleStripAndThePressedButton) {
  // A dark note: its frame colour wraps round to a light one.
  auto window = std::make_unique<TNote>(note->number, note, frame, false, RGB(0x20, 0x30, 0x4A),
                                        nullptr, u"", u"");
  TNote* n = window.get();
  doc.popup = std::move(window);
  n->open(100, 100, 200, 200);
  SetFocus(frame);
  host::win::PaintAll();
  HDC dc = GetDC(n->window());
  // Client (100,10) lies inside the title strip, which takes the frame colour while the focus is
  // on the frame.
  EXPECT_EQ(GetPixel(dc, 100, 10), RGB(228, 244, 14));
  // The Close picture, then its pressed form, whose bevel is dark at the top left.
  EXPECT_EQ(GetPixel(dc, 186, 5), RGB(0xC0, 0xC0, 0xC0));
  ReleaseDC(n->window(), dc);
  // The press marks Close as pressed, and the release at (200,200), outside the title row, clears
  // the mark and leaves the window open.
  MoveMouseTo(291, 108);
  PumpMessages();
  MouseButton(WM_LBUTTONDOWN, true);
  PumpMessages();
  host::win::PaintAll();
  dc = GetDC(n->window());
  EXPECT_EQ(GetPixel(dc, 186, 5), RGB(0x80, 0x80, 0x80));
  ReleaseDC(n->window(), dc);
  MoveMouseTo(200, 200);
  PumpMessages();
  MouseButton(WM_LBUTTONDOWN, false);
  PumpMessages();
  // Focused, the strip takes the active caption's colour.
  SetFocus(n->edit());
  host::win::PaintAll();
  dc = GetDC(n->window());
  EXPECT_EQ(GetPixel(dc, 100, 10), GetSysColor(COLOR_ACTIVECAPTION));
  ReleaseDC(n->window(), dc);
  EXPECT_TRUE(doc.popup);
}

}  // namespace
