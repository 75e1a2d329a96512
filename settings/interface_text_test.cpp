/*
 * Tests that LoadInterfaceText returns exactly the texts of the string table. There is a mixed
 * sample first, then exhaustive checks. Language texts are checked as pairs 20000 + n and 30000 +
 * n, and a scan of every id from 20000 to 30999 makes any extra or one-sided entry fail. The
 * fixed-language texts and toolbar labels are checked one by one. Every lookup passes through
 * ThisModule, so whichever test runs first triggers the registration of the tables.
 */
#include "settings/interface_text.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Mixes English, German, fixed-language and toolbar ids with ids that have no entry. 20005 lies
// just past 20004, 20071 sits between 20070 and 20072, 30116 follows the last German text, and 0
// is below every id.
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
  // The id is streamed into the failure message, so a mismatch names the resource that caused it.
  for (const auto& c : cases) EXPECT_EQ(LoadInterfaceText(c.id), c.text) << c.id;
}

// For each n from 0 to 999, the English text 20000 + n exists exactly when the German 30000 + n
// does. A text added in only one language fails at its n.
TEST(InterfaceText, EveryLanguageTextExistsInBothLanguages) {
  for (UINT n = 0; n < 1000; ++n) {
    bool english = !LoadInterfaceText(20000 + n).empty();
    bool german = !LoadInterfaceText(30000 + n).empty();
    EXPECT_EQ(english, german) << n;
  }
}

// Every language-dependent text, exactly, in both languages; no other number
// of either language range answers a text.
TEST(InterfaceText, EveryLanguageTextIsExact) {
  struct Text {
    UINT n;
    std::u16string english, german;
  };
  // Each language text by its number n. The expected strings are the table's own, written as
  // UTF-16 because LoadInterfaceText converts its result to wide text.
  const Text texts[] = {
      {1, u"Textmark", u"Markieren"},
      {2, u"Note", u"Notiz"},
      {3, u"Delete textmark", u"Markierung löschen"},
      {4, u"Delete annotation", u"Anmerkung löschen"},
      {10, u"Show Marginobar", u"Marginobar anzeigen"},
      {11, u"Send Margino via email", u"Margino per Email verschicken"},
      {12, u"Online Help", u"Online Hilfe"},
      {70, u"Shows a bar to the left of the document visualizing all notes",
       u"Zeigt einen Rand zur linken des Dokuments in dem alle Notizen sichtbar sind"},
      {72, u"Takes you to the Marginos webpage to provide online help",
       u"Bringt Sie zur Marginos Webseite um Online Hilfe zu geben"},
      {74,
       u"Creates a new email and attaches the current Margino, so that you can share all your "
       u"annotations",
       u"Erzeugt eine neue Email and hängt das aktuelle Margino an, so daß Sie Ihre Annotierungen "
       u"teilen können"},
      {100, u"Marginos Configuration", u"Marginos Konfiguration"},
      {101, u"Styles", u"Stile"},
      {102, u"System", u"System"},
      {103, u"OK", u"OK"},
      {104, u"Cancel", u"Abbrechen"},
      {105, u"Apply", u"Übernehmen"},
      {106, u"Reset all settings", u"Alle Einstellungen zurücksetzen"},
      {107, u"Style of textmarker", u"Textmarkerstil"},
      {108, u"Alternative textmarkers style", u"Alternativer Textmarkerstil"},
      {109, u"Style of notes", u"Notizstil"},
      {110, u"Path for saving your Marginos:", u"Pfad zum Speichern der Marginos:"},
      {111, u"Show content of folder", u"Ordnerinhalt anzeigen"},
      {112, u"Language:", u"Sprache:"},
      {113, u"Your name / nickname:", u"Ihr Name / Spitzname:"},
      {114, u"Marginos onetime question", u"Einmalige Marginos Frage"},
      {115, u"Please enter a name to identify your annotations:",
       u"Bitte geben Sie einen Namen für Ihre Notizen ein:"},
  };
  // Collects every id checked in the loop, so the scan below can require all the others to be
  // empty.
  std::set<UINT> listed;
  for (const Text& t : texts) {
    EXPECT_EQ(LoadInterfaceText(20000 + t.n), t.english) << 20000 + t.n;
    EXPECT_EQ(LoadInterfaceText(30000 + t.n), t.german) << 30000 + t.n;
    listed.insert(20000 + t.n);
    listed.insert(30000 + t.n);
  }
  // The scan runs over 20000 to 30999, which also covers 21000 to 29999 between the two language
  // ranges. An entry anywhere in there that is not listed fails. That is 11000 lookups.
  for (UINT id = 20000; id < 31000; ++id) {
    if (listed.contains(id)) continue;
    EXPECT_EQ(LoadInterfaceText(id), u"") << id;
  }
}

// The texts that do not follow the language, and the toolbar labels.
TEST(InterfaceText, EveryFixedTextIsExact) {
  struct Text {
    UINT id;
    std::u16string text;
  };
  // Unlike the language texts, these are checked without an emptiness scan. The toolbar labels
  // must keep their leading "|" and trailing "||" exactly.
  const Text texts[] = {
      {412, u"Vorschau"},
      {415, u"OK"},
      {416, u"Abbrechen"},
      {1981, u"temporary for IDM_TextMark"},
      {2000, u"Textmarkerstilkonfiguration"},
      {2040, u"keiner"},
      {2041, u"überstrichen"},
      {2042, u"durchgestrichen"},
      {2043, u"unterstrichen"},
      {2101, u"Farbmodifikationen"},
      {2102, u"Textfarbe..."},
      {2103, u"Hintergrundfarbe..."},
      {2402, u"Attribute"},
      {2403, u"fett"},
      {2404, u"kursiv"},
      {2406, u"Effekt"},
      {2407, u"Zeichenverschiebung"},
      {2408, u"Distanz (vert.)"},
      {2409, u"Position (horiz.)"},
      {3000, u"Notizstilkonfiguration"},
      {3040, u"durchgez."},
      {3041, u"gepunktet"},
      {3042, u"gestrichelt"},
      {3043, u"doppelt"},
      {3050, u"eine Notiz"},
      {3051, u"etwas Text"},
      {3101, u"Notizreferenzlinie"},
      {3102, u"Farbe modifizieren"},
      {3301, u"Notiz"},
      {3302, u"Farbe modifizieren"},
      {3402, u"Font modifizieren"},
      {3408, u"Linientyp"},
      {3409, u"Linienweite"},
      {32366, u"|Textmarker||"},
      {32368, u"|Note||"},
      {32370, u"|Margino||"},
      {42366, u"|Textmarker||"},
      {42368, u"|Notiz||"},
      {42370, u"|Margino||"},
  };
  // Compares each fixed-language text and toolbar label by its id, so a change to any of them in
  // the table fails here with the id in the message.
  for (const Text& t : texts) EXPECT_EQ(LoadInterfaceText(t.id), t.text) << t.id;
}

}  // namespace
