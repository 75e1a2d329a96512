/*
 * Checks the CSS built from marker and note styles against worked strings, then loads pages and
 * inspects their sheets. Calling ApplyStyles twice must leave one titled sheet with three rules,
 * whose declarations are replaced in place. A page's own sheet of that title must be reused
 * instead of a new one being added.
 */
#include "marking/style_sheet.h"

#include <gtest/gtest.h>

#include "host/page/page.h"
#include "platform/page.h"

namespace {

// The expected strings fix the field order: text colour, then background, effect, spacing,
// position, bold, italics. For example, the first row's "#" text colour adds nothing and its
// background gives " background-color: #FFFF66".
TEST(BuildCss, MarkerStylesAsTheWorkedExamplesSay) {
  struct Case {
    MarkerStyle style;
    std::u16string css;
  };
  const Case cases[] = {
      {{"#", "#FFFF66", "none", "0", "0", false, false}, u" background-color: #FFFF66"},
      {{"#FF0000", "#66FFFF", "underline", "+2", "-1", true, true},
       u" background-color: #66FFFF; color: #FF0000; text-decoration: underline; "
       u"letter-spacing: +2; vertical-align: -1; font-weight: bold; font-style: italic"},
      {{"#", "#", "none", "0", "0", false, false}, u""},
      {{"#123456", "#", "none", "0", "0", false, true}, u"; color: #123456; font-style: italic"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildMarkerCss(c.style), c.css);
  // Only the line colour, line type and width reach the note's CSS; the other fields are not used
  // by BuildNoteCss.
  NoteStyle note{"#33CC33", "#FFFF99", "dashed", "1", 10, "Arial", false, true};
  EXPECT_EQ(BuildNoteCss(note),
            u"border-bottom: 1; border-bottom-color: #33CC33; border-bottom-style: dashed");
}

// Counting every sheet of the title, while keeping the rules of the first only, lets a test detect
// that a second sheet was created.
struct SheetRules {
  int sheets = 0;                                                // sheets titled Marginostyle
  std::vector<std::pair<std::u16string, std::u16string>> rules;  // of the first one
};

SheetRules Inspect(IHTMLDocument2* doc) {
  SheetRules r;
  ComPtr<IHTMLStyleSheetsCollection> sheets = doc->get_styleSheets();
  for (LONG i = 0; i < sheets->get_length(); ++i) {
    ComPtr<IHTMLStyleSheet> sheet = sheets->item(i).Query<IHTMLStyleSheet>();
    if (!sheet || sheet->get_title() != u"Marginostyle") continue;
    // The post-increment counts this sheet but skips its rules when an earlier one was already
    // found.
    if (r.sheets++ > 0) continue;
    ComPtr<IHTMLStyleSheetRulesCollection> rules = sheet->get_rules();
    for (LONG k = 0; k < rules->get_length(); ++k)
      r.rules.emplace_back(rules->item(k)->get_selectorText(),
                           rules->item(k)->get_style()->get_cssText());
  }
  return r;
}

// The page uses MARK001 but has no sheet, so the first call creates one. The second call, with a
// changed line type, must replace NOTE001's declarations rather than add a fourth rule.
TEST(ApplyStyles, OneSheetOneRulePerClassReplacedInPlace) {
  host::page::Page p =
      host::page::Page::Load("<body><span class=MARK001>x</span></body>", u"file:///t.html");
  MarkerStyle tema{"#", "#FFFF66", "none", "0", "0", false, false};
  MarkerStyle alt{"#", "#66FFFF", "none", "0", "0", false, false};
  NoteStyle note{"#33CC33", "#FFFF99", "dashed", "1", 10, "Arial", false, true};
  ApplyStyles(p.document().Get(), tema, alt, note);
  note.ltype = "double";
  note.lwidth = "3";
  ApplyStyles(p.document().Get(), tema, alt, note);
  SheetRules r = Inspect(p.document().Get());
  EXPECT_EQ(r.sheets, 1);
  ASSERT_EQ(r.rules.size(), 3u);
  EXPECT_EQ(r.rules[0].first, u".NOTE001");
  EXPECT_NE(r.rules[0].second.find(u"double"), std::u16string::npos) << "declarations replaced";
  EXPECT_EQ(r.rules[1].first, u".MARK001");
  EXPECT_EQ(r.rules[2].first, u".MARK002");
}

// The page's sheet already holds one rule, so the new rule must land at index 1 and the number of
// sheets must not change.
TEST(ApplyStyles, UsesThePagesOwnSheetOfThatTitle) {
  host::page::Page p = host::page::Page::Load(
      "<head><style title=Marginostyle>p { color: red }</style></head><body><p>x</p></body>",
      u"file:///t.html");
  const LONG before = p.document()->get_styleSheets()->get_length();
  SetClassRule(p.document().Get(), u"MARK001", u" background-color: #FFFF66");
  EXPECT_EQ(p.document()->get_styleSheets()->get_length(), before);
  SheetRules r = Inspect(p.document().Get());
  ASSERT_EQ(r.rules.size(), 2u);
  EXPECT_EQ(r.rules[1].first, u".MARK001");
}

}  // namespace
