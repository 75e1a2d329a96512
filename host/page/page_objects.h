// The COM objects that stand for the page: document, window, elements, ranges, sheets.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/com/ref_count.h"
#include "host/page/document.h"
#include "host/page/layout.h"
#include "platform/page.h"

namespace host::page {

// Answered by the document object only: the host's way back from an interface.
inline constexpr IID kIID_PageDocumentObject = MakeGuid("{6D1C3A52-5E0B-4F39-9C61-2B7A0E8D4F11}");
inline constexpr IID kIID_PageElementObject = MakeGuid("{6D1C3A53-5E0B-4F39-9C61-2B7A0E8D4F11}");
inline constexpr IID kIID_PageTextRangeObject = MakeGuid("{6D1C3A54-5E0B-4F39-9C61-2B7A0E8D4F11}");

#define PAGE_DISPATCH_BOILERPLATE                                                                 \
  HOST_COM_REFCOUNT                                                                               \
 public:                                                                                          \
  HRESULT GetTypeInfoCount(UINT* n) override {                                                    \
    if (n) *n = 0;                                                                                \
    return E_NOTIMPL;                                                                             \
  }                                                                                               \
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** p) override {                                       \
    if (p) *p = nullptr;                                                                          \
    return E_NOTIMPL;                                                                             \
  }                                                                                               \
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {                 \
    return E_NOTIMPL;                                                                             \
  }                                                                                               \
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { \
    return E_NOTIMPL;                                                                             \
  }                                                                                               \
                                                                                                  \
 private:

class DocumentObject;

// What a host event carries; the browser fills it from input.
struct EventInit {
  std::u16string type;  // without "on"
  Node* target = nullptr;
  LONG button = 0;
  bool alt = false, ctrl = false, shift = false;
  LONG keyCode = 0;
  LONG screenX = 0, screenY = 0, clientX = 0, clientY = 0;
};

// Kinds of objects the document keeps one of per key, for stable identity.
enum class ObjectKind {
  Element,
  Window,
  Selection,
  Sheets,
  Sheet,
  Rules,
  Rule,
  RuleStyle,
  TagCollection,
  NameCollection
};

class DocumentObject final : public IHTMLDocument2, public IHTMLDocument3, public IOleWindow {
  PAGE_DISPATCH_BOILERPLATE
 public:
  explicit DocumentObject(std::unique_ptr<Document> doc);

  // IHTMLDocument2
  ComPtr<IHTMLElement> get_body() override;
  ComPtr<IHTMLWindow2> get_parentWindow() override;
  ComPtr<IHTMLSelectionObject> get_selection() override;
  ComPtr<IHTMLStyleSheetsCollection> get_styleSheets() override;
  ComPtr<IHTMLStyleSheet> createStyleSheet(const std::u16string& url, LONG index) override;
  std::u16string get_title() override;
  std::u16string get_URL() override;
  std::u16string get_charset() override;
  // IHTMLDocument3
  ComPtr<IHTMLElementCollection> getElementsByTagName(const std::u16string& tag) override;
  ComPtr<IHTMLElementCollection> getElementsByName(const std::u16string& name) override;
  ComPtr<IHTMLElement> getElementById(const std::u16string& id) override;
  ComPtr<IHTMLElement> get_documentElement() override;
  bool attachEvent(const std::u16string& name, IDispatch* handler) override;
  void detachEvent(const std::u16string& name, IDispatch* handler) override;
  // IOleWindow
  HRESULT GetWindow(HWND* phwnd) override;
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  Document& doc() { return *doc_; }
  ComPtr<IHTMLElement> ElementFor(Node* n);
  IUnknown* Cached(ObjectKind kind, const void* key) const;
  void Remember(ObjectKind kind, const void* key, IUnknown* obj) { cache_[{kind, key}] = obj; }
  void Forget(ObjectKind kind, const void* key) { cache_.erase({kind, key}); }
  // A stable key for a name (collections are kept per name).
  const void* CollectionKey(const std::u16string& name) { return &*names_.insert(name).first; }

  // Window and document event handlers, by name with "on".
  bool Attach(bool window, const std::u16string& name, IDispatch* handler);
  void Detach(bool window, const std::u16string& name, IDispatch* handler);
  void Fire(bool window, const EventInit& init);
  ComPtr<IHTMLEventObj> currentEvent() const { return currentEvent_; }

  LiveRange& selection() { return selection_; }
  bool selectionActive() const { return selectionActive_; }
  void SetSelection(std::size_t start, std::size_t end);
  void ClearSelection();

  // View state the host sets: the document's window, its place on the screen, its size.
  HWND hwnd = nullptr;
  LONG screenLeft = 0, screenTop = 0;
  int viewportWidth = 800, viewportHeight = 600;
  int scrollX = 0, scrollY = 0;
  Layout& layout();
  // Whether the page laid out at the view's width is taller than height; keeps the layout when it
  // is not, without laying a taller page out whole.
  bool ContentTallerThan(int height);
  void ClampScroll();

 private:
  ~DocumentObject();
  void* Query(REFIID riid);

  std::unique_ptr<Document> doc_;
  std::map<std::pair<ObjectKind, const void*>, IUnknown*> cache_;
  std::set<std::u16string> names_;
  struct Handler {
    std::u16string name;
    ComPtr<IDispatch> handler;
  };
  std::vector<Handler> docHandlers_, windowHandlers_;
  ComPtr<IHTMLEventObj> currentEvent_;
  LiveRange selection_;
  bool selectionActive_ = false;
  bool LayoutCurrent() const;
  void KeepLayout(std::unique_ptr<Layout> layout);

