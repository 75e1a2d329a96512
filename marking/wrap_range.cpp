// The marking walk over the body's HTML.
#include "marking/wrap_range.h"

#include "marking/strip_text.h"
#include "platform/com.h"
#include "platform/page.h"

std::u16string InsertStretchTags(std::u16string_view h, std::size_t s, std::size_t l,
                                 std::u16string_view open, std::u16string_view close) {
  if (l == 0) return std::u16string(h);  // nothing to enclose
  std::u16string out;
  out.reserve(h.size() + 4 * (open.size() + close.size()));
  std::size_t pos = 1, depth = 0;
  bool inside = false, reopen = false, done = false;
  std::size_t i = 0;
  for (; i < h.size() && !done; ++i) {
    const char16_t c = h[i];
    if (c == u'<') {
      ++depth;
      if (inside) {
        if (reopen) {
          reopen = false;  // the stretch is closed already
        } else {
          out.append(close);
          if (pos == s + l) {
            inside = false;
            done = true;
          }
        }
      }
    } else if (c == u'>') {
      if (depth > 0) {
        --depth;
        if (inside && depth == 0) reopen = true;
      }
    } else if (depth == 0) {
      if (pos == s) {
        out.append(open);
        inside = true;
      } else if (pos == s + l) {
        out.append(close);
        inside = false;
        done = true;
      }
      ++pos;
      if (reopen) {
        reopen = false;
        out.append(open);
      }
    }
    out.push_back(c);
  }
  out.append(h.substr(i));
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
  const std::u16string h = StripLineBreaks(d->get_htmlText());
  range->setEndPoint(u"StartToStart", d.Get());
  const std::size_t m = StripLineBreaks(StripTags(range->get_htmlText())).size();
  if (m < l) throw ComError(E_UNEXPECTED, "the range does not lie in its body");
  const std::u16string rewritten = InsertStretchTags(h, m - l + 1, l, open, close);
  d->put_text(u"");
  d->pasteHTML(rewritten);
}
