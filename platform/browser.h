// The browser's interfaces: web-browser objects, their events, services, the shell browser, bands.
#pragma once

#include <string>

#include "platform/com.h"
#include "platform/page.h"
#include "platform/window.h"

// Interfaces of browser objects that the system calls (IWebBrowser2, IShellBrowser,
// the connection points, IOleContainer) answer values and throw ComError on
// failure. The COM plumbing that mirrors QueryInterface (IServiceProvider) and the
// interfaces the system implements (IObjectWithSite, the band interfaces,
// IPersistStream, IDropTarget) keep result codes, as do IInputObjectSite and
// IEnumUnknown, whose answers the caller examines.

using REFGUID = const GUID&;

// ---- Services ---------------------------------------------------------------

struct IServiceProvider : IUnknown {
  static constexpr IID kIID = MakeGuid("{6D5140C1-7436-11CE-8034-00AA006009FA}");
  virtual HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) = 0;

 protected:
  ~IServiceProvider() = default;
};
inline constexpr IID IID_IServiceProvider = IServiceProvider::kIID;

// The service of the top-level browser, asked as IServiceProvider.
inline constexpr GUID SID_STopLevelBrowser = MakeGuid("{4C96BE40-915C-11CF-99D3-00AA004AE837}");
inline constexpr GUID SID_SWebBrowserApp = MakeGuid("{0002DF05-0000-0000-C000-000000000046}");

// ---- Shell browser ----------------------------------------------------------

inline constexpr UINT FCW_STATUS = 1;
inline constexpr UINT FCW_TOOLBAR = 2;
inline constexpr UINT FCW_TREE = 3;

struct IShellBrowser : IOleWindow {
  static constexpr IID kIID = MakeGuid("{000214E2-0000-0000-C000-000000000046}");
  // The browser's control window of the kind (FCW_TOOLBAR, FCW_STATUS).
  virtual HWND GetControlWindow(UINT id) = 0;
  virtual void SetStatusTextSB(const std::u16string& text) = 0;

 protected:
  ~IShellBrowser() = default;
};
inline constexpr IID IID_IShellBrowser = IShellBrowser::kIID;

// ---- Web-browser object -------------------------------------------------------

// Navigate flags.
inline constexpr LONG navOpenInNewWindow = 0x1;
inline constexpr LONG navNoHistory = 0x2;
inline constexpr LONG navNoReadFromCache = 0x4;
inline constexpr LONG navNoWriteToCache = 0x8;

