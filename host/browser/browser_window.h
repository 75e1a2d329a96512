// One browser window: its window tree, frames, navigation, services, helper objects and bars.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/browser/web_browser.h"

namespace host::browser {

class PageView;
class AddressBar;
class FindDialog;
class ShellBrowser;
class BarSite;

// An explorer bar the browser offers: a class of the vertical-bar category.
struct BarClass {
  CLSID clsid;
  std::u16string title;  // the class key's default value
};

// The host's own start page, the home page unless the registry names another.
inline constexpr const char* kStartPage = "about:home";

// Browser windows of this process, in the order they were opened.
class BrowserWindow;
std::vector<BrowserWindow*> OpenWindows();

class BrowserWindow {
 public:
  // Opens the window (its windows, top browser and helper objects); nothing is shown yet.
  BrowserWindow();
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  WebBrowser* top() const { return top_.Get(); }
  HWND frameWindow() const { return frame_; }
  HWND toolbarOwner() const { return toolbarOwner_; }
  HWND toolbar() const { return toolbar_; }
  HWND statusBar() const { return status_; }
  HWND barArea() const { return barArea_; }
  bool closed() const { return closed_; }

  // Navigation requests are queued; the first one runs the queue until it is
  // empty, so a request made during a load (by a helper object) runs after it.
  void RequestNavigate(WebBrowser* from, const std::string& url, LONG flags,
                       const std::u16string& target, const std::string& postData,
                       const std::string& headers);
  void StopLoading();
  // Goes back to what was shown before: the top page, or the page a frame showed before a link
  // navigated it (frame navigations are steps of the history too); false when there is none.
  bool GoBack();
  // Goes on to what was shown after the current step; false when there is none.
  bool GoForward();
  bool CanGoBack() const { return !history_.empty() && historyAt_ > 0; }
  bool CanGoForward() const { return historyAt_ + 1 < history_.size(); }
  // Shows the home page, HomePage().
  void GoHome();
  // The Main key's "Start Page", else the host's own start page.
  static std::string HomePage();
  // An address as typed into the address bar, made one the browser can load.
  static std::string TypedAddress(const std::string& typed);
  AddressBar* addressBar() const { return address_.get(); }
  FindDialog* findDialog() const { return find_.get(); }
  // Opens the find box over this window (or brings it forward) for the page with the focus.
  void ShowFindDialog();
  // Closing: OnQuit, the documents' unload, helper objects detached and released.
  void RequestClose();
  void Close();

  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv);
  void SetStatusText(const std::u16string& text);

  // Explorer bars.
  static std::vector<BarClass> AvailableBars();
  HRESULT ShowBar(const CLSID& clsid, bool show);
  HRESULT CloseBar();
  HRESULT FocusBar();
  bool barShown() const { return barShown_; }
  // The View menu at a point of the screen: its Explorer Bar submenu lists the
  // registered bars, the shown one checked; choosing a bar shows it, or hides
  // it when it is the one shown.
  void ViewMenu(int x, int y);

  // Where NewWindow2 that nobody cancels opens its page.
  static std::function<BrowserWindow*(const std::string& url)>& NewWindowHandler();

  // The browser whose document is at the address (exact), searched depth first.
  WebBrowser* FindByUrl(const std::string& url) const;
  PageView* ViewOf(HWND pageWindow) const;
  PageView* ViewOf(WebBrowser* b) const;
  void Repaint();

  // The label of a toolbar string index, as the toolbar was given it.
  std::u16string ToolbarLabel(int stringIndex) const;

  // The page window whose context menu is open or was last opened.
  void SetMenuSource(HWND h) { menuSource_ = h; }
  HWND TakeMenuSource() { return std::exchange(menuSource_, nullptr); }

  // Called by the page windows.
  void PageWindowGone(HWND h);
  // The frame was moved or sized: lays the windows out again.
  void FrameChanged() { Layout(); }

 private:
  // Where each frame is, as the indexes of the frames that lead to it from the top, and what
  // it shows.
  using FramePath = std::vector<std::size_t>;
  using FrameAddresses = std::vector<std::pair<FramePath, std::string>>;
  // A step of the history: the top page and the pages its frames showed.
  struct Visit {
    std::string top;
    FrameAddresses frames;
  };
  struct Pending {
    ComPtr<WebBrowser> browser;  // null: bring the frames back to `frames`
    std::string url, postData, headers;
    bool fromHistory = false;
    FrameAddresses frames;
  };
  void Travel(const Visit& v);
  FrameAddresses FramesShown() const;
  WebBrowser* FrameAt(const FramePath& path) const;
  void RestoreFrames(const FrameAddresses& frames);
  void Remember(WebBrowser* navigated);
  void CreateWindows();
  void LoadHelperObjects();
  void ReleaseHelperObjects();
  static void ReturnFreedPages();
  void Layout();
  void Drain();
  void Run(const Pending& p);
  bool LoadInto(WebBrowser* b, const std::string& url, const std::string& postData,
                const std::string& headers);
  bool LoadSubframes(WebBrowser* b, const std::vector<ComPtr<WebBrowser>>& frames,
                     const std::vector<std::string>& sources);
  static constexpr int kMaxFrameDepth = 64;
  static constexpr int kMaxFrames = 1000;
  bool MayLoadFrame(WebBrowser* frame, const std::string& address) const;
  void CompleteTree(WebBrowser* b);
  void FireUnload(WebBrowser* b);
  void FireOnTop(WebBrowser* about, DISPID id, std::vector<VARIANT> args);
  void NavigateComplete(WebBrowser* b);
  void DocumentComplete(WebBrowser* b);
  HWND MakePageWindow(HWND parent, WebBrowser* b, const RECT& r);
  void LayoutFrames(WebBrowser* b);
  void DestroyFrameWindows(WebBrowser* b);
  // Grays the buttons that cannot act now and shows the top page's address.
  void UpdateChrome();

  ComPtr<WebBrowser> top_;
  ComPtr<ShellBrowser> shell_;
  ComPtr<BarSite> barSite_;
  HWND frame_ = nullptr, toolbarOwner_ = nullptr, toolbar_ = nullptr, status_ = nullptr,
       barArea_ = nullptr, pageArea_ = nullptr;
  std::map<HWND, std::unique_ptr<PageView>> views_;
  struct Helper {
    std::string clsid;
    ComPtr<IObjectWithSite> object;
  };
  std::vector<Helper> helpers_;
  std::deque<Pending> queue_;
  // The steps shown, oldest first, and which of them is shown.
  std::vector<Visit> history_;
  std::size_t historyAt_ = 0;
  bool navigating_ = false;
  bool stopped_ = false;
  bool closed_ = false;
  bool closeRequested_ = false;
  // The shown bar.
  ComPtr<IDeskBand> band_;
  CLSID bandClsid_{};
  bool barShown_ = false;
  int barWidth_ = 0;
  int toolbarHeight_ = 30;
  HWND menuSource_ = nullptr;
  static LRESULT ToolbarProc(void* self, HWND h, UINT msg, WPARAM w, LPARAM l);
  WndProcBinding toolbarBinding_;
  WNDPROC toolbarStub_ = nullptr, toolbarProc_ = nullptr;
  std::vector<std::u16string> toolbarLabels_;
  HIMAGELIST images_ = nullptr, hotImages_ = nullptr;
  std::unique_ptr<AddressBar> address_;
  std::unique_ptr<FindDialog> find_;
};

}  // namespace host::browser
