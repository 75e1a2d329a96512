// The browser objects: one per window and per frame, their documents, events and embedded objects.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/com/ref_count.h"
#include "host/page/page.h"
#include "platform/browser.h"

namespace host::browser {

class BrowserWindow;
class WebBrowser;

// Counted object boilerplate for the browser's own COM objects.
#define BROWSER_REFCOUNT HOST_COM_REFCOUNT

#define BROWSER_NO_TYPEINFO                                                                       \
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
    return DISP_E_MEMBERNOTFOUND;                                                                 \
  }

// One DWebBrowserEvents2 connection point; sinks are held until Unadvise.
class EventConnection final : public IConnectionPoint {
  BROWSER_REFCOUNT
 public:
  IID GetConnectionInterface() override { return DIID_DWebBrowserEvents2; }
  DWORD Advise(IUnknown* sink) override;
  void Unadvise(DWORD cookie) override;

  // Calls every sink advised now, in the order they were advised. Positional
  // arguments go in reverse order, as the platform builds them.
  void Fire(DISPID id, std::vector<VARIANT> args);
  bool HasSinks() const { return !sinks_.empty(); }
  void Clear() { sinks_.clear(); }

 private:
  ~EventConnection() = default;
  void* Query(REFIID riid);
  struct Sink {
    DWORD cookie;
    ComPtr<IDispatch> dispatch;
  };
  std::vector<Sink> sinks_;
  DWORD nextCookie_ = 1;
};

// Enumerates a snapshot of objects one at a time.
class UnknownEnumerator final : public IEnumUnknown {
  BROWSER_REFCOUNT
 public:
  explicit UnknownEnumerator(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT Next(ULONG celt, IUnknown** out, ULONG* fetched) override;
  HRESULT Skip(ULONG celt) override;
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumUnknown** out) override;

 private:
  ~UnknownEnumerator() = default;
  void* Query(REFIID riid);
  std::vector<ComPtr<IUnknown>> items_;
  std::size_t pos_ = 0;
};

// What an OBJECT or EMBED element holds: an embedded object that is not a browser.
class EmbeddedObject final : public IDispatch {
  BROWSER_REFCOUNT
 public:
  explicit EmbeddedObject(std::u16string tag) : tag_(std::move(tag)) {}
  BROWSER_NO_TYPEINFO
  const std::u16string& tag() const { return tag_; }

 private:
  ~EmbeddedObject() = default;
  void* Query(REFIID riid);
  std::u16string tag_;
};

// The document as the browser hands it out: the page model's document, plus
// IOleContainer over the frames and embedded objects. The page model's own
// document object answers the page interfaces; this forwards them, and it
// answers the page model's private identifier with the inner object, so the
// host's own lookups still find it.
class BrowserDocument final : public IHTMLDocument2,
                              public IHTMLDocument3,
                              public IOleWindow,
                              public IOleContainer {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  explicit BrowserDocument(page::Page page) : page_(std::move(page)) {}
  BROWSER_NO_TYPEINFO

  page::Page& page() const { return page_; }
  // Frames (WebBrowser) and embedded objects, in document order.
  void SetEmbeddings(std::vector<ComPtr<IUnknown>> e) { embeddings_ = std::move(e); }

  ComPtr<IHTMLElement> get_body() override { return inner2()->get_body(); }
  // The document's window, whose handlers the browser also keeps track of.
  ComPtr<IHTMLWindow2> get_parentWindow() override;
  ComPtr<IHTMLSelectionObject> get_selection() override { return inner2()->get_selection(); }
  ComPtr<IHTMLStyleSheetsCollection> get_styleSheets() override {
    return inner2()->get_styleSheets();
  }
  ComPtr<IHTMLStyleSheet> createStyleSheet(const std::u16string& url, LONG index) override {
    return inner2()->createStyleSheet(url, index);
  }
  std::u16string get_title() override { return inner2()->get_title(); }
  std::u16string get_URL() override { return inner2()->get_URL(); }
  std::u16string get_charset() override { return inner2()->get_charset(); }
  ComPtr<IHTMLElementCollection> getElementsByTagName(const std::u16string& tag) override {
    return inner3()->getElementsByTagName(tag);
  }
  ComPtr<IHTMLElementCollection> getElementsByName(const std::u16string& name) override {
    return inner3()->getElementsByName(name);
  }
  ComPtr<IHTMLElement> getElementById(const std::u16string& id) override {
    return inner3()->getElementById(id);
  }
  ComPtr<IHTMLElement> get_documentElement() override { return inner3()->get_documentElement(); }
  bool attachEvent(const std::u16string& name, IDispatch* handler) override {
    return Attach(false, name, handler);
  }
  void detachEvent(const std::u16string& name, IDispatch* handler) override {
    Detach(false, name, handler);
  }
  HRESULT GetWindow(HWND* phwnd) override { return page_.object().GetWindow(phwnd); }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  ComPtr<IEnumUnknown> EnumObjects(DWORD flags) override;

  // Handlers attached through the browser's objects, of the document or its window.
  bool Attach(bool window, const std::u16string& name, IDispatch* handler);
  void Detach(bool window, const std::u16string& name, IDispatch* handler);
  // The document goes away: the handlers that were never detached are let go,
  // as the platform does when it destroys a document.
  void Teardown();

 private:
  ~BrowserDocument() = default;
  struct Handler {
    bool window;
    std::u16string name;
    ComPtr<IDispatch> handler;
  };
  std::vector<Handler> handlers_;
  void* Query(REFIID riid);
  IHTMLDocument2* inner2() const { return &page_.object(); }
  IHTMLDocument3* inner3() const { return &page_.object(); }
  mutable page::Page page_;
  std::vector<ComPtr<IUnknown>> embeddings_;
  std::atomic<ULONG> refs_{0};
};

