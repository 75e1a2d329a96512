#include "settings/interface_text.h"

#include <gtest/gtest.h>

namespace {

TEST(InterfaceText, LanguageBasePlusNumber) {
  struct Case {
    UINT id;
    std::u16string text;
  };
  const Case cases[] = {
      {20001, u"Textmark"},
      {30001, u"Markieren"},
      {20010, u"Show Marginobar"},
      {30010, u"Marginobar anzeigen"},
      {30011, u"Margino per Email verschicken"},
      {30012, u"Online Hilfe"},
      {30003, u"Markierung löschen"},
      {30105, u"Übernehmen"},
      {30074,
       u"Erzeugt eine neue Email and hängt das aktuelle Margino an, so daß Sie Ihre "
       u"Annotierungen teilen können"},
      {20115, u"Please enter a name to identify your annotations:"},
      // Fixed-language texts and toolbar labels.
      {2041, u"überstrichen"},
      {3043, u"doppelt"},
      {1981, u"temporary for IDM_TextMark"},
      {32368, u"|Note||"},
      {42368, u"|Notiz||"},
      // Numbers that do not exist give the empty text.
      {20005, u""},
      {20071, u""},
      {30116, u""},
      {0, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadInterfaceText(c.id), c.text) << c.id;
}

TEST(InterfaceText, EveryLanguageTextExistsInBothLanguages) {
  for (UINT n = 0; n < 1000; ++n) {
    bool english = !LoadInterfaceText(20000 + n).empty();
    bool german = !LoadInterfaceText(30000 + n).empty();
    EXPECT_EQ(english, german) << n;
  }
}

}  // namespace
