// Opening tags and stamps: the markup of marks and notes, escaping, locales.
#include "model/note_markup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/page/page.h"
#include "host/win/locale.h"
#include "model/model_test_support.h"
#include "platform/text.h"
#include "tests/support/scoped_prefix.h"

namespace {

using model::testing::Fixed;
using model::testing::Narrow;

class NoteMarkupTest : public testing::Test {
 protected:
  // English locale values are written before each test, so stamps use M/d/yyyy and h:mm tt unless
  // a case rewrites them.
  void SetUp() override {
    host::win::LocaleValues english;  // M/d/yyyy, h:mm tt
    host::win::WriteLocaleValues(english);
  }
  // The bookmark comes from the number. The number, owner and timestamp are then set directly, so
  // tags and stamps are predictable.
  aNote* Add(const char* kind, std::int32_t number, std::u16string owner = u"me") {
    aNote* note = doc.addAnnotation("http://h/", kind, u"bm" + AnsiToWide(std::to_string(number)));
    note->number = number;
    note->owner = std::move(owner);
    note->timestamp = 39083.5;  // 1 January 2007, 12:00
    return note;
  }
  support::testing::ScopedPrefix prefix;
  // The current user is "me", so owner "me" gets no prefix in the stamps below.
  myDoc doc{nullptr, Fixed(u"me")};
};

TEST_F(NoteMarkupTest, TagsOfMarksAndNotes) {
  struct Case {
    const char* kind;
    std::int32_t number;
    std::u16string owner;
    std::string tag;
  };
  // The first two cases show a mark with and without the owner prefix; the third shows that a note
  // gets no title.
  const Case cases[] = {
      {"MARK002", 12, u"me", "<SPAN class=\"MARK002\" id=s12 title=\"1/1/2007 12:00 PM\">"},
      {"MARK001", 1, u"Ann", "<SPAN class=\"MARK001\" id=s1 title=\"Ann, 1/1/2007 12:00 PM\">"},
      {"NOTE001", 3, u"Ann", "<SPAN class=\"NOTE001\" id=s3>"},
      // Characters the code page cannot hold are lost to "?".
      {"MARK001", 4, u"\u4e00x", "<SPAN class=\"MARK001\" id=s4 title=\"?x, 1/1/2007 12:00 PM\">"},
  };
  // Every case adds another annotation to the same document; tags depend only on the case's
  // values.
  for (const Case& c : cases) EXPECT_EQ(openTag(*Add(c.kind, c.number, c.owner)), c.tag) << c.kind;
}

// The tag is parsed by a real page through innerHTML. The DOM must hold exactly one SPAN whose
// class is the kind as given, with no handler attributes.
TEST_F(NoteMarkupTest, CraftedOwnerAndKindAddNoElementOrAttribute) {
  struct Case {
    const char* kind;
    std::u16string owner;
  };
  const Case cases[] = {
      {"MARK001", u"\"><img src=x onerror=alert(1)>"},
      {"MARK001\" onmouseover=\"x", u"me"},
      {"NOTE001\"><script>x()</script><b \"", u"me"},
      {"MARK002", u"a&quot; onclick=&quot;y"},
  };
  for (const Case& c : cases) {
    aNote* note = Add(c.kind, 7, c.owner);
    const std::u16string html = AnsiToWide(openTag(*note)) + u"text</SPAN>";
    host::page::Page pg =
        host::page::Page::Load("<html><body><p>x</p></body></html>", u"http://h/");
    pg.document()->get_body()->put_innerHTML(html);
    auto all = pg.document3()->getElementsByTagName(u"*");
    std::vector<std::u16string> tags;
    for (LONG i = 0; i < all->get_length(); ++i)
      tags.push_back(all->item(i).Query<IHTMLElement>()->get_tagName());
    // The HTML, HEAD and BODY elements belong to the page shell, and the old paragraph is replaced
    // by innerHTML. Any further tag would mean the value escaped its quotes.
    EXPECT_THAT(tags, testing::ElementsAre(u"HTML", u"HEAD", u"BODY", u"SPAN")) << c.kind;
    ComPtr<IHTMLElement> span = pg.document3()->getElementById(u"s7");
    ASSERT_TRUE(span) << c.kind;
    // The values arrive whole; nothing else became an attribute.
    EXPECT_EQ(span->get_className(), note->kind);
    EXPECT_EQ(span->getAttribute(u"onmouseover"), u"");
    EXPECT_EQ(span->getAttribute(u"onclick"), u"");
    if (!note->isNote()) {
      EXPECT_EQ(span->getAttribute(u"title"), stampText(*note)) << c.kind;
    }
    EXPECT_EQ(span->get_innerHTML(), u"text");
  }
}

TEST(EscapeAttributeValueTest, EscapesTheFourCharacters) {
  // The apostrophe is left as is; an empty input gives an empty output.
  EXPECT_EQ(EscapeAttributeValue(u"a&b\"c<d>e'f"), u"a&amp;b&quot;c&lt;d&gt;e'f");
  EXPECT_EQ(EscapeAttributeValue(u""), u"");
}

TEST_F(NoteMarkupTest, StampInEnglishAndGermanLocaleValues) {
  struct Case {
    const char* name;
    host::win::LocaleValues locale;
    std::u16string owner;
    double timestamp;
    std::u16string stamp;
  };
  // The German values use 24-hour formats with empty AM/PM strings, so no suffix follows the time.
  host::win::LocaleValues german;
  german.shortDate = "dd.MM.yyyy";
  german.shortTime = "HH:mm";
  german.am = german.pm = "";
  const host::win::LocaleValues english;
  // At 0 the stamp is the epoch, 30.12.1899 00:00. For -1.25 the expected stamp is 29.12.1899
  // 06:00: one day back, then a quarter day forward.
  const Case cases[] = {
      {"english own", english, u"me", 39083.5, u"1/1/2007 12:00 PM"},
      {"english other", english, u"Ann", 39083.25, u"Ann, 1/1/2007 6:00 AM"},
      {"english evening", english, u"ME", 39447.99930555556, u"ME, 12/31/2007 11:59 PM"},
      {"german own", german, u"me", 39083.5, u"01.01.2007 12:00"},
      {"german other", german, u"Bernd", 39447.99930555556, u"Bernd, 31.12.2007 23:59"},
      {"german epoch", german, u"me", 0, u"30.12.1899 00:00"},
      {"german before the epoch", german, u"me", -1.25, u"29.12.1899 06:00"},
  };
  for (const Case& c : cases) {
    // The locale is rewritten before each stamp, so cases do not depend on each other's order.
    host::win::WriteLocaleValues(c.locale);
    aNote* note = Add("MARK001", 1, c.owner);
    note->timestamp = c.timestamp;
    EXPECT_EQ(Narrow(stampText(*note)), Narrow(c.stamp)) << c.name;
  }
}

}  // namespace
