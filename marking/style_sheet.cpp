// CSS for marks and notes, and the "Marginostyle" sheet's rules.
#include "marking/style_sheet.h"

#include "platform/com.h"
#include "platform/page.h"
#include "platform/text.h"

namespace {

// Selectors compare without regard to letter case or surrounding blanks, so
// that a browser reporting ".mark001" does not get a second rule appended.
bool SameSelector(std::u16string_view a, std::u16string_view b) {
  // Leading and trailing characters at or below the space, control characters included, are
  // dropped before the compare.
  auto trim = [](std::u16string_view s) {
    while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
    return s;
  };
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Only ASCII A–Z are folded, by adding 32 ('M' 77 becomes 'm' 109); any other character must
    // match exactly.
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The sheets are enumerated in order and the first one titled kStyleSheetTitle is returned; a
// missing collection or enumerator, or reaching the end, yields nullptr, and entries that are not
// objects are skipped.
ComPtr<IHTMLStyleSheet> FindSheet(IHTMLDocument2* document) {
  ComPtr<IHTMLStyleSheetsCollection> sheets = document->get_styleSheets();
  if (!sheets) return nullptr;
  ComPtr<IEnumVARIANT> items = sheets->get__newEnum().Query<IEnumVARIANT>();
  if (!items) return nullptr;
  for (;;) {
    VARIANT item;
    ULONG fetched = 0;
    if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) return nullptr;
    if (item.vt != VT_DISPATCH && item.vt != VT_UNKNOWN) continue;
    ComPtr<IUnknown> unknown(item.punkVal);
    ComPtr<IHTMLStyleSheet> sheet = unknown.Query<IHTMLStyleSheet>();
    if (sheet && sheet->get_title() == kStyleSheetTitle) return sheet;
  }
}

}  // namespace

// A field left at its neutral value ("#", "none" or "0") adds nothing. The background part begins
// with a space and every other part with "; ", so a style without a background begins "; color:
// ...".
std::u16string BuildMarkerCss(const MarkerStyle& s) {
  std::string css;
  if (s.bg != "#") css += " background-color: " + s.bg;
  if (s.text != "#") css += "; color: " + s.text;
  if (s.effect != "none") css += "; text-decoration: " + s.effect;
  if (s.dist != "0") css += "; letter-spacing: " + s.dist;
  if (s.pos != "0") css += "; vertical-align: " + s.pos;
  if (s.bold) css += "; font-weight: bold";
  if (s.italics) css += "; font-style: italic";
  return AnsiToWide(css);
}

// All three border parts are always written, whatever the fields hold.
std::u16string BuildNoteCss(const NoteStyle& s) {
  return AnsiToWide("border-bottom: " + s.lwidth + "; border-bottom-color: " + s.line +
                    "; border-bottom-style: " + s.ltype);
}

void SetClassRule(IHTMLDocument2* document, const std::u16string& className,
                  const std::u16string& css) {
  const std::u16string selector = u"." + className;
  try {
    ComPtr<IHTMLStyleSheet> sheet = FindSheet(document);
    if (!sheet) {
      // With no titled sheet found, one is created and titled, so that the next call finds it
      // instead of making a second.
      sheet = document->createStyleSheet(u"", -1);
      if (!sheet) return;
      sheet->put_title(kStyleSheetTitle);
    }
    ComPtr<IHTMLStyleSheetRulesCollection> rules = sheet->get_rules();
    const LONG count = rules ? rules->get_length() : 0;
    // A rule with the same selector has its declarations replaced in place, which keeps its
    // position and stops repeated calls from appending duplicates.
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IHTMLStyleSheetRule> rule = rules->item(i);
      if (rule && SameSelector(rule->get_selectorText(), selector)) {
        rule->get_style()->put_cssText(css);
        return;
      }
    }
    sheet->addRule(selector, css, -1);
  } catch (...) {
    // A document that refuses style sheets shows its marks unstyled.
  }
}

void ApplyStyles(IHTMLDocument2* document, const MarkerStyle& markerStyle,
                 const MarkerStyle& altMarkerStyle, const NoteStyle& noteStyle) {
  // In a newly created sheet this order fixes the rule order: NOTE001 first, then MARK001, then
  // MARK002.
  SetClassRule(document, u"NOTE001", BuildNoteCss(noteStyle));
  SetClassRule(document, u"MARK001", BuildMarkerCss(markerStyle));
  SetClassRule(document, u"MARK002", BuildMarkerCss(altMarkerStyle));
}
