// A browser window whose annotation folder cannot be written: the page's
// annotations are held, come back with the page, and get a last save when the
// window closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "helper/marker.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "marking/wrap_range.h"
#include "model/note_markup.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "settings/margino_opts.h"
#include "store/annotation_file_name.h"
#include "tests/support/scoped_prefix.h"

namespace {

// Each test gets a marker sited on a fresh browser window's top frame and two small pages written
// into the scoped prefix.
class MarkerLastSave : public testing::Test {
 protected:
  void SetUp() override {
    // The reply is queued before the marker exists, so the script already holds it when the box
    // opens during Mark.
    boxes->Reply(IDOK, u"Ann");  // the name question, at the first annotation
    ASSERT_EQ(TMarker::Create(IObjectWithSite::kIID, site.ReleaseAndGetVoidAddress()), S_OK);
    marker = static_cast<TMarker*>(site.Get());
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
    a = Page("a.html", "<html><body><p>The quick brown fox.</p></body></html>");
    b = Page("b.html", "<html><body><p>Another page.</p></body></html>");
  }
  void TearDown() override {
    // Detaching comes before the last reference goes, so the marker lets go of the window while it
    // is still alive.
    site->SetSite(nullptr);
    site = nullptr;
  }

  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = prefix.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << html;
    return "file://" + path;
  }
  void Show(const std::string& url) {
    window->RequestNavigate(window->top(), url, 0, u"", "", "");
    // Pumping lets the navigation and the marker's handling of its events finish before the test
    // looks at the page.
    host::win::PumpMessages();
  }
  std::u16string Body() {
    return window->top()->get_Document().Query<IHTMLDocument2>()->get_body()->get_innerHTML();
  }
  // Marks the text in the page shown, as the marker's commands do.
  void Mark(const std::u16string& text) {
    auto body =
        window->top()->get_Document().Query<IHTMLDocument2>()->get_body().Query<IHTMLBodyElement>();
    ComPtr<IHTMLTxtRange> range = body->createTextRange();
    ASSERT_TRUE(range->findText(text, 0, 0));
    // The record is filed under the top frame's address with the MARK001 pen and the range's
    // bookmark, so it can later be found for that page.
    aNote* note = marker->document()->addAnnotation(WideToAnsi(window->top()->get_LocationURL()),
                                                    "MARK001", range->getBookmark());
    note->markedText = range->get_text();
    // Wrapping the range in the record's opening tag and the closing tag puts the SPAN with class
    // MARK001 into the page, which the test then looks for.
    WrapRangeInTags(AnsiToWide(openTag(*note)), kCloseTag, range.Get());
  }
  // Each prepared box expects this text and is answered OK; a prepared box that never opens is
  // counted by Unused.
  void ExpectBox(const std::u16string& text) { boxes->Prepare({text, {IDOK, {}}}); }

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
  ComPtr<IObjectWithSite> site;
  TMarker* marker = nullptr;
  std::string a, b;
};

TEST_F(MarkerLastSave, UnsavedAnnotationsFollowTheirPageAndAreNamedWhenLost) {
  struct Case {
    const char* name;
    bool mendedBeforeClose;
  };
  for (const Case c : {Case{"still broken at close", false}, Case{"mended before close", true}}) {
    SCOPED_TRACE(c.name);
    Show(a);
    Mark(u"quick");
    ASSERT_NE(Body().find(u"<SPAN class=MARK001"), std::u16string::npos);

    const std::string folder = GetMemoryPath();
    std::filesystem::remove_all(folder);
    // A plain file now stands where the annotation folder should be, so every write into that
    // folder fails from here on.
    std::ofstream(folder) << "x";
    ExpectBox(u"internal error 202: saving margino");
    // Leaving page a tries to save its annotations, which fails and raises the 202 box prepared
    // just before.
    Show(b);
    // Page a is gone, and so are its annotations from the window's model.
    EXPECT_TRUE(marker->document()->annotations.empty());

    // The annotation held in memory comes back with page a, together with its mark in the page.
    Show(a);
    ASSERT_EQ(marker->document()->annotations.size(), 1u);
    EXPECT_EQ(marker->document()->annotations[0]->markedText, u"quick");
    EXPECT_NE(Body().find(u"<SPAN class=MARK001"), std::u16string::npos) << "restored";

    ExpectBox(u"internal error 202: saving margino");
    // The mended case gives the folder back before detaching, so the last save succeeds and no 203
    // box opens; otherwise the 203 box names page a.
    window->RequestClose();
    if (c.mendedBeforeClose) {
      std::filesystem::remove(folder);
      std::filesystem::create_directories(folder);
    } else {
      ExpectBox(u"internal error 203: margino not saved for " + AnsiToWide(a));
    }
    EXPECT_EQ(site->SetSite(nullptr), S_OK);
    EXPECT_TRUE(boxes->Problems().empty()) << boxes->Problems().front();
    EXPECT_EQ(boxes->Unused(), 0u);
    // The annotation file for page a exists exactly when the folder was mended before detaching.
    EXPECT_EQ(std::filesystem::is_regular_file(annotationFilePath(AnsiToWide(a))),
              c.mendedBeforeClose);

    // A fresh window for the next case.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The same marker is sited on a new window, so the next case starts with a clean page and
    // folder but reuses the marker.
    window = std::make_unique<host::browser::BrowserWindow>();
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
    marker = static_cast<TMarker*>(site.Get());
  }
}

}  // namespace
