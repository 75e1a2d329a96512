// The markup of an annotation in the page and the stamp that names its maker and time.
#pragma once

#include <string>
#include <string_view>

#include "model/a_note.h"

// The opening tag of the annotation's SPAN elements, in the ANSI code page:
// class = kind, id = "s" and the number, and for marks the stamp as title.
// The attribute values are escaped, so a kind or owner from a received file
// cannot add elements or attributes to the page.
std::string openTag(const aNote& note);

inline constexpr char16_t kCloseTag[] = u"</SPAN>";

// The maker (when not the current user) and the time of the annotation in
// the user's short date and short time formats.
std::u16string stampText(const aNote& note);

// The text as an attribute value between double quotes.
std::u16string EscapeAttributeValue(std::u16string_view text);
