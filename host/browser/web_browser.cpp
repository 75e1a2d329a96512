// Browser objects, their event connection, document wrapper and the enumeration of embeddings.
#include "host/browser/web_browser.h"

#include "host/browser/browser_window.h"
#include "host/win/utf8.h"

namespace host::browser {

std::string Utf8(std::u16string_view s) { return host::win::Utf16ToUtf8(s); }
std::u16string Utf16(std::string_view s) { return host::win::Utf8ToUtf16(s); }

// ---- EventConnection ---------------------------------------------------------

void* EventConnection::Query(REFIID riid) {
  // Only IUnknown and IConnectionPoint are offered; nullptr means the interface is not supported.
  if (riid == IID_IUnknown || riid == IConnectionPoint::kIID)
    return static_cast<IConnectionPoint*>(this);
  return nullptr;
}

DWORD EventConnection::Advise(IUnknown* sink) {
  if (!sink) throw ComError(E_POINTER);
  ComPtr<IDispatch> d;
  void* p = nullptr;
  // The event dispinterface is asked for first, then plain IDispatch; Attach adopts the reference
  // the successful QueryInterface returned.
  if (SUCCEEDED(sink->QueryInterface(DIID_DWebBrowserEvents2, &p)) && p)
    d = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(p));
  else if (SUCCEEDED(sink->QueryInterface(IID_IDispatch, &p)) && p)
    d = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(p));
  if (!d) throw ComError(CONNECT_E_CANNOTCONNECT);
  // Cookies start at 1 and rise by one on each Advise, so each sink in the list has its own.
  DWORD cookie = nextCookie_++;
  sinks_.push_back({cookie, d});
  return cookie;
}

void EventConnection::Unadvise(DWORD cookie) {
  // Only the first sink with the cookie is removed; an unknown or already removed cookie throws
  // CONNECT_E_NOCONNECTION.
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
    if (it->cookie == cookie) {
      sinks_.erase(it);
      return;
    }
  throw ComError(CONNECT_E_NOCONNECTION);
}

void EventConnection::Fire(DISPID id, std::vector<VARIANT> args) {
  // A sink that unadvises (or is released) during the call must not take the
  // others with it: call through a snapshot, each sink held while called.
  auto snapshot = sinks_;
  // DISPPARAMS takes positional arguments last first: args {a, b, c} become rgvarg {c, b, a}.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  for (auto& s : snapshot) {
    bool still = false;
    // A sink removed by an earlier sink's call during this same Fire is skipped.
    for (auto& cur : sinks_) still = still || cur.cookie == s.cookie;
    if (!still) continue;
    DISPPARAMS params;
    // With no arguments rgvarg is null and cArgs 0.
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    VARIANT result;
    EXCEPINFO info;
    UINT argErr = 0;
    // The HRESULT and result are not examined, so a failing sink does not stop the sinks after it.
    s.dispatch->Invoke(id, GUID_NULL, 0x0400, DISPATCH_METHOD, &params, &result, &info, &argErr);
  }
}

// ---- UnknownEnumerator -----------------------------------------------------------

void* UnknownEnumerator::Query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IEnumUnknown::kIID) return static_cast<IEnumUnknown*>(this);
  return nullptr;
}

// Each non-null item handed out is AddRef'd for the caller. With three items, pos_ at 2 and celt
// 2, one item is fetched and S_FALSE returned.
HRESULT UnknownEnumerator::Next(ULONG celt, IUnknown** out, ULONG* fetched) {
  if (!out) return E_POINTER;
  ULONG n = 0;
  while (n < celt && pos_ < items_.size()) {
    IUnknown* u = items_[pos_++].Get();
    if (u) u->AddRef();
    out[n++] = u;
  }
  if (fetched) *fetched = n;
  return n == celt ? S_OK : S_FALSE;
}

HRESULT UnknownEnumerator::Skip(ULONG celt) {
  // pos_ never passes size, so left cannot wrap. Skip(5) with 2 left moves to the end and returns
  // S_FALSE.
  std::size_t left = items_.size() - pos_;
  pos_ += std::min<std::size_t>(celt, left);
  return celt <= left ? S_OK : S_FALSE;
}

