// The browser helper object.
#include "helper/marker.h"

#include <algorithm>

#include "helper/button_menu.h"
#include "helper/com_server.h"
#include "helper/frame_enum.h"
#include "helper/thread_state.h"
#include "helper/toolbar_buttons.h"
#include "helper/unload_connector.h"
#include "marking/style_sheet.h"
#include "model/creation_defaults.h"
#include "notewindow/show_note.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/message_boxes.h"
#include "store/annotation_lines.h"
#include "store/annotation_reader.h"

namespace {

// Letters compare without regard to case, as the Western code page's letters
// fold: ASCII and the accented Latin-1 letters.
char16_t FoldLetter(char16_t c) {
  // A–Z and the Latin-1 capitals U+00C0 to U+00DE become lower case by adding 32; U+00D7, the
  // multiplication sign, lies in that range but has no small form, so it is kept. Example: U+00C9
  // 'É' becomes U+00E9 'é'.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<char16_t>(c + 32);
  return c;
}

bool SameAddress(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const std::u16string wa = AnsiToWide(a), wb = AnsiToWide(b);
  for (std::size_t i = 0; i < wa.size(); ++i)
    if (FoldLetter(wa[i]) != FoldLetter(wb[i])) return false;
  return true;
}

// The value of a VARIANT, following a by-reference VARIANT.
const VARIANT& Deref(const VARIANT& v) {
  // Only one level of reference is followed; a by-reference VARIANT with a null pointer is
  // returned as it is.
  if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) return *v.pvarVal;
  return v;
}

IDispatch* DispatchOf(const VARIANT& arg) {
  const VARIANT& v = Deref(arg);
  // A VT_UNKNOWN value is read through the same union member as a dispatch pointer; every other
  // type gives null, so the handlers see null for a missing or odd argument.
  return v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN ? v.pdispVal : nullptr;
}

ComPtr<IWebBrowser2> AsBrowser(IDispatch* d) {
  if (!d) return nullptr;
  // Null stays null; any other object answers only if it is a browser, so a non-browser also gives
  // null.
  return ComPtr<IDispatch>(d).Query<IWebBrowser2>();
}

std::string Ansi(const std::u16string& s) { return WideToAnsi(s); }

// A stored annotation file only sends the browser on to an address of the web or a file.
bool IsNavigableAddress(const std::u16string& address) {
  std::u16string lower;
  for (char16_t c : address) lower.push_back(c < 128 ? static_cast<char16_t>(std::tolower(c)) : c);
  // rfind with position 0 is a prefix test: a scheme found later in the address does not count.
  for (const char16_t* scheme : {u"http://", u"https://", u"ftp://", u"file:"})
    if (lower.rfind(scheme, 0) == 0) return true;
  return false;
}

// A received annotation file is opened from disk; in a page of the web the
// same METAs would let any site send the browser on and fill the model.
bool IsFileAddress(const std::u16string& address) {
  static constexpr std::u16string_view kScheme = u"file:";
  if (address.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char16_t c = address[i] >= u'A' && address[i] <= u'Z'
                           ? static_cast<char16_t>(address[i] + 32)
                           : address[i];
    if (c != kScheme[i]) return false;
  }
  return true;
}

}  // namespace

// The ComPtr holds the new marker while QueryInterface hands the caller its own reference; when no
// interface matches, nothing else holds the marker once the ComPtr lets go.
HRESULT TMarker::Create(REFIID riid, void** ppv) {
  ComPtr<TMarker> marker(new TMarker);
  return marker->QueryInterface(riid, ppv);
}

// The order matters: the object is counted first, OLE is initialised before any OLE use, and
// initSiteState builds the empty model. reloadSettings then runs with setupPending still true, so
// it only reads styles and makes the font without walking documents.
TMarker::TMarker() {
  ServerCounts::ObjectCreated();
  OleInitialize(nullptr);
  initSiteState();
  reloadSettings();
  PrepareToolbarButtons();
}

