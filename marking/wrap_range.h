// Encloses the text a range covers in tags by rewriting the body's HTML.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "marking/markup_counter.h"
#include "platform/com.h"
#include "platform/page.h"

// Inserts `open` before the S-th tag-free character of `html` (1-based) and
// `close` before the (S+L)-th, closing the stretch before every tag inside it
// and opening it again after. Characters are counted as StripTags leaves them,
// line breaks aside; no tag goes into a comment or into the content of a
// script, style, form field or raw-text element. A stretch still open at the
// end is closed there.
std::u16string InsertStretchTags(std::u16string_view html, std::size_t s, std::size_t l,
                                 std::u16string_view open, std::u16string_view close);

// Where a range lies in its body: the S and L that InsertStretchTags takes, and a range over the
// whole body. The range is left running from the body's start to its end. Raises ComError when
// the range is outside a body. With a counter, the range is measured on the body's markup it
// knows (none: it is made from the body's markup as it is now): many ranges of one body are
// measured without reading the body's beginning again for each.
struct RangeStretch {
  ComPtr<IHTMLTxtRange> body;
  ComPtr<IHTMLElement> bodyElement;
  std::size_t s = 1, l = 0;
};
RangeStretch MeasureRange(IHTMLTxtRange* range, std::unique_ptr<MarkupCounter>* counter = nullptr);

// Rewrites the body so that the measured stretch is enclosed in open ... close. bodyHtml, when
// given, is the body's markup as it is now.
void WrapStretch(const RangeStretch& at, const std::u16string& open, const std::u16string& close,
                 std::optional<std::u16string> bodyHtml = std::nullopt);

// Rewrites the body of the range's document so that the range's text is
// enclosed in open ... close. Raises ComError when the range is outside a body.
void WrapRangeInTags(const std::u16string& open, const std::u16string& close, IHTMLTxtRange* range);
