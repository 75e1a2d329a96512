// The document event sink.
#include "helper/unload_connector.h"

#include "helper/marker.h"
#include "helper/thread_state.h"
#include "marking/mark_selection.h"
#include "marking/stretch_batch.h"
#include "marking/wrap_range.h"
#include "model/notes_in_page.h"
#include "model/restore.h"
#include "platform/text.h"
#include "platform/window.h"
#include "settings/message_boxes.h"

namespace {

// A marker whose model is the hovered one: the hover waits while its menu is
// open or its window is not in front.
void hoverTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  ThreadState& ts = CurrentThreadState();
  // A tick that arrives after onMouseOut has set hoverTimer back to zero does nothing.
  if (ts.hoverTimer == 0) return;
  TMarker* marker = ts.hoverDoc ? ts.hoverMarker : nullptr;
  // While the marker's menu is open the timer is left running, so the same check repeats on the
  // next 500 ms tick.
  if (marker && marker->menuOpen()) return;
  // From here on the hover is settled: the timer is killed and the hover state below is cleared,
  // whether or not a note is shown.
  KillTimer(nullptr, ts.hoverTimer);
  ts.hoverTimer = 0;
  if (ts.hoverDoc && marker) {
    HWND front = GetForegroundWindow();
    HWND popup = marker->document() && marker->document()->popup
                     ? marker->document()->popup->window()
                     : nullptr;
    // A note is shown only when the marker's frame window, or its document's popup window, is in
    // front.
    if (front == marker->frameWindow() || (popup && front == popup))
      showNoteAt(*ts.hoverDoc, ts.hoverElement.Get());
  }
  ts.hoverDoc = nullptr;
  ts.hoverMarker = nullptr;
  ts.hoverElement = nullptr;
}

}  // namespace

void TUnloadConnector::Create(IWebBrowser2* browser, TMarker* marker) {
  // c holds the first reference while start runs; start's self_ keeps the connector alive once c
  // goes out of scope.
  ComPtr<TUnloadConnector> c(new TUnloadConnector(browser, marker));
  c->start();
}

// Raised in the constructor and lowered in the destructor, so LiveCount reports connectors made
// and not yet deleted.
std::atomic<int> TUnloadConnector::live_{0};

TUnloadConnector::TUnloadConnector(IWebBrowser2* browser, TMarker* marker)
    : browser_(browser), marker_(marker) {
  ++live_;
  // The marker hears of each connector here, and of its end either in the destructor or in
  // leaveMarker.
  marker_->connectorCreated(this);
}

TUnloadConnector::~TUnloadConnector() {
  // Skipped after leaveMarker, which has already reported the end and cleared marker_, so the
  // marker hears of it once.
  if (marker_) marker_->connectorDestroyed(this);
  --live_;
}

HRESULT TUnloadConnector::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Only IUnknown and IDispatch are answered; every other interface gets E_NOINTERFACE and a null
  // pointer.
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG TUnloadConnector::AddRef() { return ++refs_; }

