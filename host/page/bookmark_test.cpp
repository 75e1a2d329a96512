// Bookmarks: found on the same text, refused for anything else.
#include <gtest/gtest.h>

#include "host/page/page_test_support.h"

namespace host::page {
namespace {

using testing::BodyRange;

// Takes a bookmark on "epsilon zeta" and tries to move to it on reloaded pages and on other
// strings. Each new range first finds "alpha", so a refused bookmark must leave that range as it
// was. Changes to markup only, or text added after the range, keep the same characters at the same
// positions and are found. An edit before or inside the range, or a damaged or foreign bookmark,
// is refused.
TEST(TextRange, Bookmarks) {
  const std::string page = "<body><p>Alpha beta gamma.</p><p>Delta <b>epsilon</b> zeta.</p>";
  Page p = Page::Load(page, u"file:///b.html");
  ComPtr<IHTMLTxtRange> r = BodyRange(p);
  ASSERT_TRUE(r->findText(u"epsilon zeta", 0, 0));
  std::u16string bm = r->getBookmark();
  struct Case {
    std::string html;
    std::u16string bookmark;
    bool found;
  } cases[] = {
      {page, bm, true},  // unchanged reload
      {"<body><p>Alpha beta gamma.</p><p>Delta <i>epsilon</i> zeta.</p>", bm, true},  // markup only
      {page + "<p>appended</p>", bm, true},                                           // edit after
      {"<body><p>Alpha beta gamma!!</p><p>Delta <b>epsilon</b> zeta.</p>", bm,
       false},  // edit before
      {"<body><p>Alpha beta gamma.</p><p>Delta <b>upsilon</b> zeta.</p>", bm,
       false},                                     // edit inside
      {page, bm.substr(0, bm.size() - 3), false},  // truncated
      {page, u"garbage", false},
      {page, u"", false},
      {page, u"MGB1:0:5:0:0", false},  // bad checksum
      {page, u"FOREIGN\x01\x02bookmark", false},
  };
  for (const Case& c : cases) {
    Page q = Page::Load(c.html, u"file:///b.html");
    ComPtr<IHTMLTxtRange> t = BodyRange(q);
    ASSERT_TRUE(t->findText(u"alpha", 0, 0));
    EXPECT_EQ(t->moveToBookmark(c.bookmark), c.found) << c.html;
    // A refused bookmark must not move the range, so it still holds the "Alpha" found above, in
    // its page case.
    EXPECT_EQ(t->get_text(), c.found ? u"epsilon zeta" : u"Alpha") << c.html;
  }
}

}  // namespace
}  // namespace host::page
