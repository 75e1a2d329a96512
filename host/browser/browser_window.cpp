// Browser windows: window tree, toolbar, services, helper objects, explorer bars and closing.
#include "host/browser/browser_window.h"

#include "platform/menu.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/browser/address_bar.h"
#include "host/browser/bar_frame.h"
#include "host/browser/fetch.h"
#include "host/browser/find_dialog.h"
#include "host/browser/page_view.h"
#include "host/browser/transcript.h"
#include "host/com/activation.h"
#include "host/page/dom.h"
#include "host/page/style_sheet.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text.h"

namespace host::browser {

namespace {

// Height of the status bar at the foot of the frame. Layout takes it and the toolbar's height off
// the client height to size the page area and the bar area between them.
constexpr int kStatusHeight = 22;

// Browser windows run on threads of their own: the list is shared, each window's use of it
// takes a copy under the lock.
std::mutex& WindowsMutex() {
  // Function-local statics are built once, on first use, even when several threads call at the
  // same time. The lock and the list therefore exist before any window adds itself, whichever
  // thread gets there first.
  static std::mutex m;
  return m;
}
// Holds every BrowserWindow between its constructor and its destructor, in the order they were
// made. The constructor appends and the destructor removes, and both do so only while holding
// WindowsMutex.
std::vector<BrowserWindow*>& WindowList() {
  static std::vector<BrowserWindow*> w;
  return w;
}
// Returns a copy made under the lock, so callers can walk it without holding the lock. A window in
// the copy may have closed since the copy was taken, which is why FrameProc checks closed().
std::vector<BrowserWindow*> Windows() {
  std::lock_guard lock(WindowsMutex());
  return WindowList();
}

// Procedure of the status bar. It paints its own window text on a flat face and repaints itself
// whenever that text is set.
LRESULT StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH face = CreateSolidBrush(RGB(236, 233, 216));
    FillRect(dc, &rc, face);
    DeleteObject(ToGdiObj(face));
    // Mode 1 is the GDI transparent background mode, so the text is drawn over the face just
    // filled without a box of its own.
    SetBkMode(dc, 1);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, 6, 4, GetWindowTextW(hwnd));
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_SETTEXT) {
    // The default procedure stores the new text first. Invalidating afterwards makes the next
    // WM_PAINT show it, since nothing else repaints the bar when SetStatusText changes the text.
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Procedure of the page area's container: default handling only. The page windows inside it get
// PageView's procedure in MakePageWindow.
LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Closing the frame (its close box, the window manager) closes the browser
// window the whole way: OnQuit and the documents' unload come first.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Brought to the front again, the frame leaves the focus where it was inside it (the page),
  // so that keys pressed at once reach what had them before.
  if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
    // Returning 0 while focus is on a descendant skips DefWindowProc, whose handling of activation
    // would move the focus to the frame itself.
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd, focus)) return 0;
  }
  // The frame is matched to its BrowserWindow by scanning the copied list. Windows already closed
  // are passed over.
  if (msg == WM_CLOSE || msg == WM_SIZE || msg == WM_MOVE) {
    for (BrowserWindow* w : Windows()) {
      if (w->frameWindow() != hwnd || w->closed()) continue;
      // Close goes through RequestClose, so a close during navigation is only noted. Returning 0
      // keeps DefWindowProc from destroying the frame itself.
      if (msg == WM_CLOSE) {
        w->RequestClose();
        return 0;
      }
      // Moved or sized by a person or the window manager: the page follows.
      w->FrameChanged();
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The toolbar's owner answers the toolbar's notifications and carries out the
// browser's own buttons; its user data is the browser window.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    // The user may move and remove any button in the customise dialog.
    const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
    // Answering TRUE to both queries lets the customise dialog insert and delete any button. Every
    // other notification gets 0.
    return nm && (nm->code == TBN_QUERYINSERT || nm->code == TBN_QUERYDELETE) ? TRUE : 0;
  }
  if (msg == WM_COMMAND) {
    // CreateWindows stored the BrowserWindow in the owner's user data, and Close sets it back to
    // 0. A command arriving after closing therefore finds null, or a closed window, and does
    // nothing.
    auto* w = reinterpret_cast<BrowserWindow*>(GetWindowLong(hwnd, GWL_USERDATA));
    if (w && !w->closed()) {
      try {
        // The low word of wParam is the button's command id. A ComError from any of these actions
        // is caught just below.
        if (LOWORD(wParam) == kCmdRefresh) w->top()->Refresh();
        if (LOWORD(wParam) == kCmdStop) w->StopLoading();
        if (LOWORD(wParam) == kCmdBack) w->GoBack();
        if (LOWORD(wParam) == kCmdForward) w->GoForward();
        if (LOWORD(wParam) == kCmdHome) w->GoHome();
      } catch (const ComError&) {
        // A failed reload leaves the page as it was.
      }
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Runs once per process through EnsureClasses. One WNDCLASS is reused with only its procedure and
// name changed, so the frame, the toolbar owner and the status bar share its brush and arrow
// cursor.
void RegisterClasses() {
  WNDCLASS wc;
  wc.hbrBackground = CreateSolidBrush(RGB(236, 233, 216));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpfnWndProc = WndProcFromFunction(&FrameProc);
  wc.lpszClassName = "IEFrame";
  RegisterClass(&wc);
  wc.lpfnWndProc = WndProcFromFunction(&OwnerProc);
  wc.lpszClassName = "WorkerW";
  RegisterClass(&wc);
  wc.lpfnWndProc = WndProcFromFunction(&StatusProc);
  wc.lpszClassName = "msctls_statusbar32";
  RegisterClass(&wc);
  // Registers the class of the explorer bar area, which CreateWindows makes under the name
  // "BaseBar".
  RegisterBarFrameClass();
  wc.lpfnWndProc = WndProcFromFunction(&PlainProc);
  wc.lpszClassName = "Shell DocObject View";
  RegisterClass(&wc);
  // Page windows get double-click messages and an I-beam cursor. MakePageWindow replaces their
  // procedure with the PageView's right after each one is made.
  WNDCLASS page;
  page.style = CS_DBLCLKS;
  page.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  page.lpszClassName = "Internet Explorer_Server";
  RegisterClass(&page);
}

void EnsureClasses() {
  // The first window made on any thread registers the classes. Windows made at the same moment on
  // other threads wait until registration has finished.
  static std::once_flag once;
  std::call_once(once, RegisterClasses);
}

}  // namespace

// Gives callers outside this file a copy of the open windows, taken under the lock.
std::vector<BrowserWindow*> OpenWindows() { return Windows(); }

// ---- Services of the window ------------------------------------------------------

// The top-level browser's service provider and shell browser.
class ShellBrowser final : public IServiceProvider, public IShellBrowser {
  BROWSER_REFCOUNT
 public:
  // Keeps a plain pointer back to the window. Close calls Detach, and after that every method
  // returns E_FAIL or throws ComError instead of reaching the closed window.
  explicit ShellBrowser(BrowserWindow* w) : window_(w) {}
  void Detach() { window_ = nullptr; }
  // Forwards to the window's QueryService, which hands out this object or the top browser,
  // depending on the service.
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return window_ ? window_->QueryService(service, riid, ppv) : E_FAIL;
  }
  HRESULT GetWindow(HWND* phwnd) override {
    if (!phwnd) return E_POINTER;
    *phwnd = window_ ? window_->frameWindow() : nullptr;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Only the toolbar and the status bar are offered; any other control id throws E_NOTIMPL.
  HWND GetControlWindow(UINT id) override {
    if (!window_) throw ComError(E_FAIL, "the browser window is closed");
    if (id == FCW_TOOLBAR) return window_->toolbar();
    if (id == FCW_STATUS) return window_->statusBar();
    throw ComError(E_NOTIMPL);
  }
  void SetStatusTextSB(const std::u16string& text) override {
    if (!window_) throw ComError(E_FAIL, "the browser window is closed");
    window_->SetStatusText(text);
  }

 private:
  ~ShellBrowser() = default;
  // IUnknown is always answered through the IServiceProvider base, so every query for it yields
  // the same pointer. IOleWindow and IShellBrowser come from the other base, and any other id
  // gives null.
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IServiceProvider::kIID)
      return static_cast<IServiceProvider*>(this);
    if (riid == IOleWindow::kIID || riid == IShellBrowser::kIID)
      return static_cast<IShellBrowser*>(this);
    return nullptr;
  }
  BrowserWindow* window_;
};

