// The marker against the host's real browser: attaching, events, hooks, settings.
#include "helper/marker.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "helper/com_server.h"
#include "helper/thread_state.h"
#include "helper/unload_connector.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "store/annotation_file_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_prefix.h"

// What the tests reach inside a marker.
struct MarkerTestPeer {
  // Returns a reference to the list itself, so a size read after a call shows the list as that
  // call left it.
  static const std::vector<std::string>& attached(TMarker& marker) { return marker.attachedUrls; }
  // The browser drops its connection to the marker's events.
  static void dropBrowserEvents(TMarker& marker) {
    // Zeroing the cookie leaves the marker with no connection on record, as if the browser had
    // dropped it on its own side.
    marker.eventsPoint->Unadvise(marker.eventsCookie);
    marker.eventsCookie = 0;
  }
};

namespace {

using support::testing::ReadAll;

// An object that is a site of nothing.
class Bare final : public IUnknown {
 public:
  // Only IUnknown is handed out, so a marker given this site finds none of the browser interfaces
  // it asks for.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown ? this : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count never frees anything because the object lives on the stack; it lets the test see
  // whether the marker kept a reference.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

// Create fills the holder with an IObjectWithSite pointer; ReleaseAndGetVoidAddress empties the
// holder first so nothing leaks.
ComPtr<IObjectWithSite> NewMarker() {
  ComPtr<IObjectWithSite> marker;
  EXPECT_EQ(TMarker::Create(IObjectWithSite::kIID, marker.ReleaseAndGetVoidAddress()), S_OK);
  return marker;
}

TEST(Marker, SiteWithoutServicesIsRefusedAndDetachStillSucceeds) {
  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  Bare site;
  ComPtr<IObjectWithSite> marker = NewMarker();
  EXPECT_EQ(marker->SetSite(&site), E_FAIL);
  EXPECT_EQ(marker->SetSite(nullptr), S_OK);
  // The out pointer starts as a non-null value, so the check below proves GetSite writes null on
  // failure.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(marker->GetSite(IID_IUnknown, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(boxes->Problems().empty());
  marker = nullptr;
  // Back at 1 once the marker is gone: no reference taken during the failed SetSite was left
  // behind.
  EXPECT_EQ(site.refs, 1u) << "the site's reference was kept";
}

TEST(Marker, AnswersOnlyTheEventsItHandles) {
  support::testing::ScopedPrefix prefix;
  ComPtr<IDispatch> marker = NewMarker().Query<IDispatch>();
  ASSERT_TRUE(marker);
  DISPPARAMS none;
  struct Case {
    DISPID id;
    HRESULT expected;
  };
  // Events the marker does not handle, including an unknown id, give DISP_E_MEMBERNOTFOUND;
  // handled ones give S_OK even with empty parameters.
  const Case cases[] = {
      {DISPID_BEFORENAVIGATE2, DISP_E_MEMBERNOTFOUND},
      {DISPID_DOWNLOADBEGIN, DISP_E_MEMBERNOTFOUND},
      {12345, DISP_E_MEMBERNOTFOUND},
      {DISPID_NEWWINDOW2, S_OK},
      {DISPID_DOWNLOADCOMPLETE, S_OK},
      {DISPID_ONQUIT, S_OK},
      // Too few arguments for the handler: answered and ignored.
      {DISPID_NAVIGATECOMPLETE2, S_OK},
      {DISPID_DOCUMENTCOMPLETE, S_OK},
  };
  for (const auto& c : cases)
    EXPECT_EQ(marker->Invoke(c.id, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              c.expected)
        << c.id;
  // Starting at 7 shows that GetTypeInfoCount writes 0 even though it returns E_NOTIMPL.
  UINT count = 7;
  EXPECT_EQ(marker->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
}

TEST(Marker, AttachedAddressesCompareWithoutRegardToCase) {
  support::testing::ScopedPrefix prefix;
  ComPtr<IObjectWithSite> site = NewMarker();
  TMarker* marker = static_cast<TMarker*>(site.Get());
  marker->addAttached("http://example.invalid/\xC4rger/Page.html");  // "Ärger" in Windows-1252
  // Added twice, as when the same page is shown in two frames.
  marker->addAttached("http://example.invalid/\xC4rger/Page.html");
  struct Case {
    const char* address;
    bool attached;
  };
  // The upper-case address with the lower-case \xE4 still matches, so the comparison folds case
  // for that Windows-1252 letter as well; a plain A or a shorter extension does not match.
  const Case cases[] = {
      {"http://example.invalid/\xC4rger/Page.html", true},
      {"HTTP://EXAMPLE.INVALID/\xE4RGER/page.HTML", true},
      {"http://example.invalid/Arger/Page.html", false},
      {"http://example.invalid/\xC4rger/Page.htm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(marker->isAttached(c.address), c.attached) << c.address;
  // Removal takes the first equal entry only: the same page in two frames.
  marker->removeAttached("http://EXAMPLE.invalid/\xE4rger/page.html");
  // Two equal entries drop to one.
  EXPECT_EQ(MarkerTestPeer::attached(*marker).size(), 1u);
  // Removing an address that is not in the list leaves it unchanged.
  marker->removeAttached("http://example.invalid/other.html");
  EXPECT_EQ(MarkerTestPeer::attached(*marker).size(), 1u);
}

TEST(Marker, AnswersForErrorInfoOnItsOwnInterfaces) {
  support::testing::ScopedPrefix prefix;
  ComPtr<IObjectWithSite> marker = NewMarker();
  ComPtr<ISupportErrorInfo> info = marker.Query<ISupportErrorInfo>();
  ASSERT_TRUE(info);
  // Both queries must give the same IUnknown pointer, as COM identity requires.
  EXPECT_EQ(info.Query<IUnknown>().Get(), marker.Query<IUnknown>().Get()) << "one identity";
  struct Case {
    const char* name;
    IID iid;
    HRESULT expected;
  };
  // S_OK for the interfaces the marker itself implements, S_FALSE for browser interfaces it only
  // uses and for GUID_NULL.
  const Case cases[] = {
      {"IObjectWithSite", IObjectWithSite::kIID, S_OK},
      {"IDispatch", IID_IDispatch, S_OK},
      {"IDropTarget", IDropTarget::kIID, S_OK},
      {"ISupportErrorInfo", IID_ISupportErrorInfo, S_OK},
      {"IUnknown", IID_IUnknown, S_OK},
      {"IWebBrowser2", IID_IWebBrowser2, S_FALSE},
      {"DWebBrowserEvents2", DIID_DWebBrowserEvents2, S_FALSE},
      {"IClassFactory", IClassFactory::kIID, S_FALSE},
      {"GUID_NULL", GUID_NULL, S_FALSE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(c.iid), c.expected) << c.name;
}

// The window's browser object, failing exactly its n-th call while armed.
class FailingBrowser final : public IWebBrowser2 {
 public:
  // The real browser is only borrowed: no reference is taken, so the window must outlive the
  // wrapper.
  FailingBrowser(IWebBrowser2* real, int failAt) : real_(real), failAt_(failAt) {}
  // Only these three ids are answered, so the marker cannot reach other interfaces of the real
  // browser through the wrapper.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2) {
      *ppv = static_cast<IWebBrowser2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the stack
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const char16_t**, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  // The comma operator runs Step before the forwarded call, so a failing step throws before the
  // real browser is reached.
  ComPtr<IDispatch> get_Document() override { return Step(), real_->get_Document(); }
  std::u16string get_LocationURL() override { return Step(), real_->get_LocationURL(); }
  std::u16string get_LocationName() override { return Step(), real_->get_LocationName(); }
  bool get_Busy() override { return Step(), real_->get_Busy(); }
  void Navigate(const std::u16string& url, const VARIANT& flags, const VARIANT& target,
                const VARIANT& postData, const VARIANT& headers) override {
    Step();
    real_->Navigate(url, flags, target, postData, headers);
  }
  void Refresh() override { Step(), real_->Refresh(); }
  void Stop() override { Step(), real_->Stop(); }
  void ShowBrowserBar(const VARIANT& clsid, const VARIANT& show, const VARIANT& size) override {
    Step();
    real_->ShowBrowserBar(clsid, show, size);
  }
  ComPtr<IDispatch> get_Parent() override { return Step(), real_->get_Parent(); }
  void Quit() override { Step(), real_->Quit(); }

  // The test clears armed after the set-up so that the page navigations that follow neither count
  // calls nor fail.
  bool armed = true;
  bool failed = false;
  ULONG refs = 1;

 private:
  // Calls are counted only while armed; with failAt_ 3, calls 1 and 2 pass, call 3 throws, and
  // call 4 passes again because the count has moved past failAt_.
  void Step() {
    if (armed && ++calls_ == failAt_) {
      failed = true;
      throw ComError(E_FAIL);
    }
  }
  IWebBrowser2* real_;
  int failAt_;
  int calls_ = 0;
};

// An http server on 127.0.0.1 that answers every request with one page.
class OnePageServer {
 public:
  explicit OnePageServer(std::string body) : body_(std::move(body)) {
    // The address is zeroed, so the port is 0 and the system picks a free one, which getsockname
    // reads back into port_.
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 4);
    // The thread starts after listen, so a client connecting as soon as the constructor returns is
    // queued rather than refused.
    thread_ = std::thread([this] { Serve(); });
  }
  ~OnePageServer() {
    // Shutting the listening socket down makes a blocked accept return a negative value, so Serve
    // ends and the join cannot hang.
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void Serve() {
    // At most this many connections: a runaway client cannot keep the test alive.
    for (int n = 0; n < 16; ++n) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[2048];
      // Reading stops at the blank line that ends the headers, or when the peer closes or fails;
      // any request body is ignored.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t k = recv(c, buf, sizeof buf, 0);
        if (k <= 0) break;
        request.append(buf, static_cast<std::size_t>(k));
      }
      // Every request gets the same page, declared as windows-1252 with its exact length, and the
      // connection is closed after it.
      const std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\nContent-Length: " +
          std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE in the test
      // process.
      send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      close(c);
    }
  }
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A received annotation file for `base`, with one mark on "quick fox".
std::string AnnotationFile(const std::string& base) {
  // The metas name the base document, and the record sits inside an HTML comment between the
  // MARGINO and ANNOTES tags, signed by Ann and marking "quick fox"; its position and time values
  // are passed through as written.
  return "<html><head>\r\n<meta name=\"supplementary info\" content=\"Margino v1.0\">\r\n"
         "<meta name=\"base document\" content=\"" +
         base + "\">\r\n<!--\r\n<MARGINO>\r\n<ANNOTES>\r\nMARK001\r\n57,57,\r\n" + base +
         "\r\nnote_timestamp:\r\n46024.4166666667\r\nnote_ownerstamp:\r\nAnn\r\n"
         "marked_text:\r\nquick fox\r\nnote_end\r\n</ANNOTES>\r\n</MARGINO>\r\n-->\r\n"
         "</head>\r\n<body>A received annotation file.</body>\r\n</html>\r\n";
}

int Occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  // The search restarts one character past each match, so overlapping matches count too: "aaa"
  // holds "aa" twice.
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

int LiveAnnotations(TMarker* marker) {
  int n = 0;
  // Only non-null entries are counted, so empty slots left in the list do not count as
  // annotations.
  for (const auto& note : marker->document()->annotations) n += note ? 1 : 0;
  return n;
}

// The page that the annotation files of these tests annotate.
const char* const kFoxPage =
    "<html><head><title>Fox</title><style>p { color: black }</style>"
    "<script>var s = \"<b>quick fox</b>\";</script></head>"
    "<body><!-- quick fox --><p>The quick fox jumps</p><noscript>quick fox</noscript>"
    "<form><input name=q value=\"quick fox\"></form></body></html>";

class MarkerInBrowser : public ::testing::Test {
 protected:
  // Writes the page byte for byte into the prefix and returns its file address.
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = prefix.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << html;
    return "file://" + path;
  }
  void Show(const std::string& url) { ShowIn(*window, url); }
  // Static, so tests can navigate windows other than the fixture's own.
  static void ShowIn(host::browser::BrowserWindow& w, const std::string& url) {
    w.RequestNavigate(w.top(), url, 0, u"", "", "");
    host::win::PumpMessages();
  }
  // Puts a received annotation file for `address` where its annotations are kept.
  std::string KeepAnnotationFile(const std::string& address) {
    // The folder is created first because a fresh prefix has none yet.
    const std::string file = annotationFilePath(AnsiToWide(address));
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << AnnotationFile(address);
    return file;
  }
  // The same string gives the same message id in every caller, so the test can send what the
  // marker listens for; a result of 1 shows the marker answered it.
  const UINT settings = RegisterWindowMessage("Marginos Configuration Updated");

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
};

TEST_F(MarkerInBrowser, HooksOnTheFirstDocumentAndPutsTheProceduresBackOnDetach) {
  boxes->Reply(IDOK, u"Ann");
  const HWND frame = window->frameWindow();
  const WNDPROC original = GetWindowProc(frame);
  ComPtr<IObjectWithSite> marker = NewMarker();
  ASSERT_EQ(marker->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
  // SetSite alone installs no hook; the frame is hooked only once the first document has been
  // shown.
  EXPECT_EQ(GetWindowProc(frame), original) << "nothing is hooked before the first document";

  Show(Page("a.html", "<body><p>The quick fox</p></body>"));
  EXPECT_NE(GetWindowProc(frame), original);
  // The settings message is answered by the marker itself.
  EXPECT_EQ(SendMessage(frame, settings, 0, 0), 1);

  // Detaching puts the original procedure back, so the settings message is no longer answered with
  // 1 and GetSite fails.
  EXPECT_EQ(marker->SetSite(nullptr), S_OK);
  EXPECT_EQ(GetWindowProc(frame), original);
  EXPECT_NE(SendMessage(frame, settings, 0, 0), 1);
  ComPtr<IUnknown> site;
  EXPECT_EQ(marker->GetSite(IID_IUnknown, site.ReleaseAndGetVoidAddress()), E_FAIL);
}

TEST_F(MarkerInBrowser, AnnotationFileMetasAreHonouredOnlyInADocumentOpenedFromAFile) {
  boxes->Reply(IDOK, u"Ann");
  const std::string fox = Page("fox.html", kFoxPage);
  OnePageServer server(AnnotationFile(fox));
  struct Case {
    const char* name;
    std::string address;
    bool honoured;
  };
  // The same annotation file once served over http and once opened from disk; only the file case
  // may send the browser to the base document.
  const Case cases[] = {
      {"over http", server.address("/received.html"), false},
      {"from a file", Page("received.html", AnnotationFile(fox)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IObjectWithSite> site = NewMarker();
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
    Show(c.address);
    const std::u16string html = window->top()->document()->page().BodyHtml();
    if (c.honoured) {
      // From a file, the browser moves on to the base document and the mark comes back around
      // "quick fox".
      EXPECT_EQ(window->top()->get_LocationURL(), AnsiToWide(fox));
      EXPECT_NE(html.find(u"quick fox</SPAN>"), std::u16string::npos) << "the mark is restored";
    } else {
      // Over http, the browser stays on the served address and no record is read into the model.
      EXPECT_EQ(window->top()->get_LocationURL(), AnsiToWide(c.address)) << "the browser stays";
      EXPECT_NE(html.find(u"A received annotation file."), std::u16string::npos);
      EXPECT_EQ(LiveAnnotations(static_cast<TMarker*>(site.Get())), 0) << "no record was read";
    }
    EXPECT_EQ(site->SetSite(nullptr), S_OK);
  }
}

TEST_F(MarkerInBrowser, ANewSiteFirstLetsGoOfTheOldOneAsSetSiteNullDoes) {
  boxes->Reply(IDOK, u"Ann");
  const std::string fox = Page("fox.html", kFoxPage);
  const std::string file = KeepAnnotationFile(fox);
  const HWND frame = window->frameWindow();
  const WNDPROC original = GetWindowProc(frame);
  ComPtr<IObjectWithSite> site = NewMarker();
  TMarker* marker = static_cast<TMarker*>(site.Get());
  ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
  Show(fox);
  ASSERT_NE(GetWindowProc(frame), original);
  ASSERT_EQ(TUnloadConnector::LiveCount(), 1);
  ASSERT_EQ(LiveAnnotations(marker), 1);
  // The mouse rests on an element of the page: the hover state names the model.
  ThreadState& hover = CurrentThreadState();
  hover.hoverDoc = marker->document();
  hover.hoverElement = window->top()->get_Document().Query<IHTMLDocument2>()->get_body();
  ASSERT_TRUE(hover.hoverElement);

  host::browser::BrowserWindow second;
  // A new site does everything SetSite(null) does: unhooks, frees the connector, and empties the
  // attached list, the model and the hover state.
  ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(second.top())), S_OK);
  EXPECT_EQ(GetWindowProc(frame), original) << "the old window is unhooked";
  EXPECT_EQ(TUnloadConnector::LiveCount(), 0) << "the old page left the old model with it";
  EXPECT_TRUE(MarkerTestPeer::attached(*marker).empty());
  EXPECT_EQ(LiveAnnotations(marker), 0);
  EXPECT_EQ(hover.hoverDoc, nullptr);
  EXPECT_FALSE(hover.hoverElement);
  // The old page unloads later: its file keeps its record.
  Show(Page("other.html", "<body><p>Another page</p></body>"));
  EXPECT_EQ(Occurrences(ReadAll(file), "marked_text:"), 1);
  EXPECT_NE(ReadAll(file).find("quick fox"), std::string::npos);

  EXPECT_EQ(site->SetSite(nullptr), S_OK);
  site = nullptr;
  // S_OK here shows the marker's last reference is gone and the object destroyed.
  ASSERT_EQ(ServerCanUnloadNow(), S_OK) << "the marker is gone";
  // The result is 0, not the marker's 1, so the message now reaches only the window's own
  // procedure.
  EXPECT_EQ(SendMessage(frame, settings, 0, 0), 0) << "the old window no longer reaches the marker";
}

TEST_F(MarkerInBrowser, AMarkerReleasedWithoutLettingGoOfItsSiteUnhooks) {
  boxes->Reply(IDOK, u"Ann");
  const HWND frame = window->frameWindow();
  const WNDPROC original = GetWindowProc(frame);
  ComPtr<IObjectWithSite> site = NewMarker();
  ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
  Show(Page("a.html", "<body><p>The quick fox</p></body>"));
  ASSERT_NE(GetWindowProc(frame), original);
  // The browser drops its connection to the marker, then the marker itself.
  TMarker* marker = static_cast<TMarker*>(site.Get());
  // The event connection is dropped first, so releasing the marker is the only way left for it to
  // give up its hooks.
  MarkerTestPeer::dropBrowserEvents(*marker);
  site = nullptr;
  ASSERT_EQ(ServerCanUnloadNow(), S_OK) << "the marker is gone";
  EXPECT_EQ(GetWindowProc(frame), original);
  EXPECT_EQ(SendMessage(frame, settings, 0, 0), 0);
}

// A subclassing of the browser's frame window made after the marker's.
struct LaterHook {
  static LRESULT Proc(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    // Every message is forwarded to whatever procedure this hook replaced.
    return CallWindowProc(static_cast<LaterHook*>(self)->previous, h, m, w, l);
  }
  WndProcBinding binding{this, &LaterHook::Proc};
  // The binding turns the object into a procedure pointer; the destructor unbinds it, so the hook
  // must be taken off the window before it goes out of scope.
  WNDPROC proc = BindWndProc(&binding);
  WNDPROC previous = nullptr;
  ~LaterHook() { UnbindWndProc(proc); }
};

TEST_F(MarkerInBrowser, LettingGoLeavesAHookInstalledLaterInPlace) {
  boxes->Reply(IDOK, u"Ann");
  struct Case {
    const char* name;
    std::function<void(ComPtr<IObjectWithSite>&, host::browser::BrowserWindow&)> leave;
  };
  // The three ways a marker can leave a window: detaching, moving to another site, or being
  // released while still sited.
  const Case cases[] = {
      {"SetSite(null)", [](ComPtr<IObjectWithSite>& site,
                           host::browser::BrowserWindow&) { site->SetSite(nullptr); }},
      {"a new site",
       [](ComPtr<IObjectWithSite>& site, host::browser::BrowserWindow& other) {
         site->SetSite(static_cast<IWebBrowser2*>(other.top()));
       }},
      {"released without SetSite(null)",
       [](ComPtr<IObjectWithSite>& site, host::browser::BrowserWindow&) {
         TMarker* marker = static_cast<TMarker*>(site.Get());
         MarkerTestPeer::dropBrowserEvents(*marker);
         site = nullptr;
       }},
  };
  const std::string page = Page("a.html", "<body><p>The quick fox</p></body>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto browser = std::make_unique<host::browser::BrowserWindow>();
    host::browser::BrowserWindow other;
    const HWND frame = browser->frameWindow();
    ComPtr<IObjectWithSite> site = NewMarker();
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(browser->top())), S_OK);
    ShowIn(*browser, page);
    LaterHook later;
    // Installed after the marker, this hook sits above the marker's in the chain, so the marker
    // cannot simply restore the procedure it replaced without cutting this one out.
    later.previous = SetWindowProc(frame, later.proc);
    ASSERT_EQ(SendMessage(frame, settings, 0, 0), 1) << "through the later hook to the marker";

    c.leave(site, other);
    EXPECT_EQ(GetWindowProc(frame), later.proc) << "the later hook keeps its place";
    // Only the third case has already released the marker.
    if (site) {
      EXPECT_EQ(site->SetSite(nullptr), S_OK);
    }
    site = nullptr;
    // The chain still reaches the window's own procedure, and no longer the marker.
    EXPECT_TRUE(SetWindowText(frame, "Checked"));
    EXPECT_EQ(GetWindowTextLength(frame), 7);
    EXPECT_EQ(SendMessage(frame, settings, 0, 0), 0);
    // The later hook goes first, then the window: nothing is left behind.
    SetWindowProc(frame, later.previous);
    browser.reset();
    EXPECT_FALSE(IsWindow(frame));
  }
}

// A bar hooks the toolbar owner after the marker: it hears the marker's
// answers, and the marker tells it to let go of the notes before its model goes.
TEST_F(MarkerInBrowser, TheChannelReachesAHookInstalledAfterTheMarker) {
  boxes->Reply(IDOK, u"Ann");
  const HWND owner = window->toolbarOwner();
  const WNDPROC original = GetWindowProc(owner);
  ComPtr<IObjectWithSite> marker = NewMarker();
  ASSERT_EQ(marker->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
  Show(Page("a.html", "<body><p>The quick fox</p></body>"));
  ASSERT_NE(GetWindowProc(owner), original) << "the marker hooks the toolbar owner";

  struct Bar {
    static LRESULT Proc(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
      auto* bar = static_cast<Bar*>(self);
      // For each document announcement on the channel, the bar records whether the pointer at the
      // lparam address names a model or is null.
      if (m == MSG_DOCUMENT_ANNOTATIONS && w == CHANNEL_TAG)
        bar->documents.push_back(*reinterpret_cast<myDoc**>(l) != nullptr);
      return CallWindowProc(bar->previous, h, m, w, l);
    }
    WndProcBinding binding{this, &Bar::Proc};
    WNDPROC proc = BindWndProc(&binding);
    WNDPROC previous = nullptr;
    std::vector<bool> documents;  // whether each announced document was one
    ~Bar() { UnbindWndProc(proc); }
  } bar;
  bar.previous = SetWindowProc(owner, bar.proc);
  const HWND barWindow = window->frameWindow();
  // A shown bar passes the tag and its window handle, and the marker records both the visibility
  // and the handle.
  SendMessage(owner, MSG_BAR_SHOWN, CHANNEL_TAG, static_cast<LPARAM>(HandleValue(barWindow)));
  auto* tm = static_cast<TMarker*>(marker.Get());
  EXPECT_TRUE(tm->barVisible());
  EXPECT_EQ(tm->barWnd(), barWindow);
  // Hiding clears only the visibility; the handle stays until the bar is closed.
  SendMessage(owner, MSG_BAR_HIDDEN, 0, 5);  // the marker acts whatever the tag
  EXPECT_FALSE(tm->barVisible());
  EXPECT_EQ(tm->barWnd(), barWindow);
  SendMessage(owner, MSG_BAR_CLOSED, CHANNEL_TAG, 5);
  EXPECT_EQ(tm->barWnd(), nullptr);
  // By now exactly one announcement has been heard, and it named a model.
  ASSERT_EQ(bar.documents, std::vector<bool>{true});

  EXPECT_EQ(marker->SetSite(nullptr), S_OK);
  marker = nullptr;
  // Detaching adds a null announcement, so the bar drops the notes before the model goes.
  EXPECT_EQ(bar.documents, (std::vector<bool>{true, false}));
  EXPECT_EQ(GetWindowProc(owner), bar.proc) << "the later hook keeps its place";
  SetWindowProc(owner, bar.previous);
}

TEST_F(MarkerInBrowser, AConnectorWhoseSetUpFailsIsFreed) {
  boxes->Reply(IDOK, u"Ann");
  const std::string fox = Page("fox.html", kFoxPage);
  const std::string other = Page("other.html", "<body><p>Another page</p></body>");
  const std::string file = KeepAnnotationFile(fox);
  ComPtr<IObjectWithSite> site = NewMarker();
  TMarker* marker = static_cast<TMarker*>(site.Get());
  // Every call of the browser in turn fails, until the set-up meets no failure.
  int failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE(failAt);
    ASSERT_LT(failAt, 100) << "the set-up never ends";
    Show(fox);
    // A new wrapper for each round, so its count starts at zero and fails at call failAt only.
    FailingBrowser browser(window->top(), failAt);
    bool threw = false;
    try {
      TUnloadConnector::Create(&browser, marker);
    } catch (const ComError&) {
      threw = true;
    }
    // Disarmed before the navigations below, so their browser calls neither count nor fail.
    browser.armed = false;
    // Some steps catch their own failure (a box tells of it); none fails silently.
    EXPECT_TRUE(!threw || browser.failed);
    // A connector stays only for a page that counts as attached, until its unload.
    EXPECT_EQ(TUnloadConnector::LiveCount(), marker->isAttached(fox) ? 1 : 0);
    Show(other);
    EXPECT_EQ(TUnloadConnector::LiveCount(), 0);
    EXPECT_TRUE(MarkerTestPeer::attached(*marker).empty());
    EXPECT_EQ(LiveAnnotations(marker), 0) << "the page's annotations left the model";
    // Whatever step failed, the kept file ends with the record exactly once: neither lost nor
    // written twice.
    EXPECT_EQ(Occurrences(ReadAll(file), "marked_text:"), 1) << "kept, once";
    if (!browser.failed) break;
  }
  // The loop ends only when a round meets no failure, so failAt has by then passed every call the
  // set-up makes.
  EXPECT_GT(failAt, 5) << "the set-up reads the address three times and the document twice";
}

TEST_F(MarkerInBrowser, LiveMarkersKeepTheLibraryLoaded) {
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
  ComPtr<IObjectWithSite> marker = NewMarker();
  // A live marker keeps the library from unloading; releasing it allows unloading again.
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
  marker = nullptr;
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
}

}  // namespace