// Connectors and the document hook are told the marker is gone before the model is saved and
// freed. OleUninitialize balances the constructor's OleInitialize, and the server count drops
// last.
TMarker::~TMarker() {
  // Released without SetSite(null): no hook may stay bound to a freed marker.
  detach();
  for (TUnloadConnector* c : connectors_) c->markerGone();
  letGoOfDocumentHook();
  releaseModel();
  if (noteFont) DeleteObject(reinterpret_cast<HGDIOBJ>(noteFont));
  OleUninitialize();
  ServerCounts::ObjectDestroyed();
}

// IUnknown is always answered through the ISubclassClient base, so every query for it yields the
// same pointer. Each successful answer adds one reference for the caller.
HRESULT TMarker::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown)
    *ppv = static_cast<ISubclassClient*>(this);
  else if (riid == IObjectWithSite::kIID)
    *ppv = static_cast<IObjectWithSite*>(this);
  else if (riid == IID_IDispatch)
    *ppv = static_cast<IDispatch*>(this);
  else if (riid == IDropTarget::kIID)
    *ppv = static_cast<IDropTarget*>(this);
  else if (riid == IID_ISupportErrorInfo)
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The reference won by the probe goes with the ComPtr; the answer is S_OK exactly for the
// interfaces QueryInterface knows, S_FALSE for the rest.
HRESULT TMarker::InterfaceSupportsErrorInfo(REFIID riid) {
  ComPtr<IUnknown> answered;
  return QueryInterface(riid, answered.ReleaseAndGetVoidAddress()) == S_OK ? S_OK : S_FALSE;
}

ULONG TMarker::AddRef() { return ++refs_; }

