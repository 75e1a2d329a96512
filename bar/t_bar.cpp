// The explorer bar object: band, site, bar window and the notes it docks.
#include "bar/t_bar.h"

#include <algorithm>
#include <string>
#include <utility>

#include "helper/com_server.h"
#include "model/a_note.h"
#include "model/my_doc.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "platform/text.h"
#include "resources/string_table.h"
#include "settings/message_boxes.h"

namespace {

// Copied into the band title whole, terminator included, after the title buffer has been
// zero-filled; it must fit in wszTitle.
constexpr char16_t kTitle[] = u"Margino";
// Used only when this module has not yet registered the bar's window class, so the first bar's
// registration serves every later bar.
constexpr UINT kClassStyle = CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;

}  // namespace

// refs_ starts at zero, so the reference the caller receives is the one QueryInterface adds; an
// unanswered interface leaves that count untouched.
HRESULT TBar::Create(REFIID riid, void** ppv) {
  ComPtr<TBar> bar(new TBar);
  return bar->QueryInterface(riid, ppv);
}

TBar::TBar() {
  ServerCounts::ObjectCreated();
  // The thunk routes the bar window's messages to barWindowProc on this object; it is installed
  // after CreateWindowEx and freed only in the destructor, once the window is gone.
  windowStub = CreateWndProcStub(StubMethodOf<&TBar::barWindowProc>, this);
  CurrentBarState().reset();
}

TBar::~TBar() {
  // Detached first, so the hook on the toolbar owner stops calling into an object that is being
  // destroyed; the hook itself stays on its window.
  letGoOfHook();
  // Freed without CloseDW: the window must not keep a procedure that is about to go.
  if (IsWindow(window_)) {
    clearNotes();
    DestroyWindow(window_);
  }
  window_ = nullptr;
  FreeWndProcStub(windowStub);
  ServerCounts::ObjectDestroyed();
}

HRESULT TBar::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Every IUnknown query answers the IDeskBand base, so the object keeps one identity whichever
  // interface it was reached through.
  if (riid == IID_IUnknown)
    *ppv = static_cast<IDeskBand*>(this);
  else if (riid == IInputObject::kIID)
    *ppv = static_cast<IInputObject*>(this);
  else if (riid == IPersistStream::kIID || riid == IPersist::kIID)
    *ppv = static_cast<IPersistStream*>(this);
  else if (riid == IDeskBand::kIID || riid == IDockingWindow::kIID || riid == IOleWindow::kIID)
    *ppv = static_cast<IDeskBand*>(this);
  else if (riid == IObjectWithSite::kIID)
    *ppv = static_cast<IObjectWithSite*>(this);
  else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Only a successful query adds a reference; on failure *ppv has already been set to null.
  AddRef();
  return S_OK;
}

ULONG TBar::AddRef() { return ++refs_; }

ULONG TBar::Release() {
  // The count is read into r before any delete, so the return never touches freed memory.
  const ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

WNDPROC TBar::MakeWndProc() {
  BarThreadState& state = CurrentBarState();
  // The hook is made for, or found on, whatever window and previous procedure the per-thread state
  // holds at this moment; its stub is returned and also recorded in that state.
  BarHook* hook = BarHook::Make(state.hookedWindow, state.oldWndProc);
  hook->attach(this);
  state.hookStub = hook->stub();
  return state.hookStub;
}

void TBar::letGoOfHook() {
  if (BarHook* hook = BarHook::On(hookedWindow_)) hook->detach(this);
}

// ---- Input object, persistence, window ----------------------------------------

HRESULT TBar::UIActivateIO(BOOL activate, MSG*) {
  // Deactivation does nothing; activation first tells the hooked window, and SetFocus then raises
  // WM_SETFOCUS, which is where the site hears about the focus.
  if (IsWindow(window_) && activate) {
    SendIfWindow(hookedWindow_, MSG_BAR_ACTIVATED, 5);
    SetFocus(window_);
  }
  return S_OK;
}

HRESULT TBar::HasFocusIO() { return hasFocus_ ? S_OK : S_FALSE; }

HRESULT TBar::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_MarginoBar;
  return S_OK;
}

HRESULT TBar::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = window_;
  return S_OK;
}

