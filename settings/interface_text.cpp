// Interface texts from this module's string table.
#include "settings/interface_text.h"

#include "platform/system.h"
#include "platform/text.h"
#include "resources/string_table.h"

std::u16string LoadInterfaceText(UINT id) {
  std::string ansi;
  if (!LoadString(ThisModule(), id, &ansi, 1022)) return {};
  return AnsiToWide(ansi);
}
