// Text ranges: two live positions in the body's text.
#include <algorithm>

#include "host/page/bookmark.h"
#include "host/page/page_objects.h"
#include "host/page/serializer.h"

namespace host::page {

TextRangeObject::TextRangeObject(DocumentObject* d, std::size_t start, std::size_t end) : doc_(d) {
  range_.start = start;
  range_.end = end;
  doc_->doc().Register(&range_);
}

TextRangeObject::~TextRangeObject() { doc_->doc().Unregister(&range_); }

void* TextRangeObject::Query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLTxtRange::kIID)
    return static_cast<IHTMLTxtRange*>(this);
  if (riid == kIID_PageTextRangeObject) return this;
  return nullptr;
}

// Clamps the stored positions before any method reads them, since edits can shrink the text under
// a live range: end is first raised to start, then both are capped at the size. With size 5, start
// 7 and end 3, start becomes 5 and end min(max(3, 5), 5) = 5.
const TextModel& TextRangeObject::Current() {
  const TextModel& tm = doc_->doc().Text();
  range_.start = std::min(range_.start, tm.size());
  range_.end = std::min(std::max(range_.end, range_.start), tm.size());
  return tm;
}

namespace {
// Ranges of other implementations cannot be compared with ours.
TextRangeObject* RangeOf(IHTMLTxtRange* r) {
  // Only our own objects answer this private IID; a null range or a foreign one throws
  // E_INVALIDARG. The query added a reference, which Release drops at once, leaving the caller's
  // own reference to keep the object alive.
  void* p = nullptr;
  if (!r || FAILED(r->QueryInterface(kIID_PageTextRangeObject, &p)) || !p)
    throw ComError(E_INVALIDARG);
  auto* t = static_cast<TextRangeObject*>(p);
  t->Release();
  return t;
}

// Upper-cases by a fixed offset within a few Unicode ranges and passes everything else through, so
// it serves as case folding for matching; e.g. u'a' (0x61) becomes 0x41 and 0x451 becomes 0x401.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  if (c == 0xFF) return 0x178;
  return c;
}

bool IsSpaceLike(char16_t c) {
  return c == u' ' || c == 0xA0 || c == u'\r' || c == u'\n' || c == u'\t';
}
// Any unit Fold changes is a lowercase letter, so this takes digits, both letter cases and every
// non-ASCII unit other than the no-break space.
bool IsWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || Fold(c) != c || (c >= u'A' && c <= u'Z') ||
         (c > 0x7F && !IsSpaceLike(c));
}

// Matches needle at hay[at]; runs of white space match runs of white space.
// Answers the end of the match or npos.
std::size_t MatchAt(std::u16string_view hay, std::size_t at, std::u16string_view needle,
                    bool matchCase) {
  // The end returned may differ from at plus the needle's length: "second    line" matches "second
  // line" with end 11 units past the start, and "friends second" matches "friends\r\nsecond".
  std::size_t i = at, j = 0;
  while (j < needle.size()) {
    if (i >= hay.size()) return std::u16string_view::npos;
    // A white-space run in the needle needs at least one white-space unit in the text; both runs
    // are then consumed whole, whatever their lengths.
    if (IsSpaceLike(needle[j])) {
      if (!IsSpaceLike(hay[i])) return std::u16string_view::npos;
      while (j < needle.size() && IsSpaceLike(needle[j])) ++j;
      while (i < hay.size() && IsSpaceLike(hay[i])) ++i;
      continue;
    }
    char16_t a = hay[i], b = needle[j];
    if (matchCase ? a != b : Fold(a) != Fold(b)) return std::u16string_view::npos;
    ++i;
    ++j;
  }
  return i;
}
}  // namespace

std::u16string ToUpper(std::u16string_view s) {
  std::u16string r(s);
  for (char16_t& c : r) c = Fold(c);
  return r;
}

std::u16string TextRangeObject::get_htmlText() {
  Current();
  Document& d = doc_->doc();
  DomPoint s = d.StartOf(range_), e = d.EndOf(range_);
  // A collapsed range, or one whose points meet, gives empty markup.
  if (s == e) return {};
  // From the body's start, as the marking measures every range and takes the whole body
  // around every paste: copied out of the body's markup, which is kept per version.
  if (s.node == d.body() && s.offset == 0) {
    if (e.node == s.node && e.offset == e.node->ChildCount()) return d.BodyInnerHtml();
    // A null result falls through to serializing between the points.
    if (std::optional<std::u16string> before = d.BodyMarkupBefore(e)) return std::move(*before);
  }
  return SerializeBetween(s, e);
}

std::u16string TextRangeObject::get_text() {
  const TextModel& tm = Current();
  // Current guarantees start <= end <= size, so substr never throws here.
  return tm.text().substr(range_.start, range_.end - range_.start);
}

void TextRangeObject::put_text(const std::u16string& text) {
  Current();
  // The start is read before PutText because the registered range is moved by the edit itself.
  std::size_t s = range_.start;
  doc_->doc().PutText(range_, text);
  // The range ends up collapsed after what was written.
  const TextModel& tm = Current();
  // Starting at 4 and writing "ab" leaves the range collapsed at 6, capped at the new text's size.
  range_.start = range_.end = std::min(s + text.size(), tm.size());
  range_.fromRootStart = range_.toRootEnd = false;
}

ComPtr<IHTMLElement> TextRangeObject::parentElement() {
  const TextModel& tm = Current();
  Document& d = doc_->doc();
  DomPoint s = d.StartOf(range_), e = d.EndOf(range_);
  // Climbs from the points' common ancestor to the nearest element; with none, the model's root
  // stands in.
  Node* n = CommonAncestor(s.node, e.node);
  while (n && !n->IsElement()) n = n->parent();
  if (!n) n = tm.root();
  return doc_->ElementFor(n);
}