ULONG TUnloadConnector::Release() {
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

void TUnloadConnector::start() {
  // self_ is set before setUp, so the events are attached to a connector that is already kept
  // alive; the catch and the test below drop it again when no unload will come to end it.
  self_ = ComPtr<TUnloadConnector>(this);
  try {
    setUp();
  } catch (...) {
    // Before the page counts as attached nothing may stay behind: a later
    // DocumentComplete starts over with a new connector.
    if (!attached_) abandonSetUp();
    // When detaching fails, unloadSubscribed_ stays true and self_ is kept for the unload to
    // release.
    if (!unloadSubscribed_) self_ = nullptr;
    throw;
  }
  // Without the unload subscription nothing would ever end the self-reference.
  if (!unloadSubscribed_) self_ = nullptr;
}

void TUnloadConnector::setUp() {
  const std::string address = WideToAnsi(browser_->get_LocationURL());
  // loadedAddress_ is set only after loadPage returns, so abandonSetUp saves annotations away only
  // when they were actually read.
  marker_->document()->loadPage(address);
  loadedAddress_ = address;
  if (ComPtr<IHTMLDocument2> document = browser_->get_Document().Query<IHTMLDocument2>())
    attachEvents(document.Get());
  // A markerGone during the calls above leaves marker_ null; the page is then neither recorded as
  // attached nor restored.
  if (!marker_) return;
  marker_->addAttached(WideToAnsi(browser_->get_LocationURL()));
  // Set before restorePage, so a restore that throws leaves the attached page and its
  // subscriptions in place rather than abandoning them.
  attached_ = true;
  StretchBatch wrap;
  restorePage(*marker_->document(), browser_->get_LocationURL(), browser_.Get(), wrap);
}

void TUnloadConnector::abandonSetUp() {
  try {
    detachEvents();
    // Cleared only when detaching succeeds, which lets start drop self_.
    unloadSubscribed_ = false;
  } catch (...) {
    // Subscriptions that could not be dropped keep the connector until the page goes.
  }
  // The annotations read for the page leave the model again, or the next
  // attempt would read them a second time.
  if (marker_ && !loadedAddress_.empty()) {
    try {
      marker_->document()->savePage(loadedAddress_, true, false);
    } catch (...) {
    }
  }
}

void TUnloadConnector::leaveMarker() {
  // keep holds the connector to the end of this method, because clearing self_ below may drop its
  // last other reference.
  ComPtr<TUnloadConnector> keep(this);
  if (!marker_) return;
  try {
    detachAndSave();
    unloadSubscribed_ = false;
  } catch (...) {
    // The page is let go all the same.
  }
  // Reported here, and then marker_ is cleared, so the destructor does not report again and later
  // events take the marker-less path in Invoke.
  marker_->connectorDestroyed(this);
  marker_ = nullptr;
  self_ = nullptr;
}

void TUnloadConnector::attachEvents(IHTMLDocument2* document) {
  IDispatch* sink = static_cast<IDispatch*>(this);
  try {
    ComPtr<IHTMLDocument3> document3 = ComPtr<IHTMLDocument2>(document).Query<IHTMLDocument3>();
    if (!document3) {
      ShowInfoBox(u"Internal error 90");
    } else {
      if (ComPtr<IHTMLWindow2> window = document->get_parentWindow()) {
        if (ComPtr<IHTMLWindow3> window3 = window.Query<IHTMLWindow3>()) {
          // Scroll and unload come through the window's IHTMLWindow3, and key and mouse events
          // through IHTMLDocument3; detachEvents undoes the same set in the same way.
          window3->attachEvent(u"onscroll", sink);
          // Only a successful unload subscription counts, because only the unload ends self_.
          unloadSubscribed_ = window3->attachEvent(u"onunload", sink);
        }
      }
      for (const char16_t* name : {u"onkeypress", u"onmouseup", u"onmouseover", u"onmouseout"})
        document3->attachEvent(name, sink);
    }
    // The styles go onto the document read again from the browser, after the events are attached.
    if (ComPtr<IHTMLDocument2> again = browser_->get_Document().Query<IHTMLDocument2>())
      marker_->applyStyles(again.Get());
  } catch (...) {
    ShowInfoBox(u"Internal error 91");
  }
}

HRESULT TUnloadConnector::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                 EXCEPINFO*, UINT*) {
  // The event may release the connector's last reference (the unload).
  ComPtr<TUnloadConnector> keep(this);
  try {
    if (!params || params->cArgs < 1) return S_OK;
    const VARIANT& first = params->rgvarg[0];
    // The event object may come wrapped in a VARIANT reference; it is unwrapped one level.
    const VARIANT& v =
        first.vt == (VT_BYREF | VT_VARIANT) && first.pvarVal ? *first.pvarVal : first;
    if ((v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) || !v.punkVal) return S_OK;
    ComPtr<IHTMLEventObj> event = ComPtr<IUnknown>(v.punkVal).Query<IHTMLEventObj>();
    if (!event) return S_OK;
    if (!marker_) {
      // Its marker is gone with the window's annotations: only let go of the page.
      if (event->get_type() == u"unload") {
        detachEvents();
        self_ = nullptr;
      }
      return S_OK;
    }
    // The type is read again for each test; each handler uses marker_ as it stands.
    if (event->get_type() == u"mouseup") onMouseUp(event.Get());
    if (event->get_type() == u"keypress") onKeyPress(event.Get());
    if (event->get_type() == u"mouseover") onMouseOver(event.Get());
    if (event->get_type() == u"mouseout") onMouseOut(event.Get());
    if (event->get_type() == u"scroll") onScroll();
    if (event->get_type() == u"unload") onUnload();
  } catch (...) {
    // Nothing of a failed handler reaches the browser.
  }
  return S_OK;
}

