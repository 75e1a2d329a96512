// The walks over frames, on a real browser window with frames and an embedded object.
#include "helper/frame_enum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/win/modal_service.h"
#include "model/browser_fixture.h"

namespace {

using model::testing::Narrow;
using testing::ElementsAre;
using testing::IsEmpty;

// Widens each byte to one char16_t, which is correct only for ASCII text.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Each logged box as caption|text, so an expectation compares caption and message in one string.
std::vector<std::string> InfoBoxes() {
  std::vector<std::string> shown;
  for (const auto& r : host::win::ModalLog())
    shown.push_back(Narrow(r.box.caption) + "|" + Narrow(r.box.text));
  return shown;
}

// A page with text, an inline frame that holds another one, a second inline
// frame, and (when asked) an embedded object before the frames.
class FrameEnumTest : public model::testing::BrowserFixture {
 protected:
  void Open(bool withObject) {
    inner = Page("inner.html", "<html><body><p>Deep inner text.</p></body></html>");
    first = Page("first.html",
                 "<html><body><p>First frame text.</p><iframe src=\"inner.html\"></iframe>"
                 "</body></html>");
    second = Page("second.html", "<html><body><p>Second frame text.</p></body></html>");
    // With the object, the top document holds a non-browser embedded object ahead of both frames,
    // which findFrame reports and the selection walk skips.
    top = Page("top.html", std::string("<html><body><p>Top page text.</p>") +
                               (withObject ? "<object data=\"x.swf\"></object>" : "") +
                               "<iframe src=\"first.html\"></iframe>"
                               "<iframe src=\"second.html\"></iframe></body></html>");
    Show(top);
    // The log is cleared after the page is shown, so later checks see only boxes raised by the
    // walks.
    host::win::ClearModalLog();
  }
  host::win::ScopedModalScript boxes;
  std::string top, first, inner, second;
};

TEST_F(FrameEnumTest, FindFrameMatchesTheWholeAddressExactly) {
  Open(false);
  struct Case {
    std::u16string address;
    std::string expected;  // the found browser's address; empty for none
  };
  // The last four cases each miss second's address by one detail: a dropped final character, an
  // added fragment, the first four characters replaced by FILE, or an empty string.
  const Case cases[] = {
      {Wide(top), top},
      {Wide(first), first},
      {Wide(inner), inner},
      {Wide(second), second},
      {Wide(second).substr(0, Wide(second).size() - 1), ""},
      {Wide(second) + u"#x", ""},
      {Wide("FILE" + second.substr(4)), ""},  // letter case differs
      {u"", ""},
  };
  for (const Case& c : cases) {
    ComPtr<IWebBrowser2> found = frameEnum::findFrame(marker.top.Get(), c.address);
    EXPECT_EQ(found ? Narrow(found->get_LocationURL()) : "", c.expected) << Narrow(c.address);
  }
  EXPECT_THAT(InfoBoxes(), IsEmpty());
  // A null start returns none before any document is asked for.
  EXPECT_FALSE(frameEnum::findFrame(nullptr, Wide(top)));
}

TEST_F(FrameEnumTest, AnEmbeddedObjectIsReportedByEveryFindFrameThatReachesIt) {
  Open(true);
  // The top address matches before the enumeration, so the object is never reached.
  EXPECT_TRUE(frameEnum::findFrame(marker.top.Get(), Wide(top)));
  EXPECT_THAT(InfoBoxes(), IsEmpty());  // matched before the walk
  EXPECT_TRUE(frameEnum::findFrame(marker.top.Get(), Wide(second)));
  EXPECT_FALSE(frameEnum::findFrame(marker.top.Get(), u"http://nowhere/"));
  // Two boxes: one from the walk that finds second, which passes the object first, and one from
  // the walk that finds nothing and passes it too.
  EXPECT_THAT(InfoBoxes(),
              ElementsAre("Information|Internal error 0137", "Information|Internal error 0137"));
  // A selection in the second frame lies past the object, so the selection walk must go by it to
  // find it.
  RangeOver(Frame(second).Get(), u"Second")->select();
  host::win::ClearModalLog();
  TextSelection s = findTextSelection(marker.top.Get());
  EXPECT_TRUE(s.selection);
  EXPECT_THAT(InfoBoxes(), IsEmpty());  // the selection walk skips it silently
}

TEST_F(FrameEnumTest, TheSelectionVisitedLastWins) {
  Open(false);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string*, std::u16string>> selections;
    std::string* expected;
    std::u16string text;
  };
  // The walk visits top, first, inner, second in that order; the expected winner in each case is
  // whichever selected document comes later in that order, as in inner beating first although it
  // sits inside it.
  const Case cases[] = {
      {"none", {}, nullptr, u""},
      {"top only", {{&top, u"Top page"}}, &top, u"Top page"},
      {"top and frame", {{&top, u"Top page"}, {&first, u"First"}}, &first, u"First"},
      {"frame and nested frame", {{&first, u"First"}, {&inner, u"Deep"}}, &inner, u"Deep"},
      {"nested frame and later frame",
       {{&inner, u"Deep"}, {&second, u"Second"}},
       &second,
       u"Second"},
  };
  for (const Case& c : cases) {
    Show(top);  // fresh documents, nothing selected
    for (const auto& [address, text] : c.selections)
      RangeOver(Frame(*address).Get(), text)->select();
    TextSelection s = findTextSelection(marker.top.Get());
    if (!c.expected) {
      EXPECT_FALSE(s.selection) << c.name;
      // With no selection the address stays empty too, since both fields are set together.
      EXPECT_EQ(s.address, u"") << c.name;
      continue;
    }
    ASSERT_TRUE(s.selection) << c.name;
    EXPECT_EQ(Narrow(s.address), *c.expected) << c.name;
    // The selected text shows which document's selection was kept, not only which address.
    auto range = s.selection->createRange().Query<IHTMLTxtRange>();
    EXPECT_EQ(range->get_text(), c.text) << c.name;
  }
  EXPECT_THAT(InfoBoxes(), IsEmpty());
}

