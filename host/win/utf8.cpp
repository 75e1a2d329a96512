// UTF-8 and UTF-16 conversions for the host's own use.
#include "host/win/utf8.h"

#include "platform/text.h"

namespace host::win {

std::string AnsiToUtf8(std::string_view ansi) { return Utf16ToUtf8(AnsiToWide(ansi)); }
std::string Utf8ToAnsi(std::string_view utf8) { return WideToAnsi(Utf8ToUtf16(utf8)); }

}  // namespace host::win
