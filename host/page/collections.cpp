// Live element collections and the enumerator over their items.
#include "host/page/page_objects.h"

namespace host::page {
namespace {

// Enumerator over a fixed list of dispatch pointers taken when it is made, with pos_ as the index
// of the next item to hand out. The count starts at zero, so whoever receives a new one must
// AddRef it first; Clone does this itself.
class EnumVariant final : public IEnumVARIANT {
 public:
  explicit EnumVariant(std::vector<ComPtr<IDispatch>> items) : items_(std::move(items)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = riid == IID_IUnknown || riid == IEnumVARIANT::kIID ? static_cast<IEnumVARIANT*>(this)
                                                              : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (!r) delete this;
    return r;
  }
  // Copies at most celt items and reports S_FALSE when fewer remained. For example, with two items
  // left and celt 3, n ends at 2 and the call returns S_FALSE. out may be null only when celt is
  // 0.
  HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) override {
    if (!out && celt) return E_POINTER;
    ULONG n = 0;
    while (n < celt && pos_ < items_.size()) out[n++] = VARIANT::FromDispatch(items_[pos_++].Get());
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    pos_ += celt;
    // Skipping past the end leaves the enumerator at the end rather than beyond it.
    if (pos_ > items_.size()) {
      pos_ = items_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** pp) override {
    if (!pp) return E_POINTER;
    // The clone copies the list and the current position, so the two enumerators then advance
    // independently.
    auto* c = new EnumVariant(items_);
    c->pos_ = pos_;
    c->AddRef();
    *pp = c;
    return S_OK;
  }

 private:
  // The destructor is private, so the object is destroyed only by the Release that drops the count
  // to zero.
  ~EnumVariant() = default;
  std::atomic<ULONG> refs_{0};
  std::vector<ComPtr<IDispatch>> items_;
  std::size_t pos_ = 0;
};

// Lowers only ASCII A–Z; every other character is kept as it is.
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return s;
}

class ElementCollection final : public IHTMLElementCollection, PageObjectBase {
  PAGE_DISPATCH_BOILERPLATE
 public:
  ElementCollection(DocumentObject* d, const void* key, ObjectKind kind, std::u16string name)
      : PageObjectBase(d, kind, key, static_cast<IHTMLElementCollection*>(this)),
        kind_(kind),
        name_(std::move(name)) {}

  // Like item and get__newEnum, this goes through Items, so it sees the document as it is now.
  LONG get_length() override { return static_cast<LONG>(Items().size()); }
  ComPtr<IDispatch> item(LONG index) override {
    const auto& items = Items();
    // An index out of range gives null rather than an error.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    ComPtr<IHTMLElement> e = doc_->ElementFor(items[static_cast<std::size_t>(index)]);
    return ComPtr<IDispatch>(static_cast<IDispatch*>(e.Get()));
  }
  ComPtr<IUnknown> get__newEnum() override {
    // The enumerator gets a snapshot of the current items, so document changes made afterwards do
    // not reach it.
    std::vector<ComPtr<IDispatch>> items;
    for (Node* n : Items()) {
      ComPtr<IHTMLElement> e = doc_->ElementFor(n);
      items.push_back(ComPtr<IDispatch>(static_cast<IDispatch*>(e.Get())));
    }
    return MakeEnumVariant(std::move(items));
  }

 private:
  ~ElementCollection() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLElementCollection::kIID)
      return static_cast<IHTMLElementCollection*>(this);
    return nullptr;
  }
  // Rebuilds the list only when the document's version differs from the one cached, walking the
  // whole tree from the root in document order; otherwise it returns the cached list.
  const std::vector<Node*>& Items() {
    Document& d = doc_->doc();
    if (version_ == d.version()) return items_;
    items_.clear();
    std::u16string low = Lower(name_);
    Node* root = d.root();
    for (Node* n = root; n; n = n->NextInOrder(root)) {
      if (!n->IsElement()) continue;
      if (kind_ == ObjectKind::TagCollection) {
        // Tags compare after lowering both sides; "*" takes every element.
        if (low == u"*" || Lower(n->tag()) == low) items_.push_back(n);
      } else {
        // Keeps: getElementsByName — name or id, in document order, each element once.
        const std::u16string* nm = n->GetAttr(u"name");
        const std::u16string* id = n->GetAttr(u"id");
        // Name and id are compared exactly against name_. An element that matches on both is still
        // pushed only once.
        if ((nm && *nm == name_) || (id && *id == name_)) items_.push_back(n);
      }
    }
    version_ = d.version();
    return items_;
  }
  ObjectKind kind_;
  std::u16string name_;
  std::vector<Node*> items_;
  std::uint64_t version_ = 0;
};

}  // namespace

ComPtr<IUnknown> MakeEnumVariant(std::vector<ComPtr<IDispatch>> items) {
  return ComPtr<IUnknown>(static_cast<IEnumVARIANT*>(new EnumVariant(std::move(items))));
}

ComPtr<IHTMLElementCollection> MakeElementCollection(DocumentObject* d, ObjectKind kind,
                                                     const std::u16string& name) {
  // Tag collections are keyed on the lowered name, so "P" and "p" give the same key; name
  // collections keep the name as given.
  std::u16string keyText = kind == ObjectKind::TagCollection ? Lower(name) : name;
  const void* key = d->CollectionKey(keyText);
  return CachedObject<ElementCollection, IHTMLElementCollection>(d, kind, key, kind, name);
}

}  // namespace host::page
