// The browser helper object: one per browser window. It follows the
// browser's events, takes every completed document into its care, hooks the
// browser's top-level window and owns the window's annotation model.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "bar/barutil.h"
#include "helper/hook_relay.h"
#include "helper/hooker.h"
#include "helper/page_menu.h"
#include "marking/marking_side.h"
#include "model/my_doc.h"
#include "platform/browser.h"
#include "platform/com.h"
#include "platform/gdi.h"
#include "settings/margino_opts.h"

class TUnloadConnector;

class TMarker final : public ISubclassClient,
                      public IObjectWithSite,
                      public IDispatch,
                      public IDropTarget,
                      public ISupportErrorInfo,
                      public MarkingSide {
 public:
  // Makes a marker and answers the interface asked for (the class factory's work).
  static HRESULT Create(REFIID riid, void** ppv);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ISubclassClient
  WNDPROC GetOldWndProc() override { return toolbarOwnerWndProc; }
  void SetOldWndProc(WNDPROC proc) override { toolbarOwnerWndProc = proc; }
  WNDPROC MakeWndProc() override;
  HWND GetHookedWnd() override { return toolbarOwnerWindow_; }
  void SetHookedWnd(HWND hwnd) override { toolbarOwnerWindow_ = hwnd; }

  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(REFIID riid, void** ppv) override;

  // IDispatch: the browser's DWebBrowserEvents2.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

  // IDropTarget: the marker is never a drop target.
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }
  HRESULT DragOver(DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }
  HRESULT DragLeave() override { return E_NOTIMPL; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return E_NOTIMPL; }

  // ISupportErrorInfo: every interface the marker answers for may report errors.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // MarkerSide
  HWND toolbarOwnerWindow() override { return toolbarOwnerWindow_; }
  HWND barWnd() override { return barWnd_; }
  ComPtr<IWebBrowser2> webBrowser() override { return webBrowser_; }
  ComPtr<IWebBrowser2> findFrame(std::u16string_view address) override;
  ScreenOrigin documentScreenOrigin(IWebBrowser2* browser) override;
  void showNote(aNote& note) override;

  // MarkingSide
  myDoc* document() override { return currentDoc.get(); }
  bool barVisible() override { return barVisible_; }
  TextSelection textSelection() override;

  // Re-reads the language and the styles, remakes the note font and applies
  // the styles to every attached document.
  void reloadSettings();

  // The attached addresses compare without regard to letter case.
  bool isAttached(const std::string& address) const;
  void addAttached(const std::string& address) { attachedUrls.push_back(address); }
  void removeAttached(const std::string& address);

  // A connector of this marker comes or goes; a marker that goes first tells
  // its connectors, which then leave it alone.
  void connectorCreated(TUnloadConnector* connector);
  void connectorDestroyed(TUnloadConnector* connector);

  // What the page's connectors ask of the marker.
  // The browser's top-level frame window, hooked by the marker.
  HWND frameWindow() const { return frameWindow_; }
  // A context menu of the marker's is open (nested UI runs).
  bool menuOpen() const { return pageMenu_.open(); }
  // The browser is closing: its pages' events are going anyway.
  bool browserQuitting() const { return browserQuitting_; }
  // Which of the toolbar's pens are down.
  bool markerPen() const { return markerPen_; }
  bool notePen() const { return notePen_; }
  bool bothPens() const { return bothPens_; }
  // The marker's styles, applied to a document that arrived.
  void applyStyles(IHTMLDocument2* document) const;
  // The element the page's context menu was opened on.
  void setRightClickElement(ComPtr<IHTMLElement> element) {
    pageMenu_.setRightClickElement(std::move(element));
  }
  // A menu message of the page window, handed on by its hook.
  void pageMenuMessage(UINT msg, WPARAM param, LPARAM lParam) {
    pageMenu_.message(msg, param, lParam);
  }

 private:
  TMarker();
  ~TMarker();

  void initSiteState();
  HRESULT attach(IUnknown* newSite);
  void detach();
  // The model goes (a new site, or the marker's end): the pages it serves
  // leave its care and nothing points at it any more.
  void releaseModel();
  // The page window's hook no longer reaches this marker.
  void letGoOfDocumentHook();
  void onNavigateComplete(IDispatch* browser);
  void onDocumentComplete(IDispatch* browser);
  void hookDocumentWindow(IDispatch* browser);
  void firstDocumentSetup();
  // The toolbar's buttons and their commands (marker_commands.cpp).
  void addToolBtns();
  void toolbarCommand(WPARAM command);
  void ToggleMarkerPen();
  void ToggleNotePen();
  void ToggleBar();
  void OpenOnlineHelp();
  void SendByMail();
  void attachFrameDocuments(IWebBrowser2* browser);
  bool hasDocumentWindow(IWebBrowser2* browser);
  bool readAnnotationMeta(IWebBrowser2* browser);
  void attachDocument(IWebBrowser2* browser);
  LRESULT frameWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT toolbarOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool isTopLevel(IDispatch* browser) const;
  // The floating note window's window, if one is open.
  HWND popupWindow() const;

  // What a test reaches in the marker (a fault it stages).
  friend struct MarkerTestPeer;

  ComPtr<IUnknown> site;
  ComPtr<IShellBrowser> shellBrowser;
  ComPtr<IWebBrowser2> webBrowser_;
  ComPtr<IConnectionPoint> eventsPoint;
  DWORD eventsCookie = 0;
  HWND frameWindow_ = nullptr;
  WNDPROC frameWndProc = nullptr;
  WNDPROC frameStub = nullptr;
  HWND documentWindow = nullptr;
  HWND toolbarWindow = nullptr;
  HWND toolbarOwnerWindow_ = nullptr;
  WNDPROC toolbarOwnerWndProc = nullptr;
  WNDPROC toolbarOwnerStub = nullptr;
  std::vector<std::string> attachedUrls;
  std::unique_ptr<myDoc> currentDoc;
  myDoc* currentDocRef = nullptr;  // what MSG_DOCUMENT_ANNOTATIONS points at
  MarkerStyle markerStyle;
  MarkerStyle altMarkerStyle;
  NoteStyle noteStyle;
  HFONT noteFont = nullptr;
  std::int32_t languageBase = 20000;
  UINT settingsMessage = 0;
  bool barVisible_ = false;
  HWND barWnd_ = nullptr;
  bool topDocumentComplete = false;
  bool setupPending = true;
  bool hookPending = true;
  bool browserQuitting_ = false;
  bool markerPen_ = false;
  bool notePen_ = false;
  bool bothPens_ = false;
  PageMenu pageMenu_{*this, [this] { return frameWindow_; }};
  ComPtr<THooker> documentHook;

  std::atomic<ULONG> refs_{0};
  std::vector<TUnloadConnector*> connectors_;  // not owned
  // The stubs installed as frameStub and toolbarOwnerStub.
  std::unique_ptr<HookRelay> frameHook_;
  std::unique_ptr<HookRelay> toolbarOwnerHook_;
};
