// Tag-free and line-break-free views of HTML text, as the marking counts them.
#pragma once

#include <string>
#include <string_view>

// Removes every tag: from a "<" to the ">" that brings the nesting of "<" and
// ">" back to zero. An unterminated tag runs to the end of the text. Comments
// and the content of scripts, styles and form fields go with their tags, as
// they are no part of the page's text; the raw text of XMP and PLAINTEXT
// stays. What is left is what the marking walk counts.
std::u16string StripTags(std::u16string_view html);

// Removes every carriage return and line feed.
std::u16string StripLineBreaks(std::u16string_view text);

// Removes the line breaks of markup, keeping those inside comments, scripts,
// styles and raw text: there they are code or shown text, not formatting.
// Markup without a line break comes back as it is, in its own storage.
std::u16string StripMarkupLineBreaks(std::u16string html);

// Whether the text holds a carriage return or a line feed.
bool HasLineBreaks(std::u16string_view text);

// The length of StripLineBreaks(StripTags(html)), without building either.
std::size_t TagFreeLength(std::u16string_view html);
