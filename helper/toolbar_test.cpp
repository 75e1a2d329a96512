// The marker's toolbar commands against the host's real browser: the pens,
// the menu's status help, online help, the hook on the toolbar owner and
// mailing a page's annotations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "helper/mail_sender.h"
#include "helper/marker.h"
#include "helper/toolbar_buttons.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/mapi/mime_message.h"
#include "host/registry/prefix.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/menu.h"
#include "platform/modal.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/margino_opts.h"
#include "store/annotation_file_name.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ReadAll;
using support::testing::ScopedEnv;

// The error_code overload makes a missing Outbox folder give an empty list instead of throwing.
std::vector<std::string> OutboxMessages() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator(host::registry::PrefixDir() + "/Outbox", ec))
    if (e.path().extension() == ".eml") files.push_back(e.path().string());
  return files;
}

// A hook on the toolbar owner installed after the marker's, as the bar's is.
struct LaterHook {
  // Counts annotation messages on the channel, then forwards every message, so the procedures
  // below still run.
  static LRESULT Proc(void* self, HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* me = static_cast<LaterHook*>(self);
    if (m == MSG_DOCUMENT_ANNOTATIONS && w == CHANNEL_TAG) ++me->documents;
    return CallWindowProc(me->previous, h, m, w, l);
  }
  int documents = 0;
  // binding is declared before proc, so it is initialized first and exists when BindWndProc takes
  // its address.
  WndProcBinding binding{this, &LaterHook::Proc};
  WNDPROC proc = BindWndProc(&binding);
  WNDPROC previous = nullptr;
  // Tests put the owner's previous procedure back before this object goes away.
  ~LaterHook() { UnbindWndProc(proc); }
};

class ToolbarInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // Queues an OK answer with text for a modal box that may come later.
    boxes->Reply(IDOK, u"Ann");
    // ReleaseAndGetVoidAddress lets Create fill site directly; marker is the same object seen as
    // its class.
    ASSERT_EQ(TMarker::Create(IObjectWithSite::kIID, site.ReleaseAndGetVoidAddress()), S_OK);
    marker = static_cast<TMarker*>(site.Get());
    // Attaching to the top browser is what puts the buttons on the toolbar and hooks the toolbar
    // owner, as the tests below rely on.
    ASSERT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
  }
  // The site is detached before the window is reset, so the marker lets go while its windows still
  // exist. The mail library is forgotten so the next test loads it under its own environment.
  void TearDown() override {
    host::win::SetMenuDriver(nullptr);
    if (site) site->SetSite(nullptr);
    site = nullptr;
    window.reset();
    mail_sender::testing::ForgetMailLibrary();
  }
  // Writes the page under the prefix and answers a file URL for it.
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = prefix.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << html;
    return "file://" + path;
  }
  // Pumping lets the navigation and the marker's handling of the new document finish before the
  // test goes on.
  void Show(const std::string& url) {
    window->RequestNavigate(window->top(), url, 0, u"", "", "");
    host::win::PumpMessages();
  }
  // in names a frame by URL; empty means the top document. The selection is found by searching the
  // body text.
  void Select(const std::u16string& text, const std::string& in = {}) {
    host::browser::WebBrowser* b = in.empty() ? window->top() : window->FindByUrl(in);
    ASSERT_TRUE(b && b->document());
    const std::size_t at = b->document()->page().BodyText().find(text);
    ASSERT_NE(at, std::u16string::npos);
    b->document()->page().Select(at, at + text.size());
  }
  // Sends what a button click sends to the toolbar owner, then pumps so any navigation or save
  // finishes.
  void Command(int command) {
    SendMessage(window->toolbarOwner(), WM_COMMAND, static_cast<WPARAM>(command), 0);
    host::win::PumpMessages();
  }
  bool Checked(int command) {
    return SendMessage(window->toolbar(), TB_ISBUTTONCHECKED, static_cast<WPARAM>(command), 0) == 1;
  }
  std::string Html(const std::string& in = {}) {
    host::browser::WebBrowser* b = in.empty() ? window->top() : window->FindByUrl(in);
    return WideToAnsi(b->document()->page().BodyHtml());
  }

  // Members are destroyed in reverse order, so window goes before boxes and prefix.
  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
  std::unique_ptr<host::browser::BrowserWindow> window =
      std::make_unique<host::browser::BrowserWindow>();
  ComPtr<IObjectWithSite> site;
  TMarker* marker = nullptr;
};

