// Ties one loaded document to its window's marker: loads and restores the
// page's annotations, turns the page's events into commands, and saves the
// annotations when the page unloads.
#pragma once

#include <atomic>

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

 private:
  TUnloadConnector(IWebBrowser2* browser, TMarker* marker);
  ~TUnloadConnector();

  void start();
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
};
