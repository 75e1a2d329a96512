// Character sets of page bytes and the conversions between UTF-8 and UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "host/text/utf.h"

namespace host::page {

enum class Charset { Utf8, Windows1252, Utf16Le, Utf16Be };

// Chooses the page's charset: byte order mark, then the HTTP header's
// charset parameter, then a <meta> in the first 1024 bytes, then UTF-8 when
// the bytes are valid UTF-8, else Windows-1252.
Charset DetectCharset(std::string_view bytes, std::string_view contentType);
// The page's bytes as UTF-8 (without a byte order mark).
std::string DecodeToUtf8(std::string_view bytes, Charset cs);
const char16_t* CharsetName(Charset cs);
// Maps a charset label; false when the label is unknown.
bool CharsetFromLabel(std::string_view label, Charset* out);

using text::AppendUtf8ToUtf16;
using text::Utf16ToUtf8;
using text::Utf8ToUtf16;

}  // namespace host::page