struct IWebBrowser2 : IDispatch {
  static constexpr IID kIID = MakeGuid("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
  // The shown document (IHTMLDocument2 behind IDispatch); null before the first one.
  virtual ComPtr<IDispatch> get_Document() = 0;
  // The address exactly as it was reached, fragment and query included.
  virtual std::u16string get_LocationURL() = 0;
  virtual std::u16string get_LocationName() = 0;
  // True from the start of a navigation until its document is complete.
  virtual bool get_Busy() = 0;
  // Each argument may be empty (VT_EMPTY). flags: a VT_I4; target: a frame name,
  // "_top", "_self", "_parent" or "_blank" (VT_BSTR); postData: bytes as text
  // (VT_BSTR); headers: "Name: value\r\n" lines.
  virtual void Navigate(const std::u16string& url, const VARIANT& flags, const VARIANT& target,
                        const VARIANT& postData, const VARIANT& headers) = 0;
  virtual void Refresh() = 0;
  virtual void Stop() = 0;
  // clsid: the bar's class identifier in registry form (VT_BSTR); show: VT_BOOL.
  virtual void ShowBrowserBar(const VARIANT& clsid, const VARIANT& show, const VARIANT& size) = 0;
  // The browser object of the containing frame set; null at the top.
  virtual ComPtr<IDispatch> get_Parent() = 0;
  virtual void Quit() = 0;

 protected:
  ~IWebBrowser2() = default;
};
inline constexpr IID IID_IWebBrowser2 = IWebBrowser2::kIID;

// ---- Events -----------------------------------------------------------------

inline constexpr IID DIID_DWebBrowserEvents2 = MakeGuid("{34A715A0-6587-11D0-924A-0020AFC7AC4D}");

inline constexpr DISPID DISPID_DOWNLOADCOMPLETE = 104;
inline constexpr DISPID DISPID_DOWNLOADBEGIN = 106;
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
inline constexpr DISPID DISPID_NEWWINDOW2 = 251;
inline constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
inline constexpr DISPID DISPID_ONQUIT = 253;
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;

struct IConnectionPoint : IUnknown {
  static constexpr IID kIID = MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  virtual IID GetConnectionInterface() = 0;
  // The sink is queried for the connection's interface or IDispatch; a sink that
  // answers neither throws CONNECT_E_CANNOTCONNECT. Answers the cookie (never 0).
  virtual DWORD Advise(IUnknown* sink) = 0;
  // An unknown cookie throws CONNECT_E_NOCONNECTION.
  virtual void Unadvise(DWORD cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID kIID = MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  // Throws CONNECT_E_NOCONNECTION for an interface the object does not fire.
  virtual ComPtr<IConnectionPoint> FindConnectionPoint(REFIID riid) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

// ---- Embedded objects of a document -------------------------------------------

inline constexpr DWORD OLECONTF_EMBEDDINGS = 1;
inline constexpr DWORD OLECONTF_LINKS = 2;
inline constexpr DWORD OLECONTF_OTHERS = 4;
inline constexpr DWORD OLECONTF_ONLYUSER = 8;
inline constexpr DWORD OLECONTF_ONLYIFRUNNING = 16;

struct IOleContainer : IUnknown {
  static constexpr IID kIID = MakeGuid("{0000011B-0000-0000-C000-000000000046}");
  // With OLECONTF_EMBEDDINGS: the frames (IWebBrowser2) and the embedded
  // objects (not browsers) of the document, in document order.
  virtual ComPtr<IEnumUnknown> EnumObjects(DWORD flags) = 0;

 protected:
  ~IOleContainer() = default;
};

// ---- Objects with a site --------------------------------------------------------

struct IObjectWithSite : IUnknown {
  static constexpr IID kIID = MakeGuid("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
  virtual HRESULT SetSite(IUnknown* site) = 0;
  virtual HRESULT GetSite(REFIID riid, void** ppv) = 0;

 protected:
  ~IObjectWithSite() = default;
};

// ---- Bands ------------------------------------------------------------------------

struct POINTL {
  LONG x = 0, y = 0;
};

inline constexpr DWORD DBIM_MINSIZE = 0x01;
inline constexpr DWORD DBIM_MAXSIZE = 0x02;
inline constexpr DWORD DBIM_INTEGRAL = 0x04;
inline constexpr DWORD DBIM_ACTUAL = 0x08;
inline constexpr DWORD DBIM_TITLE = 0x10;
inline constexpr DWORD DBIM_MODEFLAGS = 0x20;
inline constexpr DWORD DBIM_BKCOLOR = 0x40;
inline constexpr DWORD DBIMF_NORMAL = 0x0;
inline constexpr DWORD DBIMF_VARIABLEHEIGHT = 0x8;
inline constexpr DWORD DBIF_VIEWMODE_NORMAL = 0x0;
inline constexpr DWORD DBIF_VIEWMODE_VERTICAL = 0x1;

struct DESKBANDINFO {
  DWORD dwMask = 0;
  POINTL ptMinSize;
  POINTL ptMaxSize;
  POINTL ptIntegral;
  POINTL ptActual;
  char16_t wszTitle[256] = {};
  DWORD dwModeFlags = 0;
  COLORREF crBkgnd = 0;
};

struct IDockingWindow : IOleWindow {
  static constexpr IID kIID = MakeGuid("{012DD920-7B26-11D0-8CA9-00A0C92DBFE8}");
  virtual HRESULT ShowDW(BOOL show) = 0;
  virtual HRESULT CloseDW(DWORD reserved) = 0;
  virtual HRESULT ResizeBorderDW(const RECT* border, IUnknown* site, BOOL reserved) = 0;

 protected:
  ~IDockingWindow() = default;
};

struct IDeskBand : IDockingWindow {
  static constexpr IID kIID = MakeGuid("{EB0FE172-1A3A-11D0-89B3-00A0C90A90AC}");
  virtual HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) = 0;

 protected:
  ~IDeskBand() = default;
};

struct IInputObject : IUnknown {
  static constexpr IID kIID = MakeGuid("{68284FAA-6A48-11D0-8C78-00C04FD918B4}");
  virtual HRESULT UIActivateIO(BOOL activate, MSG* msg) = 0;
  virtual HRESULT HasFocusIO() = 0;
  virtual HRESULT TranslateAcceleratorIO(MSG* msg) = 0;

 protected:
  ~IInputObject() = default;
};

struct IInputObjectSite : IUnknown {
  static constexpr IID kIID = MakeGuid("{F1DB8392-7331-11D0-8C99-00A0C92DBFE8}");
  virtual HRESULT OnFocusChangeIS(IUnknown* object, BOOL hasFocus) = 0;

 protected:
  ~IInputObjectSite() = default;
};

struct IStream;
struct ULARGE_INTEGER {
  std::uint64_t QuadPart = 0;
};

struct IPersist : IUnknown {
  static constexpr IID kIID = MakeGuid("{0000010C-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistStream : IPersist {
  static constexpr IID kIID = MakeGuid("{00000109-0000-0000-C000-000000000046}");
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;

 protected:
  ~IPersistStream() = default;
};

struct IDataObject;
struct IDropTarget : IUnknown {
  static constexpr IID kIID = MakeGuid("{00000122-0000-0000-C000-000000000046}");
  virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};

// ---- Categories and registry places -------------------------------------------

// Classes that implement this category are vertical explorer bars.
inline constexpr GUID CATID_InfoBand = MakeGuid("{00021493-0000-0000-C000-000000000046}");
inline constexpr GUID CATID_CommBand = MakeGuid("{00021494-0000-0000-C000-000000000046}");

inline constexpr const char* kBrowserHelperObjectsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\Browser Helper Objects";
inline constexpr const char* kExplorerBarsKey =
    "Software\\Microsoft\\Internet Explorer\\Explorer Bars";

// ---- COM library ------------------------------------------------------------------

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// Initialises COM and OLE for the calling thread (counted per thread).
HRESULT OleInitialize(void* reserved);
void OleUninitialize();
// Creates an object of a class registered under HKEY_CLASSES_ROOT\CLSID
// (InprocServer32), loading its library once per process.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
// Unloads the libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();
