// The help files carry an anchor for every help context the program passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "config/form1.h"
#include "config/marker_style_dialog.h"
#include "config/note_style_dialog.h"
#include "config/style_dialog_testing.h"
#include "host/win/modal_service.h"
#include "host/win/window_testing.h"
#include "platform/dialog.h"
#include "tests/support/scoped_prefix.h"

namespace {

std::string Read(const std::string& name) {
  // Files are read relative to MARGINO_TEST_SOURCE_DIR, or to the working folder if it is unset. A
  // missing file reads as an empty string, which the callers' ASSERT_FALSE reports.
  const char* source = std::getenv("MARGINO_TEST_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/config/help/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpFiles, EveryContextHasItsAnchorInBothLanguages) {
  // The dialog contexts are the template number times 1000 plus the control ID, so template 200
  // and control 415 give 200415, the same scheme dialogContexts uses below.
  std::vector<int> contexts = {10, 94, 95, 96, 97, 98, 99, 100, 101, 102};
  for (int id : {101, 102, 103, 112, 113, 402, 403, 404, 405, 406,
                 407, 408, 409, 410, 411, 412, 413, 414, 415, 416})
    contexts.push_back(200 * 1000 + id);
  for (int id : {101, 102, 301, 302, 303, 304, 402, 408, 409, 410, 411, 412, 415, 416})
    contexts.push_back(300 * 1000 + id);
  for (const char* file : {"marginos20000.html", "marginos30000.html"}) {
    SCOPED_TRACE(file);
    std::string html = Read(file);
    ASSERT_FALSE(html.empty());
    for (int context : contexts)
      EXPECT_NE(html.find("id=\"context-" + std::to_string(context) + "\""), std::string::npos)
          << context;
  }
}

// The contexts a window's help can name: each child a help request can reach (one that
// takes the focus for F1, or one a help click lands on) gives its own.
std::set<UINT_PTR> ReachableContexts(HWND window, const std::function<UINT_PTR(HWND)>& context) {
  std::set<UINT_PTR> found;
  std::vector<HWND> children;
  // Collects every descendant, depth first, so controls inside panels are included as well as the
  // direct children.
  std::function<void(HWND)> walk = [&](HWND parent) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      children.push_back(c);
      walk(c);
    }
  };
  walk(window);
  for (HWND c : children) {
    RECT r;
    GetWindowRect(c, &r);
    LPARAM centre = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                               static_cast<WORD>((r.top + r.bottom) / 2));
    // A child that answers HTTRANSPARENT at its centre lets a help click fall through to what lies
    // beneath, so it names no context of its own.
    if (SendMessage(c, WM_NCHITTEST, 0, centre) == HTTRANSPARENT) continue;
    // A context of 0 means none and is not collected.
    if (UINT_PTR id = context(c)) found.insert(id);
  }
  return found;
}

void ExpectAnchors(const std::set<UINT_PTR>& contexts) {
  for (const char* file : {"marginos20000.html", "marginos30000.html"}) {
    SCOPED_TRACE(file);
    std::string html = Read(file);
    ASSERT_FALSE(html.empty());
    for (UINT_PTR context : contexts)
      EXPECT_NE(html.find("id=\"context-" + std::to_string(context) + "\""), std::string::npos)
          << context;
  }
}

TEST(HelpFiles, EveryContextTheFormAndItsDialogsCanNameHasItsAnchor) {
  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript script;
  script->Reply(IDOK, u"Anna");
  TForm1 form;
  host::win::PumpMessages();
  // The form's help names the nearest context set, from the control up to the form's own.
  std::set<UINT_PTR> formContexts = ReachableContexts(form.Handle(), [&](HWND h) {
    DWORD context = 0;
    while (h && !(context = GetWindowContextHelpId(h)) && h != form.Handle()) h = GetParent(h);
    return static_cast<UINT_PTR>(context ? context : GetWindowContextHelpId(form.Handle()));
  });
  EXPECT_TRUE(formContexts.count(10) && formContexts.count(97)) << formContexts.size();
  ExpectAnchors(formContexts);
  // A dialog's names its template and the control's number.
  auto dialogContexts = [](int templateId) {
    return [templateId](HWND h) -> UINT_PTR {
      int id = GetDlgCtrlID(h);
      // Controls without a number (0 or the 0xFFFF of unnumbered statics) name nothing. Every
      // other control gives templateId * 1000 + its ID.
      return id > 0 && id != 0xFFFF ? static_cast<UINT_PTR>(templateId * 1000 + id) : 0;
    };
  };
  std::set<UINT_PTR> marker, note;
  // Built with template 200, no help file and no owner; RunDialog's step collects while the dialog
  // is open and then closes it with Escape.
  TMarkerStyleDialog markerDialog(200, "", nullptr, ReadMarkerStyle("TeMa"));
  config::testing::RunDialog(markerDialog, {[&](HWND h) {
                               marker = ReachableContexts(h, dialogContexts(200));
                               host::win::PressKey(VK_ESCAPE);
                             }});
  TNoteStyleDialog noteDialog(300, "", nullptr, ReadNoteStyle("Annote"));
  config::testing::RunDialog(noteDialog, {[&](HWND h) {
                               note = ReachableContexts(h, dialogContexts(300));
                               host::win::PressKey(VK_ESCAPE);
                             }});
  EXPECT_TRUE(marker.count(200415)) << marker.size();
  EXPECT_TRUE(note.count(300415)) << note.size();
  ExpectAnchors(marker);
  ExpectAnchors(note);
  EXPECT_EQ(script.answerer().Problems(), std::vector<std::string>{});
}

}  // namespace