HRESULT UnknownEnumerator::Clone(IEnumUnknown** out) {
  if (!out) return E_POINTER;
  // The clone copies the items and the position, then moves on its own; AddRef gives the caller
  // its reference.
  auto* e = new UnknownEnumerator(items_);
  e->pos_ = pos_;
  e->AddRef();
  *out = e;
  return S_OK;
}

// ---- EmbeddedObject ----------------------------------------------------------------

void* EmbeddedObject::Query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_IDispatch) return static_cast<IDispatch*>(this);
  return nullptr;
}

// ---- BrowserDocument ---------------------------------------------------------------

HRESULT BrowserDocument::QueryInterface(REFIID riid, void** ppv) {
  // Checked before the forwarding below, since the inner object answers this identifier with its
  // own QueryInterface and its own count.
  if (!ppv) return E_POINTER;
  // The page model's private identifier finds the inner object.
  if (riid == page::kIID_PageDocumentObject) return page_.object().QueryInterface(riid, ppv);
  *ppv = Query(riid);
  if (!*ppv) return E_NOINTERFACE;
  // The reference handed out is counted on this wrapper, whichever base Query returned.
  AddRef();
  return S_OK;
}

void* BrowserDocument::Query(REFIID riid) {
  // IUnknown and IDispatch both resolve through IHTMLDocument2, so every query for them yields the
  // same pointer.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLDocument2::kIID)
    return static_cast<IHTMLDocument2*>(this);
  if (riid == IHTMLDocument3::kIID) return static_cast<IHTMLDocument3*>(this);
  if (riid == IOleWindow::kIID) return static_cast<IOleWindow*>(this);
  if (riid == IOleContainer::kIID) return static_cast<IOleContainer*>(this);
  return nullptr;
}

namespace {

// The document's window as the browser hands it out: its handlers are tracked
// by the document, and its document is the browser's document.
class BrowserWindowObject final : public IHTMLWindow2, public IHTMLWindow3 {
  BROWSER_REFCOUNT
 public:
  explicit BrowserWindowObject(BrowserDocument* doc, ComPtr<IHTMLWindow2> inner)
      : doc_(doc), inner_(std::move(inner)) {}
  BROWSER_NO_TYPEINFO
  ComPtr<IHTMLDocument2> get_document() override {
    return ComPtr<IHTMLDocument2>(static_cast<IHTMLDocument2*>(doc_.Get()));
  }
  ComPtr<IHTMLEventObj> get_event() override { return inner_->get_event(); }
  bool attachEvent(const std::u16string& name, IDispatch* handler) override {
    // Window handlers go through the document with window set, so Teardown can release them later.
    return doc_->Attach(true, name, handler);
  }
  void detachEvent(const std::u16string& name, IDispatch* handler) override {
    doc_->Detach(true, name, handler);
  }
  // Both screen positions need IHTMLWindow3 on the inner window; inner3 throws E_NOINTERFACE
  // without it.
  LONG get_screenLeft() override { return inner3()->get_screenLeft(); }
  LONG get_screenTop() override { return inner3()->get_screenTop(); }

 private:
  ~BrowserWindowObject() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IHTMLWindow2::kIID)
      return static_cast<IHTMLWindow2*>(this);
    if (riid == IHTMLWindow3::kIID) return static_cast<IHTMLWindow3*>(this);
    return nullptr;
  }
  ComPtr<IHTMLWindow3> inner3() const {
    auto w = inner_.Query<IHTMLWindow3>();
    if (!w) throw ComError(E_NOINTERFACE);
    return w;
  }
  ComPtr<BrowserDocument> doc_;
  ComPtr<IHTMLWindow2> inner_;
};

}  // namespace

ComPtr<IHTMLWindow2> BrowserDocument::get_parentWindow() {
  // Each call builds a new wrapper around the inner document's current window, so two calls give
  // two distinct objects.
  return ComPtr<IHTMLWindow2>(new BrowserWindowObject(this, inner2()->get_parentWindow()));
}