ComPtr<IHTMLTxtRange> TextRangeObject::duplicate() {
  Current();
  // The copy registers itself through its constructor and takes the clamped positions along with
  // both root-edge flags.
  auto* r = new TextRangeObject(doc_.Get(), range_.start, range_.end);
  r->range_.fromRootStart = range_.fromRootStart;
  r->range_.toRootEnd = range_.toRootEnd;
  return ComPtr<IHTMLTxtRange>(r);
}

void TextRangeObject::pasteHTML(const std::u16string& html) {
  Current();
  std::size_t s = range_.start;
  doc_->doc().PasteHtml(range_, html);
  // Placed without asking for the new text: the next use clamps it.
  range_.start = range_.end = s;
  range_.fromRootStart = range_.toRootEnd = false;
}

void TextRangeObject::moveToElementText(IHTMLElement* element) {
  ElementObject* e = ElementObjectOf(element);
  if (!e) throw ComError(E_INVALIDARG);
  const TextModel& tm = Current();
  std::size_t s, end;
  // Fails for elements the model gives no span, leaving the range unchanged.
  if (!tm.ElementSpan(e->node(), &s, &end))
    throw ComError(E_INVALIDARG, "element is not in the body");
  range_.start = s;
  range_.end = end;
  // The body's text takes in everything the body holds.
  range_.fromRootStart = range_.toRootEnd = e->node() == tm.root();
}

void TextRangeObject::setEndPoint(const std::u16string& how, IHTMLTxtRange* source) {
  TextRangeObject* src = RangeOf(source);
  Current();
  std::size_t from;
  if (how == u"StartToStart" || how == u"EndToStart")
    from = src->range_.start;
  else if (how == u"StartToEnd" || how == u"EndToEnd")
    from = src->range_.end;
  else
    throw ComError(E_INVALIDARG);
  // The suffix of how picks the source's edge, and with it which root-edge flag carries over;
  // "EndToStart" takes the source's start and its fromRootStart.
  bool atRootEdge = how.compare(how.size() - 5, 5, u"Start") == 0 ? src->range_.fromRootStart
                                                                  : src->range_.toRootEnd;
  if (how.compare(0, 5, u"Start") == 0) {
    range_.start = from;
    // The root-start flag survives only at position 0; if the new start passes the end, the end
    // collapses onto it and loses its own flag.
    range_.fromRootStart = atRootEdge && from == 0;
    if (range_.end < from) range_.end = from, range_.toRootEnd = false;
  } else {
    range_.end = from;
    range_.toRootEnd = atRootEdge;
    if (range_.start > from) range_.start = from, range_.fromRootStart = false;
  }
}

LONG TextRangeObject::compareEndPoints(const std::u16string& how, IHTMLTxtRange* source) {
  TextRangeObject* src = RangeOf(source);
  Current();
  std::size_t a, b;
  if (how == u"StartToStart")
    a = range_.start, b = src->range_.start;
  else if (how == u"StartToEnd")
    a = range_.start, b = src->range_.end;
  else if (how == u"EndToStart")
    a = range_.end, b = src->range_.start;
  else if (how == u"EndToEnd")
    a = range_.end, b = src->range_.end;
  else
    throw ComError(E_INVALIDARG);
  // The text itself is not consulted: positions alone decide, giving -1, 0 or 1.
  return a < b ? -1 : a > b ? 1 : 0;
}

// Keeps: one text model — the search runs over the same text that get_text and the positions use.
bool TextRangeObject::findText(const std::u16string& text, LONG /*count*/, LONG flags) {
  const TextModel& tm = Current();
  std::u16string_view hay(tm.text());
  if (text.empty()) return false;
  bool matchCase = flags & 4, wholeWord = flags & 2;
  for (std::size_t i = range_.start; i < hay.size(); ++i) {
    std::size_t end = MatchAt(hay, i, text, matchCase);
    if (end == std::u16string_view::npos) continue;
    // A match touching a word character on either side is skipped: "ick" in "Quick" fails, since
    // 'u' precedes it.
    if (wholeWord &&
        ((i > 0 && IsWordChar(hay[i - 1])) || (end < hay.size() && IsWordChar(hay[end]))))
      continue;
    range_.start = i;
    range_.end = end;
    range_.fromRootStart = range_.toRootEnd = false;
    return true;
  }
  return false;
}

std::u16string TextRangeObject::getBookmark() {
  const TextModel& tm = Current();
  return MakeBookmark(tm.text(), range_.start, range_.end);
}

bool TextRangeObject::moveToBookmark(const std::u16string& bookmark) {
  const TextModel& tm = Current();
  auto r = ResolveBookmark(tm.text(), bookmark);
  // An unresolvable bookmark leaves the range as it was.
  if (!r) return false;
  range_.start = r->first;
  range_.end = r->second;
  range_.fromRootStart = range_.toRootEnd = false;
  return true;
}

void TextRangeObject::collapse(bool toStart) {
  Current();
  if (toStart)
    range_.end = range_.start;
  else
    range_.start = range_.end;
  range_.fromRootStart = range_.toRootEnd = false;
}

bool TextRangeObject::isEqual(IHTMLTxtRange* other) {
  TextRangeObject* o = RangeOf(other);
  Current();
  // The other range is compared as stored, without being clamped, and the root-edge flags are
  // ignored.
  return o->range_.start == range_.start && o->range_.end == range_.end;
}

void TextRangeObject::select() {
  Current();
  doc_->SetSelection(range_.start, range_.end);
}

}  // namespace host::page
