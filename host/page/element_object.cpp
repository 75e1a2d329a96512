// An element's COM face; one object per element for as long as anyone holds it.
#include "host/page/html_tags.h"
#include "host/page/page_objects.h"
#include "host/page/serializer.h"

namespace host::page {

ElementObject::ElementObject(DocumentObject* d, const void* key, Node* n)
    : PageObjectBase(d, ObjectKind::Element, key, static_cast<IHTMLElement*>(this)), node_(n) {}

// The body and meta interfaces are answered only when the node has that tag, so a DIV asked for
// IHTMLBodyElement yields null. The private IID returns the raw object for ElementObjectOf.
void* ElementObject::Query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLElement::kIID)
    return static_cast<IHTMLElement*>(this);
  if (riid == IHTMLElement2::kIID) return static_cast<IHTMLElement2*>(this);
  if (riid == IHTMLBodyElement::kIID && node_->Is(u"body"))
    return static_cast<IHTMLBodyElement*>(this);
  if (riid == IHTMLMetaElement::kIID && node_->Is(u"meta"))
    return static_cast<IHTMLMetaElement*>(this);
  if (riid == kIID_PageElementObject) return this;
  return nullptr;
}

ElementObject* ElementObjectOf(IUnknown* u) {
  if (!u) return nullptr;
  void* p = nullptr;
  // A successful QueryInterface adds a reference; Release drops it again, so the returned pointer
  // is borrowed and stays valid only while u keeps the object alive.
  if (FAILED(u->QueryInterface(kIID_PageElementObject, &p)) || !p) return nullptr;
  auto* e = static_cast<ElementObject*>(p);
  e->Release();
  return e;
}

namespace {
std::u16string AttrOrEmpty(const Node* n, std::u16string_view name) {
  const std::u16string* v = n->GetAttr(name);
  return v ? *v : std::u16string();
}
// Only ASCII A–Z are folded, so "ID" and "Id" both become "id" and match the lower-case names the
// parser stores; other characters pass unchanged.
std::u16string LowerName(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}
}  // namespace

std::u16string ElementObject::get_id() { return AttrOrEmpty(node(), u"id"); }
void ElementObject::put_id(const std::u16string& v) {
  // The attribute is written first, then the document is told it changed, so anything rebuilt on
  // Mutated sees the new value.
  node_->SetAttr(u"id", v);
  doc_->doc().Mutated();
}
std::u16string ElementObject::get_className() { return AttrOrEmpty(node(), u"class"); }
void ElementObject::put_className(const std::u16string& v) {
  node_->SetAttr(u"class", v);
  doc_->doc().Mutated();
}
std::u16string ElementObject::get_tagName() { return TagNameForOutput(node()); }

ComPtr<IHTMLElement> ElementObject::get_parentElement() {
  Node* p = node_->parent();
  // A parent that is the document node gives null, so the root html element reports no parent
  // element.
  return p && p->IsElement() ? doc_->ElementFor(p) : nullptr;
}

std::u16string ElementObject::get_innerHTML() { return InnerHtml(node()); }
std::u16string ElementObject::get_outerHTML() { return OuterHtml(node()); }

void ElementObject::put_innerHTML(const std::u16string& html) {
  // Only HTML-namespace void tags are refused, before any change is made; an SVG element with a
  // void tag's name passes through.
  if (node_->ns() == Namespace::Html && IsVoidTag(node_->tag())) throw ComError(E_INVALIDARG);
  doc_->doc().SetInnerHtml(node(), html);
}

void ElementObject::put_outerHTML(const std::u16string& html) {
  Node* p = node_->parent();
  // Refused for a detached element, the root element directly under the document, and the body.
  if (!p || p->type() == NodeType::Document || node() == doc_->doc().body())
    throw ComError(E_INVALIDARG, "outerHTML cannot replace this element");
  doc_->doc().SetOuterHtml(node(), html);
}

