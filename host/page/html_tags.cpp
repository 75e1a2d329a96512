// Tag name classes.
#include "host/page/html_tags.h"

#include <algorithm>
#include <initializer_list>

namespace host::page {
namespace {
// Linear search by exact match, so a tag must already be in lower case to be found: "BR" matches
// nothing in any set.
bool In(std::u16string_view tag, std::initializer_list<std::u16string_view> set) {
  return std::find(set.begin(), set.end(), tag) != set.end();
}
}  // namespace

bool IsVoidTag(std::u16string_view t) {
  return In(t, {u"area",  u"base",   u"basefont", u"bgsound", u"br",     u"col",    u"embed",
                u"frame", u"hr",     u"img",      u"input",   u"keygen", u"link",   u"meta",
                u"param", u"source", u"track",    u"wbr",     u"image",  u"isindex"});
}

bool IsRawTextTag(std::u16string_view t) {
  // NOSCRIPT is not among them: the parser reads its content as elements
  // (as a browser without scripts would), so it must be written as elements.
  return In(t, {u"script", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"plaintext"});
}

bool IsBlockTag(std::u16string_view t) {
  // Membership here sets kTagBlock, which IsDroppableWhitespace checks for both the parent and its
  // neighbours. So white space between two of these tags, such as script or meta, counts as white
  // space between blocks.
  return In(t, {u"html",      u"body",     u"address",  u"article",    u"aside",    u"blockquote",
                u"center",    u"dd",       u"details",  u"dialog",     u"dir",      u"div",
                u"dl",        u"dt",       u"fieldset", u"figcaption", u"figure",   u"footer",
                u"form",      u"h1",       u"h2",       u"h3",         u"h4",       u"h5",
                u"h6",        u"header",   u"hgroup",   u"hr",         u"legend",   u"li",
                u"listing",   u"main",     u"menu",     u"nav",        u"ol",       u"p",
                u"plaintext", u"pre",      u"section",  u"summary",    u"table",    u"caption",
                u"thead",     u"tbody",    u"tfoot",    u"tr",         u"td",       u"th",
                u"ul",        u"xmp",      u"frameset", u"noframes",   u"optgroup", u"option",
                u"select",    u"colgroup", u"head",     u"title",      u"meta",     u"link",
                u"style",     u"script",   u"base",     u"textarea"});
}

bool IsTableStructureTag(std::u16string_view t) {
  // Besides table parts, this set holds select, html, head and frameset. IsDroppableWhitespace
  // drops whitespace-only text under any of these parents unless a preformatted, raw-text or TITLE
  // check keeps it first.
  return In(t, {u"table", u"thead", u"tbody", u"tfoot", u"tr", u"colgroup", u"select", u"html",
                u"head", u"frameset"});
}

bool IsHiddenTag(std::u16string_view t) {
  return In(t, {u"head", u"script", u"style", u"title", u"meta", u"link", u"base", u"noscript",
                u"template", u"noframes", u"noembed", u"iframe", u"object"});
}

bool IsPreformattedTag(std::u16string_view t) {
  return In(t, {u"pre", u"textarea", u"listing", u"xmp", u"plaintext"});
}

bool IsOutsideTextTag(std::u16string_view t) {
  return IsHiddenTag(t) || In(t, {u"textarea", u"select"});
}

// For HTML, the flags are the union of the class tests above. For example, "xmp" gets kTagRawText,
// kTagBlock and kTagPreformatted, while "br" gets only kTagVoid.
std::uint16_t ComputeTagFlags(std::u16string_view t, Namespace ns) {
  // The marking sees only tag names, so in SVG and MathML the elements named
  // like those whose content is no text (a script, a style, a title) are no
  // text either.
  if (ns != Namespace::Html)
    return In(t, {u"script", u"style", u"title", u"textarea", u"select", u"noscript", u"template",
                  u"object", u"iframe", u"noembed", u"noframes", u"head"})
               ? kTagOutsideText
               : 0;
  std::uint16_t f = 0;
  if (IsVoidTag(t)) f |= kTagVoid;
  if (IsRawTextTag(t)) f |= kTagRawText;
  if (IsBlockTag(t)) f |= kTagBlock;
  if (IsTableStructureTag(t)) f |= kTagTableStructure;
  if (IsHiddenTag(t)) f |= kTagHidden;
  if (IsPreformattedTag(t)) f |= kTagPreformatted;
  if (IsOutsideTextTag(t)) f |= kTagOutsideText;
  return f;
}

bool IsBlockElement(const Node* n) { return HasTagFlag(n, kTagBlock); }

bool IsAllWhitespace(std::u16string_view text) {
  // Only these five ASCII spaces count, so U+00A0 makes text non-white. Empty text answers true.
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') return false;
  return true;
}

bool IsDroppableWhitespace(const Node* parent, const Node* prev, const Node* next,
                           std::u16string_view text) {
  if (!parent || !IsAllWhitespace(text)) return false;
  // At document level any whitespace-only text goes, whatever its neighbours.
  if (parent->type() == NodeType::Document) return true;
  if (!parent->IsElement() || parent->ns() != Namespace::Html) return false;
  std::uint16_t f = parent->tagFlags();
  // This check runs before the table and block rules because a tag such as "pre" or "xmp" is also
  // a block and would otherwise lose its spaces.
  if ((f & (kTagPreformatted | kTagRawText)) || parent->tag() == u"title") return false;
  if (f & kTagTableStructure) return true;
  // Inline parents keep their white space. In a block parent it goes only when each neighbour is a
  // block element or absent: a space between two DIVs in a DIV drops, but a space after a B stays.
  if (!(f & kTagBlock)) return false;
  return (!prev || IsBlockElement(prev)) && (!next || IsBlockElement(next));
}

}  // namespace host::page