HRESULT TBar::ShowDW(BOOL show) {
  if (show) {
    shown_ = true;
    // Before the owner is hooked, hookedWindow_ is null and this announcement reaches nobody; once
    // hooked, lParam carries the bar window's handle.
    if (IsWindow(window_)) SendIfWindow(hookedWindow_, MSG_BAR_SHOWN, HandleValue(window_));
    ShowWindow(window_, SW_SHOW);
    return S_OK;
  }
  shown_ = false;
  SendIfWindow(hookedWindow_, MSG_BAR_HIDDEN, 5);
  // A hidden bar keeps no docked note windows and no list; notes() returns null until the next
  // document rebuilds it.
  clearNotes();
  // A scroll of zero distance that invalidates and erases the client area, together with the
  // children, before the window is hidden.
  ScrollWindowEx(window_, 0, 0, nullptr, nullptr, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  ShowWindow(window_, SW_HIDE);
  return S_OK;
}

HRESULT TBar::CloseDW(DWORD) {
  shown_ = false;
  if (IsWindow(window_)) {
    SendIfWindow(hookedWindow_, MSG_BAR_CLOSED, 5);
    clearNotes();
    DestroyWindow(window_);
  }
  // With window_ null, listening() stays false, so later document messages are ignored.
  window_ = nullptr;
  // A closed bar hears nothing more; the hook stays for the next bar of the window.
  letGoOfHook();
  return S_OK;
}

HRESULT TBar::GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) {
  if (!info) return E_INVALIDARG;
  BarThreadState& state = CurrentBarState();
  // Recorded in the per-thread state for whatever else on this thread reads it; nothing here reads
  // it back.
  state.bandId = bandId;
  state.viewMode = viewMode;
  if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = {100, 200};
  // A maximum of -1 in both directions leaves the band's size unbounded.
  if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = {-1, -1};
  if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = {1, 1};
  if (info->dwMask & DBIM_ACTUAL) info->ptActual = {150, 600};
  if (info->dwMask & DBIM_TITLE) {
    std::fill(std::begin(info->wszTitle), std::end(info->wszTitle), u'\0');
    std::copy(std::begin(kTitle), std::end(kTitle), info->wszTitle);
  }
  if (info->dwMask & DBIM_MODEFLAGS) info->dwModeFlags = DBIMF_VARIABLEHEIGHT;
  // Cleared whether or not it was asked for, so the host keeps its own background; for example, a
  // mask asking for everything comes back with every bit except DBIM_BKCOLOR.
  info->dwMask &= ~DBIM_BKCOLOR;
  return S_OK;
}

// ---- Site ----------------------------------------------------------------------------

