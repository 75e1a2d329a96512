// Ctrl+Y with the registry's disk filling up at each of its writes in turn:
// the mark is made and saved with the page's file, every refused setting is
// told, the hive stays sound and no document sink outlives its page.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "helper/marker.h"
#include "helper/unload_connector.h"
#include "host/browser/browser_window.h"
#include "host/browser/web_browser.h"
#include "host/registry/fault_vfs.h"
#include "host/registry/hive.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/modal.h"
#include "platform/text.h"
#include "platform/window.h"
#include "store/annotation_file_name.h"
#include "tests/support/fault_plan.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::ReadAll;

using support::testing::FaultMode;
using support::testing::FaultPlan;

// Answers the name question with "Ann" and every message box with OK, in
// whatever order they come, and keeps the message boxes' texts.
class Answers : public host::win::ModalAnswerer {
 public:
  std::optional<host::win::ModalReply> Answer(const host::win::ModalBox& box) override {
    if (box.kind == host::win::ModalKind::kInputBox) {
      ++questions;
      return host::win::ModalReply{IDOK, u"Ann"};
    }
    messages.push_back(WideToAnsi(box.text));
    return host::win::ModalReply{IDOK, {}};
  }
  int questions = 0;
  std::vector<std::string> messages;
};

// One visit: the page is shown, "quick" selected and marked with Ctrl+Y, the
// window closed; the registry's disk fills at the write `plan` picks.
// Answers whether a refused setting was told.
bool MarkWithCtrlY(FaultPlan& plan) {
  support::testing::ScopedPrefix prefix;
  const std::string path = prefix.documents() + "/page.html";
  std::ofstream(path, std::ios::binary) << "<html><body><p>The quick brown fox.</p></body></html>";
  const std::string address = "file://" + path;
  host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
  Answers answers;
  host::win::ModalAnswerer* previous = host::win::SetModalAnswerer(&answers);
  host::registry::ArmFaultVfs(&plan);
  {
    auto window = std::make_unique<host::browser::BrowserWindow>();
    ComPtr<IObjectWithSite> site;
    EXPECT_EQ(TMarker::Create(IObjectWithSite::kIID, site.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(site->SetSite(static_cast<IWebBrowser2*>(window->top())), S_OK);
    window->RequestNavigate(window->top(), address, 0, u"", "", "");
    host::win::PumpMessages();
    auto& page = window->top()->document()->page();
    const std::size_t at = page.BodyText().find(u"quick");
    EXPECT_NE(at, std::u16string::npos);
    page.Select(at, at + 5);
    SetFocus(window->top()->pageWindow());
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event('Y', 0, 0, 0);
    host::win::PumpMessages();
    keybd_event('Y', 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    host::win::PumpMessages();
    EXPECT_NE(page.BodyHtml().find(u"<SPAN class=MARK001 id=s1"), std::u16string::npos)
        << "no mark in the page";
    window->RequestClose();
    host::win::PumpMessages();
    EXPECT_EQ(site->SetSite(nullptr), S_OK);
  }
  host::registry::ArmFaultVfs(nullptr);
  host::win::SetModalAnswerer(previous);
  EXPECT_EQ(TUnloadConnector::LiveCount(), 0) << "a document sink outlived its page";

  // The mark went into the page's file, signed with the name answered.
  const std::string file = ReadAll(annotationFilePath(AnsiToWide(address)));
  EXPECT_NE(file.find("MARK001"), std::string::npos) << "the mark was not saved";
  EXPECT_NE(file.find("note_ownerstamp:\r\nAnn\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("marked_text:\r\nquick\r\n"), std::string::npos) << file;
  EXPECT_EQ(answers.questions, 1) << "the name is asked once";
  // A box only for a setting refused, naming it and the cause.
  for (const auto& text : answers.messages) {
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find("disk is full"), std::string::npos) << text;
  }
  host::registry::Hive::Instance().Open(prefix.hive());
  EXPECT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
  if (!plan.fired()) {
    EXPECT_TRUE(answers.messages.empty()) << answers.messages.front();
  }
  return !answers.messages.empty();
}

// How a visit in a child process ended.
enum Outcome : int { kFine = 0, kFailed = 1, kTold = 2, kNoFault = 3 };

// Each visit runs in a process of its own, as a browser started afresh: what
// one process keeps of refused settings does not carry over, and the leak
// checker looks at each visit when its process ends.
int VisitInChild(int failAt) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    FaultPlan plan(failAt, FaultMode::kDiskFull);
    const bool told = MarkWithCtrlY(plan);
    std::fflush(nullptr);
    std::exit(::testing::Test::HasFailure() ? kFailed
              : !plan.fired()               ? kNoFault
              : told                        ? kTold
                                            : kFine);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(MarkerRegistryFull, CtrlYMarksAndSavesWhicheverRegistryWriteFindsTheDiskFull) {
  int runs = 0, told = 0;
  for (int k = 1; k < 1000; ++k) {
    SCOPED_TRACE("disk full at registry write " + std::to_string(k));
    const int outcome = VisitInChild(k);
    if (outcome == kNoFault) break;
    ASSERT_TRUE(outcome == kFine || outcome == kTold) << "the visit ended with " << outcome;
    ++runs;
    told += outcome == kTold;
  }
  // The name and the annotation folder are stored at the first mark.
  EXPECT_GE(runs, 2);
  EXPECT_GT(told, 0);
  std::printf("Ctrl+Y with the registry's disk full at each of %d writes: %d told\n", runs, told);
}

}  // namespace
