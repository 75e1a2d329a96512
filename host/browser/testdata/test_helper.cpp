// A small COM server for the browser's tests: a helper object and an explorer bar that record their
// calls.
#include <atomic>
#include <fstream>
#include <string>

#include "host/browser/transcript.h"
#include "host/win/utf8.h"
#include "platform/browser.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// This module serves three classes: the helper, a helper that refuses its site, and the explorer
// bar. DllGetClassObject and CreateInstance tell them apart by these values.
constexpr CLSID kHelper = MakeGuid("{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B20}");
constexpr CLSID kRefusing = MakeGuid("{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B21}");
constexpr CLSID kBand = MakeGuid("{5A1C0B7E-2D43-4E6F-9A81-3C5D7E9F1B22}");

// Counts the live objects of every class built on Counted, which covers helpers, bands and page
// hooks. DllCanUnloadNow answers yes only when it is zero.
std::atomic<int> gLive{0};

// Each line goes into the session transcript with a "  [test] " prefix, which sets the helper's
// lines apart from the browser's.
void Log(const std::string& s) { host::browser::Transcript("  [test] " + s); }
std::string U8(std::u16string_view s) { return host::win::Utf16ToUtf8(s); }

// Shared reference counting for the COM classes here, which also keeps the live count. The count
// starts at zero, so the first AddRef brings it to one. The last Release deletes the object as
// Self.
template <class Self>
class Counted {
 public:
  Counted() { ++gLive; }
  virtual ~Counted() { --gLive; }
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl(Self* self) {
    ULONG r = --refs_;
    // r is a local copy, so returning it after the delete does not read the freed object.
    if (r == 0) delete self;
    return r;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

// Names the browser object of an event: the top one or a frame, and its address.
std::string Describe(IUnknown* browser, IWebBrowser2* top) {
  ComPtr<IWebBrowser2> b;
  if (browser) browser->QueryInterface(IWebBrowser2::kIID, b.ReleaseAndGetVoidAddress());
  if (!b) return "(not a browser)";
  std::string who = b.Get() == top ? "top" : "frame";
  return who + " " + U8(b->get_LocationURL());
}

// The address argument may be a reference to a VARIANT rather than the value itself. The result
// says which, so the transcript shows how the browser passed it.
std::string UrlArg(const VARIANT& v) {
  const VARIANT* p = &v;
  std::string kind = "value";
  if (p->vt == (VT_BYREF | VT_VARIANT)) {
    kind = "by reference";
    p = p->pvarVal;
  }
  // A null reference or a value that is not a string gives "(no text)" instead of a read of
  // bstrVal.
  if (!p || p->vt != VT_BSTR) return "(no text)";
  return U8(p->bstrVal) + " (" + kind + ")";
}

// Ctrl+Y asks, then writes the selected text to a file in the documents folder.
void MarkSelection(DISPPARAMS* p) {
  ComPtr<IHTMLEventObj> e;
  // rgvarg[0] is the event object. Any step of the chain from there to the text range may yield
  // null, and the marked text is then empty.
  p->rgvarg[0].pdispVal->QueryInterface(IHTMLEventObj::kIID, e.ReleaseAndGetVoidAddress());
  auto src = e ? e->get_srcElement() : nullptr;
  auto doc = src ? src->get_document().Query<IHTMLDocument2>() : nullptr;
  auto sel = doc ? doc->get_selection() : nullptr;
  auto range = sel ? sel->createRange().Query<IHTMLTxtRange>() : nullptr;
  std::string text = range ? U8(range->get_text()) : std::string();
  // The text is read before the box is shown, so it is the selection at the moment of the key
  // press. Any answer other than OK writes nothing.
  if (MessageBox(nullptr, u"Mark the selection?", u"Information",
                 MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  HKEY k = nullptr;
  std::string docs;
  // The documents folder comes from the Personal value under Shell Folders. Trailing NULs of the
  // stored string are stripped before the folder is used.
  if (RegOpenKeyEx(HKEY_CURRENT_USER,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                   KEY_READ, &k) == ERROR_SUCCESS) {
    DWORD type = 0;
    RegQueryValueEx(k, "Personal", &type, &docs);
    RegCloseKey(k);
  }
  while (!docs.empty() && docs.back() == '\0') docs.pop_back();
  // When the value is missing or empty, no file is written.
  if (docs.empty()) return;
  CreateDirectory(JoinPath(docs, "Marginos"));
  // The file is opened for appending, so each mark adds one line to Marginos/marks.txt.
  std::ofstream out(JoinPath(JoinPath(docs, "Marginos"), "marks.txt"), std::ios::app);
  out << text << "\n";
}

// The handler that attachEvent calls for a document's page events. It logs each event together
// with the page address it was made for. Its destructor is private, so it can only be deleted
// through Release.
class UnloadSink final : public IDispatch {
 public:
  explicit UnloadSink(std::string url) : url_(std::move(url)) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // The type stays "?" unless the first argument is an event object. Every event except unload
    // also gets its source tag, button, key code and held modifiers, for example "keypress on BODY
    // button 0 key 25 ctrl".
    std::string type = "?";
    if (p && p->cArgs > 0 && p->rgvarg[0].vt == VT_DISPATCH && p->rgvarg[0].pdispVal) {
      ComPtr<IHTMLEventObj> e;
      p->rgvarg[0].pdispVal->QueryInterface(IHTMLEventObj::kIID, e.ReleaseAndGetVoidAddress());
      if (e) {
        type = U8(e->get_type());
        if (type != "unload") {
          auto src = e->get_srcElement();
          type += " on " + (src ? U8(src->get_tagName()) : std::string("nothing")) + " button " +
                  std::to_string(e->get_button()) + " key " + std::to_string(e->get_keyCode()) +
                  (e->get_ctrlKey() ? " ctrl" : "") + (e->get_altKey() ? " alt" : "") +
                  (e->get_shiftKey() ? " shift" : "");
        }
      }
    }
    Log("page event " + type + " in " + url_);
    // The modifiers follow the key code directly, so "key 25 ctrl" matches only a key press with
    // code 25 while Ctrl is held. The leading space keeps codes such as 125 from matching.
    if (type.rfind("keypress", 0) == 0 && type.find("key 25 ctrl") != std::string::npos)
      MarkSelection(p);
    return S_OK;
  }

 private:
  ~UnloadSink() = default;
  std::atomic<ULONG> refs_{0};
  std::string url_;
};

// A browser helper object. On SetSite it reaches the top-level browser, logs its frame and toolbar
// windows, and advises itself on the browser's event connection point. Invoke then logs navigation
// events, hooks the page window and attaches page-event sinks. With refuse_ set, SetSite returns
// E_FAIL for any non-null site.
class Helper final : public IObjectWithSite, public IDispatch, Counted<Helper> {
 public:
  explicit Helper(bool refuse) : refuse_(refuse) {}
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(this); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown maps to the IObjectWithSite base, so every query for IUnknown returns the same
    // pointer.
    if (riid == IID_IUnknown || riid == IObjectWithSite::kIID)
      *ppv = static_cast<IObjectWithSite*>(this);
    else if (riid == IID_IDispatch)
      *ppv = static_cast<IDispatch*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ~Helper() override { Log("helper released"); }

  HRESULT SetSite(IUnknown* site) override {
    // A null site detaches the helper: the advise is undone if one was made, and the connection
    // point and browser are dropped.
    if (!site) {
      Log("SetSite(null)");
      if (point_ && cookie_) point_->Unadvise(cookie_);
      point_ = nullptr;
      browser_ = nullptr;
      return S_OK;
    }
    if (refuse_) {
      Log("SetSite refused");
      return E_FAIL;
    }
    // A ComError thrown in any step below is logged and turned into E_FAIL.
    try {
      ComPtr<IServiceProvider> sp;
      site->QueryInterface(IServiceProvider::kIID, sp.ReleaseAndGetVoidAddress());
      ComPtr<IServiceProvider> topSp;
      // The site's service provider leads to the top-level browser. That browser provides the
      // shell browser and the frame window logged below.
      sp->QueryService(SID_STopLevelBrowser, IServiceProvider::kIID,
                       topSp.ReleaseAndGetVoidAddress());
      ComPtr<IShellBrowser> shell;
      topSp->QueryService(IID_IShellBrowser, IID_IShellBrowser, shell.ReleaseAndGetVoidAddress());
      auto win = topSp.Query<IOleWindow>();
      HWND frame = nullptr;
      win->GetWindow(&frame);
      HWND toolbar = shell->GetControlWindow(FCW_TOOLBAR);
      Log("SetSite: frame window " + GetClassName(frame) + ", toolbar " +
          (toolbar ? GetClassName(toolbar) : std::string("none")) + " owned by " +
          (toolbar ? GetClassName(GetParent(toolbar)) : std::string("none")));
      shell->SetStatusTextSB(u"test helper attached");
      // The site itself is the browser whose events are advised. browser_ also answers GetSite and
      // tells the top document from frames in Describe.
      site->QueryInterface(IWebBrowser2::kIID, browser_.ReleaseAndGetVoidAddress());
      auto cpc = browser_.Query<IConnectionPointContainer>();
      point_ = cpc->FindConnectionPoint(DIID_DWebBrowserEvents2);
      // Advise is given the IDispatch base, so the browser's event calls arrive at Invoke below.
      cookie_ = point_->Advise(static_cast<IDispatch*>(this));
    } catch (const ComError& e) {
      Log(std::string("SetSite failed: ") + e.what());
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT GetSite(REFIID riid, void** ppv) override {
    if (!browser_) return E_FAIL;
    return browser_->QueryInterface(riid, ppv);
  }

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    try {
      // DISPPARAMS holds arguments in reverse order, so the first event argument, the browser
      // object, is the last element. With fewer than two arguments, or a value that is not a
      // dispatch pointer, who is null.
      IUnknown* who = p && p->cArgs >= 2 && p->rgvarg[p->cArgs - 1].vt == VT_DISPATCH
                          ? p->rgvarg[p->cArgs - 1].pdispVal
                          : nullptr;
      switch (id) {
        case DISPID_NAVIGATECOMPLETE2:
          Log("NavigateComplete2 " + Describe(who, browser_.Get()) + ", address " +
              UrlArg(p->rgvarg[0]) + ", busy " + (browser_->get_Busy() ? "yes" : "no"));
          // HookPage ignores frames and acts only on the first top-level navigation.
          HookPage(who);
          break;
        case DISPID_DOCUMENTCOMPLETE:
          Log("DocumentComplete " + Describe(who, browser_.Get()) + ", busy " +
              (browser_->get_Busy() ? "yes" : "no"));
          Attach(who);
          break;
        case DISPID_DOWNLOADCOMPLETE:
          Log("DownloadComplete (" + std::to_string(p ? p->cArgs : 0) + " arguments)");
          break;
        case DISPID_NEWWINDOW2:
          Log("NewWindow2");
          break;
        case DISPID_ONQUIT:
          Log("OnQuit");
          break;
        default:
          return DISP_E_MEMBERNOTFOUND;
      }
    } catch (const ComError& e) {
      Log(std::string("event failed: ") + e.what());
    }
    return S_OK;
  }

 private:
  // Lists the document's embedded objects and listens to its page events.
  void Attach(IUnknown* who) {
    ComPtr<IWebBrowser2> b;
    who->QueryInterface(IWebBrowser2::kIID, b.ReleaseAndGetVoidAddress());
    auto doc = b->get_Document();
    auto container = doc.Query<IOleContainer>();
    if (!container) {
      Log("  no IOleContainer");
      return;
    }
    // Each embedded object is listed either as "browser" with its address, when it offers
    // IWebBrowser2, or as "embedded object".
    auto e = container->EnumObjects(OLECONTF_EMBEDDINGS);
    std::string list;
    for (;;) {
      IUnknown* u = nullptr;
      ULONG n = 0;
      if (e->Next(1, &u, &n) != S_OK) break;
      ComPtr<IUnknown> obj = ComPtr<IUnknown>::Attach(u);
      ComPtr<IWebBrowser2> f;
      obj->QueryInterface(IWebBrowser2::kIID, f.ReleaseAndGetVoidAddress());
      list += list.empty() ? "" : ", ";
      list += f ? "browser " + U8(f->get_LocationURL()) : std::string("embedded object");
    }
    Log("  embeddings: " + (list.empty() ? std::string("none") : list));
    auto d2 = doc.Query<IHTMLDocument2>();
    auto d3 = doc.Query<IHTMLDocument3>();
    // One sink serves all four events. onunload and onscroll go on the page window, onkeypress and
    // onmouseup on the document. The sink keeps the document's address as it was at attach time.
    ComPtr<IDispatch> sink(new UnloadSink(U8(b->get_LocationURL())));
    if (auto w3 = d2->get_parentWindow().template Query<IHTMLWindow3>()) {
      w3->attachEvent(u"onunload", sink.Get());
      w3->attachEvent(u"onscroll", sink.Get());
    }
    d3->attachEvent(u"onkeypress", sink.Get());
    d3->attachEvent(u"onmouseup", sink.Get());
  }

  // The page window of the first top-level document, with the menu messages it gets.
  void HookPage(IUnknown* who) {
    // A direct IUnknown comparison handles the common case. When the pointers differ, the
    // IWebBrowser2 pointers are compared instead, so only the helper's own top browser is hooked.
    if (hooked_ || who != static_cast<IUnknown*>(static_cast<IDispatch*>(browser_.Get()))) {
      if (hooked_ || !browser_) return;
      ComPtr<IWebBrowser2> b;
      who->QueryInterface(IWebBrowser2::kIID, b.ReleaseAndGetVoidAddress());
      if (b.Get() != browser_.Get()) return;
    }
    auto doc = browser_->get_Document();
    auto ow = doc.Query<IOleWindow>();
    HWND h = nullptr;
    if (!ow || FAILED(ow->GetWindow(&h)) || !h) return;
    // hooked_ is set only once a page window was found. A document without one therefore leaves a
    // later navigation free to try again.
    hooked_ = true;
    // The hook lives with the window, not with the helper.
    auto* hook = new PageHook;
    hook->binding.object = hook;
    hook->binding.method = &Helper::PageProc;
    // The stub is a window procedure that hands messages to PageProc with the hook as self. The
    // old procedure is kept so that every message can be passed on.
    hook->stub = BindWndProc(&hook->binding);
    hook->old = SetWindowProc(h, hook->stub);
    Log("page window " + GetClassName(h) + " hooked");
  }

  // A page hook uses Counted only for the live count; WM_DESTROY deletes it directly. While a
  // hooked window exists, DllCanUnloadNow answers no.
  struct PageHook : Counted<PageHook> {
    WndProcBinding binding;
    WNDPROC stub = nullptr, old = nullptr;
  };

  static LRESULT PageProc(void* self, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* me = static_cast<PageHook*>(self);
    // old is copied first because WM_DESTROY deletes the hook, and the message must still reach
    // the old procedure.
    WNDPROC old = me->old;
    switch (msg) {
      case WM_INITMENUPOPUP:
        Log("page window: WM_INITMENUPOPUP");
        break;
      case WM_MENUSELECT:
        Log("page window: WM_MENUSELECT " + std::to_string(LOWORD(wp)));
        break;
      case WM_UNINITMENUPOPUP:
        Log("page window: WM_UNINITMENUPOPUP");
        break;
      case WM_NCHITTEST:
        Log("page window: WM_NCHITTEST");
        break;
      case WM_COMMAND:
        Log("page window: WM_COMMAND " + std::to_string(LOWORD(wp)));
        break;
      case WM_DESTROY: {
        // The old procedure is restored and the stub freed before the hook is deleted, so later
        // messages go straight to the old procedure.
        SetWindowProc(h, old);
        UnbindWndProc(me->stub);
        delete me;
        Log("page window unhooked");
        break;
      }
      default:
        break;
    }
    // Every message, the logged ones included, goes on unchanged to the old procedure.
    return CallWindowProc(old, h, msg, wp, lp);
  }

  bool refuse_;
  ComPtr<IWebBrowser2> browser_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  bool hooked_ = false;
};

// An explorer bar. On SetSite it creates a STATIC child window the size of the site's window and
// logs what the site offers. ShowDW shows and hides that window, CloseDW destroys it, and
// UIActivateIO reports focus changes to the input site.
class Band final : public IDeskBand, public IObjectWithSite, public IInputObject, Counted<Band> {
 public:
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(this); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IDeskBand derives from IDockingWindow, which derives from IOleWindow, so the IDeskBand
    // pointer answers all three.
    if (riid == IID_IUnknown || riid == IDeskBand::kIID || riid == IDockingWindow::kIID ||
        riid == IOleWindow::kIID)
      *ppv = static_cast<IDeskBand*>(this);
    else if (riid == IObjectWithSite::kIID)
      *ppv = static_cast<IObjectWithSite*>(this);
    else if (riid == IInputObject::kIID)
      *ppv = static_cast<IInputObject*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ~Band() override { Log("band released"); }
  HRESULT GetWindow(HWND* h) override {
    *h = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT ShowDW(BOOL show) override {
    Log(std::string("band ShowDW(") + (show ? "true" : "false") + ")");
    ShowWindow(window_, show ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  HRESULT CloseDW(DWORD) override {
    Log("band CloseDW");
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  HRESULT ResizeBorderDW(const RECT*, IUnknown*, BOOL) override { return E_NOTIMPL; }
  // Fills in the minimum size and the title. The background colour bit is cleared from the mask,
  // so the host does not take a colour from this band.
  HRESULT GetBandInfo(DWORD id, DWORD mode, DESKBANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    Log("band GetBandInfo(" + std::to_string(id) + ", " + std::to_string(mode) + ", mask " +
        std::to_string(info->dwMask) + ")");
    info->ptMinSize = {100, 200};
    std::u16string title = u"Test Bar";
    for (std::size_t i = 0; i < title.size(); ++i) info->wszTitle[i] = title[i];
    info->dwMask &= ~DBIM_BKCOLOR;
    return S_OK;
  }
  HRESULT SetSite(IUnknown* site) override {
    if (!site) {
      Log("band SetSite(null)");
      input_ = nullptr;
      return S_OK;
    }
    ComPtr<IOleWindow> ow;
    site->QueryInterface(IOleWindow::kIID, ow.ReleaseAndGetVoidAddress());
    site->QueryInterface(IInputObjectSite::kIID, input_.ReleaseAndGetVoidAddress());
    ComPtr<IServiceProvider> sp;
    site->QueryInterface(IServiceProvider::kIID, sp.ReleaseAndGetVoidAddress());
    HWND parent = nullptr;
    if (ow) ow->GetWindow(&parent);
    RECT r{};
    // The child window takes the parent's client size, which the log line reports as width x
    // height.
    GetClientRect(parent, &r);
    window_ = CreateWindowEx(0, "STATIC", "Test Bar", WS_CHILD, 0, 0, r.right, r.bottom, parent,
                             nullptr, nullptr, nullptr);
    Log("band SetSite: site window " + GetClassName(parent) + " " + std::to_string(r.right) + "x" +
        std::to_string(r.bottom) + ", services " + (sp ? "yes" : "no") + ", input site " +
        (input_ ? "yes" : "no"));
    // SetSite fails when the window could not be created.
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT GetSite(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_FAIL;
  }
  HRESULT UIActivateIO(BOOL activate, MSG*) override {
    Log(std::string("band UIActivateIO(") + (activate ? "true" : "false") + ")");
    // Focus changes go to the input site with the IDeskBand pointer as the object.
    if (input_) input_->OnFocusChangeIS(static_cast<IDeskBand*>(this), activate);
    return S_OK;
  }
  HRESULT HasFocusIO() override { return S_FALSE; }
  HRESULT TranslateAcceleratorIO(MSG*) override { return S_FALSE; }

 private:
  HWND window_ = nullptr;
  ComPtr<IInputObjectSite> input_;
};

// A class factory for one CLSID. All three factories are static objects, so AddRef and Release
// return fixed counts and never delete.
class Factory final : public IClassFactory {
 public:
  explicit Factory(CLSID c) : clsid_(c) {}
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IClassFactory::kIID) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    ComPtr<IUnknown> obj;
    // The band's CLSID makes a Band. Any other CLSID makes a Helper, which refuses its site only
    // for the refusing CLSID.
    if (clsid_ == kBand)
      obj = ComPtr<IUnknown>(static_cast<IDeskBand*>(new Band));
    else
      obj = ComPtr<IUnknown>(static_cast<IObjectWithSite*>(new Helper(clsid_ == kRefusing)));
    Log("CreateInstance " + GuidToString(clsid_));
    return obj->QueryInterface(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  CLSID clsid_;
};

Factory gHelperFactory(kHelper), gRefusingFactory(kRefusing), gBandFactory(kBand);

// Creates the key and sets one value. An empty name with REG_NONE only creates the key, which is
// how the marker keys below are made.
bool SetKey(HKEY root, const std::string& key, const std::string& name, DWORD type,
            const std::string& value) {
  HKEY k = nullptr;
  if (RegCreateKeyEx(root, key, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return false;
  bool ok = name.empty() && type == REG_NONE ? true
                                             : RegSetValueEx(k, name, type, value) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

// The file of the module that contains this function, which registration writes as the
// InprocServer32 path.
std::string SelfPath() {
  return GetModuleFileName(GetModuleHandleFromAddress(reinterpret_cast<const void*>(&SelfPath)));
}

}  // namespace

extern "C" {

// Only the three known CLSIDs get a factory. Any other CLSID gets CLASS_E_CLASSNOTAVAILABLE and a
// null pointer.
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                 void** ppv) {
  Factory* f = clsid == kHelper     ? &gHelperFactory
               : clsid == kRefusing ? &gRefusingFactory
               : clsid == kBand     ? &gBandFactory
                                    : nullptr;
  if (!f) {
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return f->QueryInterface(riid, ppv);
}

// Unloading is allowed only while no helper, band or page hook is alive.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  HRESULT hr = gLive == 0 ? S_OK : S_FALSE;
  Log(std::string("DllCanUnloadNow: ") + (hr == S_OK ? "yes" : "no"));
  return hr;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  std::string self = SelfPath();
  // After the first failed write ok stays false, and && skips every later write.
  bool ok = true;
  // The refusing class is registered but not listed as a helper object.
  for (CLSID c : {kHelper, kRefusing, kBand}) {
    // Under CLSID, each class gets its display name, this library's path and the Apartment
    // threading model.
    std::string k = "CLSID\\" + GuidToString(c);
    ok = ok && SetKey(HKEY_CLASSES_ROOT, k, "", REG_SZ, c == kBand ? "Test Bar" : "Test helper");
    ok = ok && SetKey(HKEY_CLASSES_ROOT, k + "\\InprocServer32", "", REG_SZ, self);
    ok = ok &&
         SetKey(HKEY_CLASSES_ROOT, k + "\\InprocServer32", "ThreadingModel", REG_SZ, "Apartment");
  }
  // A key with no value under the helper objects key is enough to list the plain helper.
  ok = ok && SetKey(HKEY_LOCAL_MACHINE,
                    std::string(kBrowserHelperObjectsKey) + "\\" + GuidToString(kHelper), "",
                    REG_NONE, "");
  // Files the band under the info band category.
  ok = ok && SetKey(HKEY_CLASSES_ROOT,
                    "CLSID\\" + GuidToString(kBand) + "\\Implemented Categories\\" +
                        GuidToString(CATID_InfoBand),
                    "", REG_NONE, "");
  // The explicit length keeps the embedded zero bytes, so the whole 8-byte binary value is
  // written.
  ok = ok && SetKey(HKEY_LOCAL_MACHINE, std::string(kExplorerBarsKey) + "\\" + GuidToString(kBand),
                    "BarSize", REG_BINARY, std::string("\xC8\0\0\0\0\0\0\0", 8));
  return ok ? S_OK : E_FAIL;
}

// Removes the keys that DllRegisterServer writes. Failures are ignored, and S_OK is always
// returned.
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  for (CLSID c : {kHelper, kRefusing, kBand})
    RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(c));
  RegDeleteTree(HKEY_LOCAL_MACHINE,
                std::string(kBrowserHelperObjectsKey) + "\\" + GuidToString(kHelper));
  RegDeleteTree(HKEY_LOCAL_MACHINE, std::string(kExplorerBarsKey) + "\\" + GuidToString(kBand));
  return S_OK;
}

}  // extern "C"
