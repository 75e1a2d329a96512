// Ties one loaded document to its window's marker: loads and restores the
// page's annotations, turns the page's events into commands, and saves the
// annotations when the page unloads.
#pragma once

#include <atomic>
#include <string>

#include "platform/browser.h"
#include "platform/com.h"
#include "platform/page.h"

class TMarker;

class TUnloadConnector final : public IDispatch {
 public:
  // Made for a document that is complete and not yet attached; it keeps
  // itself alive until the page unloads.
  static void Create(IWebBrowser2* browser, TMarker* marker);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  // Every subscribed event of the page arrives here with its event object first.
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

  // The marker is going away: the connector stops using it.
  void markerGone() { marker_ = nullptr; }
  // The marker takes a new site and a new model: the page leaves its care
  // now, as at an unload, and the connector stops using it.
  void leaveMarker();

  // Connectors alive on any thread.
  static int LiveCount() { return live_; }

 private:
  TUnloadConnector(IWebBrowser2* browser, TMarker* marker);
  ~TUnloadConnector();

  void start();
  void setUp();
  void abandonSetUp();
  void attachEvents(IHTMLDocument2* document);
  void onMouseUp(IHTMLEventObj* event);
  void onKeyPress(IHTMLEventObj* event);
  void onMouseOver(IHTMLEventObj* event);
  void onMouseOut(IHTMLEventObj* event);
  void onScroll();
  void onUnload();
  void detachAndSave();
  void detachEvents();

  std::atomic<ULONG> refs_{0};
  ComPtr<IWebBrowser2> browser_;
  TMarker* marker_;                // not owned
  ComPtr<TUnloadConnector> self_;  // the reference that lasts until the unload
  bool unloadSubscribed_ = false;  // only then does an unload end self_
  std::string loadedAddress_;      // set once the page's annotations are in the model
  bool attached_ = false;          // the address is in the marker's attachedUrls
  static std::atomic<int> live_;
};