// Only the local count is read after delete, so returning it is valid once the object is gone.
ULONG TMarker::Release() {
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

// When the thread's hover tracking points at this model, its timer is killed and the hover fields
// are cleared, so a later tick cannot reach the freed model. The popup closes, the toolbar
// receives a pointer to a null myDoc*, and unsaved pages are saved before reset.
void TMarker::releaseModel() {
  ThreadState& ts = CurrentThreadState();
  if (currentDoc && ts.hoverDoc == currentDoc.get()) {
    if (ts.hoverTimer) KillTimer(nullptr, ts.hoverTimer);
    ts.hoverTimer = 0;
    ts.hoverDoc = nullptr;
    ts.hoverMarker = nullptr;
    ts.hoverElement = nullptr;
  }
  if (currentDoc && currentDoc->popup) currentDoc->popup->close();
  // The bar lets go of the model's notes before they are freed with it.
  if (currentDoc) {
    myDoc* none = nullptr;
    SendIfWindow(toolbarOwnerWindow_, MSG_DOCUMENT_ANNOTATIONS, reinterpret_cast<LPARAM>(&none));
  }
  // Pages handed back by their connectors may have left annotations unsaved.
  if (currentDoc) currentDoc->saveUnsavedPages();
  currentDoc.reset();
}

// Both the constructor and attach use this. setupPending and hookPending start true, so the next
// top-level navigation hooks the windows again. releaseModel saves the old model before the new
// one replaces it, and currentDocRef follows because toolbar messages send its address.
void TMarker::initSiteState() {
  browserQuitting_ = barVisible_ = topDocumentComplete = false;
  markerPen_ = notePen_ = bothPens_ = false;
  setupPending = hookPending = true;
  attachedUrls.clear();
  releaseModel();
  currentDoc =
      std::make_unique<myDoc>(this, SystemCreationDefaults([this] { return languageBase; }));
  currentDocRef = currentDoc.get();
  // RegisterWindowMessage gives the same id for the same name throughout the session; a result of
  // 0 is ignored later by frameWindowProc.
  settingsMessage = RegisterWindowMessage(kSettingsChangedMessageName);
  site = nullptr;
  shellBrowser = nullptr;
  webBrowser_ = nullptr;
  eventsPoint = nullptr;
  eventsCookie = 0;
  // These handles and procedures are only cleared here; the hooks themselves are removed by
  // detach, which attach runs first.
  frameWindow_ = documentWindow = toolbarWindow = toolbarOwnerWindow_ = barWnd_ = nullptr;
  frameWndProc = frameStub = toolbarOwnerWndProc = toolbarOwnerStub = nullptr;
  letGoOfDocumentHook();
  pageMenu_.reset();
}

// The hook is told before the reference is dropped, so messages still reaching it no longer call
// into this marker.
void TMarker::letGoOfDocumentHook() {
  if (documentHook) documentHook->markerGone();
  documentHook = nullptr;
}

// A non-null site attaches and a null one detaches; an exception thrown while attaching gives
// E_FAIL, and one thrown while detaching gives S_OK.
HRESULT TMarker::SetSite(IUnknown* newSite) {
  try {
    if (newSite) return attach(newSite);
    detach();
  } catch (...) {
    return newSite ? E_FAIL : S_OK;
  }
  return S_OK;
}

HRESULT TMarker::attach(IUnknown* newSite) {
  // A new site while one is held: let go of the old one exactly as
  // SetSite(null) does, and hand the old pages back before their model goes.
  detach();
  // The loop runs over a copy, so a connector that removes itself from connectors_ during
  // leaveMarker does not disturb it.
  for (TUnloadConnector* c : std::vector<TUnloadConnector*>(connectors_)) c->leaveMarker();
  initSiteState();
  site = newSite;
  // The chain runs site → IServiceProvider → top-level browser → IShellBrowser and frame window,
  // then the site's own IWebBrowser2 and its DWebBrowserEvents2 point. A step that fails returns
  // E_FAIL with the site already stored; the next SetSite clears it.
  ComPtr<IServiceProvider> provider = site.Query<IServiceProvider>();
  if (!provider) return E_FAIL;
  ComPtr<IServiceProvider> top;
  if (FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IServiceProvider,
                                    top.ReleaseAndGetVoidAddress())) ||
      !top)
    return E_FAIL;
  if (FAILED(top->QueryService(IID_IShellBrowser, IID_IShellBrowser,
                               shellBrowser.ReleaseAndGetVoidAddress())) ||
      !shellBrowser) {
    ShowErrorBox(u"error 2");
    return E_FAIL;
  }
  ComPtr<IOleWindow> window = top.Query<IOleWindow>();
  if (!window) {
    ShowErrorBox(u"error 3");
    return E_FAIL;
  }
  HWND hwnd = nullptr;
  // hwnd starts null, so a GetWindow that fails leaves it null and attach fails.
  window->GetWindow(&hwnd);
  if (!hwnd) return E_FAIL;
  frameWindow_ = hwnd;
  webBrowser_ = site.Query<IWebBrowser2>();
  if (!webBrowser_) return E_FAIL;
  ComPtr<IConnectionPointContainer> container = webBrowser_.Query<IConnectionPointContainer>();
  if (!container) return E_FAIL;
  eventsPoint = container->FindConnectionPoint(DIID_DWebBrowserEvents2);
  if (!eventsPoint) return E_FAIL;
  // The answer of Advise is not examined: a cookie of 0 unadvises nothing later.
  try {
    // The sink passed is the ISubclassClient base, the same pointer that QueryInterface gives for
    // IUnknown.
    eventsCookie = eventsPoint->Advise(static_cast<ISubclassClient*>(this));
  } catch (const ComError&) {
    eventsCookie = 0;
  }
  return S_OK;
}

// The save comes first because the model is still present. frameStub is set only after
// firstDocumentSetup has hooked the frame, and Unhook takes over the relay.
void TMarker::detach() {
  // The window closes: annotations whose save failed get a last try.
  if (currentDoc) currentDoc->saveUnsavedPages();
  // A hook installed after ours keeps its place: the previous procedure goes
  // back only while our stub is on top.
  if (frameStub) {
    HookRelay::Unhook(std::move(frameHook_), frameWindow_, frameWndProc);
    frameStub = nullptr;
  }
  if (toolbarOwnerStub) {
    HookRelay::Unhook(std::move(toolbarOwnerHook_), toolbarOwnerWindow_, toolbarOwnerWndProc);
    toolbarOwnerStub = nullptr;
  }
  // Unadvise runs only for a real cookie; its errors are ignored, and the fields are cleared in
  // any case.
  if (eventsPoint && eventsCookie) {
    try {
      eventsPoint->Unadvise(eventsCookie);
    } catch (const ComError&) {
    }
  }
  eventsCookie = 0;
  eventsPoint = nullptr;
  shellBrowser = nullptr;
  webBrowser_ = nullptr;
  site = nullptr;
}

