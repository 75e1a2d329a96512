// Pages that frame themselves or nest frames without end load a bounded tree and close cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/browser/browser_window.h"
#include "tests/support/scoped_prefix.h"

namespace host::browser {
namespace {

std::string Pages() { return std::string(getenv("MARGINO_TEST_SOURCE_DIR")) + "/tests/pages/"; }

void Open(BrowserWindow& w, const std::string& url) {
  VARIANT none;
  w.top()->Navigate(Utf16(url), none, none, none, none);
}

// How many browsers in the tree hold a page other than the empty one.
int LoadedFrames(WebBrowser* top) {
  int n = 0;
  top->Walk([&](WebBrowser* b) {
    if (b != top && b->url() != "about:blank") ++n;
  });
  return n;
}

// Writes pages NAME0.html, NAME1.html, … each but the last framing the next `width` times.
void WriteChain(const std::string& dir, const std::string& name, int pages, int width) {
  for (int i = 0; i < pages; ++i) {
    std::ofstream out(dir + "/" + name + std::to_string(i) + ".html");
    out << "<html><head><title>level " << i << "</title></head><body><p>level " << i << "</p>";
    for (int k = 0; k < width && i + 1 < pages; ++k)
      out << "<iframe src=\"" << name << i + 1 << ".html\"></iframe>";
    out << "</body></html>";
  }
}

TEST(FrameNesting, AFrameAtAnAncestorsAddressStaysEmpty) {
  support::testing::ScopedPrefix prefix;
  struct Case {
    const char* page;
    std::size_t frames;
  } cases[] = {{"self.html", 1}, {"selfset.html", 2}};
  for (const auto& c : cases) {
    BrowserWindow w;
    Open(w, "file://" + Pages() + c.page);
    EXPECT_EQ(w.top()->url(), "file://" + Pages() + c.page) << c.page;
    ASSERT_EQ(w.top()->frames().size(), c.frames) << c.page;
    for (const auto& f : w.top()->frames()) {
      EXPECT_EQ(f->url(), "about:blank") << c.page;
      ASSERT_TRUE(f->document()) << c.page;
      EXPECT_TRUE(f->frames().empty()) << c.page;
    }
    EXPECT_FALSE(w.top()->get_Busy()) << c.page;
    w.Close();
  }
}

TEST(FrameNesting, AnAncestorsAddressFurtherUpAndASiblingsAddress) {
  support::testing::ScopedPrefix prefix;
  // outer frames inner twice (siblings may share an address); inner frames outer.
  std::ofstream(prefix.path() + "/outer.html")
      << "<body><iframe src=\"inner.html\"></iframe><iframe src=\"inner.html\"></iframe></body>";
  std::ofstream(prefix.path() + "/inner.html") << "<body><iframe src=\"outer.html?x\"></iframe>"
                                               << "<iframe src=\"outer.html#top\"></iframe></body>";
  BrowserWindow w;
  Open(w, "file://" + prefix.path() + "/outer.html");
  ASSERT_EQ(w.top()->frames().size(), 2u);
  for (const auto& inner : w.top()->frames()) {
    EXPECT_EQ(inner->url(), "file://" + prefix.path() + "/inner.html");
    ASSERT_EQ(inner->frames().size(), 2u);
    // The same address with a fragment is the same page.
    EXPECT_EQ(inner->frames()[1]->url(), "about:blank");
    // Another query is another address, and it may load once; its own frames are then refused.
    WebBrowser* again = inner->frames()[0].Get();
    EXPECT_EQ(again->url(), "file://" + prefix.path() + "/outer.html?x");
    ASSERT_EQ(again->frames().size(), 2u);
    for (const auto& f : again->frames()) EXPECT_EQ(f->url(), "about:blank");
  }
  w.Close();
}

TEST(FrameNesting, NestingStopsBelowSixtyFourLevels) {
  support::testing::ScopedPrefix prefix;
  WriteChain(prefix.path(), "level", 80, 1);
  BrowserWindow w;
  Open(w, "file://" + prefix.path() + "/level0.html");
  WebBrowser* b = w.top();
  int depth = 0;
  while (!b->frames().empty() && b->frames()[0]->url() != "about:blank") {
    b = b->frames()[0].Get();
    ++depth;
  }
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(b->url(), "file://" + prefix.path() + "/level64.html");
  ASSERT_EQ(b->frames().size(), 1u);
  EXPECT_TRUE(b->frames()[0]->frames().empty());
  EXPECT_FALSE(w.top()->get_Busy());
  w.Close();
}

TEST(FrameNesting, AWideningTreeLoadsABoundedNumberOfFrames) {
  support::testing::ScopedPrefix prefix;
  // Two frames a level over 64 levels would be 2^64 pages.
  WriteChain(prefix.path(), "wide", 64, 2);
  BrowserWindow w;
  Open(w, "file://" + prefix.path() + "/wide0.html");
  EXPECT_EQ(LoadedFrames(w.top()), 1000);
  EXPECT_FALSE(w.top()->get_Busy());
  w.Close();
}

}  // namespace
}  // namespace host::browser
