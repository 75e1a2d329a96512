// Style sheet objects: the page's own sheets, created sheets and their rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/page/page_test_support.h"

namespace host::page {
namespace {

// The page's own sheet gives three rules from two blocks, because ".MARK001, b" becomes one rule
// per selector: p, .MARK001, b.
TEST(StyleSheets, CreateAddReplace) {
  Page p = Page::Load(
      "<html><head><style title=own>p { color: red } .MARK001, b { font-weight: bold "
      "}</style></head><body><p>x</p>",
      u"file:///c.html");
  ComPtr<IHTMLStyleSheetsCollection> sheets = p.document()->get_styleSheets();
  ASSERT_EQ(sheets->get_length(), 1);
  ComPtr<IHTMLStyleSheet> own = sheets->item(0).Query<IHTMLStyleSheet>();
  EXPECT_EQ(own->get_title(), u"own");
  EXPECT_EQ(own->get_rules()->get_length(), 3);
  EXPECT_EQ(own->get_rules()->item(1)->get_selectorText(), u".MARK001");
  ComPtr<IHTMLStyleSheet> s = p.document()->createStyleSheet(u"", -1);
  s->put_title(u"Marginostyle");
  EXPECT_EQ(sheets->get_length(), 2);
  // The collection hands back the very object createStyleSheet returned.
  EXPECT_EQ(sheets->item(1).Get(), static_cast<IDispatch*>(s.Get()));
  EXPECT_EQ(s->addRule(
                u".NOTE001",
                u"border-bottom: 1; border-bottom-color: #33CC33; border-bottom-style: dashed", -1),
            0);
  // The leading space in the style is trimmed away when the declarations are normalized.
  EXPECT_EQ(s->addRule(u".MARK001", u" background-color: #FFFF66", -1), 1);
  ComPtr<IHTMLStyleSheetRule> rule = s->get_rules()->item(1);
  EXPECT_EQ(rule->get_selectorText(), u".MARK001");
  EXPECT_EQ(rule->get_style()->get_cssText(), u"background-color: #FFFF66");
  // The empty declaration before the ';' is dropped when stored.
  rule->get_style()->put_cssText(u"; color: #FF0000");
  EXPECT_EQ(s->get_rules()->item(1)->get_style()->get_cssText(), u"color: #FF0000");
  EXPECT_EQ(s->get_rules()->get_length(), 2);
  // Index 2 is past the two rules, so it throws.
  EXPECT_THROW(s->get_rules()->item(2), ComError);
  // Walk the collection as the system does, through the enumerator.
  ComPtr<IEnumVARIANT> en = sheets->get__newEnum().Query<IEnumVARIANT>();
  std::vector<std::u16string> titles;
  VARIANT v;
  ULONG got;
  // Next returns S_OK only while it fills an item. Each VARIANT is cleared so that its reference
  // is released.
  while (en->Next(1, &v, &got) == S_OK) {
    titles.push_back(ComPtr<IDispatch>(v.pdispVal).Query<IHTMLStyleSheet>()->get_title());
    v.Clear();
  }
  EXPECT_THAT(titles, ::testing::ElementsAre(u"own", u"Marginostyle"));
}

}  // namespace
}  // namespace host::page