  std::unique_ptr<Layout> layout_;
  std::uint64_t layoutVersion_ = 0, layoutStyleVersion_ = 0;
  int layoutWidth_ = 0;
};

// Base of the objects that belong to a document and are kept once per key.
class PageObjectBase {
 protected:
  PageObjectBase(DocumentObject* d, ObjectKind kind, const void* key, IUnknown* self)
      : doc_(d), kind_(kind), key_(key) {
    if (key_) doc_->Remember(kind_, key_, self);
  }
  ~PageObjectBase() {
    if (key_) doc_->Forget(kind_, key_);
  }
  ComPtr<DocumentObject> doc_;
  ObjectKind kind_;
  const void* key_;
};

// Finds or makes the object of a kind for a key.
template <class T, class Iface, class... Args>
ComPtr<Iface> CachedObject(DocumentObject* d, ObjectKind kind, const void* key, Args&&... args) {
  if (IUnknown* u = d->Cached(kind, key)) {
    ComPtr<Iface> r;
    u->QueryInterface(IidOf<Iface>(), r.ReleaseAndGetVoidAddress());
    if (r) return r;
  }
  return ComPtr<Iface>(new T(d, key, std::forward<Args>(args)...));
}

class ElementObject final : public IHTMLElement,
                            public IHTMLElement2,
                            public IHTMLBodyElement,
                            public IHTMLMetaElement,
                            PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  ElementObject(DocumentObject* d, const void* key, Node* n);
  Node* node() const { return node_.get(); }

  std::u16string get_id() override;
  void put_id(const std::u16string& v) override;
  std::u16string get_className() override;
  void put_className(const std::u16string& v) override;
  std::u16string get_tagName() override;
  ComPtr<IHTMLElement> get_parentElement() override;
  std::u16string get_innerHTML() override;
  void put_innerHTML(const std::u16string& html) override;
  std::u16string get_outerHTML() override;
  void put_outerHTML(const std::u16string& html) override;
  std::u16string get_innerText() override;
  std::u16string getAttribute(const std::u16string& name) override;
  void setAttribute(const std::u16string& name, const std::u16string& value) override;
  void scrollIntoView(bool alignToTop) override;
  ComPtr<IDispatch> get_document() override;

  ComPtr<IHTMLRect> getBoundingClientRect() override;
  LONG get_scrollLeft() override;
  void put_scrollLeft(LONG v) override;
  LONG get_scrollTop() override;
  void put_scrollTop(LONG v) override;
  LONG get_scrollWidth() override;
  LONG get_scrollHeight() override;

  ComPtr<IHTMLTxtRange> createTextRange() override;

  std::u16string get_name() override;
  std::u16string get_content() override;
  std::u16string get_httpEquiv() override;

 private:
  ~ElementObject() = default;
  void* Query(REFIID riid);
  bool IsViewRoot() const;
  NodeRef node_;
};

class TextRangeObject final : public IHTMLTxtRange {
  PAGE_DISPATCH_BOILERPLATE
 public:
  TextRangeObject(DocumentObject* d, std::size_t start, std::size_t end);
  LiveRange& range() { return range_; }

  std::u16string get_htmlText() override;
  std::u16string get_text() override;
  void put_text(const std::u16string& text) override;
  ComPtr<IHTMLElement> parentElement() override;
  ComPtr<IHTMLTxtRange> duplicate() override;
  void pasteHTML(const std::u16string& html) override;
  void moveToElementText(IHTMLElement* element) override;
  void setEndPoint(const std::u16string& how, IHTMLTxtRange* source) override;
  LONG compareEndPoints(const std::u16string& how, IHTMLTxtRange* source) override;
  bool findText(const std::u16string& text, LONG count, LONG flags) override;
  std::u16string getBookmark() override;
  bool moveToBookmark(const std::u16string& bookmark) override;
  void collapse(bool toStart) override;
  bool isEqual(IHTMLTxtRange* other) override;
  void select() override;

 private:
  ~TextRangeObject();
  void* Query(REFIID riid);
  // The range's positions, placed in the current text.
  const TextModel& Current();
  ComPtr<DocumentObject> doc_;
  LiveRange range_;
};

// Makes the collection of elements a predicate picks, live and in document order.
ComPtr<IHTMLElementCollection> MakeElementCollection(DocumentObject* d, ObjectKind kind,
                                                     const std::u16string& key);
// An enumerator over a snapshot of items.
ComPtr<IUnknown> MakeEnumVariant(std::vector<ComPtr<IDispatch>> items);
ComPtr<IHTMLWindow2> MakeWindow(DocumentObject* d);
ComPtr<IHTMLSelectionObject> MakeSelection(DocumentObject* d);
ComPtr<IHTMLEventObj> MakeEvent(DocumentObject* d, const EventInit& init);
ComPtr<IHTMLRect> MakeRect(LONG left, LONG top, LONG right, LONG bottom);
ComPtr<IHTMLStyleSheetsCollection> MakeSheets(DocumentObject* d);
ComPtr<IHTMLStyleSheet> MakeSheet(DocumentObject* d, std::shared_ptr<StyleSheet> sheet);
// The DocumentObject behind any of the page's interfaces; null for others.
DocumentObject* DocumentObjectOf(IUnknown* u);
// The element behind an IHTMLElement of this host; null for others.
ElementObject* ElementObjectOf(IUnknown* u);

// Text comparison helpers for findText.
std::u16string ToUpper(std::u16string_view s);

}  // namespace host::page
