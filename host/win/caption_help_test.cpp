// The caption's buttons, the context-help mode of its help button, mouse-leave tracking, and a
// press that a box ends.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/win/modal_service.h"
#include "host/win/window_recorder_testing.h"
#include "host/win/window_testing.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/modal.h"
#include "platform/window.h"

namespace {

using host::win::PumpMessages;
using host::win::testing::Recorder;

// A visible captioned popup; the cases add WS_SYSMENU to get buttons.
constexpr DWORD kFramed = WS_POPUP | WS_CAPTION | WS_VISIBLE;

// The hit codes met along the caption's middle row, left to right, each run once.
std::vector<LRESULT> HitsAlongCaption(HWND h, int* helpLeft = nullptr, int* helpRight = nullptr) {
  RECT r;
  GetWindowRect(h, &r);
  // This row, 12 pixels below the window's top, lies in the caption band where the buttons sit;
  // the other tests click at the same height.
  int y = r.top + 3 + 9;
  std::vector<LRESULT> runs;
  // The helper hit-tests every pixel of the row in screen coordinates and collapses repeats. For
  // example, caption pixels, then help pixels, caption, close pixels and caption again yield
  // {HTCAPTION, HTHELP, HTCAPTION, HTCLOSE, HTCAPTION}.
  for (int x = r.left; x < r.right; ++x) {
    LRESULT hit =
        SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    // helpLeft is the first pixel of a help run and helpRight is one past its last pixel, both
    // relative to the window's left edge, so they can be read as window-DC columns.
    if (hit == HTHELP && helpLeft && (runs.empty() || runs.back() != HTHELP))
      *helpLeft = x - r.left;
    if (hit == HTHELP && helpRight) *helpRight = x - r.left + 1;
    if (runs.empty() || runs.back() != hit) runs.push_back(hit);
  }
  return runs;
}

TEST(CaptionButtons, CloseAlwaysWithTheSystemMenuHelpOnlyWithoutMinimiseAndMaximise) {
  struct Case {
    const char* name;
    DWORD style, ex;
    std::vector<LRESULT> hits;
  };
  const Case cases[] = {
      {"help and close",
       kFramed | WS_SYSMENU,
       WS_EX_CONTEXTHELP,
       {HTCAPTION, HTHELP, HTCAPTION, HTCLOSE, HTCAPTION}},
      {"close only", kFramed | WS_SYSMENU, 0, {HTCAPTION, HTCLOSE, HTCAPTION}},
      {"a minimise box takes the help button's place",
       kFramed | WS_SYSMENU | WS_MINIMIZEBOX,
       WS_EX_CONTEXTHELP,
       {HTCAPTION, HTCLOSE, HTCAPTION}},
      {"no system menu, no buttons", kFramed, WS_EX_CONTEXTHELP, {HTCAPTION}},
  };
  Recorder r("CaptionButtons");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = r.Create(c.style, nullptr, {100, 100, 300, 200}, c.ex);
    EXPECT_EQ(HitsAlongCaption(h), c.hits);
    DestroyWindow(h);
  }
}

TEST(CaptionButtons, TheHelpButtonIsDrawnWithItsMarkInTheCaption) {
  Recorder r("CaptionHelpDrawn");
  HWND h = r.Create(kFramed | WS_SYSMENU, nullptr, {100, 100, 300, 200}, WS_EX_CONTEXTHELP);
  // The non-client area is painted before any pixels are read.
  host::win::PaintAll();
  int left = 0, right = 0;
  HitsAlongCaption(h, &left, &right);
  ASSERT_LT(left, right);
  HDC dc = GetWindowDC(h);
  int face = 0, ink = 0, caption = 0;
  // Rows 5 to 18 of the help button's columns are scanned, and pixels in face, ink and
  // active-caption colours are counted.
  for (int y = 5; y < 19; ++y)
    for (int x = left; x < right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      face += c == GetSysColor(COLOR_BTNFACE);
      ink += c == GetSysColor(COLOR_BTNTEXT);
      caption += c == GetSysColor(COLOR_ACTIVECAPTION);
    }
  ReleaseDC(h, dc);
  EXPECT_GT(face, 0);
  // More than 4 ink pixels show that the mark is drawn; no caption-coloured pixel shows that the
  // face covers its whole rectangle in these rows.
  EXPECT_GT(ink, 4);  // the question mark
  EXPECT_EQ(caption, 0) << "the button covers the caption's colour";
  DestroyWindow(h);
}

