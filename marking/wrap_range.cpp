// The marking walk over the body's HTML.
#include "marking/wrap_range.h"

#include "marking/markup_scan.h"
#include "marking/strip_text.h"
#include "platform/com.h"
#include "platform/page.h"

namespace {
bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
}  // namespace

std::u16string InsertStretchTags(std::u16string_view h, std::size_t s, std::size_t l,
                                 std::u16string_view open, std::u16string_view close) {
  if (l == 0) return std::u16string(h);  // nothing to enclose
  std::u16string out;
  out.reserve(h.size() + 4 * (open.size() + close.size()));
  std::size_t pos = 1;
  bool inside = false, reopen = false, done = false;
  MarkupScanner scan(h);
  std::size_t copied = 0;  // h is copied up to here
  auto insert = [&](std::size_t at, std::u16string_view tag) {
    out.append(h.substr(copied, at - copied));
    out.append(tag);
    copied = at;
  };
  while (!done && !scan.AtEnd()) {
    const MarkupPiece p = scan.Next();
    switch (p.kind) {
      case MarkupPiece::Tag:
      case MarkupPiece::Comment:
        // A running stretch closes before every tag and opens again after it.
        if (inside) {
          if (!reopen) insert(p.begin, close);
          reopen = false;
          if (pos == s + l) {
            inside = false;
            done = true;
            break;
          }
        }
        // An unterminated tag runs to the end: nothing follows to open again.
        if (inside && p.end < h.size()) reopen = true;
        break;
      case MarkupPiece::Hidden:
        break;  // between its element's tags, which closed the stretch
      case MarkupPiece::Shown:
        // Text that cannot hold a tag: it is counted, and the stretch opens
        // again only after it.
        for (std::size_t i = p.begin; i < p.end && !done; ++i) {
          if (IsLineBreak(h[i])) continue;
          if (pos == s && !inside) {
            inside = true;
            reopen = true;
          } else if (pos == s + l && inside) {
            inside = false;
            reopen = false;
            done = true;
          }
          ++pos;
        }
        break;
      case MarkupPiece::Text:
        for (std::size_t i = p.begin; i < p.end && !done; ++i) {
          if (IsLineBreak(h[i])) continue;  // left in raw content only; never counted
          // Characters before the next event are passed over in one step.
          const std::size_t next = inside ? s + l : s;
          if (!reopen && pos < next) {
            std::size_t skip = 0;
            while (i + skip < p.end && pos + skip < next && !IsLineBreak(h[i + skip])) ++skip;
            if (skip > 0) {
              pos += skip;
              i += skip - 1;
              continue;
            }
          }
          if (pos == s) {
            insert(i, open);
            inside = true;
            reopen = false;
          } else if (pos == s + l && inside) {
            if (!reopen) insert(i, close);
            inside = false;
            done = true;
          } else if (reopen) {
            insert(i, open);
            reopen = false;
          }
          ++pos;
        }
        break;
    }
  }
  out.append(h.substr(copied));
  // The selection reached the end of the text: its stretch ends there too.
  if (inside && !done && !reopen) out.append(close);
  return out;
}

void WrapRangeInTags(const std::u16string& open, const std::u16string& close,
                     IHTMLTxtRange* range) {
  const std::size_t l = StripLineBreaks(StripTags(range->get_htmlText())).size();
  ComPtr<IHTMLTxtRange> d = range->duplicate();
  ComPtr<IHTMLElement> e = range->parentElement();
  ComPtr<IHTMLElement> body;
  do {
    if (!e) throw ComError(E_FAIL, "the range is not inside a BODY element");
    body = e;
    e = body->get_parentElement();
  } while (body->get_tagName() != u"BODY");
  d->moveToElementText(body.Get());
  // Line breaks of scripts, comments and raw text are kept: they are code and text.
  const std::u16string h = StripMarkupLineBreaks(d->get_htmlText());
  range->setEndPoint(u"StartToStart", d.Get());
  const std::size_t m = StripLineBreaks(StripTags(range->get_htmlText())).size();
  if (m < l) throw ComError(E_UNEXPECTED, "the range does not lie in its body");
  const std::u16string rewritten = InsertStretchTags(h, m - l + 1, l, open, close);
  d->put_text(u"");
  d->pasteHTML(rewritten);
}
