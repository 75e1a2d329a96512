// The marking walk over the body's HTML.
#include "marking/wrap_range.h"

#include "marking/markup_scan.h"
#include "marking/strip_text.h"
#include "platform/com.h"
#include "platform/page.h"

namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The walk's state: s and l in tag-free characters (s 1-based), the output
// built by copying the markup up to each inserted tag.
class StretchWalk {
 public:
  StretchWalk(std::u16string_view h, std::size_t s, std::size_t l, std::u16string_view open,
              std::u16string_view close)
      : h_(h), s_(s), l_(l), open_(open), close_(close) {
    out_.reserve(h.size() + 4 * (open.size() + close.size()));
  }

  std::u16string Run() {
    MarkupScanner scan(h_);
    while (!done_ && !scan.AtEnd()) {
      const MarkupPiece p = scan.Next();
      switch (p.kind) {
        case MarkupPiece::Tag:
        case MarkupPiece::Comment:
          OnTag(p);
          break;
        case MarkupPiece::Hidden:
          break;  // between its element's tags, which closed the stretch
        case MarkupPiece::Shown:
          OnShownText(p);
          break;
        case MarkupPiece::Text:
          OnText(p);
          break;
      }
    }
    out_.append(h_.substr(copied_));
    // The selection reached the end of the text: its stretch ends there too.
    if (inside_ && !done_ && !reopen_) out_.append(close_);
    return std::move(out_);
  }

 private:
  void Insert(std::size_t at, std::u16string_view tag) {
    out_.append(h_.substr(copied_, at - copied_));
    out_.append(tag);
    copied_ = at;
  }

  // A running stretch closes before every tag and opens again after it.
  void OnTag(const MarkupPiece& p) {
    if (!inside_) return;
    if (!reopen_) Insert(p.begin, close_);
    reopen_ = false;
    if (pos_ == s_ + l_) {
      inside_ = false;
      done_ = true;
      return;
    }
    // An unterminated tag runs to the end: nothing follows to open again.
    if (p.end < h_.size()) reopen_ = true;
  }

  // Text that cannot hold a tag: it is counted, and the stretch opens again
  // only after it.
  void OnShownText(const MarkupPiece& p) {
    for (std::size_t i = p.begin; i < p.end && !done_; ++i) {
      if (IsLineBreak(h_[i])) continue;
      if (pos_ == s_ && !inside_) {
        inside_ = true;
        reopen_ = true;
      } else if (pos_ == s_ + l_ && inside_) {
        inside_ = false;
        reopen_ = false;
        done_ = true;
      }
      ++pos_;
    }
  }

  void OnText(const MarkupPiece& p) {
    for (std::size_t i = p.begin; i < p.end && !done_; ++i) {
      if (IsLineBreak(h_[i])) continue;  // left in raw content only; never counted
      if (std::size_t skip = PassOver(i, p.end)) {
        pos_ += skip;
        i += skip - 1;
        continue;
      }
      OnCharacter(i);
      ++pos_;
    }
  }

  // Characters before the next event are passed over in one step.
  std::size_t PassOver(std::size_t i, std::size_t end) const {
    const std::size_t next = inside_ ? s_ + l_ : s_;
    if (reopen_ || pos_ >= next) return 0;
    std::size_t skip = 0;
    while (i + skip < end && pos_ + skip < next && !IsLineBreak(h_[i + skip])) ++skip;
    return skip;
  }

  void OnCharacter(std::size_t i) {
    if (pos_ == s_) {
      Insert(i, open_);
      inside_ = true;
      reopen_ = false;
    } else if (pos_ == s_ + l_ && inside_) {
      if (!reopen_) Insert(i, close_);
      inside_ = false;
      done_ = true;
    } else if (reopen_) {
      Insert(i, open_);
      reopen_ = false;
    }
  }

  std::u16string_view h_;
  std::size_t s_, l_;
  std::u16string_view open_, close_;
  std::u16string out_;
  std::size_t copied_ = 0;  // h_ is copied up to here
  std::size_t pos_ = 1;     // index of the next tag-free character
  bool inside_ = false;     // a stretch is open
  bool reopen_ = false;     // a tag interrupted the stretch: open it again before the next text
  bool done_ = false;
};

}  // namespace

std::u16string InsertStretchTags(std::u16string_view h, std::size_t s, std::size_t l,
                                 std::u16string_view open, std::u16string_view close) {
  if (l == 0) return std::u16string(h);  // nothing to enclose
  return StretchWalk(h, s, l, open, close).Run();
}

RangeStretch MeasureRange(IHTMLTxtRange* range, std::unique_ptr<MarkupCounter>* counter) {
  RangeStretch r;
  r.l = TagFreeLength(range->get_htmlText());
  r.body = range->duplicate();
  ComPtr<IHTMLElement> e = range->parentElement();
  do {
    if (!e) throw ComError(E_FAIL, "the range is not inside a BODY element");
    r.bodyElement = e;
    e = r.bodyElement->get_parentElement();
  } while (r.bodyElement->get_tagName() != u"BODY");
  r.body->moveToElementText(r.bodyElement.Get());
  if (counter && !*counter) *counter = std::make_unique<MarkupCounter>(r.body->get_htmlText());
  range->setEndPoint(u"StartToStart", r.body.Get());
  const std::u16string before = range->get_htmlText();
  const std::size_t m = counter ? (*counter)->TagFreeLength(before) : TagFreeLength(before);
  if (m < r.l) throw ComError(E_UNEXPECTED, "the range does not lie in its body");
  r.s = m - r.l + 1;
  return r;
}

void WrapStretch(const RangeStretch& at, const std::u16string& open, const std::u16string& close,
                 std::optional<std::u16string> bodyHtml) {
  std::u16string h = bodyHtml ? std::move(*bodyHtml) : at.body->get_htmlText();
  bodyHtml.reset();
  // Line breaks of scripts, comments and raw text are kept: they are code and text.
  if (HasLineBreaks(h)) h = StripMarkupLineBreaks(std::move(h));
  const std::u16string rewritten = InsertStretchTags(h, at.s, at.l, open, close);
  // A page's markup is megabytes: only the rewritten one is kept through the paste.
  std::u16string().swap(h);
  at.body->put_text(u"");
  at.body->pasteHTML(rewritten);
}

void WrapRangeInTags(const std::u16string& open, const std::u16string& close,
                     IHTMLTxtRange* range) {
  // The body's markup, which the paste needs, measures the range too.
  std::unique_ptr<MarkupCounter> counter;
  const RangeStretch at = MeasureRange(range, &counter);
  WrapStretch(at, open, close, MarkupCounter::Take(std::move(counter)));
}