HRESULT TBar::SetSite(IUnknown* site) {
  if (!site) {
    // The shell browser too: a bar that never painted would hold it past its site.
    inputObjectSite_ = nullptr;
    shellBrowser_ = nullptr;
    return S_OK;
  }
  // An exception must not cross the COM boundary; any failure while taking the site is reported as
  // E_FAIL.
  try {
    return takeSite(site);
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TBar::takeSite(IUnknown* site) {
  // Everything a previous site left behind is reset first, so a failure part-way never mixes the
  // old site with the new one.
  BarThreadState& state = CurrentBarState();
  state.reset();
  // Arms the one-time hooking that the next WM_NCPAINT performs.
  hookPending_ = true;
  shellBrowser_ = nullptr;
  inputObjectSite_ = nullptr;
  siteWindow_ = nullptr;
  // The shell browser is optional: without it, shellBrowser_ stays null and hooking later fails
  // with an info box while the bar goes on working alone.
  if (auto provider = ComPtr<IUnknown>(site).Query<IServiceProvider>()) {
    ComPtr<IServiceProvider> top;
    if (SUCCEEDED(provider->QueryService(SID_STopLevelBrowser, IID_IServiceProvider,
                                         top.ReleaseAndGetVoidAddress())) &&
        top)
      top->QueryService(IID_IShellBrowser, IID_IShellBrowser,
                        shellBrowser_.ReleaseAndGetVoidAddress());
  }
  auto window = ComPtr<IUnknown>(site).Query<IOleWindow>();
  if (!window) {
    ShowInfoBox(u"error 3b");
    return E_FAIL;
  }
  window->GetWindow(&siteWindow_);
  window = nullptr;
  // Written to the shared state even when null, before the check below.
  state.siteWindow = siteWindow_;
  if (!siteWindow_) return E_FAIL;
  inputObjectSite_ = ComPtr<IUnknown>(site).Query<IInputObjectSite>();
  if (!inputObjectSite_) {
    ShowInfoBox(u"error 4b");
    return E_FAIL;
  }
  // The window is created only after all three requirements have been met; its absence is the only
  // failure left.
  createBarWindow();
  return window_ ? S_OK : E_FAIL;
}

HRESULT TBar::GetSite(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!inputObjectSite_) return E_FAIL;
  try {
    return inputObjectSite_->QueryInterface(riid, ppv);
  } catch (...) {
    return E_FAIL;
  }
}

bool TBar::createBarWindow() {
  // A second call while the window exists, or a site without a live window, creates nothing and
  // returns false.
  if (IsWindow(window_) || !IsWindow(siteWindow_)) return false;
  HINSTANCE instance = ThisModule();
  WNDCLASS wc;
  if (!GetClassInfo(instance, kBarWindowClass, &wc)) {
    wc = WNDCLASS{};
    wc.style = kClassStyle;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = FromGdiObj<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kBarWindowClass;
    if (!RegisterClass(&wc)) {
      ShowInfoBox(u"Error 205");
      return false;
    }
  }
  RECT r{};
  GetClientRect(siteWindow_, &r);
  // The window has no WS_VISIBLE, so it stays hidden until ShowDW; it covers the site's client
  // rectangle, e.g. 150 by 500 for a 150-by-500 site.
  window_ = CreateWindowEx(WS_EX_CONTROLPARENT, kBarWindowClass, "", WS_CHILD | WS_CLIPCHILDREN,
                           r.left, r.top, r.right - r.left, r.bottom - r.top, siteWindow_, nullptr,
                           instance, this);
  // The stub replaces the window's procedure, so from here on every message goes to barWindowProc
  // on this bar.
  if (window_) SetWindowProc(window_, windowStub);
  if (!IsWindow(window_))
    ShowInfoBox(u"IS NO WIND #" + AnsiToWide(std::to_string(HandleValue(window_))));
  return window_ != nullptr;
}

// ---- Bar window ------------------------------------------------------------------------

LRESULT TBar::barWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    BarThreadState& state = CurrentBarState();
    switch (msg) {
      case WM_SIZE:
        // Each docked note window is laid out again with -1 in every argument; null entries and
        // notes without a bar window are skipped.
        for (aNote* note : notes_)
          if (note && note->barWindow) note->barWindow->layout(-1, -1, -1, -1);
        break;
      case WM_SETFOCUS:
        // Focus is kept both per bar and per thread, and the site is told through the IDeskBand
        // pointer, the object's IUnknown identity.
        state.hasFocus = hasFocus_ = true;
        if (inputObjectSite_)
          inputObjectSite_->OnFocusChangeIS(static_cast<IDeskBand*>(this), TRUE);
        return 0;
      case WM_KILLFOCUS:
        state.hasFocus = hasFocus_ = false;
        if (inputObjectSite_)
          inputObjectSite_->OnFocusChangeIS(static_cast<IDeskBand*>(this), FALSE);
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        // Validating the update region stops WM_PAINT from being repeated; the class brush has
        // already erased the background.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        break;
      }
      case WM_NCPAINT:
        // Once: without the top-level browser's services there is no toolbar to
        // find, which is told as when the toolbar cannot be hooked.
        if (std::exchange(hookPending_, false) && !hookToolbarOwner()) return 1;
        // Later frame paints, and the first one once hooking has succeeded, go on to
        // DefWindowProc.
        break;
      case WM_COMMAND:
        // Commands are swallowed rather than passed to default handling.
        return 0;
      default:
        break;
    }
  } catch (...) {
    // Nothing escapes a window procedure.
  }
  // Both the normal break paths and any caught exception end in default processing.
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool TBar::hookToolbarOwner() {
  BarThreadState& state = CurrentBarState();
  state.toolbarWindow = nullptr;
  // Taken out of the member so the browser reference is dropped on every path, including failure
  // and exceptions.
  ComPtr<IShellBrowser> browser = std::move(shellBrowser_);
  shellBrowser_ = nullptr;
  try {
    if (browser) state.toolbarWindow = browser->GetControlWindow(FCW_TOOLBAR);
  } catch (...) {
    state.toolbarWindow = nullptr;
  }
  browser = nullptr;
  bool hooked = false;
  if (state.toolbarWindow) {
    // A bar made earlier in this browser window hooked the owner already:
    // that hook is taken over, never doubled.
    HWND owner = ToolbarOwner(state.toolbarWindow);
    if (BarHook* hook = BarHook::On(owner)) {
      hook->attach(this);
      state.hookedWindow = owner;
      state.oldWndProc = hook->previous();
      state.hookStub = hook->stub();
      hooked = true;
    } else {
      // On this path HookToolbarOwner must leave the owner in state.hookedWindow, which is read
      // below on both paths.
      hooked = HookToolbarOwner(state.toolbarWindow, this);
    }
  }
  if (!hooked) {
    ShowInfoBox(u"internal error 113");
    return false;
  }
  // Kept per bar, because another bar on this thread may overwrite the shared state with its own
  // window later.
  hookedWindow_ = state.hookedWindow;
  // This is the announcement the marker answers with the current document.
  SendIfWindow(hookedWindow_, MSG_BAR_SHOWN, HandleValue(window_));
  return true;
}

