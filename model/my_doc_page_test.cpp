// Saving and loading per frame, numbering across both, scroll values and the bar's scrolling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "host/win/modal_service.h"
#include "model/browser_fixture.h"
#include "model/model_test_support.h"
#include "settings/margino_opts.h"
#include "store/annotation_file_name.h"
#include "store/annotation_reader.h"
#include "tests/support/scoped_prefix.h"

namespace {

using model::testing::ChannelMarker;
using model::testing::ChannelWindow;
using model::testing::FakeNoteWindow;
using model::testing::Fixed;
using model::testing::Narrow;
using testing::ElementsAre;
using testing::IsEmpty;

struct Saved {
  std::u16string bookmark;
  std::u16string noteText;
  friend bool operator==(const Saved&, const Saved&) = default;
};

std::ostream& operator<<(std::ostream& os, const Saved& s) {
  return os << Narrow(s.bookmark) << ":" << Narrow(s.noteText);
}

// The annotation file of an address, read back: bookmark and note text of each record.
std::vector<Saved> FileOf(const std::u16string& address) {
  myDoc read(nullptr, Fixed());
  store::ReadAnnotationFileAt(PlatformFileIo(), annotationFilePath(address), read, '.');
  std::vector<Saved> saved;
  for (auto& a : read.annotations) saved.push_back({a->bookmark, a->noteText});
  return saved;
}

// Two frames' annotations, windows open on two notes of frame A and one of frame B:
//   1 mark of A, 2 note of A (docked, "bar 2"), 3 note of B (docked, "bar 3"),
//   4 note of A (floating, "pop 4"), 5 mark of B.
class SavePageTest : public testing::Test {
 protected:
  void SetUp() override {
    marker.owner = channel.window();
    Add("A", "MARK001");
    aNote* two = Add("A", "NOTE001");
    two->barWindow = Window(two, u"bar 2");
    aNote* three = Add("B", "NOTE001");
    three->barWindow = Window(three, u"bar 3");
    doc.popup = Window(Add("A", "NOTE001"), u"pop 4");
    Add("B", "MARK001");
    channel.messages.clear();
  }
  aNote* Add(const char* frame, const char* kind) {
    const std::string number = std::to_string(doc.nextNumber);
    return doc.addAnnotation(frame[0] == 'A' ? a : b, kind,
                             u"bm" + std::u16string(number.begin(), number.end()));
  }
  NoteWindowPtr Window(aNote* note, std::u16string text) {
    return std::make_unique<FakeNoteWindow>(note, std::move(text), &windows);
  }
  std::vector<std::int32_t> Numbers() {
    std::vector<std::int32_t> n;
    for (auto& a : doc.annotations) n.push_back(a->number);
    return n;
  }
  std::vector<std::int32_t> Removed() {
    std::vector<std::int32_t> n;
    for (auto& m : channel.messages) {
      EXPECT_EQ(m.wParam, CHANNEL_TAG);
      if (m.msg == MSG_ANNOTATION_REMOVED) n.push_back(m.number);
    }
    return n;
  }

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  ChannelWindow channel;
  ChannelMarker marker;
  std::vector<std::string> windows;
  myDoc doc{&marker, Fixed()};
  const char* a = "http://a.invalid/frame";
  const char* b = "http://b.invalid/frame";
};

TEST_F(SavePageTest, UnloadingAFrameReleasesItsAnnotationsOnly) {
  doc.savePage(a, true, false);
  EXPECT_THAT(Removed(), ElementsAre(1, 2, 4));
  EXPECT_THAT(windows, ElementsAre("close 2", "free 2", "close 4", "free 4"));
  EXPECT_FALSE(doc.popup);
  EXPECT_THAT(Numbers(), ElementsAre(3, 5));
  ASSERT_TRUE(doc.annotations[0]->barWindow);  // frame B's window stays open
  EXPECT_THAT(FileOf(u"http://a.invalid/frame"),
              ElementsAre(Saved{u"bm1", u""}, Saved{u"bm2", u"bar 2"}, Saved{u"bm4", u"pop 4"}));
  EXPECT_FALSE(std::filesystem::exists(annotationFilePath(u"http://b.invalid/frame")));
  EXPECT_THAT(host::win::ModalLog(), IsEmpty());
}

TEST_F(SavePageTest, MailingWritesEveryFrameAndKeepsEverything) {
  doc.savePage(a, false, true);
  EXPECT_THAT(Removed(), IsEmpty());
  EXPECT_THAT(windows, ElementsAre("take 2", "take 3", "take 4"));
  EXPECT_TRUE(doc.popup);
  EXPECT_THAT(Numbers(), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_TRUE(doc.annotations[1]->barWindow);
  EXPECT_EQ(doc.annotations[3]->noteText, u"pop 4");
  EXPECT_THAT(FileOf(u"http://a.invalid/frame"),
              ElementsAre(Saved{u"bm1", u""}, Saved{u"bm2", u"bar 2"}, Saved{u"bm3", u"bar 3"},
                          Saved{u"bm4", u"pop 4"}, Saved{u"bm5", u""}));
}

struct Combination {
  bool release, allFrames;
  std::vector<std::int32_t> removed, left;
  std::vector<std::string> windows;
  std::size_t saved;
};

class SavePageCombinationTest : public SavePageTest,
                                public testing::WithParamInterface<Combination> {};

TEST_P(SavePageCombinationTest, AnnouncesClosesKeepsAndWrites) {
  const Combination& c = GetParam();
  doc.savePage(a, c.release, c.allFrames);
  EXPECT_EQ(Removed(), c.removed);
  EXPECT_EQ(Numbers(), c.left);
  EXPECT_EQ(windows, c.windows);
  EXPECT_EQ(FileOf(u"http://a.invalid/frame").size(), c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    ReleaseAndAllFrames, SavePageCombinationTest,
    testing::Values(
        Combination{false, false, {}, {1, 2, 3, 4, 5}, {"take 2", "take 4"}, 3},
        Combination{false, true, {}, {1, 2, 3, 4, 5}, {"take 2", "take 3", "take 4"}, 5},
        Combination{true, false, {1, 2, 4}, {3, 5}, {"close 2", "free 2", "close 4", "free 4"}, 3},
        Combination{true,
                    true,
                    {1, 2, 3, 4, 5},
                    {},
                    {"close 2", "free 2", "close 3", "free 3", "close 4", "free 4"},
                    5}));

TEST_F(SavePageTest, AnAddressWithoutAnnotationsLosesItsFile) {
  doc.savePage(a, true, false);
  const std::string path = annotationFilePath(u"http://a.invalid/frame");
  ASSERT_TRUE(std::filesystem::exists(path));
  doc.savePage(a, true, false);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_THAT(Numbers(), ElementsAre(3, 5));
}

// Makes every save fail: the annotation folder becomes a file. Answers the folder.
std::string BreakTheFolder() {
  const std::string folder = GetMemoryPath();
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "x";
  return folder;
}

void MendTheFolder(const std::string& folder) {
  std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
}

std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const auto& r : host::win::ModalLog()) texts.push_back(Narrow(r.box.text));
  return texts;
}

TEST_F(SavePageTest, WhatCannotBeWrittenIsHeldForItsPage) {
  const std::string folder = BreakTheFolder();
  doc.savePage(a, true, false);
  EXPECT_THAT(BoxTexts(), ElementsAre("internal error 202: saving margino"));
  // Announced as gone, windows closed, out of the model: the next page never sees them.
  EXPECT_THAT(Removed(), ElementsAre(1, 2, 4));
  EXPECT_THAT(Numbers(), ElementsAre(3, 5));
  ASSERT_EQ(doc.unsaved.count(u"http://a.invalid/frame"), 1u);
  EXPECT_EQ(doc.unsaved.at(u"http://a.invalid/frame").size(), 3u);

  // Mailing the next page writes only what is in the model.
  MendTheFolder(folder);
  doc.savePage(b, false, true);
  EXPECT_THAT(FileOf(u"http://b.invalid/frame"),
              ElementsAre(Saved{u"bm3", u"bar 3"}, Saved{u"bm5", u""}));

  // The page shown again takes them back, announced like new ones.
  channel.messages.clear();
  doc.loadPage(a);
  EXPECT_THAT(Numbers(), ElementsAre(3, 5, 6, 7, 8));
  std::vector<std::int32_t> added;
  for (auto& m : channel.messages)
    if (m.msg == MSG_ANNOTATION_ADDED) added.push_back(m.number);
  EXPECT_THAT(added, ElementsAre(6, 7, 8));
  EXPECT_EQ(doc.findByNumber(7)->noteText, u"bar 2");
  EXPECT_TRUE(doc.unsaved.empty());
  // Its next unload writes them.
  doc.savePage(a, true, false);
  EXPECT_THAT(Numbers(), ElementsAre(3, 5));
  EXPECT_THAT(FileOf(u"http://a.invalid/frame"),
              ElementsAre(Saved{u"bm1", u""}, Saved{u"bm2", u"bar 2"}, Saved{u"bm4", u"pop 4"}));
  EXPECT_TRUE(doc.unsaved.empty());
  EXPECT_EQ(BoxTexts().size(), 1u);
}

// A note made on a marked passage carries the mark's bookmark: held after a
// failed save, then written, then read again, both stay.
TEST_F(SavePageTest, AnnotationsSharingABookmarkAreNeitherHeldNorReadAsOne) {
  doc.addAnnotation(a, "NOTE001", u"bm1")->noteText = u"on the mark";
  const std::string folder = BreakTheFolder();
  doc.savePage(a, true, false);
  MendTheFolder(folder);
  doc.loadPage(a);
  std::vector<std::u16string> bookmarks;
  for (auto& n : doc.annotations) bookmarks.push_back(n->bookmark);
  EXPECT_THAT(bookmarks, ElementsAre(u"bm3", u"bm5", u"bm1", u"bm2", u"bm4", u"bm1"));
  doc.savePage(a, true, false);
  EXPECT_THAT(FileOf(u"http://a.invalid/frame"),
              ElementsAre(Saved{u"bm1", u""}, Saved{u"bm2", u"bar 2"}, Saved{u"bm4", u"pop 4"},
                          Saved{u"bm1", u"on the mark"}));
}

TEST_F(SavePageTest, HeldAnnotationsReplaceTheOlderFile) {
  doc.savePage(a, true, false);  // the file has 1, 2 and 4
  doc.loadPage(a);               // back as 6 (bm1), 7 (bm2), 8 (bm4)
  doc.findByNumber(7)->noteText = u"edited";
  doc.annotations.erase(doc.annotations.begin() + 2);  // 6 (bm1) is deleted
  const std::string folder = BreakTheFolder();
  doc.savePage(a, true, false);
  MendTheFolder(folder);
  doc.loadPage(a);
  std::vector<std::u16string> bookmarks;
  for (auto& n : doc.annotations) bookmarks.push_back(n->bookmark);
  EXPECT_THAT(bookmarks, ElementsAre(u"bm3", u"bm5", u"bm2", u"bm4"));
  EXPECT_EQ(doc.annotations[2]->noteText, u"edited");
}

TEST_F(SavePageTest, TheLastSaveAtCloseWritesWhatIsHeldAndNamesWhatIsLost) {
  // The page at a cannot be written; frame b's file can, once the folder is back.
  const std::string folder = BreakTheFolder();
  doc.savePage(a, true, false);
  doc.savePage(b, true, false);
  EXPECT_THAT(Numbers(), IsEmpty());
  EXPECT_EQ(doc.unsaved.size(), 2u);
  MendTheFolder(folder);
  std::filesystem::create_directory(annotationFilePath(u"http://a.invalid/frame"));
  host::win::ClearModalLog();
  doc.saveUnsavedPages();
  EXPECT_THAT(BoxTexts(),
              ElementsAre("internal error 203: margino not saved for http://a.invalid/frame"));
  ASSERT_EQ(host::win::ModalLog().size(), 1u);
  EXPECT_EQ(host::win::ModalLog()[0].box.caption, u"Fehler");
  EXPECT_THAT(FileOf(u"http://b.invalid/frame"),
              ElementsAre(Saved{u"bm3", u"bar 3"}, Saved{u"bm5", u""}));
  EXPECT_TRUE(doc.unsaved.empty());
  // Tried once: nothing is left to report a second time.
  host::win::ClearModalLog();
  doc.saveUnsavedPages();
  EXPECT_THAT(host::win::ModalLog(), IsEmpty());
}

TEST_F(SavePageTest, NumbersAreNeverReusedAcrossReleaseAndLoad) {
  doc.savePage(a, true, false);
  EXPECT_EQ(doc.addAnnotation(b, "MARK001", u"new")->number, 6);
  doc.loadPage(a);
  EXPECT_EQ(doc.pageAddress, a);
  EXPECT_THAT(Numbers(), ElementsAre(3, 5, 6, 7, 8, 9));
  // The arrivals were announced, each with its own number.
  std::vector<std::int32_t> added;
  for (auto& m : channel.messages)
    if (m.msg == MSG_ANNOTATION_ADDED) added.push_back(m.number);
  EXPECT_THAT(added, ElementsAre(6, 7, 8, 9));
  // Loading the same page again adds nothing: the bookmarks are known.
  doc.loadPage(a);
  EXPECT_THAT(Numbers(), ElementsAre(3, 5, 6, 7, 8, 9));
  EXPECT_EQ(doc.addAnnotation(b, "MARK001", u"newer")->number, 10);
}

TEST(AddAnnotationTest, AnnouncesTheNewAnnotationThroughAVariable) {
  support::testing::ScopedPrefix prefix;
  ChannelWindow channel;
  ChannelMarker marker;
  myDoc doc(&marker, Fixed());
  doc.addAnnotation("a", "NOTE001", u"1");  // no window yet: nothing is sent
  marker.owner = channel.window();
  doc.addAnnotation("a", "MARK001", u"2");
  ASSERT_EQ(channel.messages.size(), 1u);
  EXPECT_EQ(channel.messages[0].msg, MSG_ANNOTATION_ADDED);
  EXPECT_EQ(channel.messages[0].wParam, CHANNEL_TAG);
  EXPECT_EQ(channel.messages[0].number, 2);
}

// Scroll values and the bar, on a page long enough to scroll.
class ScrollTest : public model::testing::BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    WNDCLASS wc;
    wc.lpszClassName = "ModelScrollBar";
    RegisterClass(&wc);
    bar = CreateWindowEx(0, "ModelScrollBar", "", WS_POPUP, 0, 0, 200, 600, nullptr, nullptr,
                         nullptr, nullptr);
    docked = CreateWindowEx(0, "ModelScrollBar", "", WS_CHILD | WS_VISIBLE, 2, 300, 100, 50, bar,
                            nullptr, nullptr, nullptr);
    marker.bar = bar;
  }
  void TearDown() override {
    DestroyWindow(bar);
    BrowserFixture::TearDown();
  }
  LONG DockedTop() {
    RECT r;
    GetWindowRect(docked, &r);
    POINT p{r.left, r.top};
    ScreenToClient(bar, &p);
    return p.y;
  }
  HWND bar = nullptr, docked = nullptr;
};