std::u16string ElementObject::get_innerText() {
  Document& d = doc_->doc();
  const TextModel& tm = d.Text();
  std::size_t s, e;
  // The span is a half-open range in the document's text model; s=4, e=9 yields five characters.
  if (tm.ElementSpan(node(), &s, &e)) return tm.text().substr(s, e - s);
  // Outside the body: a model of its own.
  TextModel own(node());
  return own.text();
}

std::u16string ElementObject::getAttribute(const std::u16string& name) {
  return AttrOrEmpty(node(), LowerName(name));
}

void ElementObject::setAttribute(const std::u16string& name, const std::u16string& value) {
  if (name.empty()) throw ComError(E_INVALIDARG);
  node_->SetAttr(LowerName(name), value);
  doc_->doc().Mutated();
}

ComPtr<IDispatch> ElementObject::get_document() {
  return ComPtr<IDispatch>(static_cast<IHTMLDocument2*>(doc_.Get()));
}

// Body and html both stand for the page itself and share the document's scroll position.
bool ElementObject::IsViewRoot() const {
  return node() == doc_->doc().body() || node() == doc_->doc().html();
}

void ElementObject::scrollIntoView(bool alignToTop) {
  Rect r;
  if (!doc_->layout().BoxOf(node(), &r)) return;
  // With alignToTop false the box's bottom meets the viewport's bottom: bottom 900, viewport 600
  // gives scrollY 300, then ClampScroll keeps it in range.
  doc_->scrollY = alignToTop ? r.top : r.bottom - doc_->viewportHeight;
  doc_->ClampScroll();
}

ComPtr<IHTMLRect> ElementObject::getBoundingClientRect() {
  Rect r;
  if (!doc_->layout().BoxOf(node(), &r)) return MakeRect(0, 0, 0, 0);
  // Layout boxes are in page coordinates; subtracting the scroll gives viewport coordinates, so a
  // top of 500 with scrollY 300 reports 200.
  return MakeRect(r.left - doc_->scrollX, r.top - doc_->scrollY, r.right - doc_->scrollX,
                  r.bottom - doc_->scrollY);
}

// Other elements have no scroll position of their own: they report 0 and ignore writes.
LONG ElementObject::get_scrollLeft() { return IsViewRoot() ? doc_->scrollX : 0; }
LONG ElementObject::get_scrollTop() { return IsViewRoot() ? doc_->scrollY : 0; }
void ElementObject::put_scrollLeft(LONG v) {
  if (!IsViewRoot()) return;
  doc_->scrollX = v;
  doc_->ClampScroll();
}
void ElementObject::put_scrollTop(LONG v) {
  if (!IsViewRoot()) return;
  doc_->scrollY = v;
  doc_->ClampScroll();
}
LONG ElementObject::get_scrollWidth() {
  // The view's scroll size is never less than the viewport, even for short content.
  if (IsViewRoot()) return std::max(doc_->layout().contentWidth(), doc_->viewportWidth);
  Rect r;
  return doc_->layout().BoxOf(node(), &r) ? r.right - r.left : 0;
}
LONG ElementObject::get_scrollHeight() {
  if (IsViewRoot()) return std::max(doc_->layout().contentHeight(), doc_->viewportHeight);
  Rect r;
  return doc_->layout().BoxOf(node(), &r) ? r.bottom - r.top : 0;
}

ComPtr<IHTMLTxtRange> ElementObject::createTextRange() {
  // The range covers the whole text model, from 0 to its size, whatever element it is made from.
  std::size_t len = doc_->doc().Text().size();
  auto* r = new TextRangeObject(doc_.Get(), 0, len);
  r->range().fromRootStart = r->range().toRootEnd = true;
  return ComPtr<IHTMLTxtRange>(r);
}

// These back IHTMLMetaElement; a missing attribute gives an empty string.
std::u16string ElementObject::get_name() { return AttrOrEmpty(node(), u"name"); }
std::u16string ElementObject::get_content() { return AttrOrEmpty(node(), u"content"); }
std::u16string ElementObject::get_httpEquiv() { return AttrOrEmpty(node(), u"http-equiv"); }

}  // namespace host::page