// The site of an explorer bar: services, the bar area's window, focus changes.
class BarSite final : public IServiceProvider, public IOleWindow, public IInputObjectSite {
  BROWSER_REFCOUNT
 public:
  // Built on the same pattern as ShellBrowser, except that GetWindow reports the bar area rather
  // than the frame. The band therefore finds the window it belongs in through its site.
  explicit BarSite(BrowserWindow* w) : window_(w) {}
  void Detach() { window_ = nullptr; }
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return window_ ? window_->QueryService(service, riid, ppv) : E_FAIL;
  }
  HRESULT GetWindow(HWND* phwnd) override {
    if (!phwnd) return E_POINTER;
    *phwnd = window_ ? window_->barArea() : nullptr;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // Focus changes of the bar are only written to the transcript.
  HRESULT OnFocusChangeIS(IUnknown*, BOOL hasFocus) override {
    Transcript(std::string("bar focus ") + (hasFocus ? "gained" : "lost"));
    return S_OK;
  }

 private:
  ~BarSite() = default;
  void* Query(REFIID riid) {
    if (riid == IID_IUnknown || riid == IServiceProvider::kIID)
      return static_cast<IServiceProvider*>(this);
    if (riid == IOleWindow::kIID) return static_cast<IOleWindow*>(this);
    if (riid == IInputObjectSite::kIID) return static_cast<IInputObjectSite*>(this);
    return nullptr;
  }
  BrowserWindow* window_;
};

