// The page-free operations of the annotation model.
#include "model/my_doc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Note windows that record, in order, which were freed.
std::vector<int>& Freed() {
  // One list shared by every test in the file, so a test that checks the order of freeing must
  // clear it first, as the destruction test does.
  static std::vector<int> freed;
  return freed;
}
// A note window whose only effect is on destruction, when it appends its id to Freed(); its number
// is that id, its handle is null, and its other methods do nothing.
class TestWindow final : public NoteWindow {
 public:
  explicit TestWindow(int id) : id_(id) {}
  ~TestWindow() override { Freed().push_back(id_); }
  std::int32_t number() const override { return id_; }
  HWND window() const override { return nullptr; }
  void takeText() override {}
  void close() override {}
  void layout(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

 private:
  int id_;
};
// Raw pointers indexed by id, filled by Owned so that expectations can compare against the window
// an annotation owns; they own nothing, and a slot still points at a freed window once that
// window's owner is gone.
std::array<NoteWindow*, 8> windows;
NoteWindow* Window(int i) { return windows[i]; }
// Records the pointer before ownership moves to the caller; i must be below 8, the size of the
// array.
NoteWindowPtr Owned(int i) {
  auto w = std::make_unique<TestWindow>(i);
  windows[i] = w.get();
  return w;
}

// A fixed timestamp and owner, so the creation fields can be compared exactly.
myDoc::CreationDefaults Fixed() {
  return {[] { return 39083.5; }, [] { return std::u16string(u"owner"); }};
}

// prevScrollTop starts at -1, which syncScroll takes as a first reading and turns into 0; the
// other scroll values besides scrollTop start at 2.
TEST(MyDocTest, StartsAsTheModelIsDefined) {
  myDoc doc(nullptr, Fixed());
  EXPECT_EQ(doc.nextNumber, 1);
  EXPECT_EQ(doc.scrollTop, 0);
  EXPECT_EQ(doc.prevScrollTop, -1);
  EXPECT_EQ(doc.scrollLeft, 2);
  EXPECT_EQ(doc.scrollWidth, 2);
  EXPECT_EQ(doc.scrollHeight, 2);
  EXPECT_TRUE(doc.pageAddress.empty());
  EXPECT_TRUE(doc.annotations.empty());
  EXPECT_FALSE(doc.body);
  EXPECT_FALSE(doc.popup);
}

TEST(MyDocTest, AddAnnotationFillsTheCreationFields) {
  myDoc doc(nullptr, Fixed());
  aNote* note = doc.addAnnotation("http://h/\xe9", "NOTE001", u"bm\u4e00");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->number, 1);
  EXPECT_EQ(note->bookmark, u"bm\u4e00");
  EXPECT_EQ(note->kind, u"NOTE001");
  EXPECT_EQ(note->timestamp, 39083.5);
  EXPECT_EQ(note->owner, u"owner");
  EXPECT_EQ(note->doc, &doc);
  EXPECT_EQ(note->windowRect, NoteRect{});
  EXPECT_TRUE(note->markedText.empty());
  EXPECT_TRUE(note->noteText.empty());
  EXPECT_FALSE(note->barWindow);
  EXPECT_TRUE(note->isNote());
  EXPECT_EQ(doc.nextNumber, 2);
  EXPECT_EQ(doc.annotations.back().get(), note);
  EXPECT_EQ(note->frameAddress, u"http://h/\u00e9");
}

TEST(MyDocTest, NumbersStartAtOneAndAreNeverGivenOutAgain) {
  myDoc doc(nullptr, Fixed());
  EXPECT_EQ(doc.addAnnotation("a", "MARK001", u"1")->number, 1);
  EXPECT_EQ(doc.addAnnotation("a", "MARK001", u"2")->number, 2);
  EXPECT_EQ(doc.addAnnotation("a", "MARK001", u"3")->number, 3);
  // Deleting leaves an empty entry; releasing takes the annotation out.
  doc.annotations[2].reset();
  doc.annotations.erase(doc.annotations.begin());
  // Three adds left nextNumber at 4, and neither the reset nor the erase lowers it.
  EXPECT_EQ(doc.addAnnotation("a", "MARK001", u"4")->number, 4);
  EXPECT_EQ(doc.findByNumber(3), nullptr);
  EXPECT_EQ(doc.findByNumber(1), nullptr);
  ASSERT_NE(doc.findByNumber(4), nullptr);
  EXPECT_EQ(doc.findByNumber(4)->bookmark, u"4");
  EXPECT_EQ(doc.annotations.size(), 2u);  // compacted by the search
}