void TUnloadConnector::onMouseUp(IHTMLEventObj* event) {
  // Button 1 is the left button; any other button only hands the clicked element to
  // setRightClickElement.
  if (event->get_button() == 1) {
    if (event->get_altKey()) {
      MarkSelection(*marker_, "MARK002");
    } else if (marker_->bothPens()) {
      const DWORD x = static_cast<DWORD>(event->get_screenX());
      const DWORD y = static_cast<DWORD>(event->get_screenY());
      // With both pens on, two synthesized mouse_event calls follow at the event's own screen
      // point.
      mouse_event(0x8008, x, y, 0, 0);
      mouse_event(0x8010, x, y, 0, 0);
    } else {
      if (marker_->markerPen()) MarkSelection(*marker_, "MARK001");
      // marker_ is tested again here, so a marker_ cleared during the first MarkSelection is not
      // used.
      if (marker_ && marker_->notePen()) MarkSelection(*marker_, "NOTE001");
    }
  } else {
    marker_->setRightClickElement(event->get_srcElement());
  }
}

void TUnloadConnector::onKeyPress(IHTMLEventObj* event) {
  if (event->get_ctrlKey() && event->get_keyCode() == 25) MarkSelection(*marker_, "MARK001");
}

void TUnloadConnector::onMouseOver(IHTMLEventObj* event) {
  ComPtr<IHTMLElement> source = event->get_srcElement();
  // Only an element that has both a class name and an id can start a hover.
  if (!source || source->get_className().empty() || source->get_id().empty()) return;
  ComPtr<IHTMLElement> note;
  // Walks outwards through elements whose class starts with MARK to the first element with any
  // other class, which is the note only if its class starts with NOTE. For a span of class MARK001
  // inside one of class NOTE001, the outer span is the note. An empty class or BODY ends the walk
  // with no note.
  for (ComPtr<IHTMLElement> e = source; e;) {
    std::u16string cls = e->get_className();
    if (cls.empty() || e->get_tagName() == u"BODY") break;
    std::u16string head = cls.substr(0, 4);
    if (head == u"MARK") {
      e = e->get_parentElement();
    } else {
      if (head == u"NOTE") note = e;
      break;
    }
  }
  if (!note) return;
  ThreadState& ts = CurrentThreadState();
  // A new hover replaces any pending one, so at most one hover timer runs for this thread state.
  if (ts.hoverTimer) KillTimer(nullptr, ts.hoverTimer);
  ts.hoverElement = note;
  ts.hoverDoc = marker_->document();
  ts.hoverMarker = marker_;
  ts.hoverTimer = SetTimer(nullptr, 0, 500, hoverTimerProc);
}

void TUnloadConnector::onMouseOut(IHTMLEventObj* event) {
  ThreadState& ts = CurrentThreadState();
  ComPtr<IHTMLElement> source = event->get_srcElement();
  // Elements are compared by id, so leaving the hovered note cancels its pending popup; leaving
  // any other element does not.
  if (source && ts.hoverElement && source->get_id() == ts.hoverElement->get_id()) {
    KillTimer(nullptr, ts.hoverTimer);
    ts.hoverTimer = 0;
    ts.hoverElement = nullptr;
  }
}

void TUnloadConnector::onScroll() {
  // The bar's scroll is kept in step with the page only while the bar is visible.
  if (marker_->barVisible()) marker_->document()->syncScroll();
}

void TUnloadConnector::onUnload() {
  // The page goes whatever fails on the way, and the self-reference with it.
  try {
    // Invoke's keep reference holds the connector while self_ is released, here or in the catch.
    detachAndSave();
  } catch (...) {
    self_ = nullptr;
    throw;
  }
  self_ = nullptr;
}

void TUnloadConnector::detachAndSave() {
  // While the browser is quitting the events stay attached, but the annotations are still saved.
  if (!marker_->browserQuitting()) detachEvents();
  // The address is read from the browser at unload time, not taken from loadedAddress_.
  const std::u16string address = browser_->get_LocationURL();
  marker_->removeAttached(WideToAnsi(address));
  marker_->document()->savePage(WideToAnsi(address), true, false);
}

void TUnloadConnector::detachEvents() {
  IDispatch* sink = static_cast<IDispatch*>(this);
  ComPtr<IDispatch> document = browser_->get_Document();
  // Without a document there is nothing to detach, and the call returns quietly.
  if (!document) return;
  if (ComPtr<IHTMLDocument2> d2 = document.Query<IHTMLDocument2>()) {
    if (ComPtr<IHTMLWindow2> w = d2->get_parentWindow()) {
      if (ComPtr<IHTMLWindow3> w3 = w.Query<IHTMLWindow3>()) {
        w3->detachEvent(u"onscroll", sink);
        w3->detachEvent(u"onunload", sink);
      }
    }
  }
  if (ComPtr<IHTMLDocument3> d3 = document.Query<IHTMLDocument3>())
    for (const char16_t* name : {u"onkeypress", u"onmouseup", u"onmouseover", u"onmouseout"})
      d3->detachEvent(name, sink);
}