TEST_F(ScrollTest, WithoutAnnotationsTheValuesAre2) {
  doc.syncScroll();
  EXPECT_EQ(doc.prevScrollTop, 0);
  EXPECT_EQ(doc.scrollLeft, 2);
  EXPECT_EQ(doc.scrollTop, 2);
  EXPECT_EQ(doc.scrollWidth, 2);
  EXPECT_EQ(doc.scrollHeight, 2);
  EXPECT_EQ(DockedTop(), 298);  // from 0 to 2
  doc.syncScroll();
  EXPECT_EQ(doc.prevScrollTop, 2);
  EXPECT_EQ(DockedTop(), 298);  // 2 already: nothing scrolls
  EXPECT_FALSE(doc.body);
}

TEST_F(ScrollTest, TheBarFollowsThePage) {
  std::string html = "<html><body>";
  for (int i = 0; i < 200; ++i) html += "<p>Line " + std::to_string(i) + " of a long page.</p>";
  const std::string url = Page("long.html", html + "</body></html>");
  Show(url);
  doc.addAnnotation(url, "NOTE001", u"b");
  auto body = DocumentOf(Frame(url).Get())->get_body().Query<IHTMLElement2>();
  struct Step {
    LONG scrollTo;
    LONG dockedTop;
  };
  // The first reading starts from 0; each later one moves the bar by the change.
  const Step steps[] = {{0, 300}, {120, 180}, {120, 180}, {40, 260}, {0, 300}};
  for (const Step& s : steps) {
    body->put_scrollTop(s.scrollTo);
    doc.syncScroll();
    EXPECT_EQ(doc.scrollTop, s.scrollTo);
    EXPECT_EQ(DockedTop(), s.dockedTop) << s.scrollTo;
  }
  EXPECT_TRUE(doc.body);
  EXPECT_GT(doc.scrollHeight, 1000);
  // A page load forgets the body; a body that cannot be found gives 2s.
  doc.annotations.back()->frameAddress = u"http://elsewhere/";
  doc.loadPage("http://elsewhere/");
  EXPECT_FALSE(doc.body);
  EXPECT_EQ(doc.scrollTop, 2);
  EXPECT_EQ(doc.scrollHeight, 2);
}

}  // namespace
