// The interface texts in English (20000 + n) and German (30000 + n), the
// fixed-language texts of the style dialogs and the toolbar labels.
#include "resources/string_table.h"

#include "resources/note_icons.h"
#include "resources/toolbar_icons.h"

// Pairs of resource id and UTF-8 text. Language texts come in pairs n + 20000 and n + 30000, so a
// caller chooses the language by adding a base: entry 3 is 20003 in English and 30003 in German.
// The style-dialog ids below 20000 have no partner. The toolbar labels pair 32366/42366 and so on,
// ten thousand apart. Each id appears once.
const StringResource kStringTable[] = {
    // Page context menu.
    {20001, "Textmark"},
    {30001, "Markieren"},
    {20002, "Note"},
    {30002, "Notiz"},
    {20003, "Delete textmark"},
    {30003, "Markierung löschen"},
    {20004, "Delete annotation"},
    {30004, "Anmerkung löschen"},
    // Toolbar drop-down menu and its status help.
    {20010, "Show Marginobar"},
    {30010, "Marginobar anzeigen"},
    {20011, "Send Margino via email"},
    {30011, "Margino per Email verschicken"},
    {20012, "Online Help"},
    {30012, "Online Hilfe"},
    {20070, "Shows a bar to the left of the document visualizing all notes"},
    {30070, "Zeigt einen Rand zur linken des Dokuments in dem alle Notizen sichtbar sind"},
    {20072, "Takes you to the Marginos webpage to provide online help"},
    {30072, "Bringt Sie zur Marginos Webseite um Online Hilfe zu geben"},
    {20074,
     "Creates a new email and attaches the current Margino, so that you can share all your "
     "annotations"},
    {30074,
     "Erzeugt eine neue Email and hängt das aktuelle Margino an, so daß Sie Ihre Annotierungen "
     "teilen können"},
    // Configuration form.
    {20100, "Marginos Configuration"},
    {30100, "Marginos Konfiguration"},
    {20101, "Styles"},
    {30101, "Stile"},
    {20102, "System"},
    {30102, "System"},
    {20103, "OK"},
    {30103, "OK"},
    {20104, "Cancel"},
    {30104, "Abbrechen"},
    {20105, "Apply"},
    {30105, "Übernehmen"},
    {20106, "Reset all settings"},
    {30106, "Alle Einstellungen zurücksetzen"},
    {20107, "Style of textmarker"},
    {30107, "Textmarkerstil"},
    {20108, "Alternative textmarkers style"},
    {30108, "Alternativer Textmarkerstil"},
    {20109, "Style of notes"},
    {30109, "Notizstil"},
    {20110, "Path for saving your Marginos:"},
    {30110, "Pfad zum Speichern der Marginos:"},
    {20111, "Show content of folder"},
    {30111, "Ordnerinhalt anzeigen"},
    {20112, "Language:"},
    {30112, "Sprache:"},
    {20113, "Your name / nickname:"},
    {30113, "Ihr Name / Spitzname:"},
    // The name question.
    {20114, "Marginos onetime question"},
    {30114, "Einmalige Marginos Frage"},
    {20115, "Please enter a name to identify your annotations:"},
    {30115, "Bitte geben Sie einen Namen für Ihre Notizen ein:"},
    // Style dialogs, always German.
    {412, "Vorschau"},
    {415, "OK"},
    {416, "Abbrechen"},
    {1981, "temporary for IDM_TextMark"},
    {2000, "Textmarkerstilkonfiguration"},
    {2040, "keiner"},
    {2041, "überstrichen"},
    {2042, "durchgestrichen"},
    {2043, "unterstrichen"},
    {2101, "Farbmodifikationen"},
    {2102, "Textfarbe..."},
    {2103, "Hintergrundfarbe..."},
    {2402, "Attribute"},
    {2403, "fett"},
    {2404, "kursiv"},
    {2406, "Effekt"},
    {2407, "Zeichenverschiebung"},
    {2408, "Distanz (vert.)"},
    {2409, "Position (horiz.)"},
    {3000, "Notizstilkonfiguration"},
    {3040, "durchgez."},
    {3041, "gepunktet"},
    {3042, "gestrichelt"},
    {3043, "doppelt"},
    {3050, "eine Notiz"},
    {3051, "etwas Text"},
    {3101, "Notizreferenzlinie"},
    {3102, "Farbe modifizieren"},
    {3301, "Notiz"},
    {3302, "Farbe modifizieren"},
    {3402, "Font modifizieren"},
    {3408, "Linientyp"},
    {3409, "Linienweite"},
    // Toolbar button labels; the leading "|" is the toolbar's separator.
    {32366, "|Textmarker||"},
    {32368, "|Note||"},
    {32370, "|Margino||"},
    {42366, "|Textmarker||"},
    {42368, "|Notiz||"},
    {42370, "|Margino||"},
};

// The count is derived from the array itself, so the registration always receives the number of
// entries actually present.
const std::size_t kStringTableSize = sizeof(kStringTable) / sizeof(kStringTable[0]);

namespace {

// Registers this module's tables once and takes them back when the module goes.
struct Registration {
  // The module that holds this code. The string table and both icon tables are registered under
  // this one handle and unregistered under it.
  HINSTANCE module;
  // The handle is looked up from the address of kStringTable, so it names whichever module
  // contains this table.
  Registration() : module(GetModuleHandleFromAddress(kStringTable)) {
    RegisterStringTable(module, kStringTable, kStringTableSize);
    // Calling NoteIconTable and ToolbarIconTable here builds their static pixel tables on first
    // use, so the icons exist before they are registered.
    RegisterIconTable(module, NoteIconTable(), NoteIconCount());
    RegisterIconTable(module, ToolbarIconTable(), ToolbarIconCount());
  }
  // Runs when the static Registration is destroyed. Both icon tables are taken back first, then
  // the strings, the reverse of the order in which they were registered.
  ~Registration() {
    UnregisterIconTable(module);
    UnregisterStringTable(module);
  }
};

}  // namespace

// The first call constructs the static Registration, so nothing is registered until some code asks
// for the module. LoadInterfaceText goes through here, which makes the tables available before the
// first lookup.
HINSTANCE ThisModule() {
  static Registration registration;
  return registration.module;
}