// *ppv is nulled first, so a caller sees null when there is no site or the query throws.
HRESULT TMarker::GetSite(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!site) return E_FAIL;
  try {
    return site->QueryInterface(riid, ppv);
  } catch (...) {
    return E_FAIL;
  }
}

// Events arrive by DISPID through Invoke, so no type information or name lookup is offered; out
// pointers are still zeroed.
HRESULT TMarker::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

HRESULT TMarker::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT TMarker::GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT TMarker::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) {
  // DISPID_NEWWINDOW2 passes this filter but has no case below and reaches the default.
  if (id != DISPID_DOWNLOADCOMPLETE && id != DISPID_NEWWINDOW2 && id != DISPID_NAVIGATECOMPLETE2 &&
      id != DISPID_ONQUIT && id != DISPID_DOCUMENTCOMPLETE)
    return DISP_E_MEMBERNOTFOUND;
  // The events stay alive while they run, whatever the handlers release.
  ComPtr<TMarker> self(this);
  try {
    // Parameter n of the event is at index count-1-n; named arguments override.
    const UINT count = params ? params->cArgs : 0;
    std::vector<UINT> table(count);
    for (UINT n = 0; n < count; ++n) table[n] = count - 1 - n;
    for (UINT j = 0; params && j < params->cNamedArgs; ++j) {
      DISPID named = params->rgdispidNamedArgs[j];
      if (named >= 0 && static_cast<UINT>(named) < count) table[static_cast<UINT>(named)] = j;
    }
    // arg is only called after count >= 2 has been checked, so table[n] stays in range.
    auto arg = [&](UINT n) -> const VARIANT& { return params->rgvarg[table[n]]; };
    switch (id) {
      case DISPID_DOWNLOADCOMPLETE:
        // A finished download walks the top browser and every embedded frame to attach documents
        // not yet attached.
        if (webBrowser_) attachFrameDocuments(webBrowser_.Get());
        break;
      case DISPID_NAVIGATECOMPLETE2:
        // The first parameter is the browser, top or frame, whose navigation ended.
        if (count >= 2) onNavigateComplete(DispatchOf(arg(0)));
        break;
      case DISPID_ONQUIT:
        browserQuitting_ = true;
        break;
      case DISPID_DOCUMENTCOMPLETE:
        if (count >= 2) onDocumentComplete(DispatchOf(arg(0)));
        break;
      default:
        break;
    }
  } catch (...) {
    // A failed event leaves the state as far as it got.
  }
  return S_OK;
}

bool TMarker::isTopLevel(IDispatch* browser) const {
  // This is a plain pointer comparison, so the event must deliver the very IDispatch pointer of
  // the top browser.
  return browser && webBrowser_ && browser == static_cast<IDispatch*>(webBrowser_.Get());
}

void TMarker::onNavigateComplete(IDispatch* browser) {
  // Clearing the flag stops attachFrameDocuments from attaching the top page until its
  // DocumentComplete arrives.
  if (isTopLevel(browser)) topDocumentComplete = false;
  ComPtr<IWebBrowser2> wb = AsBrowser(browser);
  if (wb && isTopLevel(browser) && hasDocumentWindow(wb.Get())) {
    topDocumentComplete = false;
    // Both steps are guarded by their pending flags, so each runs once per site.
    hookDocumentWindow(browser);
    firstDocumentSetup();
  }
}