TEST_F(FrameEnumTest, ABusyBrowserHasNoSelection) {
  Open(false);
  RangeOver(Frame(top).Get(), u"Top")->select();
  // Only the top browser is marked busy; findTextSelection checks just the browser it is given,
  // before any walk.
  window->top()->SetBusy(true);
  EXPECT_FALSE(findTextSelection(marker.top.Get()).selection);
  window->top()->SetBusy(false);
  // Clearing the flag finds the same selection, so only the busy check hid it.
  EXPECT_TRUE(findTextSelection(marker.top.Get()).selection);
}

TEST_F(FrameEnumTest, ScreenOriginOfTheDocumentsView) {
  Open(false);
  // A null browser gives the (0, 0) default.
  const frameEnum::Origin none = frameEnum::documentScreenOrigin(nullptr);
  EXPECT_EQ(none.left, 0);
  EXPECT_EQ(none.top, 0);
  auto window3 = [](IWebBrowser2* b) {
    return DocumentOf(b)->get_parentWindow().Query<IHTMLWindow3>();
  };
  // Each browser's result must equal what its own document's window reports directly.
  for (const std::string* address : {&top, &first, &inner, &second}) {
    ComPtr<IWebBrowser2> b = Frame(*address);
    const frameEnum::Origin o = frameEnum::documentScreenOrigin(b.Get());
    EXPECT_EQ(o.left, window3(b.Get())->get_screenLeft()) << *address;
    EXPECT_EQ(o.top, window3(b.Get())->get_screenTop()) << *address;
  }
  // A frame's view lies inside the page's, below its text.
  const frameEnum::Origin t = frameEnum::documentScreenOrigin(Frame(top).Get());
  const frameEnum::Origin f = frameEnum::documentScreenOrigin(Frame(first).Get());
  EXPECT_GT(f.top, t.top);
}

}  // namespace
