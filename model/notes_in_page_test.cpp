// Measuring, sorting, scrolling to, hovering over and deleting annotations in a real page with a
// frame.
#include "model/notes_in_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "host/win/modal_service.h"
#include "model/browser_fixture.h"

namespace {

using model::testing::FakeNoteWindow;
using model::testing::Narrow;
using testing::ElementsAre;
using testing::IsEmpty;

// Each logged box is turned into "caption|text", so tests can check which errors were shown and in
// what order.
std::vector<std::string> Boxes() {
  std::vector<std::string> shown;
  for (const auto& r : host::win::ModalLog())
    shown.push_back(Narrow(r.box.caption) + "|" + Narrow(r.box.text));
  return shown;
}

class NotesInPageTest : public model::testing::BrowserFixture {
 protected:
  // The filler paragraphs make the page scrollable. "qu<b>ick</b>" splits a marked passage over
  // three elements: text before the bold, the bold text and the text after it.
  void Open() {
    std::string html = "<html><body><p>Alpha paragraph at the top.</p>";
    for (int i = 0; i < 60; ++i) html += "<p>Filler line " + std::to_string(i) + ".</p>";
    html += "<p>The qu<b>ick</b> brown fox jumps.</p>";
    for (int i = 0; i < 60; ++i) html += "<p>More filler " + std::to_string(i) + ".</p>";
    // The frame comes last: the page's layout gives an inline frame no box of its own.
    html += "<p>Omega near the end.</p><iframe src=\"frame.html\"></iframe></body></html>";
    frame = Page("frame.html", "<html><body><p>Text inside the frame.</p></body></html>");
    top = Page("top.html", html);
    Show(top);
  }
  // The union of the bounding boxes of annotation n's elements in the browser's document.
  NoteRect Bounds(IWebBrowser2* b, std::int32_t n) {
    auto items = b->get_Document().Query<IHTMLDocument3>()->getElementsByName(
        u"s" + AnsiToWide(std::to_string(n)));
    LONG l = 9999, t = 9999, r = 0, bo = 0;
    for (LONG i = 0; i < items->get_length(); ++i) {
      auto box = items->item(i).Query<IHTMLElement2>()->getBoundingClientRect();
      l = std::min(l, box->get_left());
      t = std::min(t, box->get_top());
      r = std::max(r, box->get_right());
      bo = std::max(bo, box->get_bottom());
    }
    return {l, t, r - l, bo - t};
  }
  // The count is taken by name "sN", which also matches the page's own elements with that id or
  // name.
  LONG ElementCount(IWebBrowser2* b, std::int32_t n) {
    return b->get_Document()
        .Query<IHTMLDocument3>()
        ->getElementsByName(u"s" + AnsiToWide(std::to_string(n)))
        ->get_length();
  }
  std::vector<std::int32_t> Numbers() {
    std::vector<std::int32_t> n;
    for (auto& a : doc.annotations) n.push_back(a->number);
    return n;
  }
  host::win::ScopedModalScript boxes;
  // The addresses of the top page and its frame, set by Open.
  std::string top, frame;
};

TEST_F(NotesInPageTest, MeasuresRelativeToTheTopDocumentsView) {
  Open();
  aNote* spanning = Mark(top, u"quick brown", "NOTE001");
  aNote* inFrame = Mark(frame, u"inside", "NOTE001");
  aNote* mark = Mark(top, u"Alpha", "MARK001");
  aNote* placeless = doc.addAnnotation(top, "NOTE001", u"none");
  // "quick brown" over "qu<b>ick</b> brown" is wrapped as "qu", "ick" and " brown".
  ASSERT_EQ(ElementCount(Frame(top).Get(), spanning->number), 3);

  const auto origin = [&](const std::string& url) {
    return frameEnum::documentScreenOrigin(Frame(url).Get());
  };
  // The offset of the frame document's screen origin from the top document's. It turns frame-local
  // boxes into top-view coordinates in the expected values.
  const LONG dx = origin(frame).left - origin(top).left;
  const LONG dy = origin(frame).top - origin(top).top;
  ASSERT_GT(dy, 0);
  const NoteRect box = Bounds(Frame(top).Get(), spanning->number);
  const NoteRect frameBox = Bounds(Frame(frame).Get(), inFrame->number);
  struct Case {
    const char* name;
    std::int32_t number;
    bool measured;
    NoteRect expected;
  };
  // The rectangle starts as this sentinel, so a false result can be checked to leave it unchanged.
  const NoteRect untouched{1, 2, 3, 4};
  // Every measured top is 20 less than the box top. With no elements, left and top stay 9999 and
  // right and bottom stay 0, which are not subtracted. The top document's origin cancels itself,
  // giving {9999, 9979, 0, 0}.
  const Case cases[] = {
      {"spanning three elements",
       spanning->number,
       true,
       {box.left, box.top - 20, box.width, box.height}},
      {"in the frame",
       inFrame->number,
       true,
       {frameBox.left + dx, frameBox.top + dy - 20, frameBox.width, frameBox.height}},
      {"no elements", placeless->number, true, {9999, 9979, 0, 0}},
      {"a mark", mark->number, false, untouched},
      {"no such number", 99, false, untouched},
  };
  for (const Case& c : cases) {
    NoteRect r = untouched;
    EXPECT_EQ(measureNote(doc, c.number, &r), c.measured) << c.name;
    EXPECT_EQ(r, c.expected) << c.name << ": " << r.left << "," << r.top << "," << r.width << ","
                             << r.height;
  }
  EXPECT_GT(box.width, 0);
  EXPECT_GT(box.height, 0);
  EXPECT_THAT(Boxes(), IsEmpty());

  // Sorted by top; the mark goes behind the notes, the note without elements last of them.
  aNote* omega = Mark(top, u"Omega", "NOTE001");
  aNote* alpha = Mark(top, u"Alpha paragraph", "NOTE001");
  doc.measureAndSort();
  EXPECT_THAT(Numbers(), ElementsAre(alpha->number, spanning->number, omega->number,
                                     inFrame->number, placeless->number, mark->number))
      << alpha->pagePos.top << " " << spanning->pagePos.top << " " << inFrame->pagePos.top << " "
      << omega->pagePos.top;
}

// Runs a callback when a box is shown, as things happen in its nested loop.
class AnswerWith final : public host::win::ModalAnswerer {
 public:
  // The callback is installed as the modal answerer in place of the previous one, which the
  // destructor restores.
  explicit AnswerWith(std::function<void()> meanwhile)
      : meanwhile_(std::move(meanwhile)), previous_(host::win::SetModalAnswerer(this)) {}
  ~AnswerWith() override { host::win::SetModalAnswerer(previous_); }
  std::optional<host::win::ModalReply> Answer(const host::win::ModalBox&) override {
    // The callback is cleared before it runs, so it runs once, on the first box, even if it shows
    // a box itself.
    if (meanwhile_) std::exchange(meanwhile_, nullptr)();
    return host::win::ModalReply{};
  }

