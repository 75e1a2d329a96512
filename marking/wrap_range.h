// Encloses the text a range covers in tags by rewriting the body's HTML.
#pragma once

#include <string>
#include <string_view>

struct IHTMLTxtRange;

// Inserts `open` before the S-th tag-free character of `html` (1-based) and
// `close` before the (S+L)-th, closing the stretch before every tag inside it
// and opening it again after. Characters are counted as StripTags leaves them,
// line breaks aside; no tag goes into a comment or into the content of a
// script, style, form field or raw-text element. A stretch still open at the
// end is closed there.
std::u16string InsertStretchTags(std::u16string_view html, std::size_t s, std::size_t l,
                                 std::u16string_view open, std::u16string_view close);

// Rewrites the body of the range's document so that the range's text is
// enclosed in open ... close. Raises ComError when the range is outside a body.
void WrapRangeInTags(const std::u16string& open, const std::u16string& close, IHTMLTxtRange* range);