TEST(CaptionButtons, TheCloseButtonClosesTheWindow) {
  Recorder r("CaptionClose");
  r.watched = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY};
  HWND h = r.Create(kFramed | WS_SYSMENU, nullptr, {100, 100, 300, 200});
  PumpMessages();
  RECT wr;
  GetWindowRect(h, &wr);
  // The scan runs leftwards from the right edge to the first HTCLOSE pixel. If there is none,
  // nothing is clicked and the IsWindow check fails.
  for (int x = wr.right - 1; x > wr.left; --x) {
    LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(wr.top + 12));
    if (SendMessage(h, WM_NCHITTEST, 0, at) != HTCLOSE) continue;
    host::win::ClickAt(x, wr.top + 12);
    break;
  }
  PumpMessages();
  EXPECT_FALSE(IsWindow(h));
  std::vector<UINT> seen = host::win::testing::Messages(r);
  // Of the watched messages, exactly these three arrive and in this order.
  EXPECT_EQ(seen, (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
}

// A form with a help button and one child control with a help context.
struct HelpForm {
  // help gathers the WM_HELP requests that reach the form; controlInput gathers the mouse presses
  // that reach the control.
  Recorder formClass{"ContextHelpForm"}, controlClass{"ContextHelpControl"};
  HWND form = nullptr, control = nullptr, other = nullptr;
  std::vector<HELPINFO> help;
  std::vector<UINT> controlInput;

  HelpForm() {
    formClass.onMessage = [this](HWND, UINT m, WPARAM, LPARAM l) {
      // The HELPINFO is copied out of lParam so that the test can check it after the message
      // returns.
      if (m == WM_HELP) help.push_back(*reinterpret_cast<const HELPINFO*>(l));
    };
    controlClass.onMessage = [this](HWND, UINT m, WPARAM, LPARAM) {
      if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN)
        controlInput.push_back(m);
    };
    form = formClass.Create(kFramed | WS_SYSMENU, nullptr, {100, 100, 400, 300}, WS_EX_CONTEXTHELP);
    // The WM_HELP request must carry control ID 42 and context 4242.
    control = CreateWindowEx(0, "ContextHelpControl", "", WS_CHILD | WS_VISIBLE, 20, 20, 80, 30,
                             form, HandleFromValue<HMENU>(42), nullptr, nullptr);
    SetWindowContextHelpId(control, 4242);
    // other is a separate popup at x 600 to 700, the target of the click on another window at
    // (650, 150).
    other = formClass.Create(WS_POPUP | WS_VISIBLE, nullptr, {600, 100, 700, 200});
    PumpMessages();
  }
  ~HelpForm() {
    DestroyWindow(other);
    DestroyWindow(form);
  }
  // The first HTHELP pixel of the caption row is clicked and messages are pumped; if there is
  // none, the test is marked failed and goes on.
  void ClickHelpButton() {
    RECT r;
    GetWindowRect(form, &r);
    for (int x = r.left; x < r.right; ++x) {
      LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(r.top + 12));
      if (SendMessage(form, WM_NCHITTEST, 0, at) != HTHELP) continue;
      host::win::ClickAt(x, r.top + 12);
      PumpMessages();
      return;
    }
    ADD_FAILURE() << "no help button";
  }
  // A point 10 pixels inside the control's top-left corner, in screen coordinates.
  POINT ControlPoint() const {
    RECT r;
    GetWindowRect(control, &r);
    return POINT{r.left + 10, r.top + 10};
  }
};