TEST_F(ToolbarInBrowser, ThePensMarkWhatIsSelectedAndFollowTheirButtons) {
  Show(Page("a.html", "<body><p>The quick fox runs past a bold dog.</p></body>"));
  ASSERT_GE(SendMessage(window->toolbar(), TB_COMMANDTOINDEX, kCmdMarkerPen, 0), 0);
  Select(u"quick fox");
  // Picking up the marker pen marks the current selection at once.
  Command(kCmdMarkerPen);
  EXPECT_NE(Html().find(">quick fox</SPAN>"), std::string::npos) << Html();
  EXPECT_TRUE(marker->markerPen());
  EXPECT_TRUE(Checked(kCmdMarkerPen));
  // Again: the pen is put down, nothing more is marked.
  Select(u"bold");
  const std::string before = Html();
  // A second press puts the pen down; the selection stays unmarked, so the HTML does not change.
  Command(kCmdMarkerPen);
  EXPECT_FALSE(marker->markerPen());
  EXPECT_FALSE(Checked(kCmdMarkerPen));
  EXPECT_EQ(Html(), before);
  // Both pens up at once.
  Command(kCmdMarkerPen);
  Command(kCmdNotePen);
  // The note pen picked up while the marker pen is up gives both pens; putting the note pen down
  // leaves the marker pen.
  EXPECT_TRUE(marker->bothPens());
  EXPECT_TRUE(Checked(kCmdNotePen));
  Command(kCmdNotePen);
  EXPECT_FALSE(marker->bothPens());
  EXPECT_TRUE(marker->markerPen());
}

TEST_F(ToolbarInBrowser, AHighlightedMenuItemShowsItsHelpInTheStatusBar) {
  Show(Page("a.html", "<body><p>Text</p></body>"));
  struct Case {
    std::int32_t base;
    WORD item;
    std::u16string status;
  };
  const Case cases[] = {
      {20000, kCmdBar, u"Shows a bar to the left of the document visualizing all notes"},
      {20000, kCmdOnlineHelp, u"Takes you to the Marginos webpage to provide online help"},
      {20000, kCmdSendByMail,
       u"Creates a new email and attaches the current Margino, so that you can share all your "
       u"annotations"},
      {20000, 5572, u"Takes you to the Marginos webpage to provide online help"},
      {20000, 0, u""},
      {30000, kCmdOnlineHelp, u"Bringt Sie zur Marginos Webseite um Online Hilfe zu geben"},
  };
  for (const Case& c : cases) {
    // The configuration broadcast makes the marker reread the language base it labels its strings
    // with.
    SetLanguageBase(c.base);
    SendMessage(window->frameWindow(), RegisterWindowMessage("Marginos Configuration Updated"), 0,
                0);
    // Preset so that a status bar left untouched fails the check.
    SetWindowTextW(window->statusBar(), u"before");
    // Item 0 is expected to clear the status text.
    SendMessage(window->toolbarOwner(), WM_MENUSELECT, MAKEWPARAM(c.item, 0), 0);
    EXPECT_EQ(GetWindowTextW(window->statusBar()), c.status) << c.base << " " << c.item;
  }
}

TEST_F(ToolbarInBrowser, OnlineHelpOpensInTheWholeWindow) {
  const std::string help = Page("help.html", "<body><p>Help page</p></body>");
  // Help is read from the "onlinehelp" value, here a local page.
  WriteConfigValue("onlinehelp", help);
  const std::string left = Page("left.html", "<body><p>Left</p></body>");
  Page("right.html", "<body><p>Right</p></body>");
  Show(Page("frames.html",
            "<frameset cols=\"50%,*\"><frame src=\"left.html\"><frame src=\"right.html\">"
            "</frameset>"));
  ASSERT_NE(window->FindByUrl(left), nullptr);
  Command(kCmdOnlineHelp);
  EXPECT_EQ(window->top()->url(), help);
  // The help page replaces the whole frameset, so the left frame is gone.
  EXPECT_EQ(window->FindByUrl(left), nullptr);
}