// ---- The window ----------------------------------------------------------------------

std::function<BrowserWindow*(const std::string&)>& BrowserWindow::NewWindowHandler() {
  // One handler shared by all windows. It stays empty until something assigns it.
  static std::function<BrowserWindow*(const std::string&)> h;
  return h;
}

// Every member is built before the window joins the list. The list entry comes before
// CreateWindows, so the count used there for cascading already includes this window.
BrowserWindow::BrowserWindow()
    : top_(new WebBrowser(this, nullptr, {})),
      shell_(new ShellBrowser(this)),
      barSite_(new BarSite(this)) {
  {
    std::lock_guard lock(WindowsMutex());
    WindowList().push_back(this);
  }
  // Helper objects are created only once the frame, toolbar and page window exist.
  CreateWindows();
  LoadHelperObjects();
}

BrowserWindow::~BrowserWindow() {
  // Close returns at once when the window is already closed, so destroying a window after an
  // explicit close repeats nothing.
  Close();
  // By this point Close has destroyed the frame and the toolbar with it. ToolbarProc put the
  // toolbar's own procedure back on WM_NCDESTROY, so the stub can be unbound.
  if (toolbarStub_) UnbindWndProc(toolbarStub_);
  if (images_) ImageList_Destroy(images_);
  if (hotImages_) ImageList_Destroy(hotImages_);
  std::lock_guard lock(WindowsMutex());
  auto& w = WindowList();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

void BrowserWindow::CreateWindows() {
  EnsureClasses();

  // n is the number of open windows minus one, 0 for the first, because this window is already
  // listed. Each frame is therefore offset 20 pixels from the last: the third window opens at (40,
  // 40).
  int n = static_cast<int>(Windows().size()) - 1;
  frame_ = CreateWindowEx(0, "IEFrame", "Margino Browser", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                          20 * n, 20 * n, 1024, 768, nullptr, nullptr, nullptr, nullptr);
  toolbarOwner_ = CreateWindowEx(0, "WorkerW", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 100, toolbarHeight_, frame_, nullptr, nullptr, nullptr);
  // Lets OwnerProc find this window when a button's command arrives.
  SetWindowLong(toolbarOwner_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  toolbar_ = CreateWindowEx(0, TOOLBARCLASSNAME, "",
                            WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_ADJUSTABLE |
                                CCS_NODIVIDER | TBSTYLE_TOOLTIPS,
                            0, 0, 100, toolbarHeight_, toolbarOwner_,
                            HandleFromValue<HMENU>(0xA000), nullptr, nullptr);
  if (toolbar_) {
    // The toolbar answers no label texts; watching TB_ADDSTRING keeps them.
    toolbarBinding_.object = this;
    // BindWndProc turns the object and member pair into a WNDPROC stub. SetWindowProc returns the
    // toolbar's previous procedure, which ToolbarProc passes every message on to.
    toolbarBinding_.method = &BrowserWindow::ToolbarProc;
    toolbarStub_ = BindWndProc(&toolbarBinding_);
    toolbarProc_ = SetWindowProc(toolbar_, toolbarStub_);
    // Sent before any button is added.
    SendMessage(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Pictures for buttons that helper objects add, normal and hot.
    images_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 8);
    hotImages_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 8, 8);
    SendMessage(toolbar_, TB_SETIMAGELIST, 0, static_cast<LPARAM>(HandleValue(images_)));
    SendMessage(toolbar_, TB_SETHOTIMAGELIST, 0, static_cast<LPARAM>(HandleValue(hotImages_)));
    // The browser's standard buttons, labelled.
    const char* labels[] = {"Back", "Forward", "Stop", "Refresh", "Home"};
    const int commands[] = {kCmdBack, kCmdForward, kCmdStop, kCmdRefresh, kCmdHome};
    for (int i = 0; i < 5; ++i) {
      // TB_ADDSTRING reads a run of zero-ended strings closed by an empty one. The explicit '\0',
      // plus the one c_str adds, gives the double terminator.
      std::string s = std::string(labels[i]) + '\0';
      LRESULT str = SendMessage(toolbar_, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
      TBBUTTON b;
      b.iBitmap = -2;  // text only
      b.idCommand = commands[i];
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
      // iString is the index TB_ADDSTRING returned. Because that call went through ToolbarProc,
      // toolbarLabels_ holds the label at this index.
      b.iString = str;
      SendMessage(toolbar_, TB_INSERTBUTTON, 999, reinterpret_cast<LPARAM>(&b));
    }
    LRESULT size = SendMessage(toolbar_, TB_GETBUTTONSIZE, 0, 0);
    // The high word of TB_GETBUTTONSIZE is the button height. Four pixels of margin are added, and
    // the height never drops below its starting value: buttons 22 high give 26 when that is
    // larger.
    toolbarHeight_ = std::max(toolbarHeight_, HIWORD(static_cast<std::uintptr_t>(size)) + 4);
    // The address bar is made after the standard buttons, because it places itself beside the last
    // one.
    address_ = std::make_unique<AddressBar>(this, toolbar_);
  }
  status_ = CreateWindowEx(0, "msctls_statusbar32", "Done", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                           kStatusHeight, frame_, nullptr, nullptr, nullptr);
  barArea_ = CreateWindowEx(0, "BaseBar", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 10, 10, frame_,
                            nullptr, nullptr, nullptr);
  pageArea_ = CreateWindowEx(0, "Shell DocObject View", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                             0, 0, 100, 100, frame_, nullptr, nullptr, nullptr);
  RECT r{};
  // The top page window starts from an empty rectangle, which MakePageWindow raises to 1 by 1.
  // Layout then gives it its real size.
  HWND page = MakePageWindow(pageArea_, top_.Get(), r);
  top_->SetPageWindow(page);
  // Everything is arranged before the frame is shown, and the new frame is then brought to the
  // front.
  Layout();
  UpdateChrome();
  ShowWindow(frame_, SW_SHOW);
  SetForegroundWindow(frame_);
}

HWND BrowserWindow::MakePageWindow(HWND parent, WebBrowser* b, const RECT& r) {
  // views_ owns the view, keyed by its window. When the window cannot be made, the view is
  // destroyed on return and null comes back.
  auto view = std::make_unique<PageView>(this, b);
  // A frame's page window has a border, so that the frames of a page can be told apart.
  DWORD style = WS_CHILD | WS_VISIBLE | (b->parent() ? WS_BORDER : 0);
  HWND h = CreateWindowEx(0, "Internet Explorer_Server", "", style, r.left, r.top,
                          std::max<LONG>(1, r.right - r.left), std::max<LONG>(1, r.bottom - r.top),
                          parent, nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  view->Attach(h);
  // Replaces the class's procedure, so the page window's messages reach the PageView.
  SetWindowProc(h, view->procedure());
  views_[h] = std::move(view);
  return h;
}

// Clears the browser's page window only if it is still this one, since the browser may already
// point to a newer window. Unknown handles are ignored.
void BrowserWindow::PageWindowGone(HWND h) {
  auto it = views_.find(h);
  if (it == views_.end()) return;
  if (auto* b = it->second->browser())
    if (b->pageWindow() == h) b->SetPageWindow(nullptr);
  views_.erase(it);
}

PageView* BrowserWindow::ViewOf(HWND h) const {
  auto it = views_.find(h);
  return it == views_.end() ? nullptr : it->second.get();
}

// A null browser, or one without a page window in views_, gives null.
PageView* BrowserWindow::ViewOf(WebBrowser* b) const {
  return b ? ViewOf(b->pageWindow()) : nullptr;
}

// The toolbar strip runs across the top and the status bar across the bottom. Between them sit the
// bar area on the left when shown and the page area over the rest. For a 1024 by 768 client with a
// 26-pixel toolbar and a 150-pixel bar, the height is 720 and the page is 874 wide at x 150.
void BrowserWindow::Layout() {
  if (!IsWindow(frame_)) return;
  RECT c;
  GetClientRect(frame_, &c);
  MoveWindow(toolbarOwner_, 0, 0, c.right, toolbarHeight_, TRUE);
  if (toolbar_) MoveWindow(toolbar_, 0, 0, c.right, toolbarHeight_, TRUE);
  if (address_) address_->Place();
  MoveWindow(status_, 0, c.bottom - kStatusHeight, c.right, kStatusHeight, TRUE);
  int left = 0;
  // Kept at 1 or more, so a very small frame never gives the areas a zero or negative height.
  int height = std::max<LONG>(1, c.bottom - kStatusHeight - toolbarHeight_);
  if (barShown_) {
    left = barWidth_;
    MoveWindow(barArea_, 0, toolbarHeight_, barWidth_, height, TRUE);
    ShowWindow(barArea_, SW_SHOW);
    HWND bandWindow = nullptr;
    if (band_ && SUCCEEDED(band_->GetWindow(&bandWindow)) && IsWindow(bandWindow)) {
      // The band's own window is placed inside the bar area at the rectangle BandRect gives for
      // the bar's width and height.
      const RECT r = BandRect(barWidth_, height);
      MoveWindow(bandWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
  } else {
    ShowWindow(barArea_, SW_HIDE);
  }
  MoveWindow(pageArea_, left, toolbarHeight_, std::max<LONG>(1, c.right - left), height, TRUE);
  if (HWND p = top_->pageWindow()) {
    MoveWindow(p, 0, 0, std::max<LONG>(1, c.right - left), height, TRUE);
    // The document learns its new viewport and its page window's screen origin. Its layout and
    // screen coordinates thus follow every move and resize of the frame.
    if (auto doc = top_->document()) {
      doc->page().SetViewport(std::max<LONG>(1, c.right - left), height);
      POINT o{0, 0};
      ClientToScreen(p, &o);
      doc->page().SetScreenOrigin(o.x, o.y);
    }
    // The frames of the page are laid out after the top page window has its size.
    LayoutFrames(top_.Get());
  }
}

// self is the BrowserWindow bound in CreateWindows. On WM_NCDESTROY the toolbar's own procedure is
// restored before forwarding, so no later message reaches the stub.
LRESULT BrowserWindow::ToolbarProc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto* me = static_cast<BrowserWindow*>(self);
  WNDPROC next = me->toolbarProc_;
  if (msg == WM_NCDESTROY) SetWindowProc(h, next);
  LRESULT r = CallWindowProc(next, h, msg, w, l);
  // Buttons come and go (helper objects add theirs, the customise dialog moves them): the
  // address bar keeps beside the last one.
  if (me->address_ && (msg == TB_INSERTBUTTON || msg == TB_ADDBUTTONS || msg == TB_DELETEBUTTON ||
                       msg == TB_CUSTOMIZE || msg == TB_HIDEBUTTON || msg == WM_SIZE))
    me->address_->Place();
  // Only TB_ADDSTRING calls that succeeded are recorded; r is the index the toolbar gave the first
  // new string.
  if (msg != TB_ADDSTRING || r < 0) return r;
  std::vector<std::u16string> parts;
  // A nonzero wParam means lParam is a string resource id in that module, and the string's first
  // character is the separator. For "|Back|Next|" the loop yields "Back" and "Next"; an empty part
  // ends it.
  if (w) {
    std::string text;
    if (LoadString(HandleFromValue<HINSTANCE>(w), static_cast<UINT>(l), &text) && !text.empty()) {
      char sep = text[0];
      for (std::size_t pos = 1; pos < text.size();) {
        std::size_t end = text.find(sep, pos);
        if (end == std::string::npos) end = text.size();
        if (end == pos) break;
        parts.push_back(AnsiToWide(text.substr(pos, end - pos)));
        pos = end + 1;
      }
    }
  } else if (const char* p = reinterpret_cast<const char*>(l)) {
    for (int guard = 0; *p && guard < 1024; ++guard) {
      std::string one(p);
      parts.push_back(AnsiToWide(one));
      p += one.size() + 1;
    }
  }
  auto& labels = me->toolbarLabels_;
  // The list is cut or padded to r, so the new labels land at the indices the toolbar gave them.
  // If r is 3 and five labels are kept, labels 3 and 4 are replaced by the new ones.
  if (labels.size() < static_cast<std::size_t>(r)) labels.resize(static_cast<std::size_t>(r));
  labels.resize(static_cast<std::size_t>(r));
  labels.insert(labels.end(), parts.begin(), parts.end());
  return r;
}

// A negative index, or one past the recorded labels, gives an empty label.
std::u16string BrowserWindow::ToolbarLabel(int stringIndex) const {
  if (stringIndex < 0 || static_cast<std::size_t>(stringIndex) >= toolbarLabels_.size()) return {};
  return toolbarLabels_[static_cast<std::size_t>(stringIndex)];
}

void BrowserWindow::Repaint() {
  if (IsWindow(frame_)) InvalidateRect(frame_, nullptr, TRUE);
  for (auto& [h, v] : views_) InvalidateRect(h, nullptr, TRUE);
}

// ---- Services -------------------------------------------------------------------------------

HRESULT BrowserWindow::QueryService(REFGUID service, REFIID riid, void** ppv) {
  // The out pointer is cleared first, so every failure leaves it null.
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (closed_) return E_FAIL;
  // The top-level browser service is answered by shell_ and the web browser service by top_. The
  // riid is then asked of the chosen object, so an interface it lacks fails there.
  if (service == SID_STopLevelBrowser || service == IID_IShellBrowser)
    return static_cast<IServiceProvider*>(shell_.Get())->QueryInterface(riid, ppv);
  if (service == SID_SWebBrowserApp || service == IID_IWebBrowser2)
    return static_cast<IWebBrowser2*>(top_.Get())->QueryInterface(riid, ppv);
  return E_NOINTERFACE;
}

// ---- Helper objects ---------------------------------------------------------------------------

void BrowserWindow::LoadHelperObjects() {
  // Helper objects are the subkeys of kBrowserHelperObjectsKey. All names are read and the key is
  // closed before any object is created.
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kBrowserHelperObjectsKey, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  std::vector<std::string> names;
  std::string name;
  for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  RegCloseKey(key);
  for (const auto& n : names) {
    // Subkeys whose names do not parse as class ids are reported and skipped.
    auto clsid = GuidFromString(n);
    if (!clsid) {
      Report("helper object " + n + " skipped: not a class identifier");
      continue;
    }
    ComPtr<IObjectWithSite> obj;
    std::string error;
    HRESULT hr = host::com::CreateInstance(*clsid, IObjectWithSite::kIID,
                                           obj.ReleaseAndGetVoidAddress(), &error);
    if (FAILED(hr) || !obj) {
      Report("helper object " + n +
             " skipped: " + (error.empty() ? std::string(ComError(hr).what()) : error));
      continue;
    }
    // Each helper's site is the top browser's IWebBrowser2.
    hr = obj->SetSite(static_cast<IWebBrowser2*>(top_.Get()));
    if (FAILED(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      Report("helper object " + n + " skipped: SetSite failed with " + code);
      // After a refused SetSite the helper is told to let go of any site and is dropped.
      obj->SetSite(nullptr);
      continue;
    }
    helpers_.push_back({n, obj});
  }
}

void BrowserWindow::ReleaseHelperObjects() {
  // helpers_ is emptied before any helper is told to leave, so a helper's SetSite(nullptr) finds
  // the list already empty.
  auto helpers = std::move(helpers_);
  helpers_.clear();
  for (auto& h : helpers) h.object->SetSite(nullptr);
  helpers.clear();
}

// ---- Explorer bars ----------------------------------------------------------------------------

std::vector<BarClass> BrowserWindow::AvailableBars() {
  // A bar is a class under CLSID that has the CATID_InfoBand implemented-category subkey. Its
  // title is the class key's default value with trailing zeros removed, or the class id's text
  // when that value is empty.
  std::vector<BarClass> r;
  HKEY clsidKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", KEY_READ, &clsidKey) != ERROR_SUCCESS) return r;
  std::string name;
  std::string category = "Implemented Categories\\" + GuidToString(CATID_InfoBand);
  for (DWORD i = 0; RegEnumKeyEx(clsidKey, i, &name) == ERROR_SUCCESS; ++i) {
    auto id = GuidFromString(name);
    if (!id) continue;
    HKEY cat = nullptr;
    if (RegOpenKeyEx(clsidKey, name + "\\" + category, KEY_READ, &cat) != ERROR_SUCCESS) continue;
    RegCloseKey(cat);
    HKEY cls = nullptr;
    std::string title;
    if (RegOpenKeyEx(clsidKey, name, KEY_READ, &cls) == ERROR_SUCCESS) {
      DWORD type = 0;
      RegQueryValueEx(cls, "", &type, &title);
      RegCloseKey(cls);
    }
    while (!title.empty() && title.back() == '\0') title.pop_back();
    r.push_back({*id, Utf16(title.empty() ? name : title)});
  }
  RegCloseKey(clsidKey);
  return r;
}

// Only one band exists at a time: showing a different class closes the current band first. Hiding
// keeps the band, so showing it again reuses it.
HRESULT BrowserWindow::ShowBar(const CLSID& clsid, bool show) {
  if (closed_) return E_FAIL;
  if (band_ && !(bandClsid_ == clsid)) CloseBar();
  if (!show) {
    if (!band_) return S_OK;
    band_->ShowDW(FALSE);
    barShown_ = false;
    Layout();
    return S_OK;
  }
  if (!band_) {
    std::string error;
    ComPtr<IDeskBand> band;
    HRESULT hr =
        host::com::CreateInstance(clsid, IDeskBand::kIID, band.ReleaseAndGetVoidAddress(), &error);
    if (FAILED(hr) || !band) {
      Report("explorer bar " + GuidToString(clsid) + " not shown: " + error);
      return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    // The bar area gets its width before the band makes its window in it.
    barWidth_ = 150;
    // The default width of 150 may be replaced by the class's BarSize value under
    // kExplorerBarsKey.
    HKEY key = nullptr;
    std::string sub = std::string(kExplorerBarsKey) + "\\" + GuidToString(clsid);
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, sub, KEY_READ, &key) == ERROR_SUCCESS) {
      std::string data;
      DWORD type = 0;
      // The first three bytes are read as a little-endian width and kept only from 20 to 800.
      // Bytes C8 00 00 00 give 200.
      if (RegQueryValueEx(key, "BarSize", &type, &data) == ERROR_SUCCESS && data.size() >= 4) {
        int w = static_cast<unsigned char>(data[0]) | (static_cast<unsigned char>(data[1]) << 8) |
                (static_cast<unsigned char>(data[2]) << 16);
        if (w >= 20 && w <= 800) barWidth_ = w;
      }
      RegCloseKey(key);
    }
    // Layout gives the bar area its place and size for the band's window. The area is then hidden
    // until the band is shown at the end.
    barShown_ = true;
    Layout();
    ShowWindow(barArea_, SW_HIDE);  // shown with the band
    auto withSite = band.Query<IObjectWithSite>();
    if (withSite) {
      // The band's site is the BarSite. If the band refuses it, the band lets go of any site and
      // the area is given back to the page.
      hr = withSite->SetSite(static_cast<IServiceProvider*>(barSite_.Get()));
      if (FAILED(hr)) {
        Report("explorer bar " + GuidToString(clsid) + " refused its site");
        withSite->SetSite(nullptr);
        barShown_ = false;
        Layout();
        return hr;
      }
    }
    DESKBANDINFO info;
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE |
                  DBIM_MODEFLAGS | DBIM_BKCOLOR;
    // The band's info is asked for in vertical mode, and only its title is used, as the bar area's
    // text.
    band->GetBandInfo(0, DBIF_VIEWMODE_VERTICAL, &info);
    SetWindowTextW(barArea_, std::u16string(info.wszTitle));
    // The band is kept only after it has accepted its site.
    band_ = band;
    bandClsid_ = clsid;
  }
  barShown_ = true;
  Layout();
  // ShowDW comes after Layout, so the band's window already has its place when it appears.
  band_->ShowDW(TRUE);
  Repaint();
  return S_OK;
}

void BrowserWindow::ViewMenu(int x, int y) {
  // Command numbers of the bars' items, clear of the browser's own commands.
  constexpr UINT kFirstBarCommand = 0x7000;
  const std::vector<BarClass> bars = AvailableBars();
  // A bar counts as shown only if the current band is of that class and the bar is visible.
  auto shown = [&](const BarClass& b) { return band_ && barShown_ && bandClsid_ == b.clsid; };
  HMENU menu = CreatePopupMenu();
  HMENU barsMenu = CreatePopupMenu();
  for (std::size_t i = 0; i < bars.size(); ++i)
    AppendMenu(barsMenu, MF_STRING | (shown(bars[i]) ? MF_CHECKED : 0),
               kFirstBarCommand + static_cast<UINT>(i), WideToAnsi(bars[i].title));
  // With no bars, the submenu gets one grayed item with command 0.
  if (bars.empty()) AppendMenu(barsMenu, MF_STRING | MF_GRAYED, 0, "(none)");
  AppendMenu(menu, MF_POPUP, static_cast<UINT_PTR>(HandleValue(barsMenu)), "Explorer Bar");
  // With TPM_RETURNCMD the chosen id is returned instead of posted; nothing chosen gives 0, which
  // the next test rejects.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, x, y, 0, frame_, nullptr));
  DestroyMenu(menu);
  // The first test keeps the unsigned subtraction from wrapping, and the second rejects ids beyond
  // the list.
  if (chosen < kFirstBarCommand || chosen - kFirstBarCommand >= bars.size()) return;
  const BarClass& bar = bars[chosen - kFirstBarCommand];
  // Choosing an item toggles its bar: a shown bar is hidden, and any other is shown, replacing the
  // current band.
  ShowBar(bar.clsid, !shown(bar));
}

HRESULT BrowserWindow::CloseBar() {
  // With no band there is nothing to close, and S_FALSE says so.
  if (!band_) return S_FALSE;
  // band_ is cleared before the band is called, so anything the band triggers while closing sees
  // no band.
  ComPtr<IDeskBand> band = std::move(band_);
  band_ = nullptr;
  band->ShowDW(FALSE);
  band->CloseDW(0);
  if (auto withSite = band.Query<IObjectWithSite>()) withSite->SetSite(nullptr);
  band = nullptr;
  barShown_ = false;
  Layout();
  return S_OK;
}

HRESULT BrowserWindow::FocusBar() {
  if (!band_) return E_FAIL;
  auto input = band_.Query<IInputObject>();
  if (!input) return E_NOINTERFACE;
  return input->UIActivateIO(TRUE, nullptr);
}

// ---- Closing ----------------------------------------------------------------------------------

void BrowserWindow::RequestClose() {
  // During navigation the request is only recorded in closeRequested_; otherwise the window closes
  // at once.
  if (navigating_)
    closeRequested_ = true;
  else
    Close();
}

// OnQuit and unload fire before closed_ is set, while the page and its windows are still whole.
// The rest then tears down: handlers cleared, the COM objects detached so outside references fail,
// windows destroyed, then libraries and memory released.
void BrowserWindow::Close() {
  if (closed_) return;
  FireOnTop(top_.Get(), DISPID_ONQUIT, {});
  FireUnload(top_.Get());
  closed_ = true;
  queue_.clear();
  find_.reset();
  CloseBar();
  ReleaseHelperObjects();
  top_->Walk([](WebBrowser* w) { w->events().Clear(); });
  top_->Detach();
  shell_->Detach();
  barSite_->Detach();
  // The owner's user data is cleared before the frame goes, so a command arriving late finds no
  // window.
  if (IsWindow(toolbarOwner_)) SetWindowLong(toolbarOwner_, GWL_USERDATA, 0);
  if (IsWindow(frame_)) DestroyWindow(frame_);
  address_.reset();
  views_.clear();
  // The top browser's document is dropped only after its page windows and views are gone.
  top_->SetDocument(nullptr, {}, {});
  // Only now: a library's code may still have run for the windows' destruction.
  host::com::FreeUnusedLibraries();
  ReturnFreedPages();
}

// The next window runs on a thread of its own and so allocates from another malloc arena: the
// pages this one's document freed would stay resident beside the next page's, adding a
// whole page to the peak. Hand them back to the system now.
void BrowserWindow::ReturnFreedPages() {
#if defined(__GLIBC__)
  // Passing 0 asks glibc to keep no spare memory at the top of the heap, giving back to the system
  // the free memory it can.
  malloc_trim(0);
#endif
}

}  // namespace host::browser
