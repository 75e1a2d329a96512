// Session commands that show state in the transcript: pages, files, keys, windows, the desktop.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/browser/browser_window.h"
#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/browser/session_commands.h"
#include "host/browser/transcript.h"
#include "host/registry/reg_file.h"
#include "host/win/window_testing.h"

namespace fs = std::filesystem;

namespace host::browser {
namespace {

BrowserDocument& DocumentOf(WebBrowser* b) {
  // A page with no document fails the command instead of being dereferenced.
  if (!b->document()) throw Failure("no document");
  return *b->document();
}

// Line breaks in a window's text stay on the transcript's line.
std::string OneLine(const std::string& text) {
  std::string r;
  for (char c : text)
    r += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return r;
}

// A window and (with siblings) those after it, each with its children indented below it.
void DumpWindows(HWND h, int depth, bool siblings = true) {
  // With `siblings` false only `h` itself is listed. Its children are still walked with their
  // siblings, because the recursive call uses the default.
  for (; h; h = siblings ? GetWindow(h, GW_HWNDNEXT) : nullptr) {
    RECT r;
    GetWindowRect(h, &r);
    // Each level of depth indents by two spaces.
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += GetClassName(h);
    std::string text = OneLine(Utf8(GetWindowTextW(h)));
    if (!text.empty()) line += " \"" + text + "\"";
    // Example line: `Button "OK" (10,20 75x23)`, giving the screen left,top and then width x
    // height.
    line += " (" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
            std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + ")";
    if (!IsWindowVisible(h)) line += " hidden";
    Transcript(line);
    DumpWindows(GetWindow(h, GW_CHILD), depth + 1);
  }
}

// The visible windows a browser window owns (popups above it), each with its children.
void DumpOwnedWindows(HWND frame) {
  // The walk covers the whole top-level z-order and keeps only visible windows whose root owner is
  // this frame.
  for (HWND w = GetWindow(frame, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != frame && IsWindowVisible(w) && GetAncestor(w, GA_ROOTOWNER) == frame) {
      // Each owned window gets its own header line before its tree.
      Transcript("owned by " + GetClassName(frame) + ":");
      DumpWindows(w, 1, false);
    }
}

}  // namespace

void DumpBodyCommand(ScriptedSession& s, const Arguments& a) {
  WebBrowser* b = s.Target(a, 2);
  auto body = DocumentOf(b).get_body();
  Transcript("body of " + b->url() + ":");
  // A document without a body prints "(none)".
  Transcript(body ? Utf8(body->get_outerHTML()) : std::string("(none)"));
}

void DumpStylesCommand(ScriptedSession& s, const Arguments& a) {
  WebBrowser* b = s.Target(a, 2);
  auto sheets = DocumentOf(b).get_styleSheets();
  Transcript("styles of " + b->url() + ":");
  // Items that are not IHTMLStyleSheet are skipped. Each rule is printed as its selector and its
  // cssText.
  for (LONG i = 0; i < sheets->get_length(); ++i) {
    auto sheet = sheets->item(i).Query<IHTMLStyleSheet>();
    if (!sheet) continue;
    Transcript("sheet \"" + Utf8(sheet->get_title()) + "\"");
    auto rules = sheet->get_rules();
    for (LONG k = 0; k < rules->get_length(); ++k) {
      auto r = rules->item(k);
      Transcript("  " + Utf8(r->get_selectorText()) + " { " + Utf8(r->get_style()->get_cssText()) +
                 " }");
    }
  }
}

// Every file of a folder with its content, by name: no name needs spelling out.
void DumpDirCommand(ScriptedSession& s, const Arguments& a) {
  // Argument 2 is resolved through InSession before the folder is read.
  const std::string path = s.setup().InSession(a[2]);
  std::error_code ec;
  std::vector<std::string> names;
  // The error-code form does not throw; a missing folder is reported after the loop. Only regular
  // files are listed.
  for (const auto& e : fs::directory_iterator(path, ec))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  if (ec) throw Failure("folder " + path + " is missing");
  // The names are sorted, so the transcript order does not depend on the order the folder is read
  // in.
  std::sort(names.begin(), names.end());
  Transcript("folder " + path + ":");
  for (const std::string& name : names) {
    bool ok = false;
    Transcript("file " + name + ":");
    Transcript(ReadFile(path + "/" + name, &ok));
  }
}

void DumpFileCommand(ScriptedSession& s, const Arguments& a) {
  bool ok = false;
  std::string path = s.setup().InSession(a[2]);
  std::string content = ReadFile(path, &ok);
  // A missing file fails before anything is written to the transcript.
  if (!ok) throw Failure("file " + path + " is missing");
  Transcript("file " + path + ":");
  Transcript(content);
}

void DumpRegCommand(ScriptedSession& s, const Arguments& a) {
  std::string text;
  // Argument 2 is expanded before export. An export failure throws with the reported error.
  auto r = registry::ExportRegistryKey(s.setup().Expand(a[2]), &text);
  if (!r.ok) throw Failure("cannot export " + a[2] + ": " + r.error);
  Transcript(text);
}

void DumpWindowsCommand(ScriptedSession& s, const Arguments&) {
  // For each browser window, its owned popups are listed first, then the frame's own tree.
  for (BrowserWindow* w : s.openWindows()) {
    DumpOwnedWindows(w->frameWindow());
    DumpWindows(w->frameWindow(), 0, false);
  }
}

void TakeScreenshot(ScriptedSession& s, const std::string& file) {
  // Every window is painted first, so the capture shows current pixels.
  s.PaintAll();
  // Relative to where the session started: the system may change the current folder.
  const std::string path = s.setup().Expand(file);
  // A relative path is joined to the session's start folder, not the current folder. The failure
  // message and the transcript use the name as written.
  std::string png = fs::path(path).is_absolute() ? path : (fs::path(s.startDir()) / path).string();
  if (!host::win::WriteDesktopPng(png)) throw Failure("cannot write " + file);
  Transcript("screenshot " + file);
}

void ScreenshotCommand(ScriptedSession& s, const Arguments& a) {
  // While a program is targeted, the screenshot is taken through the program instead of the
  // desktop.
  if (ProgramTargeted()) return ProgramScreenshot(s, a[1]);
  TakeScreenshot(s, a[1]);
}

void HelpCommand(ScriptedSession&, const Arguments&) {
  for (const std::string& line : CommandHelp()) Transcript(line);
}

}  // namespace host::browser