// ---- The channel and the list of notes -----------------------------------------------

void TBar::channelMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Anything sent without the channel tag is ignored, whatever message number it carries.
  if (wParam != CHANNEL_TAG) return;
  switch (msg) {
    case MSG_ANNOTATION_REMOVED: {
      // lParam is the note itself; every matching entry is removed, and a note that is not listed
      // changes nothing.
      auto* gone = reinterpret_cast<aNote*>(lParam);
      std::erase(notes_, gone);
      break;
    }
    case MSG_ANNOTATION_ADDED: {
      // Here lParam points at the pointer; the note is appended only once the list has been built,
      // and only if it is a note.
      aNote* added = lParam ? *reinterpret_cast<aNote**>(lParam) : nullptr;
      if (added && hasNotes_ && added->isNote()) notes_.push_back(added);
      break;
    }
    case MSG_DOCUMENT_ANNOTATIONS: {
      // A hidden or closed bar answers nothing: the marker would take it for
      // shown and dock the notes where nobody sees them.
      if (!listening()) break;
      // The bar says it is ready before rebuilding, with its window handle as lParam.
      SendIfWindow(hookedWindow_, MSG_BAR_READY, HandleValue(window_));
      myDoc* doc = lParam ? *reinterpret_cast<myDoc**>(lParam) : nullptr;
      rebuildNotes(doc);
      break;
    }
    default:
      break;
  }
}

void TBar::clearNotes() {
  if (!hasNotes_) return;
  // Taken out first: closing a window sends nothing back, but the list must
  // be gone whatever a close runs.
  std::vector<aNote*> notes = std::move(notes_);
  notes_.clear();
  hasNotes_ = false;
  // Null entries are dropped so the loop below can dereference each note.
  std::erase(notes, nullptr);
  for (aNote* note : notes)
    if (note->barWindow) note->barWindow->close();
}

void TBar::rebuildNotes(myDoc* doc) {
  clearNotes();
  // Marked as built even without a document, so no document yields an empty list, not null.
  hasNotes_ = true;
  if (!doc) return;
  // Only a document with a page address has its scroll reset, synced and compacted before listing.
  if (!doc->pageAddress.empty()) {
    doc->prevScrollTop = -1;
    doc->syncScroll();
    doc->compact();
  }
  // By list number: showing a note may measure and sort the list, or run
  // nested UI that changes it.
  std::vector<std::int32_t> numbers;
  for (const auto& note : doc->annotations)
    if (note && note->isNote()) numbers.push_back(note->number);
  for (std::int32_t number : numbers) {
    aNote* note = doc->findByNumber(number);
    // A nested clearNotes during showNote leaves hasNotes_ false, which ends the rebuild.
    if (!hasNotes_) break;
    if (!note) continue;
    notes_.push_back(note);
    if (doc->marker) doc->marker->showNote(*note);
  }
}
