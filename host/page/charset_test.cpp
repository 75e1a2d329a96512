// Charset detection from the bytes, the content type and the page's own declaration.
#include <gtest/gtest.h>

#include "host/page/charset.h"
#include "host/page/page_test_support.h"

namespace host::page {
namespace {

using testing::Corpus;

// Each case loads raw bytes, with an optional content type, and checks both the decoded body text
// and the charset name the document reports. The third case shows a header charset winning over
// bytes that are valid UTF-8, so C3 A9 decodes as two characters. The fourth shows a byte order
// mark winning over the header.
TEST(Charset, Detection) {
  struct Case {
    std::string bytes, contentType;
    std::u16string text, charset;
  } cases[] = {
      {"<p>caf\xC3\xA9</p>", "", u"caf\u00e9", u"utf-8"},
      {"<p>caf\xE9 \x80</p>", "", u"caf\u00e9 \u20ac", u"windows-1252"},
      {"<p>caf\xC3\xA9</p>", "text/html; charset=ISO-8859-1", u"caf\u00c3\u00a9", u"windows-1252"},
      {"\xEF\xBB\xBF<p>\xE2\x82\xAC</p>", "text/html; charset=windows-1252", u"\u20ac", u"utf-8"},
      {std::string("\xFF\xFE<\0p\0>\0x\0", 10), "", u"x", u"utf-16"},
      {"<meta charset=windows-1252><p>\xE9</p>", "", u"\u00e9", u"windows-1252"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(c.bytes, u"file:///c.html", c.contentType);
    EXPECT_EQ(p.BodyText(), c.text) << c.bytes;
    EXPECT_EQ(p.document()->get_charset(), c.charset) << c.bytes;
  }
  // No content type is given, so the corpus page's charset comes from its bytes alone.
  Page w = Page::Load(Corpus("windows1252"), u"file:///w.html");
  EXPECT_EQ(w.BodyText(), u"caf\u00e9 \u20ac \u201cdash\u201d");
}

}  // namespace
}  // namespace host::page