bool BrowserDocument::Attach(bool window, const std::u16string& name, IDispatch* handler) {
  bool ok;
  if (window) {
    // Window handlers attach to the inner document's parent window through IHTMLWindow3; without
    // it E_NOINTERFACE is thrown and nothing is recorded.
    auto w = inner2()->get_parentWindow().Query<IHTMLWindow3>();
    if (!w) throw ComError(E_NOINTERFACE);
    ok = w->attachEvent(name, handler);
  } else {
    ok = inner3()->attachEvent(name, handler);
  }
  // Only a successful attach is recorded; the ComPtr keeps the handler alive until Detach or
  // Teardown. Attaching the same handler twice records it twice.
  if (ok) handlers_.push_back({window, name, ComPtr<IDispatch>(handler)});
  return ok;
}

void BrowserDocument::Detach(bool window, const std::u16string& name, IDispatch* handler) {
  if (window) {
    // If the window lacks IHTMLWindow3 the page-side detach is skipped, but the record below is
    // still removed.
    if (auto w = inner2()->get_parentWindow().Query<IHTMLWindow3>()) w->detachEvent(name, handler);
  } else {
    inner3()->detachEvent(name, handler);
  }
  // Only the first matching record goes, so a handler attached twice needs two detaches.
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
    if (it->window == window && it->name == name && it->handler.Get() == handler) {
      handlers_.erase(it);
      break;
    }
}

void BrowserDocument::Teardown() {
  // The list is taken out first so it is already empty while the detach calls run; clear leaves
  // the moved-from vector in a definite empty state.
  auto handlers = std::move(handlers_);
  handlers_.clear();
  for (auto& h : handlers) {
    try {
      if (h.window) {
        if (auto w = inner2()->get_parentWindow().Query<IHTMLWindow3>())
          w->detachEvent(h.name, h.handler.Get());
      } else {
        inner3()->detachEvent(h.name, h.handler.Get());
      }
    } catch (const ComError&) {
      // A handler the page no longer knows is let go all the same.
    }
  }
  // The embeddings are dropped too, so later enumerations of this document find nothing.
  embeddings_.clear();
}

ComPtr<IEnumUnknown> BrowserDocument::EnumObjects(DWORD flags) {
  std::vector<ComPtr<IUnknown>> items;
  // Only OLECONTF_EMBEDDINGS yields items; other flags give an empty enumerator. The copy means a
  // later SetEmbeddings leaves an enumerator already handed out unchanged.
  if (flags & OLECONTF_EMBEDDINGS) items = embeddings_;
  return ComPtr<IEnumUnknown>(new UnknownEnumerator(std::move(items)));
}

// ---- WebBrowser ----------------------------------------------------------------------

WebBrowser::WebBrowser(BrowserWindow* window, WebBrowser* parent, std::u16string name)
    : window_(window), parent_(parent), name_(std::move(name)), events_(new EventConnection) {}

WebBrowser::~WebBrowser() = default;

void* WebBrowser::Query(REFIID riid) {
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IWebBrowser2::kIID)
    return static_cast<IWebBrowser2*>(this);
  if (riid == IConnectionPointContainer::kIID) return static_cast<IConnectionPointContainer*>(this);
  if (riid == IServiceProvider::kIID) return static_cast<IServiceProvider*>(this);
  return nullptr;
}

ComPtr<IDispatch> WebBrowser::get_Document() {
  if (!document_) return nullptr;
  return ComPtr<IDispatch>(static_cast<IHTMLDocument2*>(document_.Get()));
}

std::u16string WebBrowser::get_LocationURL() { return Utf16(url_); }

// The title is preferred; an empty title falls back to the address.
std::u16string WebBrowser::get_LocationName() {
  if (document_) {
    auto t = document_->get_title();
    if (!t.empty()) return t;
  }
  return Utf16(url_);
}

bool WebBrowser::get_Busy() { return busy_; }

namespace {
std::u16string TextOf(const VARIANT& v) {
  const VARIANT* p = &v;
  // One level of VT_BYREF | VT_VARIANT is looked through. Any other type gives an empty string, 0
  // or the default.
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  if (p->vt == VT_BSTR) return p->bstrVal;
  return {};
}
LONG LongOf(const VARIANT& v) {
  const VARIANT* p = &v;
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  if (p->vt == VT_I4 || p->vt == VT_INT) return p->lVal;
  if (p->vt == VT_I2) return p->iVal;
  return 0;
}
bool BoolOf(const VARIANT& v, bool dflt) {
  const VARIANT* p = &v;
  if (p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal) p = p->pvarVal;
  // The default covers an absent argument: ShowBrowserBar with an empty show shows the bar.
  if (p->vt == VT_BOOL) return p->boolVal != VARIANT_FALSE;
  if (p->vt == VT_I4 || p->vt == VT_INT) return p->lVal != 0;
  return dflt;
}
}  // namespace