 private:
  std::function<void()> meanwhile_;
  host::win::ModalAnswerer* previous_;
};

// Measuring the first note fails its frame lookup and shows error 191. Meanwhile the second entry
// becomes null. Sorting must skip that entry, keep the unmeasurable note and still measure omega
// normally.
TEST_F(NotesInPageTest, SortingSurvivesAnnotationsLeavingWhileABoxIsShown) {
  Open();
  aNote* gone = Mark(top, u"Alpha", "NOTE001");
  gone->frameAddress = u"http://gone.invalid/";  // measuring it shows a box
  Mark(top, u"quick", "NOTE001");
  aNote* omega = Mark(top, u"Omega", "NOTE001");
  Mark(top, u"brown", "MARK001");
  const NoteRect box = Bounds(Frame(top).Get(), omega->number);
  // While the box is up the second note's page unloads: its entry is emptied.
  AnswerWith unload([&] { doc.annotations[1].reset(); });
  doc.measureAndSort();
  // The unmeasurable note 1 stays in the list, ahead of note 3; the mark, 4, comes last.
  EXPECT_THAT(Numbers(), ElementsAre(1, 3, 4));
  EXPECT_EQ(omega->pagePos, (NoteRect{box.left, box.top - 20, box.width, box.height}));
  EXPECT_THAT(Boxes(), ElementsAre("Fehler|internal error 191"));
}

// When the frame address cannot be found, measureNote returns false and leaves the rectangle alone
// (error 191), and scrollToNote gives up with error 192.
TEST_F(NotesInPageTest, AFrameThatIsNotLoadedIsReported) {
  Open();
  aNote* note = Mark(frame, u"inside", "NOTE001");
  note->frameAddress = u"http://gone.invalid/";
  NoteRect r{1, 2, 3, 4};
  EXPECT_FALSE(measureNote(doc, note->number, &r));
  EXPECT_EQ(r, (NoteRect{1, 2, 3, 4}));
  scrollToNote(*note, true);
  EXPECT_THAT(Boxes(), ElementsAre("Fehler|internal error 191", "Fehler|internal error 192"));
}

// Aligning to the top brings the note's topmost element to view top 0. Aligning to the bottom
// scrolls the page while leaving that top below 0.
TEST_F(NotesInPageTest, ScrollsTheNoteIntoView) {
  Open();
  aNote* note = Mark(top, u"quick brown", "NOTE001");
  ComPtr<IWebBrowser2> b = Frame(top);
  auto body = DocumentOf(b.Get())->get_body().Query<IHTMLElement2>();
  ASSERT_EQ(body->get_scrollTop(), 0);
  scrollToNote(*note, true);
  EXPECT_GT(body->get_scrollTop(), 0);
  EXPECT_EQ(Bounds(b.Get(), note->number).top, 0);
  body->put_scrollTop(0);
  scrollToNote(*note, false);
  const NoteRect r = Bounds(b.Get(), note->number);
  EXPECT_GT(body->get_scrollTop(), 0);
  EXPECT_GT(r.top, 0);  // aligned at the bottom of the view
  EXPECT_THAT(Boxes(), IsEmpty());
}

// Only an id whose number belongs to an annotation shows a note. "s0" parses to 0, which is
// skipped. "s99" parses, but no annotation has that number, so nothing is recorded.
TEST_F(NotesInPageTest, HoveringShowsTheNoteOfTheElementsNumber) {
  Open();
  aNote* note = Mark(top, u"Alpha", "NOTE001");
  auto element = DocumentOf(Frame(top).Get())->get_body();
  struct Case {
    std::u16string id;
    std::vector<std::int32_t> shown;
  };
  const Case cases[] = {
      {u"s" + AnsiToWide(std::to_string(note->number)), {note->number}},
      {u"s", {}},
      {u"sx", {}},
      {u"s1x", {}},
      {u"s 1", {}},
      {u"s0", {}},
      {u"s99", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    marker.shown.clear();
    element->put_id(c.id);
    showNoteAt(doc, element.Get());
    EXPECT_EQ(marker.shown, c.shown) << Narrow(c.id);
  }
}

// The first character is skipped whatever it is, and one sign is allowed. 2147483647 is the
// largest accepted value; one more gives 0. The Arabic-Indic digit is outside '0'-'9'. The long
// case has 101 characters: substr keeps the 99 zeros and drops the 7, so the result is 0.
TEST(NumberFromElementIdTest, ReadsTheDecimalNumberAfterTheFirstCharacter) {
  struct Case {
    std::u16string id;
    std::int32_t number;
  };
  const Case cases[] = {
      {u"s12", 12},
      {u"s", 0},
      {u"", 0},
      {u"sx", 0},
      {u"s12x", 0},
      {u"s-3", -3},
      {u"s+4", 4},
      {u"s2147483647", 2147483647},
      {u"s2147483648", 0},
      {u"s-", 0},
      {u"s\u0661", 0},
      {u"s" + std::u16string(99, u'0') + u"7", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberFromElementId(c.id), c.number) << Narrow(c.id);
}

// "The qu" and "ick" become two SPANs. Unwrapping them must restore the body's HTML exactly and
// send one removal message carrying the number.
TEST_F(NotesInPageTest, DeletingAMarkSpanningElementsRestoresThePage) {
  Open();
  ComPtr<IWebBrowser2> b = Frame(top);
  const std::u16string before = BodyHtml(b.Get());
  aNote* mark = Mark(top, u"The quick", "MARK002");
  const std::int32_t number = mark->number;
  ASSERT_EQ(ElementCount(b.Get(), number), 2);
  channel.messages.clear();
  deleteAnnotation(*mark);
  EXPECT_EQ(BodyHtml(b.Get()), before);
  EXPECT_EQ(ElementCount(b.Get(), number), 0);
  ASSERT_EQ(channel.messages.size(), 1u);
  EXPECT_EQ(channel.messages[0].msg, MSG_ANNOTATION_REMOVED);
  EXPECT_EQ(channel.messages[0].number, number);
  EXPECT_THAT(Numbers(), IsEmpty());
  EXPECT_THAT(Boxes(), IsEmpty());
}

// The page's own s1 elements are the div, the anchor, the own span, the span of kind MARK002 and
// the input: 5 elements. The two nested MARK001 spans and the new mark make 8. Deletion unwraps
// only the three SPANs of the annotation's kind and id, inner before outer.
TEST_F(NotesInPageTest, DeletingUnwrapsOnlyTheAnnotationsOwnSpans) {
  // The page's own elements named s1, and two SPANs of annotation 1 nested in each other.
  const std::string own =
      "<html><head><style>p { margin: 0 }</style></head><body>"
      "<div id=s1><p>Own section with the quick fox.</p></div>"
      "<!-- a comment --><script>var s1 = '<SPAN id=s1>';</script>"
      "<p>An <a name=s1 href=\"#x\">anchor</a> and <span id=s1 class=own>own span</span>"
      " and <span id=s1 class=MARK002>another kind</span>.</p>"
      "<form><input name=s1 value=\"field\"></form><noscript><p>no script</p></noscript>";
  const std::string plain = Page("plain.html", own + "<p>nested mark</p></body></html>");
  Show(plain);
  const std::u16string expected = BodyHtml(Frame(plain).Get());
  const std::string url =
      Page("own.html", own +
                           "<p><SPAN class=MARK001 id=s1>nest<SPAN class=MARK001 id=s1>ed</SPAN>"
                           " mark</SPAN></p></body></html>");
  Show(url);
  ComPtr<IWebBrowser2> b = Frame(url);
  aNote* mark = Mark(url, u"quick", "MARK001");
  ASSERT_EQ(mark->number, 1);
  ASSERT_EQ(ElementCount(b.Get(), 1), 8);
  deleteAnnotation(*mark);
  EXPECT_EQ(BodyHtml(b.Get()), expected);
  EXPECT_EQ(ElementCount(b.Get(), 1), 5);
  EXPECT_THAT(Boxes(), IsEmpty());
}

// The blank that starts the unwrapped text becomes a no-break space, so "quick" and "brown" stay
// apart.
TEST_F(NotesInPageTest, ALeadingSpaceStaysVisible) {
  Open();
  ComPtr<IWebBrowser2> b = Frame(top);
  aNote* mark = Mark(top, u" brown fox", "MARK001");
  ASSERT_EQ(mark->markedText, u" brown fox");
  deleteAnnotation(*mark);
  const std::u16string text = DocumentOf(b.Get())->get_body()->get_innerText();
  EXPECT_NE(text.find(u"quick\u00a0brown fox"), std::u16string::npos) << Narrow(text);
}

// Deleting the second note closes the popup showing it and lays out the third note's window again.
// Deleting the first then closes its bar window, and the third note is again next.
TEST_F(NotesInPageTest, DeletingANoteClosesItsWindowsAndRestacksTheNext) {
  Open();
  aNote* first = Mark(top, u"Alpha", "NOTE001");
  aNote* second = Mark(top, u"quick", "NOTE001");
  aNote* third = Mark(top, u"Omega", "NOTE001");
  first->barWindow = std::make_unique<FakeNoteWindow>(first, u"one", &windows);
  third->barWindow = std::make_unique<FakeNoteWindow>(third, u"three", &windows);
  doc.popup = std::make_unique<FakeNoteWindow>(second, u"two", &windows);
  deleteAnnotation(*second);
  // The popup showed the deleted note; the next note's window is laid out again.
  EXPECT_THAT(windows, ElementsAre("close 2", "free 2", "layout 3 -1 -1 -1 -1"));
  // Closing the popup cleared the model's pointer to it.
  EXPECT_FALSE(doc.popup);
  windows.clear();
  deleteAnnotation(*first);
  EXPECT_THAT(windows, ElementsAre("close 1", "free 1", "layout 3 -1 -1 -1 -1"));
  EXPECT_THAT(Numbers(), ElementsAre(3));
}

// Records, when it is laid out again, the kind the deleted annotation has then.
class KindWatchingWindow final : public NoteWindow {
 public:
  // The window checks, while it is laid out, whether the deleted annotation can still be found by
  // number and what kind it has then.
  KindWatchingWindow(myDoc* doc, std::int32_t watched, std::vector<std::u16string>* seen)
      : doc_(doc), watched_(watched), seen_(seen) {}
  // The remaining members do nothing; only layout is observed.
  std::int32_t number() const override { return 0; }
  HWND window() const override { return nullptr; }
  void takeText() override {}
  void close() override {}
  void layout(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
    aNote* deleted = doc_->findByNumber(watched_);
    seen_->push_back(deleted ? deleted->kind : u"gone");
  }

 private:
  myDoc* doc_;
  std::int32_t watched_;
  std::vector<std::u16string>* seen_;
};

// The deleted annotation is still found by number when the next window is laid out, and its kind
// has already been replaced by the deleted kind.
TEST_F(NotesInPageTest, TheKindIsSpoiledBeforeTheNeighboursAreLaidOut) {
  Open();
  aNote* deleted = Mark(top, u"Alpha", "NOTE001");
  aNote* next = Mark(top, u"quick", "NOTE001");
  std::vector<std::u16string> seen;
  next->barWindow = std::make_unique<KindWatchingWindow>(&doc, deleted->number, &seen);
  deleteAnnotation(*deleted);
  EXPECT_THAT(seen, ElementsAre(u"xxxxxxxx"));
}

// When the frame is gone, deletion stops after error 191. No message is sent, the kind stays, the
// annotation stays in the model and its SPAN stays in the page.
TEST_F(NotesInPageTest, DeletingInAFrameThatIsGoneKeepsTheAnnotation) {
  Open();
  aNote* mark = Mark(top, u"Alpha", "MARK001");
  mark->frameAddress = u"http://gone.invalid/";
  channel.messages.clear();
  deleteAnnotation(*mark);
  EXPECT_THAT(Boxes(), ElementsAre("Fehler|internal error 191"));
  EXPECT_THAT(Numbers(), ElementsAre(1));
  EXPECT_EQ(mark->kind, u"MARK001");
  EXPECT_TRUE(channel.messages.empty());
  EXPECT_EQ(ElementCount(Frame(top).Get(), 1), 1);
}

}  // namespace
