// Restoring annotations into a real page: by bookmark, by text on a changed page, and reporting
// what is gone.
#include "model/restore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/win/locale.h"
#include "host/win/modal_service.h"
#include "marking/stretch_batch.h"
#include "marking/wrap_range.h"
#include "model/browser_fixture.h"

namespace {

using model::testing::Narrow;
using testing::ElementsAre;
using testing::IsEmpty;

// Each test builds two pages: a top page with two "fox" sentences and an iframe, and a frame page
// with one more "fox". It stores annotations without placing them, calls restorePage and then
// checks the body HTML and any message boxes shown.
class RestoreTest : public model::testing::BrowserFixture {
 protected:
  void Open() {
    // Default locale values make the MARK titles read "1/1/2007 12:00 PM", as the expected HTML
    // spells them.
    host::win::WriteLocaleValues(host::win::LocaleValues{});  // English dates in the titles
    frame = Page("frame.html", "<html><body><p>The frame has a fox too.</p></body></html>");
    top = Page("top.html",
               "<html><body><p>A fox here.</p><p>The quick brown fox jumps.</p>"
               "<iframe src=\"frame.html\"></iframe></body></html>");
    Show(top);
  }
  // An annotation with the bookmark and text of the range over `text`, not placed.
  aNote* Stored(const std::string& url, const std::u16string& text, const char* kind,
                int occurrence = 1) {
    // For occurrence n, findText runs n times. Each run after the first starts from the end of the
    // previous match. So occurrence 2 of "fox" in top skips "A fox here." and lands in "brown fox
    // jumps".
    auto body = DocumentOf(Frame(url).Get())->get_body().Query<IHTMLBodyElement>();
    ComPtr<IHTMLTxtRange> range = body->createTextRange();
    for (int i = 0; i < occurrence; ++i) {
      // collapse(false) shrinks the range to the end of the last match, so the next findText
      // searches only the text after it.
      if (i) range->collapse(false);
      EXPECT_TRUE(range->findText(text, 0, 0));
    }
    // Only the bookmark and the marked text are stored; nothing is wrapped, so the page stays
    // unmarked until restorePage runs.
    aNote* note = doc.addAnnotation(url, kind, range->getBookmark());
    note->markedText = range->get_text();
    return note;
  }
  std::u16string Html(const std::string& url) { return BodyHtml(Frame(url).Get()); }
  void SetBody(const std::string& url, const std::u16string& html) {
    DocumentOf(Frame(url).Get())->get_body()->put_innerHTML(html);
  }
  std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  // Joins each logged box's caption and text as "caption|text", so one matcher checks both.
  std::vector<std::string> Boxes() {
    std::vector<std::string> shown;
    for (const auto& r : host::win::ModalLog())
      shown.push_back(Narrow(r.box.caption) + "|" + Narrow(r.box.text));
    return shown;
  }
  // Holds the replies queued with Reply for the boxes that restoring shows.
  host::win::ScopedModalScript boxes;
  StretchBatch wrap;
  std::string top, frame;
};

// Ids follow annotation numbers: the note stored first gets s1, even though its span comes later
// in the page. Only the MARK span carries a date title.
TEST_F(RestoreTest, AnUnchangedPageTakesEveryBookmark) {
  Open();
  // The second "fox": a text search would take the first one.
  Stored(top, u"fox", "NOTE001", 2);
  Stored(top, u"quick", "MARK001");
  restorePage(doc, Wide(top), nullptr, wrap);
  EXPECT_EQ(Narrow(Html(top)),
            "<P>A fox here.</P><P>The <SPAN class=MARK001 id=s2 title=\"1/1/2007 12:00 PM\">"
            "quick</SPAN> brown <SPAN class=NOTE001 id=s1>fox</SPAN> jumps.</P>"
            "<IFRAME src=frame.html></IFRAME>");
  EXPECT_THAT(Boxes(), IsEmpty());
}

// Both bookmarks point into the replaced body, so both passages are found by text. The match
// ignores case and takes the first hit: "QUICK Brown", and "Fox" before the later lowercase "fox".
TEST_F(RestoreTest, AChangedPageIsSearchedForTheFirstOccurrenceInAnyLetterCase) {
  Open();
  Stored(top, u"quick brown", "MARK002");
  Stored(top, u"fox", "NOTE001", 2);
  SetBody(top, u"<p>New text first.</p><p>QUICK Brown things and a Fox, then a fox.</p>");
  restorePage(doc, Wide(top), Frame(top).Get(), wrap);
  EXPECT_EQ(
      Narrow(Html(top)),
      "<P>New text first.</P><P><SPAN class=MARK002 id=s1 title=\"1/1/2007 12:00 PM\">"
      "QUICK Brown</SPAN> things and a <SPAN class=NOTE001 id=s2>Fox</SPAN>, then a fox.</P>");
  EXPECT_THAT(Boxes(), IsEmpty());
}

// Two passages cannot be placed: the removed "quick brown" and the one whose bookmark is not valid
// and whose marked text is empty. One reply is queued for each information box.
TEST_F(RestoreTest, AGonePassageIsReportedAndTheAnnotationKept) {
  Open();
  aNote* gone = Stored(top, u"quick brown", "NOTE001");
  aNote* empty = doc.addAnnotation(top, "MARK001", u"not a bookmark");
  aNote* kept = Stored(top, u"jumps", "MARK001");
  SetBody(top, u"<p>Only jumps remain.</p>");
  const std::u16string before = Html(top);
  boxes->Reply(1);
  boxes->Reply(1);
  restorePage(doc, Wide(top), nullptr, wrap);
  EXPECT_THAT(Boxes(),
              ElementsAre("Information|The annotation made on \r\n\"quick brown\"\r\n could "
                          "not be restored, probably due to changes in the content of "
                          "the page.",
                          "Information|The annotation made on \r\n\"\"\r\n could not be "
                          "restored, probably due to changes in the content of the page."));
  // Masking with 0xF0 keeps the icon bits; 0x40 is the Win32 information icon.
  EXPECT_EQ(host::win::ModalLog()[0].box.type & 0xF0u, 0x40u);  // the information icon
  // Unplaced annotations stay in the model with their text and bookmark unchanged.
  EXPECT_EQ(doc.annotations.size(), 3u);
  EXPECT_EQ(gone->markedText, u"quick brown");
  EXPECT_EQ(empty->bookmark, u"not a bookmark");
  EXPECT_NE(Html(top), before);  // the one still there was placed
  EXPECT_NE(Html(top).find(u"id=s" + AnsiToWide(std::to_string(kept->number))),
            std::u16string::npos);
}

// Only the frame's note is placed. The top page's note and the upper-case "FILE" address are both
// skipped.
TEST_F(RestoreTest, OnlyTheAddressesOwnAnnotationsAreRestored) {
  Open();
  Stored(frame, u"fox", "NOTE001");
  Stored(top, u"quick", "MARK001");
  // Address comparison is exact: another letter case is another document.
  doc.addAnnotation("FILE" + top.substr(4), "MARK001", u"x")->markedText = u"here";
  restorePage(doc, Wide(frame), nullptr, wrap);
  EXPECT_EQ(Narrow(Html(frame)),
            "<P>The frame has a <SPAN class=NOTE001 id=s1>fox</SPAN> too.</P>");
  EXPECT_EQ(Html(top).find(u"SPAN"), std::u16string::npos);
  EXPECT_THAT(Boxes(), IsEmpty());
}

// No browser matches the address, so an error box is shown and the top page is left unmarked.
TEST_F(RestoreTest, NoBrowserForTheAddress) {
  Open();
  Stored(top, u"quick", "MARK001")->frameAddress = u"http://gone.invalid/";
  restorePage(doc, u"http://gone.invalid/", nullptr, wrap);
  EXPECT_THAT(Boxes(), ElementsAre("Fehler|internal error 261"));
  EXPECT_EQ(Html(top).find(u"SPAN"), std::u16string::npos);
}

// savePage empties the model. loadPage reads the note back with its text, and restorePage places
// it by its bookmark on the reloaded page.
TEST_F(RestoreTest, ASavedPageComesBackOnTheNextVisit) {
  Open();
  aNote* note = Mark(top, u"brown fox", "NOTE001");
  note->noteText = u"remember";
  doc.savePage(top, true, false);
  EXPECT_TRUE(doc.annotations.empty());
  Show(top);  // a new visit of the unchanged page
  doc.loadPage(top);
  restorePage(doc, Wide(top), nullptr, wrap);
  ASSERT_EQ(doc.annotations.size(), 1u);
  EXPECT_EQ(doc.annotations[0]->noteText, u"remember");
  const std::string number = std::to_string(doc.annotations[0]->number);
  EXPECT_NE(Narrow(Html(top)).find("<SPAN class=NOTE001 id=s" + number + ">brown fox</SPAN>"),
            std::string::npos)
      << Narrow(Html(top));
  EXPECT_THAT(Boxes(), IsEmpty());
}

}  // namespace
