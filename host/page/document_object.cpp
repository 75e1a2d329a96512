// The document's COM face: body, window, selection, sheets, collections, events.
#include <algorithm>

#include "host/page/html_tags.h"
#include "host/page/page_objects.h"

namespace host::page {

// The selection is registered as a live range, so each document mutation moves it with the text;
// the destructor unregisters it while doc_ is still alive.
DocumentObject::DocumentObject(std::unique_ptr<Document> doc) : doc_(std::move(doc)) {
  doc_->Register(&selection_);
}

DocumentObject::~DocumentObject() { doc_->Unregister(&selection_); }

// IUnknown, IDispatch and IHTMLDocument2 all answer with the same IHTMLDocument2 pointer; the
// private kIID_PageDocumentObject answers with the object itself, which DocumentObjectOf relies
// on; anything else yields null.
void* DocumentObject::Query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLDocument2::kIID)
    return static_cast<IHTMLDocument2*>(this);
  if (riid == IHTMLDocument3::kIID) return static_cast<IHTMLDocument3*>(this);
  if (riid == IOleWindow::kIID) return static_cast<IOleWindow*>(this);
  if (riid == kIID_PageDocumentObject) return this;
  return nullptr;
}

// QueryInterface adds a reference, which is released at once, so the pointer returned is borrowed
// and stays valid only while the caller keeps u alive; null input or a failed query gives null.
DocumentObject* DocumentObjectOf(IUnknown* u) {
  if (!u) return nullptr;
  void* p = nullptr;
  if (FAILED(u->QueryInterface(kIID_PageDocumentObject, &p)) || !p) return nullptr;
  auto* d = static_cast<DocumentObject*>(p);
  d->Release();
  return d;
}

IUnknown* DocumentObject::Cached(ObjectKind kind, const void* key) const {
  auto it = cache_.find({kind, key});
  return it == cache_.end() ? nullptr : it->second;
}

// Text, comment and null nodes give null; elements are looked up through the cache keyed by the
// node pointer.
ComPtr<IHTMLElement> DocumentObject::ElementFor(Node* n) {
  if (!n || !n->IsElement()) return nullptr;
  return CachedObject<ElementObject, IHTMLElement>(this, ObjectKind::Element, n, n);
}

ComPtr<IHTMLElement> DocumentObject::get_body() { return ElementFor(doc_->body()); }

ComPtr<IHTMLWindow2> DocumentObject::get_parentWindow() { return MakeWindow(this); }

ComPtr<IHTMLSelectionObject> DocumentObject::get_selection() { return MakeSelection(this); }

ComPtr<IHTMLStyleSheetsCollection> DocumentObject::get_styleSheets() { return MakeSheets(this); }

// A non-empty url throws. An index that is negative or past the end appends; otherwise the sheet
// goes before that position: with two sheets, index 5 appends and index 0 puts it first.
// StyleChanged makes any kept layout stale.
ComPtr<IHTMLStyleSheet> DocumentObject::createStyleSheet(const std::u16string& url, LONG index) {
  if (!url.empty()) throw ComError(E_NOTIMPL, "style sheets from an address come with the browser");
  auto sheet = std::make_shared<StyleSheet>();
  auto& sheets = doc_->sheets();
  if (index < 0 || static_cast<std::size_t>(index) >= sheets.size())
    sheets.push_back(sheet);
  else
    sheets.insert(sheets.begin() + index, sheet);
  doc_->StyleChanged();
  return MakeSheet(this, sheet);
}

// Takes the first title element under head in document order and joins only its direct text
// children; no head or no title gives an empty string.
std::u16string DocumentObject::get_title() {
  Node* head = doc_->head();
  for (Node* n = head; n; n = n->NextInOrder(head))
    if (n->Is(u"title")) {
      std::u16string t;
      for (Node* c = n->first(); c; c = c->next())
        if (c->IsText()) t += c->data();
      return t;
    }
  return {};
}

std::u16string DocumentObject::get_URL() { return doc_->url(); }
std::u16string DocumentObject::get_charset() { return doc_->charset(); }

ComPtr<IHTMLElementCollection> DocumentObject::getElementsByTagName(const std::u16string& tag) {
  return MakeElementCollection(this, ObjectKind::TagCollection, tag);
}

ComPtr<IHTMLElementCollection> DocumentObject::getElementsByName(const std::u16string& name) {
  return MakeElementCollection(this, ObjectKind::NameCollection, name);
}

// Walks the whole tree from the root on every call; the first element in document order whose id
// matches exactly wins.
ComPtr<IHTMLElement> DocumentObject::getElementById(const std::u16string& id) {
  Node* root = doc_->root();
  for (Node* n = root; n; n = n->NextInOrder(root))
    if (n->IsElement())
      if (const std::u16string* v = n->GetAttr(u"id"); v && *v == id) return ElementFor(n);
  return nullptr;
}

ComPtr<IHTMLElement> DocumentObject::get_documentElement() { return ElementFor(doc_->html()); }