TEST(MyDocTest, FindByNumberTakesTheFirstInListOrder) {
  myDoc doc(nullptr, Fixed());
  doc.addAnnotation("a", "MARK001", u"x");
  // Two annotations now share number 1; the lookup must answer the earlier one, "x".
  doc.addAnnotation("a", "MARK001", u"y")->number = 1;
  EXPECT_EQ(doc.findByNumber(1)->bookmark, u"x");
  EXPECT_EQ(doc.findByNumber(0), nullptr);
}

TEST(MyDocTest, HasBookmarkComparesExactly) {
  myDoc doc(nullptr, Fixed());
  doc.addAnnotation("a", "MARK001", u"Abc");
  doc.addAnnotation("a", "MARK001", u"");
  doc.annotations.insert(doc.annotations.begin(), nullptr);
  EXPECT_TRUE(doc.hasBookmark(u"Abc"));
  EXPECT_TRUE(doc.hasBookmark(u""));
  EXPECT_FALSE(doc.hasBookmark(u"abc"));
  EXPECT_FALSE(doc.hasBookmark(u"Abc "));
  // The null entry put in front is gone after the lookups, so hasBookmark compacts the list as
  // well.
  EXPECT_EQ(doc.annotations.size(), 2u);
}

// List: 0 mark, 1 note (window 1), 2 mark, 3 note (window 3), 4 note without window.
class NoteWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    doc.addAnnotation("a", "MARK001", u"0");
    doc.addAnnotation("a", "NOTE001", u"1")->barWindow = Owned(1);
    doc.addAnnotation("a", "MARK002", u"2");
    doc.addAnnotation("a", "NOTE001", u"3")->barWindow = Owned(3);
    doc.addAnnotation("a", "NOTE001", u"4");
  }
  myDoc doc{nullptr, Fixed()};
};

TEST_F(NoteWindowTest, NextNoteWindow) {
  struct Case {
    std::int32_t index;
    NoteWindow* expected;
  };
  // The table shows the window of the nearest later note that has one, skipping marks: from -1 or
  // 0 that is position 1, from 1 or 2 position 3; from 3 on only the windowless note follows, and
  // -2 gives nothing.
  const Case cases[] = {
      {-2, nullptr},  {-1, Window(1)}, {0, Window(1)}, {1, Window(3)},
      {2, Window(3)}, {3, nullptr},    {4, nullptr},   {5, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(doc.nextNoteWindow(c.index), c.expected) << c.index;
}

TEST_F(NoteWindowTest, PreviousNoteWindow) {
  struct Case {
    std::int32_t index;
    NoteWindow* expected;
  };
  // The table shows the nearest earlier note with a window: from 1 only the mark at 0 precedes,
  // and from 5 or 6, past the list's end, nothing is given even though position 3 has one.
  const Case cases[] = {
      {-1, nullptr},  {0, nullptr},   {1, nullptr}, {2, Window(1)},
      {3, Window(1)}, {4, Window(3)}, {5, nullptr}, {6, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(doc.previousNoteWindow(c.index), c.expected) << c.index;
}

TEST_F(NoteWindowTest, EmptyEntriesAreDroppedBeforeCounting) {
  // With the nulls at 0 and 3 dropped, the indices fall back onto the fixture's five positions,
  // which is why the same answers as above come out.
  doc.annotations.insert(doc.annotations.begin(), nullptr);
  doc.annotations.insert(doc.annotations.begin() + 3, nullptr);
  EXPECT_EQ(doc.nextNoteWindow(-1), Window(1));
  EXPECT_EQ(doc.previousNoteWindow(2), Window(1));
  EXPECT_EQ(doc.annotations.size(), 5u);
}

TEST(MyDocTest, NextNoteWindowSkipsMarksWhoseKindOnlyLooksLikeANote) {
  myDoc doc(nullptr, Fixed());
  doc.addAnnotation("a", "NOT", u"0")->barWindow = Owned(0);
  doc.addAnnotation("a", "note001", u"1")->barWindow = Owned(1);
  doc.addAnnotation("a", "NOTEx", u"2")->barWindow = Owned(2);
  // Only the kind starting with "NOTE" in capitals counts as a note here: "NOT" is too short and
  // "note001" differs in case.
  EXPECT_EQ(doc.nextNoteWindow(-1), Window(2));
}

TEST(MyDocTest, DestroyingTheModelFreesThePopupThenEveryWindowOfItsAnnotations) {
  Freed().clear();
  {
    myDoc doc(nullptr, Fixed());
    doc.addAnnotation("a", "NOTE001", u"1")->barWindow = Owned(1);
    doc.addAnnotation("a", "MARK001", u"2");
    doc.addAnnotation("a", "NOTE001", u"3")->barWindow = Owned(3);
    doc.popup = Owned(5);
  }
  // The popup is freed before the bar windows, which go in list order; the mark between them has
  // none.
  EXPECT_THAT(Freed(), testing::ElementsAre(5, 1, 3));
}

}  // namespace