void TMarker::hookDocumentWindow(IDispatch* browser) {
  ComPtr<IWebBrowser2> wb;
  try {
    wb = AsBrowser(browser);
  } catch (...) {
    ShowErrorBox(u"error 0");
    return;
  }
  // hookPending is cleared before the work, so a failure below is not retried until the next site.
  if (!hookPending || !wb) return;
  hookPending = false;
  ComPtr<IDispatch> document;
  try {
    document = wb->get_Document();
  } catch (...) {
    ShowErrorBox(u"error 1b");
    return;
  }
  if (!document) {
    ShowErrorBox(u"error 1a");
    return;
  }
  try {
    ComPtr<IOleWindow> window = document.Query<IOleWindow>();
    if (!window) {
      ShowErrorBox(u"error 2b");
      return;
    }
    HWND hwnd = nullptr;
    window->GetWindow(&hwnd);
    documentWindow = hwnd;
  } catch (...) {
    ShowErrorBox(u"error 2a");
  }
  // A hook is made only for a real window; documentWindow keeps the last value read, even when a
  // later step threw.
  if (IsWindow(documentWindow)) documentHook = THooker::Create(this, documentWindow);
}

void TMarker::firstDocumentSetup() {
  // The stub routes the frame's messages to frameWindowProc, and SetWindowProc returns the
  // procedure that every message is passed on to.
  if (!setupPending) return;
  setupPending = false;
  if (IsWindow(frameWindow_)) {
    frameHook_ = std::make_unique<HookRelay>(StubMethodOf<&TMarker::frameWindowProc>, this);
    frameStub = frameHook_->stub();
    frameWndProc = SetWindowProc(frameWindow_, frameStub);
  }
  addToolBtns();
}

void TMarker::onDocumentComplete(IDispatch* browser) {
  // The top flag is set before any check, so frames may attach from now on.
  if (isTopLevel(browser)) topDocumentComplete = true;
  ComPtr<IWebBrowser2> wb = AsBrowser(browser);
  if (!wb || !hasDocumentWindow(wb.Get())) return;
  // A browser still busy, such as a page still loading, is skipped; a later event attaches it.
  if (wb->get_Busy()) return;
  // A local annotation file is read and the browser is sent on to its base page, so it is never
  // attached itself.
  if (readAnnotationMeta(wb.Get())) return;
  // Each address is attached once, without regard to case, and the toolbar then receives the
  // address of currentDocRef.
  if (!isAttached(Ansi(wb->get_LocationURL()))) {
    attachDocument(wb.Get());
    SendIfWindow(toolbarOwnerWindow_, MSG_DOCUMENT_ANNOTATIONS,
                 reinterpret_cast<LPARAM>(&currentDocRef));
  }
}

// Creating the connector is the whole attach; this function keeps no reference to it.
void TMarker::attachDocument(IWebBrowser2* browser) { TUnloadConnector::Create(browser, this); }

// The walk recurses through each frame's embedded browsers. A browser is attached only after the
// top document completed and when it is not busy, so a download that ends earlier attaches nothing
// half-loaded.
void TMarker::attachFrameDocuments(IWebBrowser2* browser) {
  if (!hasDocumentWindow(browser)) return;
  ComPtr<IDispatch> document;
  try {
    document = browser->get_Document();
  } catch (...) {
    return;
  }
  if (!document) return;
  if (topDocumentComplete && !browser->get_Busy() && !isAttached(Ansi(browser->get_LocationURL())))
    attachDocument(browser);
  ComPtr<IOleContainer> container = document.Query<IOleContainer>();
  if (!container) {
    ShowInfoBox(u"Internal error 133");
    return;
  }
  ComPtr<IEnumUnknown> objects;
  try {
    objects = container->EnumObjects(OLECONTF_EMBEDDINGS);
  } catch (...) {
  }
  if (!objects) {
    ShowInfoBox(u"Internal error 134");
    return;
  }
  for (;;) {
    IUnknown* raw = nullptr;
    ULONG fetched = 0;
    if (objects->Next(1, &raw, &fetched) != S_OK) break;
    // Attach takes over the reference that Next handed out without adding another.
    ComPtr<IUnknown> object = ComPtr<IUnknown>::Attach(raw);
    if (!object) {
      ShowInfoBox(u"=nil");
      continue;
    }
    if (ComPtr<IWebBrowser2> frame = object.Query<IWebBrowser2>())
      attachFrameDocuments(frame.Get());
  }
}