bool DocumentObject::attachEvent(const std::u16string& name, IDispatch* handler) {
  return Attach(false, name, handler);
}

void DocumentObject::detachEvent(const std::u16string& name, IDispatch* handler) {
  Detach(false, name, handler);
}

// When no window is set, *phwnd is still written (null) and E_FAIL is returned.
HRESULT DocumentObject::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = hwnd;
  return hwnd ? S_OK : E_FAIL;
}

// The name needs "on" plus at least one more character, so "on" or "click" throws E_INVALIDARG.
// Duplicates are kept, so a handler attached twice runs twice per Fire.
bool DocumentObject::Attach(bool window, const std::u16string& name, IDispatch* handler) {
  if (!handler) throw ComError(E_POINTER);
  if (name.size() < 3 || name.compare(0, 2, u"on") != 0) throw ComError(E_INVALIDARG);
  auto& list = window ? windowHandlers_ : docHandlers_;
  list.push_back({name, ComPtr<IDispatch>(handler)});
  return true;
}

// Removes only the first matching name and handler pair; no match is silently ignored.
void DocumentObject::Detach(bool window, const std::u16string& name, IDispatch* handler) {
  auto& list = window ? windowHandlers_ : docHandlers_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->name == name && it->handler.Get() == handler) {
      list.erase(it);
      return;
    }
}

// Matching handlers are copied first, so a handler that attaches or detaches during the call does
// not disturb this loop. currentEvent_ is swapped and restored, so after a nested Fire the outer
// event is current again. Invoke's result is ignored.
void DocumentObject::Fire(bool window, const EventInit& init) {
  std::u16string name = u"on" + init.type;
  std::vector<ComPtr<IDispatch>> targets;
  for (const Handler& h : window ? windowHandlers_ : docHandlers_)
    if (h.name == name) targets.push_back(h.handler);
  ComPtr<IHTMLEventObj> ev = MakeEvent(this, init);
  ComPtr<IHTMLEventObj> outer = std::exchange(currentEvent_, ev);
  for (const ComPtr<IDispatch>& h : targets) {
    VARIANT arg = VARIANT::FromDispatch(ev.Get());
    DISPPARAMS params;
    params.rgvarg = &arg;
    params.cArgs = 1;
    VARIANT result;
    h->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  }
  currentEvent_ = outer;
}

// Ends are ordered and clamped to the text's size: start 10 and end 4 on a 7-character text give 4
// to 7. Text() may rebuild the model first.
void DocumentObject::SetSelection(std::size_t start, std::size_t end) {
  const TextModel& tm = doc_->Text();
  selection_.start = std::min(std::min(start, end), tm.size());
  selection_.end = std::min(std::max(start, end), tm.size());
  selectionActive_ = true;
}

// Collapses the range onto its start, so it remains registered and keeps following mutations.
void DocumentObject::ClearSelection() {
  selectionActive_ = false;
  selection_.end = selection_.start;
}

// A kept layout is stale once the page version, the style version or the viewport width has
// changed.
bool DocumentObject::LayoutCurrent() const {
  return layout_ && layoutVersion_ == doc_->version() &&
         layoutStyleVersion_ == doc_->styleVersion() && layoutWidth_ == viewportWidth;
}

void DocumentObject::KeepLayout(std::unique_ptr<Layout> layout) {
  layout_ = std::move(layout);
  layoutVersion_ = doc_->version();
  layoutStyleVersion_ = doc_->styleVersion();
  layoutWidth_ = viewportWidth;
}

Layout& DocumentObject::layout() {
  if (!LayoutCurrent()) {
    // The old layout is released before the new one is built.
    layout_.reset();  // a big page's old layout and new one need not both fit
    KeepLayout(std::make_unique<Layout>(*doc_, viewportWidth));
  }
  return *layout_;
}

// On a stale layout it tries a build that gives up past height: null means taller and nothing is
// kept; otherwise the full layout becomes the current one.
bool DocumentObject::ContentTallerThan(int height) {
  if (LayoutCurrent()) return layout_->contentHeight() > height;
  layout_.reset();
  std::unique_ptr<Layout> whole = Layout::UnlessTallerThan(*doc_, viewportWidth, height);
  if (!whole) return true;
  KeepLayout(std::move(whole));
  return false;
}

// The upper bound is max(0, content - viewport): content 900 high in a viewport 600 high allows
// scrollY 0 to 300, and content shorter than the viewport forces 0.
void DocumentObject::ClampScroll() {
  // Nothing to clamp at the origin: a page just loaded is laid out when it is first needed.
  if (scrollX == 0 && scrollY == 0) return;
  Layout& l = layout();
  scrollX = std::clamp(scrollX, 0, std::max(0, l.contentWidth() - viewportWidth));
  scrollY = std::clamp(scrollY, 0, std::max(0, l.contentHeight() - viewportHeight));
}

}  // namespace host::page