TEST(ContextHelp, AClickOnAControlAfterTheHelpButtonAsksForItsHelp) {
  HelpForm f;
  // The cursor is saved so that the test can check it is restored once the mode ends.
  HCURSOR before = GetCursor();
  f.ClickHelpButton();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HELP));
  EXPECT_TRUE(f.help.empty());
  POINT p = f.ControlPoint();
  host::win::ClickAt(p.x, p.y);
  PumpMessages();
  // The control's request reaches the form through the default procedure.
  ASSERT_EQ(f.help.size(), 1u);
  EXPECT_EQ(f.help[0].iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(f.help[0].iCtrlId, 42);
  EXPECT_EQ(f.help[0].hItemHandle, f.control);
  EXPECT_EQ(f.help[0].dwContextId, 4242u);
  // MousePos is the screen point that was clicked.
  EXPECT_EQ(f.help[0].MousePos, p);
  EXPECT_TRUE(f.controlInput.empty()) << "the click asking for help is not a click";
  EXPECT_EQ(GetCursor(), before);
  // The mode has ended: the next click is an ordinary one.
  host::win::ClickAt(p.x, p.y);
  PumpMessages();
  EXPECT_EQ(f.help.size(), 1u);
  EXPECT_EQ(f.controlInput, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST(ContextHelp, EscapeAnotherButtonOrAClickElsewhereEndsTheModeWithoutHelp) {
  struct Case {
    const char* name;
    std::function<void(HelpForm&)> end;
  };
  const Case cases[] = {
      {"escape", [](HelpForm&) { host::win::PressKey(VK_ESCAPE); }},
      {"a click on another window", [](HelpForm&) { host::win::ClickAt(650, 150); }},
      {"a click on the form's caption",
       [](HelpForm& f) {
         RECT r;
         GetWindowRect(f.form, &r);
         host::win::ClickAt(r.left + 30, r.top + 12);
       }},
      {"the right button on the control",
       [](HelpForm& f) {
         POINT p = f.ControlPoint();
         host::win::ClickAt(p.x, p.y, WM_RBUTTONDOWN);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh form, so no mode or input is left over from the one before.
    HelpForm f;
    HCURSOR before = GetCursor();
    f.ClickHelpButton();
    c.end(f);
    PumpMessages();
    EXPECT_EQ(GetCursor(), before);
    // The event that ended the mode, even the right press on the control, never reaches the
    // control.
    EXPECT_TRUE(f.controlInput.empty());
    POINT p = f.ControlPoint();
    host::win::ClickAt(p.x, p.y);
    PumpMessages();
    // After the mode ends, a left click is ordinary: no help request, and the control gets its
    // press and release.
    EXPECT_TRUE(f.help.empty());
    EXPECT_EQ(f.controlInput, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  }
}

// WM_MOUSELEAVE: once for each TrackMouseEvent, when the pointer leaves the window's client area.
TEST(MouseLeave, ComesOncePerTrackingWhenThePointerLeaves) {
  Recorder r("MouseLeave");
  r.watched = {WM_MOUSELEAVE};
  HWND h = r.Create(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 200, 200});
  HWND child = r.Create(WS_CHILD | WS_VISIBLE, h, {60, 60, 90, 90});
  PumpMessages();
  // Each tracking request is expected to succeed.
  auto track = [&](DWORD flags) {
    TRACKMOUSEEVENT t;
    t.dwFlags = flags;
    t.hwndTrack = h;
    EXPECT_TRUE(TrackMouseEvent(&t));
  };
  // Pumps, then returns and clears the WM_MOUSELEAVE count logged since the last call.
  auto leaves = [&] {
    PumpMessages();
    std::size_t n = r.log.size();
    r.log.clear();
    return n;
  };
  host::win::MoveMouseTo(120, 120);
  track(TME_LEAVE);
  host::win::MoveMouseTo(130, 130);
  EXPECT_EQ(leaves(), 0u) << "still inside";
  // The pointer leaves, comes back and leaves again under one tracking, yet only one leave is
  // expected: the first leave ends the tracking.
  host::win::MoveMouseTo(300, 300);
  host::win::MoveMouseTo(310, 310);
  host::win::MoveMouseTo(130, 130);
  host::win::MoveMouseTo(300, 300);
  EXPECT_EQ(leaves(), 1u) << "one leave for one tracking";
  // A tracking request made while the pointer is already outside gets its leave at once.
  track(TME_LEAVE);
  EXPECT_EQ(leaves(), 1u) << "tracking while outside: at once";
  host::win::MoveMouseTo(120, 120);
  track(TME_LEAVE);
  host::win::MoveMouseTo(170, 170);  // onto the child
  EXPECT_EQ(leaves(), 1u) << "a child's area is not the window's";
  host::win::MoveMouseTo(120, 120);
  track(TME_LEAVE);
  // TME_CANCEL drops the pending tracking, so the move outside sends nothing.
  track(TME_LEAVE | TME_CANCEL);
  host::win::MoveMouseTo(300, 300);
  EXPECT_EQ(leaves(), 0u) << "cancelled";
  TRACKMOUSEEVENT stale;
  stale.dwFlags = TME_LEAVE;
  stale.hwndTrack = child;
  // Destroying h also destroys child, so tracking the child afterwards fails.
  DestroyWindow(h);
  EXPECT_FALSE(TrackMouseEvent(&stale));
}

// A field that shows a box when it loses the focus to a pressed button: the box disables the
// window (WM_CANCELMODE), the button loses the capture, and the release is no click; the next
// press is.
TEST(CancelMode, ABoxShownWhileAButtonIsPressedEndsThePress) {
  // Boxes are windowed and scripted to answer IDOK, so the MessageBox returns without anyone
  // pressing a key.
  host::win::InstallWindowedModalBoxes();
  host::win::ScopedModalScript script;
  script->Reply(IDOK);
  Recorder form("CancelModeForm");
  std::vector<WORD> commands;
  HWND field = nullptr;
  form.onMessage = [&](HWND h, UINT m, WPARAM w, LPARAM) {
    if (m != WM_COMMAND) return;
    commands.push_back(HIWORD(w));
    if (HIWORD(w) == EN_KILLFOCUS) MessageBox(h, u"no such folder", u"Fehler", MB_OK);
  };
  HWND h = form.Create(WS_POPUP | WS_VISIBLE, nullptr, {100, 100, 400, 300});
  field = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 24, h,
                         HandleFromValue<HMENU>(1), nullptr, nullptr);
  HWND button = CreateWindowEx(0, WC_BUTTON, "Show", WS_CHILD | WS_VISIBLE, 10, 50, 100, 25, h,
                               HandleFromValue<HMENU>(2), nullptr, nullptr);
  // The field starts with the focus so that the button press takes it away and brings
  // EN_KILLFOCUS, and with it the box.
  SetFocus(field);
  PumpMessages();
  commands.clear();
  RECT r;
  GetWindowRect(button, &r);
  host::win::ClickAt(r.left + 10, r.top + 10);
  PumpMessages();
  // One box is shown, the only command is EN_KILLFOCUS with no BN_CLICKED, and the capture is
  // released.
  EXPECT_EQ(host::win::ModalLog().size(), 1u);
  EXPECT_EQ(commands, (std::vector<WORD>{EN_KILLFOCUS})) << "no BN_CLICKED";
  EXPECT_EQ(GetCapture(), nullptr);
  commands.clear();
  host::win::ClickAt(r.left + 10, r.top + 10);
  PumpMessages();
  // The second press brings no second EN_KILLFOCUS and so no box, and its release counts as a
  // click.
  EXPECT_EQ(commands, (std::vector<WORD>{BN_CLICKED}));
  DestroyWindow(h);
}

}  // namespace