// An empty address means no page yet. Otherwise the document must answer IOleWindow, and any
// exception gives false.
bool TMarker::hasDocumentWindow(IWebBrowser2* browser) {
  std::u16string address;
  try {
    address = browser->get_LocationURL();
    if (address.empty()) return false;
    ComPtr<IDispatch> document = browser->get_Document();
    if (!document) {
      ShowErrorBox(u"error 41a in " + address);
      return false;
    }
    try {
      return static_cast<bool>(document.Query<IOleWindow>());
    } catch (...) {
      ShowErrorBox(u"error 42a in " + address);
      return false;
    }
  } catch (...) {
    return false;
  }
}

// Only file: pages are read. Both META values must be present; a later META of the same name
// overwrites an earlier one, and names compare exactly, with case.
bool TMarker::readAnnotationMeta(IWebBrowser2* browser) {
  std::u16string info, base;
  ComPtr<IHTMLDocument3> document;
  try {
    ComPtr<IDispatch> page = browser->get_Document();
    ComPtr<IHTMLDocument2> ownAddress = page.Query<IHTMLDocument2>();
    if (!ownAddress || !IsFileAddress(ownAddress->get_URL())) return false;
    document = page.Query<IHTMLDocument3>();
    if (!document) return false;
    ComPtr<IEnumVARIANT> metas =
        document->getElementsByTagName(u"META")->get__newEnum().Query<IEnumVARIANT>();
    // Clear releases each item after its turn.
    for (VARIANT item; metas && metas->Next(1, &item, nullptr) == S_OK; item.Clear()) {
      if (item.vt != VT_DISPATCH || !item.pdispVal) continue;
      ComPtr<IHTMLMetaElement> meta = ComPtr<IDispatch>(item.pdispVal).Query<IHTMLMetaElement>();
      if (!meta) continue;
      std::u16string name = meta->get_name();
      if (name == u"supplementary info") info = meta->get_content();
      if (name == u"base document") base = meta->get_content();
    }
  } catch (...) {
    ShowErrorBox(u"internal error 8a: getting METAs");
  }
  if (info.empty() || base.empty() || !document) return false;
  // Anything but a web or file address is shown as an ordinary page.
  if (!IsNavigableAddress(base)) return false;
  // handled becomes true only when at least one HEAD was parsed into the current model and the
  // browser was sent on to base; true keeps onDocumentComplete from attaching the file.
  bool handled = false;
  try {
    ComPtr<IEnumVARIANT> heads =
        document->getElementsByTagName(u"HEAD")->get__newEnum().Query<IEnumVARIANT>();
    for (VARIANT item; heads && heads->Next(1, &item, nullptr) == S_OK; item.Clear()) {
      if (item.vt != VT_DISPATCH || !item.pdispVal) continue;
      ComPtr<IHTMLElement> head = ComPtr<IDispatch>(item.pdispVal).Query<IHTMLElement>();
      if (!head) continue;
      parseAnnotationLines(*currentDoc, AnnotationLines::FromText(Ansi(head->get_outerHTML())));
      browser->Stop();
      VARIANT flags = VARIANT::FromLong(34), target = VARIANT::FromLong(2), empty;
      browser->Navigate(base, flags, target, empty, empty);
      handled = true;
    }
  } catch (...) {
    ShowErrorBox(u"internal error 8b: getting METAs");
  }
  return handled;
}

ComPtr<IWebBrowser2> TMarker::findFrame(std::u16string_view address) {
  // Without a browser there is no frame to find, so the answer is null.
  return webBrowser_ ? frameEnum::findFrame(webBrowser_.Get(), address) : nullptr;
}

ScreenOrigin TMarker::documentScreenOrigin(IWebBrowser2* browser) {
  return frameEnum::documentScreenOrigin(browser);
}