// A web-browser object: the window's top-level one, or a frame's.
class WebBrowser final : public IWebBrowser2,
                         public IConnectionPointContainer,
                         public IServiceProvider {
  BROWSER_REFCOUNT
 public:
  WebBrowser(BrowserWindow* window, WebBrowser* parent, std::u16string name);
  BROWSER_NO_TYPEINFO

  // IWebBrowser2
  ComPtr<IDispatch> get_Document() override;
  std::u16string get_LocationURL() override;
  std::u16string get_LocationName() override;
  bool get_Busy() override;
  void Navigate(const std::u16string& url, const VARIANT& flags, const VARIANT& target,
                const VARIANT& postData, const VARIANT& headers) override;
  void Refresh() override;
  void Stop() override;
  void ShowBrowserBar(const VARIANT& clsid, const VARIANT& show, const VARIANT& size) override;
  ComPtr<IDispatch> get_Parent() override;
  void Quit() override;
  // IConnectionPointContainer
  ComPtr<IConnectionPoint> FindConnectionPoint(REFIID riid) override;
  // IServiceProvider
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override;

  // The browser's own side.
  BrowserWindow* window() const { return window_; }
  WebBrowser* parent() const { return parent_; }
  const std::u16string& name() const { return name_; }
  EventConnection& events() { return *events_; }
  ComPtr<BrowserDocument> document() const { return document_; }
  const std::vector<ComPtr<WebBrowser>>& frames() const { return frames_; }
  std::string url() const { return url_; }
  void SetUrl(std::string url) { url_ = std::move(url); }
  void SetBusy(bool busy) { busy_ = busy; }
  // Replaces the document; the frames and embedded objects come from `frames`.
  void SetDocument(ComPtr<BrowserDocument> doc, std::vector<ComPtr<WebBrowser>> frames,
                   std::vector<ComPtr<IUnknown>> embeddings);
  HWND pageWindow() const { return pageWindow_; }
  void SetPageWindow(HWND h) { pageWindow_ = h; }
  // Cuts the ties to the window (at close), for this object and its frames.
  void Detach();
  // This object and its frames, depth first, parents before their frames.
  void Walk(const std::function<void(WebBrowser*)>& fn);

 private:
  ~WebBrowser();
  void* Query(REFIID riid);
  BrowserWindow* window_;
  WebBrowser* parent_;
  std::u16string name_;
  ComPtr<EventConnection> events_;
  ComPtr<BrowserDocument> document_;
  std::vector<ComPtr<WebBrowser>> frames_;
  std::string url_;
  bool busy_ = false;
  HWND pageWindow_ = nullptr;
};

// Text helpers at the browser's edges.
std::string Utf8(std::u16string_view s);
std::u16string Utf16(std::string_view s);

}  // namespace host::browser