TEST_F(ToolbarInBrowser, LettingGoLeavesTheBarsLaterHookOnTheToolbarOwner) {
  Show(Page("a.html", "<body><p>Text</p></body>"));
  const HWND owner = window->toolbarOwner();
  // The owner's procedure after the marker hooked it, which the later hook must chain to.
  const WNDPROC marked = GetWindowProc(owner);
  LaterHook bar;
  bar.previous = SetWindowProc(owner, bar.proc);
  ASSERT_EQ(bar.previous, marked) << "the marker's hook is below the bar's";
  // The bar says it is shown: the marker answers with its document, which the bar sees.
  SendMessage(owner, MSG_BAR_SHOWN, CHANNEL_TAG, 0);
  EXPECT_EQ(bar.documents, 1);
  EXPECT_TRUE(marker->barVisible());
  // Letting go must not restore the procedure it replaced, since the bar's hook now sits above it.
  site->SetSite(nullptr);
  site = nullptr;
  EXPECT_EQ(GetWindowProc(owner), bar.proc) << "the bar's hook keeps its place";
  // Letting go told the bar that no document is current any more.
  const int told = bar.documents;
  // Letting go sent one more annotations message, telling the bar no document is current.
  EXPECT_EQ(told, 2);
  // The chain still reaches the browser's own procedure: its buttons still work.
  SendMessage(owner, MSG_BAR_SHOWN, CHANNEL_TAG, 0);
  EXPECT_EQ(bar.documents, told) << "no marker answers any more";
  // Only the browser's own procedure is left to answer; TRUE shows the chain still reaches it.
  NMHDR query{window->toolbar(), 0, TBN_QUERYDELETE};
  EXPECT_EQ(SendMessage(owner, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&query)), TRUE);
  SetWindowProc(owner, bar.previous);
  // Destroying the browser window takes the toolbar owner with it.
  window.reset();
  EXPECT_FALSE(IsWindow(owner));
}

TEST_F(ToolbarInBrowser, MailAttachesTheFileWithEveryFramesAnnotations) {
  // With this variable set, sending writes the message as an .eml file in the outbox.
  ScopedEnv outbox("MARGINO_MAIL_OUTBOX", "1");
  const std::string left = Page("left.html", "<body><p>Apples and pears</p></body>");
  const std::string right = Page("right.html", "<body><p>Plums and cherries</p></body>");
  const std::string top = Page(
      "frames.html",
      "<frameset cols=\"50%,*\"><frame src=\"left.html\"><frame src=\"right.html\"></frameset>");
  Show(top);
  Select(u"Apples", left);
  Command(kCmdMarkerPen);
  // Picking the pen up and putting it down leaves one mark in the left frame.
  Command(kCmdMarkerPen);
  Select(u"cherries", right);
  Command(kCmdNotePen);
  const std::string file = annotationFilePath(AnsiToWide(top));
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written before the mail";
  // The file is saved before mailing; the attachment must equal what was saved.
  Command(kCmdSendByMail);
  ASSERT_TRUE(std::filesystem::exists(file)) << "saved first";
  const std::string saved = ReadAll(file);
  // One file holds the annotations of both frames, each under its frame's URL.
  EXPECT_NE(saved.find(left), std::string::npos);
  EXPECT_NE(saved.find(right), std::string::npos);
  const auto messages = OutboxMessages();
  ASSERT_EQ(messages.size(), 1u);
  host::mapi::MailMessage m;
  ASSERT_TRUE(host::mapi::ParseMimeMessage(ReadAll(messages[0]), &m));
  // The subject and body have these fixed values.
  EXPECT_EQ(m.subject, "     ");
  EXPECT_EQ(m.body, "     ");
  ASSERT_EQ(m.attachments.size(), 1u);
  EXPECT_EQ(m.attachments[0].bytes, saved);
  EXPECT_EQ(m.attachments[0].contentType, "text/html");
  EXPECT_EQ(m.attachments[0].fileName, std::filesystem::path(file).filename().string());
  // The marks stay in the pages and in the model.
  EXPECT_NE(Html(left).find("MARK001"), std::string::npos);
  EXPECT_NE(Html(right).find("NOTE001"), std::string::npos);
  EXPECT_TRUE(boxes->Problems().empty());
}

