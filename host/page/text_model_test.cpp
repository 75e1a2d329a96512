// The one text model: what a page's text is.
#include <gtest/gtest.h>

#include "host/page/page_test_support.h"

namespace host::page {
namespace {

TEST(TextModel, Text) {
  struct Case {
    const char* html;
    std::u16string text;
  } cases[] = {
      {"<p>a</p><p>b</p>", u"a\r\nb"},
      {"a<br>b<br><br>c", u"a\r\nb\r\n\r\nc"},
      {"  lots   of \n space  ", u"lots of space"},
      {"x<!-- no -->y<script>z</script>", u"xy"},
      {"Fish &amp; chips&nbsp;!", u"Fish & chips\u00a0!"},
      {"<pre>a  b\nc</pre>", u"a  b\r\nc"},
      {"<b>bo</b>ld <i> it </i> x", u"bold it x"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", u"1\r\n2"},
      // Form fields hold the control's text, not the page's.
      {"a <textarea>t</textarea> b", u"a b"},
      {"a<select><option>o</option></select>b", u"ab"},
  };
  for (const Case& c : cases) {
    Page p = Page::Load(std::string("<body>") + c.html, u"file:///t.html");
    EXPECT_EQ(p.BodyText(), c.text) << c.html;
  }
}

}  // namespace
}  // namespace host::page