TextSelection TMarker::textSelection() { return findTextSelection(webBrowser_.Get()); }

// The note window is given the bar, window and style state as they stand now.
void TMarker::showNote(aNote& note) {
  NoteShowing showing;
  showing.barVisible = barVisible_;
  showing.barWnd = barWnd_;
  showing.frameWindow = frameWindow_;
  showing.documentWindow = documentWindow;
  showing.noteColour = noteStyle.note;
  showing.noteFont = noteFont;
  ::showNote(note, showing);
}

void TMarker::reloadSettings() {
  languageBase = GetLanguageBase();
  // The language base is copied to the thread state, where other code on this thread reads it.
  CurrentThreadState().languageBase = languageBase;
  markerStyle = ReadMarkerStyle("TeMa");
  altMarkerStyle = ReadMarkerStyle("altTeMa");
  noteStyle = ReadNoteStyle("Annote");
  // The old font goes before the new one is made, so only one is held at a time.
  if (noteFont) DeleteObject(reinterpret_cast<HGDIOBJ>(noteFont));
  HDC screen = GetDC(nullptr);
  // Points are turned into pixels, and the negative value asks for character height. Example: 10
  // pt at 96 dpi gives -MulDiv(10, 96, 72) = -13.
  const int height = -MulDiv(noteStyle.fSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  noteFont = CreateFont(height, 0, 0, 0, noteStyle.fBold ? 700 : 400, noteStyle.fItalic, 0, 0, 0, 0,
                        0, 0, 0x30, noteStyle.fName);
  // Before the first setup nothing is attached yet, so only the styles and the font change.
  if (setupPending) return;
  // A copy of attachedUrls is walked; frames are found by address, and one that is missing or
  // fails is skipped.
  for (const std::string& address : std::vector<std::string>(attachedUrls)) {
    try {
      ComPtr<IWebBrowser2> frame = findFrame(AnsiToWide(address));
      if (!frame) continue;
      if (ComPtr<IHTMLDocument2> doc = frame->get_Document().Query<IHTMLDocument2>())
        applyStyles(doc.Get());
    } catch (...) {
      // One document that fails does not stop the others.
    }
  }
}

void TMarker::applyStyles(IHTMLDocument2* document) const {
  ApplyStyles(document, markerStyle, altMarkerStyle, noteStyle);
}

HWND TMarker::popupWindow() const {
  return currentDoc && currentDoc->popup ? currentDoc->popup->window() : nullptr;
}

bool TMarker::isAttached(const std::string& address) const {
  return std::any_of(attachedUrls.begin(), attachedUrls.end(),
                     [&](const std::string& a) { return SameAddress(a, address); });
}

// Only the first matching entry goes; an address added twice needs two removals.
void TMarker::removeAttached(const std::string& address) {
  auto it = std::find_if(attachedUrls.begin(), attachedUrls.end(),
                         [&](const std::string& a) { return SameAddress(a, address); });
  if (it != attachedUrls.end()) attachedUrls.erase(it);
}

void TMarker::connectorCreated(TUnloadConnector* c) { connectors_.push_back(c); }

void TMarker::connectorDestroyed(TUnloadConnector* c) {
  // Every copy of the pointer is erased; the connectors themselves are not owned.
  connectors_.erase(std::remove(connectors_.begin(), connectors_.end(), c), connectors_.end());
}

// The relay is owned by toolbarOwnerHook_, and its stub sends the owner window's messages to
// toolbarOwnerProc; the previous procedure arrives through SetOldWndProc.
WNDPROC TMarker::MakeWndProc() {
  toolbarOwnerHook_ = std::make_unique<HookRelay>(StubMethodOf<&TMarker::toolbarOwnerProc>, this);
  toolbarOwnerStub = toolbarOwnerHook_->stub();
  return toolbarOwnerStub;
}

LRESULT TMarker::toolbarOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The previous procedure is read at entry because a handler, such as WM_DESTROY, may clear
  // toolbarOwnerWndProc.
  WNDPROC previous = toolbarOwnerWndProc;
  try {
    switch (msg) {
      case MSG_BAR_SHOWN:
        barVisible_ = true;
        barWnd_ = reinterpret_cast<HWND>(lParam);
        // A bar just shown closes the floating popup and is handed the model.
        if (currentDoc && currentDoc->popup) currentDoc->popup->close();
        SendIfWindow(toolbarOwnerWindow_, MSG_DOCUMENT_ANNOTATIONS,
                     reinterpret_cast<LPARAM>(&currentDocRef));
        break;
      case MSG_BAR_HIDDEN:
        barVisible_ = false;
        break;
      case MSG_BAR_CLOSED:
        barVisible_ = false;
        barWnd_ = nullptr;
        break;
      case MSG_BAR_READY:
        barVisible_ = true;
        barWnd_ = reinterpret_cast<HWND>(lParam);
        break;
      case WM_NOTIFY: {
        // The browser answers first; the buttons' answer, if any, replaces it.
        ComPtr<TMarker> self(this);
        const LRESULT r = CallWindowProc(previous, hwnd, msg, wParam, lParam);
        LRESULT mine = -1;
        try {
          mine = HandleToolbarNotify(toolbarWindow, reinterpret_cast<const NMHDR*>(lParam),
                                     toolbarOwnerWindow_);
        } catch (...) {
        }
        return mine != -1 ? mine : r;
      }
      case WM_COMMAND: {
        ComPtr<TMarker> self(this);
        toolbarCommand(wParam);
        // The command may have let go of the hook: pass on through what was in place.
        return CallWindowProc(previous, hwnd, msg, wParam, lParam);
      }
      case WM_MENUSELECT:
        ShowMenuHelp(shellBrowser.Get(), LOWORD(wParam));
        break;
      case WM_DESTROY: {
        // The old procedure is put back before the relay is freed, then the message goes on to it
        // through previous.
        SetWindowProc(hwnd, toolbarOwnerWndProc);
        toolbarOwnerHook_.reset();
        toolbarOwnerStub = nullptr;
        LRESULT r = CallWindowProc(previous, hwnd, msg, wParam, lParam);
        toolbarOwnerWndProc = nullptr;
        return r;
      }
      default:
        break;
    }
  } catch (...) {
  }
  return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

LRESULT TMarker::frameWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = frameWndProc;
  try {
    // The registered settings message reloads the settings and is answered with 1 without being
    // passed on.
    if (msg == settingsMessage && settingsMessage != 0) {
      reloadSettings();
      return 1;
    }
    switch (msg) {
      case WM_DESTROY: {
        SetWindowProc(hwnd, frameWndProc);
        frameHook_.reset();
        frameStub = nullptr;
        return CallWindowProc(previous, hwnd, msg, wParam, lParam);
      }
      case WM_SIZE:
        // wParam 1 is SIZE_MINIMIZED: the popup is sent to the bottom and hidden.
        if (HWND popup = popupWindow(); popup && wParam == 1)
          SetWindowPos(popup, HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        // With the bar visible, the model is compacted and the note windows are laid out again.
        if (barVisible_) {
          currentDoc->compact();
          if (NoteWindow* w = currentDoc->nextNoteWindow(-1)) w->layout(-1, -1, -1, -1);
        }
        break;
      case WM_ACTIVATE:
        if (HWND popup = popupWindow()) {
          // An activation makes the popup topmost and shown; a deactivation while minimized hides
          // it; any other deactivation keeps it shown but no longer topmost.
          if (LOWORD(wParam) != 0)
            SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
          else if (HIWORD(wParam) != 0)
            SetWindowPos(popup, HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
          else
            SetWindowPos(popup, HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
        break;
      case WM_SETTEXT:
        // WM_SETTEXT goes to DefWindowProc, so the browser's previous procedure never sees it.
        return DefWindowProc(hwnd, msg, wParam, lParam);
      default:
        break;
    }
  } catch (...) {
    // The message is passed on whatever failed.
  }
  return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}