TEST_F(ToolbarInBrowser, WhatCannotBeSavedIsNotMailedAndAPageWithoutAnnotationsMailsNoFile) {
  ScopedEnv outbox("MARGINO_MAIL_OUTBOX", "1");
  const std::string page = Page("a.html", "<body><p>The quick fox</p></body>");
  Show(page);
  // The name is known: the set-up's answer goes to the mail client's box.
  SetUserIdentity("Ann");
  // A page without annotations: its file is deleted, and the mail client says it is missing.
  Command(kCmdSendByMail);
  EXPECT_TRUE(OutboxMessages().empty());
  ASSERT_EQ(host::win::ModalLog().size(), 1u);
  EXPECT_EQ(host::win::ModalLog()[0].box.text,
            u"The attachment " + AnsiToWide(annotationFilePath(AnsiToWide(page))) +
                u" could not be read.");
  // The annotation folder is a file: the save fails, says so, and nothing is mailed.
  const std::string folder = GetMemoryPath();
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "x";
  Select(u"quick");
  Command(kCmdMarkerPen);
  Command(kCmdMarkerPen);
  // OK for the save error's box, whose text is checked below.
  boxes->Reply(IDOK);
  Command(kCmdSendByMail);
  EXPECT_TRUE(OutboxMessages().empty());
  EXPECT_NE(Html().find("MARK001"), std::string::npos) << "the mark stays";
  const auto log = host::win::ModalLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().box.text, u"internal error 202: saving margino");
  EXPECT_TRUE(boxes->Problems().empty());
  // Every queued answer was used.
  EXPECT_EQ(boxes->Unused(), 0u);
  // The folder is put back for later tests in this prefix.
  std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
}

TEST_F(ToolbarInBrowser, WithoutAMailLibraryTheFileIsStillWrittenAndNothingIsShown) {
  ScopedEnv outbox("MARGINO_MAIL_OUTBOX", "1");
  const std::string empty = prefix.path() + "/nolibs";
  std::filesystem::create_directories(empty);
  std::ofstream(prefix.path() + "/broken/mapi32.so") << "";
  std::filesystem::create_directories(prefix.path() + "/broken");
  std::ofstream(prefix.path() + "/broken/mapi32.so") << "not a library";
  struct Case {
    const char* label;
    std::optional<std::string> libraryPath;
    bool mapiOffered;
  };
  const Case cases[] = {
      {"no library", empty, true},
      {"a broken library", prefix.path() + "/broken", true},
      {"Simple MAPI not offered", std::nullopt, false},
  };
  const std::string page = Page("a.html", "<body><p>The quick fox</p></body>");
  Show(page);
  const std::string file = annotationFilePath(AnsiToWide(page));
  for (const Case& c : cases) {
    mail_sender::testing::ForgetMailLibrary();
    // The case with nullptr relies on the registry value alone.
    ScopedEnv libs("MARGINO_LIBRARY_PATH", c.libraryPath ? c.libraryPath->c_str() : nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem",
                             KEY_WRITE, &key),
              ERROR_SUCCESS);
    // The registry value says whether Simple MAPI is offered.
    RegSetValueEx(key, "MAPI", REG_SZ, c.mapiOffered ? "1" : "0");
    RegCloseKey(key);
    // Removed each time, so its presence shows this round's save.
    std::filesystem::remove(file);
    Select(u"quick");
    Command(kCmdMarkerPen);
    Command(kCmdMarkerPen);
    Command(kCmdSendByMail);
    EXPECT_TRUE(std::filesystem::exists(file)) << c.label;
    EXPECT_NE(ReadAll(file).find("MARK001"), std::string::npos) << c.label;
    // None of the three ways to lack a mail library sends anything, and the file is still written.
    EXPECT_TRUE(OutboxMessages().empty()) << c.label;
  }
  EXPECT_TRUE(boxes->Problems().empty());
}

}  // namespace
