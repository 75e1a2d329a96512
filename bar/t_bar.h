// The explorer bar: a band beside the page that shows the page's notes as docked note windows.
#pragma once

#include <atomic>
#include <vector>

#include "bar/bar_hook.h"
#include "bar/barutil.h"
#include "platform/browser.h"
#include "platform/com.h"

class aNote;
class myDoc;

inline constexpr CLSID CLSID_MarginoBar = MakeGuid("{9E3C2A71-58D4-4B0F-A6E2-1C7F9B3D2E05}");
inline constexpr char kBarWindowClass[] = "Margino";

class TBar final : public ISubclassClient,
                   public IInputObject,
                   public IPersistStream,
                   public IDeskBand,
                   public IObjectWithSite {
 public:
  // Makes a bar and answers the interface asked for (the class factory's work).
  static HRESULT Create(REFIID riid, void** ppv);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ISubclassClient: the values live in the per-thread state.
  WNDPROC GetOldWndProc() override { return CurrentBarState().oldWndProc; }
  void SetOldWndProc(WNDPROC proc) override { CurrentBarState().oldWndProc = proc; }
  WNDPROC MakeWndProc() override;
  HWND GetHookedWnd() override { return CurrentBarState().hookedWindow; }
  void SetHookedWnd(HWND hwnd) override { CurrentBarState().hookedWindow = hwnd; }

  // IInputObject
  HRESULT UIActivateIO(BOOL activate, MSG* msg) override;
  HRESULT HasFocusIO() override;
  HRESULT TranslateAcceleratorIO(MSG*) override { return S_FALSE; }

  // IPersistStream: the bar keeps nothing.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return S_OK; }
  HRESULT Save(IStream*, BOOL) override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

  // IOleWindow, IDockingWindow, IDeskBand
  HRESULT GetWindow(HWND* phwnd) override;
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT ShowDW(BOOL show) override;
  HRESULT CloseDW(DWORD reserved) override;
  HRESULT ResizeBorderDW(const RECT*, IUnknown*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;

  // IObjectWithSite
  HRESULT SetSite(IUnknown* site) override;
  HRESULT GetSite(REFIID riid, void** ppv) override;

  // A message of the private channel, as the hook on the toolbar owner hands it on.
  void channelMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // The hooked window goes: the bar's docked notes close while they still can.
  void channelLost() { clearNotes(); }

  // The annotations the bar shows; none when the list has not been built.
  const std::vector<aNote*>* notes() const { return hasNotes_ ? &notes_ : nullptr; }
  HWND window() const { return window_; }

 private:
  TBar();
  ~TBar();

  HRESULT takeSite(IUnknown* site);
  bool createBarWindow();
  LRESULT barWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Hooks the toolbar owner window (once); false when it cannot.
  bool hookToolbarOwner();
  void clearNotes();
  void rebuildNotes(myDoc* doc);
  // The bar hears the channel only while its window exists and is shown.
  bool listening() const { return shown_ && IsWindow(window_); }
  void letGoOfHook();

  WNDPROC windowStub = nullptr;
  HWND window_ = nullptr;
  // This bar's own share of the per-thread state.
  HWND siteWindow_ = nullptr;
  ComPtr<IInputObjectSite> inputObjectSite_;  // from SetSite until SetSite with no site
  ComPtr<IShellBrowser> shellBrowser_;        // from SetSite until the bar has hooked
  HWND hookedWindow_ = nullptr;
  bool hasFocus_ = false;
  bool hookPending_ = false;   // the first frame paint after SetSite hooks the toolbar owner
  std::vector<aNote*> notes_;  // not owned: the document's annotations
  bool hasNotes_ = false;
  bool shown_ = false;
  std::atomic<ULONG> refs_{0};
};