void WebBrowser::Navigate(const std::u16string& url, const VARIANT& flags, const VARIANT& target,
                          const VARIANT& postData, const VARIANT& headers) {
  // window_ is null after Detach, so calls on a closed window's object fail with E_FAIL.
  if (!window_) throw ComError(E_FAIL, "the browser window is closed");
  if (url.empty()) throw ComError(E_INVALIDARG, "Navigate needs an address");
  // Target stays UTF-16, while the address, post data and headers go over as UTF-8.
  window_->RequestNavigate(this, Utf8(url), LongOf(flags), TextOf(target), Utf8(TextOf(postData)),
                           Utf8(TextOf(headers)));
}

void WebBrowser::Refresh() {
  if (!window_) throw ComError(E_FAIL, "the browser window is closed");
  // With no address yet nothing happens; otherwise the same address loads again in this browser,
  // with no post data or headers.
  if (!url_.empty()) window_->RequestNavigate(this, url_, 0, u"_self", {}, {});
}

void WebBrowser::Stop() {
  if (window_) window_->StopLoading();
}

void WebBrowser::ShowBrowserBar(const VARIANT& clsid, const VARIANT& show, const VARIANT&) {
  if (!window_) throw ComError(E_FAIL, "the browser window is closed");
  auto id = GuidFromString(Utf8(TextOf(clsid)));
  // A clsid that is not a string or does not parse as a GUID gives E_INVALIDARG; a failing ShowBar
  // result is rethrown as it is.
  if (!id) throw ComError(E_INVALIDARG, "ShowBrowserBar needs a class identifier");
  HRESULT hr = window_->ShowBar(*id, BoolOf(show, true));
  if (FAILED(hr)) throw ComError(hr);
}

ComPtr<IDispatch> WebBrowser::get_Parent() {
  if (!parent_) return nullptr;
  // parent_ is a plain pointer, null for the top-level browser and after Detach.
  return ComPtr<IDispatch>(static_cast<IWebBrowser2*>(parent_));
}

void WebBrowser::Quit() {
  if (window_) window_->RequestClose();
}

ComPtr<IConnectionPoint> WebBrowser::FindConnectionPoint(REFIID riid) {
  // Only DWebBrowserEvents2 is offered; each call returns the same connection point.
  if (riid != DIID_DWebBrowserEvents2) throw ComError(CONNECT_E_NOCONNECTION);
  return ComPtr<IConnectionPoint>(events_.Get());
}

HRESULT WebBrowser::QueryService(REFGUID service, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!window_) return E_FAIL;
  return window_->QueryService(service, riid, ppv);
}

void WebBrowser::SetDocument(ComPtr<BrowserDocument> doc, std::vector<ComPtr<WebBrowser>> frames,
                             std::vector<ComPtr<IUnknown>> embeddings) {
  // The old frames are detached and the old document torn down before replacement, so their
  // handlers are released while that document still exists.
  for (auto& f : frames_) f->Detach();
  if (document_) document_->Teardown();
  document_ = std::move(doc);
  frames_ = std::move(frames);
  // Embeddings are kept only with a new document; a null document drops them.
  if (document_) document_->SetEmbeddings(std::move(embeddings));
}

void WebBrowser::Detach() {
  for (auto& f : frames_) f->Detach();
  if (document_) document_->Teardown();
  // The pointers are cleared so calls from scripts still holding this object fail with E_FAIL.
  window_ = nullptr;
  parent_ = nullptr;
  pageWindow_ = nullptr;
}

void WebBrowser::Walk(const std::function<void(WebBrowser*)>& fn) {
  // keep holds this object alive even if fn releases it; the frame list is copied so fn may
  // replace frames without breaking the loop.
  ComPtr<WebBrowser> keep(this);
  fn(this);
  auto frames = frames_;
  for (auto& f : frames) f->Walk(fn);
}

}  // namespace host::browser
