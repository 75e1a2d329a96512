// Showing notes of a real page: docked windows stacked in the bar, the floating window beside the
// text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/win/modal_service.h"
#include "model/browser_fixture.h"
#include "model/notes_in_page.h"
#include "notewindow/show_note.h"
#include "notewindow/t_note.h"

namespace {

using model::testing::Narrow;
using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> Boxes() {
  std::vector<std::string> shown;
  for (const auto& r : host::win::ModalLog())
    shown.push_back(Narrow(r.box.caption) + "|" + Narrow(r.box.text));
  return shown;
}

RECT PlaceIn(HWND window, HWND parent) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class ShowNoteTest : public model::testing::BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    bar = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 1030, 0, 240, 900, nullptr,
                         nullptr, nullptr, nullptr);
    marker.bar = bar;
    std::string html = "<html><body><p>Alpha note.</p><p>Beta note.</p>";
    for (int i = 0; i < 10; ++i) html += "<p>Filler " + std::to_string(i) + ".</p>";
    html += "<p>Gamma note further down.</p></body></html>";
    url = Page("notes.html", html);
    Show(url);
    alpha = Mark(url, u"Alpha", "NOTE001");
    beta = Mark(url, u"Beta", "NOTE001");
    showing.barWnd = bar;
    showing.frameWindow = window->frameWindow();
    showing.documentWindow = static_cast<host::browser::WebBrowser*>(window->top())->pageWindow();
    showing.noteColour = "#FFFF99";
  }
  void TearDown() override {
    doc.popup.reset();
    for (auto& note : doc.annotations)
      if (note) note->barWindow.reset();
    DestroyWindow(bar);
    BrowserFixture::TearDown();
  }
  NoteRect Measured(aNote* note) {
    NoteRect r;
    EXPECT_TRUE(measureNote(doc, note->number, &r));
    return r;
  }

  HWND bar = nullptr;
  std::string url;
  aNote* alpha = nullptr;
  aNote* beta = nullptr;
  NoteShowing showing;
};

TEST_F(ShowNoteTest, DockedWindowsStackFourPixelsApartAndComeBackUp) {
  showing.barVisible = true;
  const NoteRect a = Measured(alpha), b = Measured(beta);
  ASSERT_LT(b.top, a.top + 204);  // the second text lies under the first window
  showNote(*alpha, showing);
  showNote(*beta, showing);
  ASSERT_TRUE(alpha->barWindow && beta->barWindow);
  EXPECT_FALSE(doc.popup);
  // Every docked layout keeps the windows 2 pixels in from the bar's edge.
  EXPECT_EQ(PlaceIn(alpha->barWindow->window(), bar), (RECT{2, a.top, 238, a.top + 200}));
  EXPECT_EQ(PlaceIn(beta->barWindow->window(), bar), (RECT{2, a.top + 204, 238, a.top + 404}));
  EXPECT_EQ(beta->windowRect, (NoteRect{2, a.top + 204, 0, 200}));

  // Showing it again changes nothing; the upper note going lets the lower one back up.
  NoteWindow* kept = beta->barWindow.get();
  showNote(*beta, showing);
  EXPECT_EQ(beta->barWindow.get(), kept);
  deleteAnnotation(*alpha);
  EXPECT_EQ(PlaceIn(beta->barWindow->window(), bar), (RECT{2, b.top, 238, b.top + 200}));
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(ShowNoteTest, ANoteShownFloatingBeforeIsDockedInsideTheBar) {
  showNote(*beta, showing);
  ASSERT_TRUE(doc.popup);
  doc.popup->close();
  ASSERT_GT(beta->windowRect.left, 100);  // the floating window's place in the browser window
  showing.barVisible = true;
  showNote(*alpha, showing);
  showNote(*beta, showing);
  for (aNote* note : {alpha, beta}) {
    const RECT r = PlaceIn(note->barWindow->window(), bar);
    EXPECT_EQ(r.left, 2) << note->number;
    EXPECT_EQ(r.right, 238) << note->number;
  }
}

TEST_F(ShowNoteTest, ADockedNoteTakesItsRememberedHeightOrItsTextsWithinLimits) {
  showing.barVisible = true;
  alpha->windowRect = NoteRect{2, 5, 0, 9};  // below 10: the text's height, at least 200
  beta->windowRect = NoteRect{2, 5, 0, 333};
  showNote(*alpha, showing);
  showNote(*beta, showing);
  EXPECT_EQ(alpha->windowRect.height, 200);
  EXPECT_EQ(beta->windowRect.height, 333);
}

TEST_F(ShowNoteTest, FloatingWindowGoesAboveTheTextWithItsRightEdgeAtTheCursor) {
  const RECT view = [&] {
    RECT r;
    GetWindowRect(showing.documentWindow, &r);
    return r;
  }();
  const NoteRect b = Measured(beta);  // 20 above the text's box
  const LONG textTop = view.top + 2 + b.top + 20;
  SetCursorPos(400, textTop + 1);
  showNote(*beta, showing);
  ASSERT_TRUE(doc.popup);
  RECT r;
  GetWindowRect(doc.popup->window(), &r);
  // Too near the top of the screen to go above: at the cursor's height,
  // beside the text's rows, to its right (there is no room to its left).
  const LONG textRight = view.left + 2 + b.left + b.width;
  EXPECT_EQ(r, (RECT{textRight + 10, textTop + 1, textRight + 210, textTop + 201}));

  // Another note closes the first window; a resized size is remembered.
  aNote* gamma = Mark(url, u"Gamma", "NOTE001");
  SetWindowPos(doc.popup->window(), nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER);
  const NoteRect g = Measured(gamma);
  const LONG gammaTop = view.top + 2 + g.top + 20;
  SetCursorPos(700, gammaTop + 1);
  showNote(*gamma, showing);
  EXPECT_EQ(beta->windowRect.width, 300);
  EXPECT_EQ(beta->windowRect.height, 250);
  ASSERT_TRUE(doc.popup);
  EXPECT_EQ(doc.popup->number(), gamma->number);
  GetWindowRect(doc.popup->window(), &r);
  EXPECT_EQ(r, (RECT{500, gammaTop - 210, 700, gammaTop - 10}));
  showNote(*beta, showing);
  GetWindowRect(doc.popup->window(), &r);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 250);
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(ShowNoteTest, ANoteWhoseFrameHasGoneIsReportedAndStillOpensAtTheCursor) {
  beta->frameAddress = u"http://gone.invalid/";
  SetCursorPos(1250, 1000);
  showNote(*beta, showing);
  EXPECT_THAT(Boxes(), ElementsAre("Fehler|internal error 192"));
  ASSERT_TRUE(doc.popup);
  RECT r;
  GetWindowRect(doc.popup->window(), &r);
  EXPECT_EQ(r, (RECT{1080, 824, 1280, 1024}));
}

TEST_F(ShowNoteTest, AMarkShowsNothing) {
  aNote* mark = Mark(url, u"Filler 3", "MARK001");
  showNote(*mark, showing);
  showing.barVisible = true;
  showNote(*mark, showing);
  EXPECT_FALSE(doc.popup);
  EXPECT_FALSE(mark->barWindow);
}

}  // namespace
