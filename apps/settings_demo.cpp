// marginosettings: shows the settings as the system reads them, with their
// defaults, and writes them to the hive so that the registry tool shows them.
#include <cstdio>
#include <string>

#include "host/registry/prefix.h"
#include "host/win/utf8.h"
#include "settings/interface_text.h"
#include "settings/margino_opts.h"

namespace {

void PrintMarker(const char* name, const MarkerStyle& s) {
  std::printf("%-8s text %s  bg %s  effect %s  dist %s  pos %s  bold %d  italics %d\n", name,
              s.text.c_str(), s.bg.c_str(), s.effect.c_str(), s.dist.c_str(), s.pos.c_str(), s.bold,
              s.italics);
}

std::string Text(UINT id) { return host::win::Utf16ToUtf8(LoadInterfaceText(id)); }

}  // namespace

int main(int argc, char** argv) {
  // Only exactly "--prefix DIR" switches the hive; any other arguments are ignored and the default
  // prefix stays.
  if (argc == 3 && std::string(argv[1]) == "--prefix") {
    // A prefix of its own keeps its documents folder inside, as sessions do.
    const std::string prefix = argv[2], documents = prefix + "/Documents";
    host::registry::UsePrefix(prefix);
    host::registry::MakeDirs(documents);
    host::registry::SetDocumentsFolder(documents);
  }
  // Failures in this block are reported by thrown exceptions; any std::exception ends the program
  // with its message and status 1.
  try {
    // All three styles are read before anything is written, so the printed values are what the
    // hive or the defaults held on entry.
    const MarkerStyle tema = ReadMarkerStyle("TeMa"), alt = ReadMarkerStyle("altTeMa");
    const NoteStyle note = ReadNoteStyle("Annote");
    PrintMarker("TeMa", tema);
    PrintMarker("altTeMa", alt);
    std::printf("%-8s line %s  note %s  ltype %s  lwidth %s  font %s %d pt  bold %d  italic %d\n",
                "Annote", note.line.c_str(), note.note.c_str(), note.ltype.c_str(),
                note.lwidth.c_str(), note.fName.c_str(), note.fSize, note.fBold, note.fItalic);
    // Writing back the values just read stores every setting, defaults included, in the hive.
    WriteMarkerStyle("TeMa", tema);
    WriteMarkerStyle("altTeMa", alt);
    WriteNoteStyle("Annote", note);
    const std::int32_t base = GetLanguageBase();
    // The language base is written back unchanged, like the styles above.
    SetLanguageBase(base);
    // The text shown beside the base is the interface text at base + 100; a base of 1000, for
    // example, loads text 1100.
    std::printf("language  %d (%s)\n", base, Text(static_cast<UINT>(base + 100)).c_str());
    std::printf("folder    %s\n", GetMemoryPath().c_str());
    std::printf("user      %s\n", GetUserIdentity(base).c_str());
    // Both language bases are printed whatever base is set, each with its texts at base + 10, + 11
    // and + 12.
    for (std::int32_t b : {kLanguageEnglish, kLanguageGerman})
      std::printf("menu %d: %s | %s | %s\n", b, Text(b + 10).c_str(), Text(b + 11).c_str(),
                  Text(b + 12).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "marginosettings: %s\n", e.what());
    return 1;
  }
  return 0;
}
