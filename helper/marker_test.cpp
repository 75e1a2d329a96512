// The marker against the host's real browser: attaching, events, hooks, settings.
#include "helper/marker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "helper/com_server.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/modal.h"
#include "tests/support/scoped_prefix.h"

namespace {

// An object that is a site of nothing.
class Bare final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown ? this : nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

ComPtr<IObjectWithSite> NewMarker() {
  ComPtr<IObjectWithSite> marker;
  EXPECT_EQ(TMarker::Create(IObjectWithSite::kIID, marker.ReleaseAndGetVoidAddress()), S_OK);
  return marker;
}

TEST(Marker, SiteWithoutServicesIsRefusedAndDetachStillSucceeds) {
  testing_support::ScopedPrefix prefix;
  host::ScopedModalScript boxes;
  Bare site;
  ComPtr<IObjectWithSite> marker = NewMarker();
  EXPECT_EQ(marker->SetSite(&site), E_FAIL);
  EXPECT_EQ(marker->SetSite(nullptr), S_OK);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(marker->GetSite(IID_IUnknown, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(boxes->Problems().empty());
  marker = nullptr;
  EXPECT_EQ(site.refs, 1u) << "the site's reference was kept";
}

TEST(Marker, AnswersOnlyTheEventsItHandles) {
  testing_support::ScopedPrefix prefix;
  ComPtr<IDispatch> marker = NewMarker().Query<IDispatch>();
  ASSERT_TRUE(marker);
  DISPPARAMS none;
  struct Case {
    DISPID id;
    HRESULT expected;
  };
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
  UINT count = 7;
  EXPECT_EQ(marker->GetTypeInfoCount(&count), E_NOTIMPL);
  EXPECT_EQ(count, 0u);
}

TEST(Marker, AttachedAddressesCompareWithoutRegardToCase) {
  testing_support::ScopedPrefix prefix;
  ComPtr<IObjectWithSite> site = NewMarker();
  TMarker* marker = static_cast<TMarker*>(site.Get());
  marker->addAttached("http://example.invalid/\xC4rger/Page.html");  // "Ärger" in Windows-1252
  marker->addAttached("http://example.invalid/\xC4rger/Page.html");
  struct Case {
    const char* address;
    bool attached;
  };
  const Case cases[] = {
      {"http://example.invalid/\xC4rger/Page.html", true},
      {"HTTP://EXAMPLE.INVALID/\xE4RGER/page.HTML", true},
      {"http://example.invalid/Arger/Page.html", false},
      {"http://example.invalid/\xC4rger/Page.htm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(marker->isAttached(c.address), c.attached) << c.address;
  // Removal takes the first equal entry only: the same page in two frames.
  marker->removeAttached("http://EXAMPLE.invalid/\xE4rger/page.html");
  EXPECT_EQ(marker->attachedUrls.size(), 1u);
  marker->removeAttached("http://example.invalid/other.html");
  EXPECT_EQ(marker->attachedUrls.size(), 1u);
}

class MarkerInBrowser : public ::testing::Test {
 protected:
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = prefix.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << html;
    return "file://" + path;
  }
  void Show(const std::string& url) {
    window->RequestNavigate(window->top(), url, 0, u"", "", "");
    host::win::PumpMessages();
  }

  testing_support::ScopedPrefix prefix;
  host::ScopedModalScript boxes;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
};

TEST_F(MarkerInBrowser, HooksOnTheFirstDocumentAndPutsTheProceduresBackOnDetach) {
  boxes->Reply(IDOK, u"Ann");
  const HWND frame = window->frameWindow();
  const WNDPROC original = GetWindowProc(frame);
  ComPtr<IObjectWithSite> marker = NewMarker();
  ASSERT_EQ(marker->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
  EXPECT_EQ(GetWindowProc(frame), original) << "nothing is hooked before the first document";

  Show(Page("a.html", "<body><p>The quick fox</p></body>"));
  EXPECT_NE(GetWindowProc(frame), original);
  // The settings message is answered by the marker itself.
  const UINT settings = RegisterWindowMessage("Marginos Configuration Updated");
  EXPECT_EQ(SendMessage(frame, settings, 0, 0), 1);

  EXPECT_EQ(marker->SetSite(nullptr), S_OK);
  EXPECT_EQ(GetWindowProc(frame), original);
  EXPECT_NE(SendMessage(frame, settings, 0, 0), 1);
  ComPtr<IUnknown> site;
  EXPECT_EQ(marker->GetSite(IID_IUnknown, site.ReleaseAndGetVoidAddress()), E_FAIL);
}

TEST_F(MarkerInBrowser, LiveMarkersKeepTheLibraryLoaded) {
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
  ComPtr<IObjectWithSite> marker = NewMarker();
  EXPECT_EQ(ServerCanUnloadNow(), S_FALSE);
  marker = nullptr;
  EXPECT_EQ(ServerCanUnloadNow(), S_OK);
}

}  // namespace
