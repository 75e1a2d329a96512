// Running a session script line by line, with the boxes and files each line brought about.
#include "host/browser/scripted_session.h"

#include "host/browser/command_handlers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/browser/fetch.h"
#include "host/browser/session_commands.h"
#include "host/browser/transcript.h"
#include "host/com/activation.h"
#include "host/win/window_testing.h"

namespace fs = std::filesystem;

namespace host::browser {

// The start folder is read once here, before any command runs, so WriteScreenshot can resolve a
// relative screenshot path against it even if the current folder changes later.
ScriptedSession::ScriptedSession(const SessionOptions& options)
    : options_(options),
      setup_(options.file, options.prefix),
      startDir_(fs::current_path().string()) {}

ScriptedSession::~ScriptedSession() = default;

// Valid only inside Run's scope, where script_ points at its ScopedModalScript; before and after
// Run, script_ is null.
win::ScriptedAnswerer& ScriptedSession::answerer() { return script_->answerer(); }

BrowserWindow& ScriptedSession::Current() {
  // Throws when current_ is past the end, when its slot's window was already reset by
  // RetireClosedWindows, or when the window reports itself closed. For example, after `close`,
  // current_ still names the closed slot.
  if (current_ >= windows_.size() || !windows_[current_].window ||
      windows_[current_].window->closed())
    throw ScriptError("no browser window is open");
  return *windows_[current_].window;
}

std::vector<BrowserWindow*> ScriptedSession::openWindows() const {
  std::vector<BrowserWindow*> r;
  for (auto& e : windows_)
    if (e.window && !e.window->closed()) r.push_back(e.window.get());
  return r;
}

void ScriptedSession::SelectWindow(std::size_t n) {
  // n=0 wraps to the largest size_t, and any n past windowCount() leaves current_ out of range, so
  // Current() on the next line throws ScriptError.
  current_ = n - 1;
  HWND frame = Current().frameWindow();
  // The foreground call runs on the thread that owns the frame window.
  threads_.Run(windows_[current_].thread, [frame] { SetForegroundWindow(frame); });
}

void ScriptedSession::Pump() {
  // Messages handled in one round can queue more, so rounds repeat until every thread reports
  // none. The cap of 1000 rounds ends a loop in which messages keep coming.
  for (int i = 0; i < 1000; ++i) {
    int n = 0;
    // n is captured by reference and read after the loop, so the counts from every thread's lambda
    // are summed before the n == 0 test.
    for (DWORD t : threads_.ids()) threads_.Run(t, [&n] { n += host::win::PumpMessages(); });
    if (n == 0) break;
  }
}

void ScriptedSession::PaintAll() {
  for (DWORD t : threads_.ids()) threads_.Run(t, [] { host::win::PaintAll(); });
}

void ScriptedSession::Wait(std::chrono::milliseconds ms) {
  namespace win = host::win;
  // With only the driver thread, a single AdvanceTimers call fires everything. With several
  // threads, timers must fire in due order, each on the thread that owns it.
  if (threads_.ids().size() == 1) return win::AdvanceTimers(ms);
  // target is fixed once, and EarliestTimer is asked again after each firing, so a timer armed by
  // a handler that falls due before target also fires.
  const win::WallTime target = win::Now() + ms;
  while (auto due = win::EarliestTimer(target)) {
    // The clock only moves forward, and only when the timer is not yet due. Example: now 100, wait
    // 50, so target is 150; a timer at 120 on thread B moves the clock to 120 and fires on B; with
    // none left, the clock moves to 150.
    if (due->due > win::Now())
      win::AdvanceClock(
          std::chrono::duration_cast<std::chrono::milliseconds>(due->due - win::Now()));
    threads_.Run(due->threadId, [] { win::AdvanceTimers(std::chrono::milliseconds(0)); });
  }
  if (target > win::Now())
    win::AdvanceClock(std::chrono::duration_cast<std::chrono::milliseconds>(target - win::Now()));
}

// The first window runs on the driver's thread, every later one on a thread of its own.
BrowserWindow* ScriptedSession::Open(const std::string& url) {
  const DWORD thread = windows_.empty() ? threads_.driver() : threads_.Start();
  // The slot is pushed with a null window first so its index is fixed. The window is then built on
  // its own thread, because a Win32 window's messages go to the thread that created it.
  windows_.push_back(SessionWindow{nullptr, thread});
  const std::size_t at = windows_.size() - 1;
  current_ = at;
  threads_.Run(thread, [this, at] { windows_[at].window = std::make_unique<BrowserWindow>(); });
  BrowserWindow* w = windows_[at].window.get();
  // This pump settles the new window's creation messages before the navigation; the second pump
  // settles the navigation. An empty url leaves a blank window, as the new-window handler in Run
  // needs.
  Pump();
  if (!url.empty())
    threads_.Run(thread, [w, &url] {
      w->top()->Navigate(Utf16(url), VARIANT(), VARIANT(), VARIANT(), VARIANT());
    });
  Pump();
  return w;
}

void ScriptedSession::RetireClosedWindows() {
  for (auto& e : windows_) {
    // Driver-thread windows and closed slots stay as they are. Retired slots stay in windows_ with
    // a null window, so windowCount() and `window N` numbering do not shift.
    if (!e.window || !e.window->closed() || e.thread == threads_.driver()) continue;
    threads_.Run(e.thread, [&e] { e.window.reset(); });
    threads_.Stop(e.thread);
  }
}

DWORD ScriptedSession::ThreadFor(const Arguments& a) {
  // These act on the session, the registry, files or the program `run` started.
  static const char* const kDriverCommands[] = {"open",      "window", "wait",     "run",
                                                "choose",    "answer", "register", "unregister",
                                                "broadcast", "help",   "write",    "reg"};
  // Names are matched only against the command word itself. A word table's inner word, such as
  // `expect reg`, does not match "reg" here.
  for (const char* name : kDriverCommands)
    if (a.name() == name) return threads_.driver();
  // A command that targets a program `run` started, or runs with no current window, goes to the
  // driver thread.
  if (ProgramTargeted() || current_ >= windows_.size() || !windows_[current_].window)
    return threads_.driver();
  return windows_[current_].thread;
}

WebBrowser* ScriptedSession::Target(const Arguments& a, std::size_t from) {
  // An `in URL` argument is turned into an address by setup_ and looked up only among the current
  // window's browsers.
  if (auto in = a.In(from)) {
    std::string url = setup_.Address(*in);
    WebBrowser* b = Current().FindByUrl(url);
    if (!b) throw Failure("no document at " + url);
    return b;
  }
  return Current().top();
}

std::size_t ScriptedSession::FindText(WebBrowser* b, const std::string& text, int nth) {
  if (!b->document()) throw Failure("the frame has no document");
  std::u16string body = b->document()->page().BodyText();
  std::u16string needle = Utf16(text);
  // nth counts from 1, and each search starts one past the last match, so overlapping matches
  // count. Example: "ab" in "abab" with nth 2 finds 0, then 2. If nth is 0 or less, at stays npos
  // and the text is reported as not found.
  std::size_t at = std::u16string::npos, from = 0;
  for (int k = 0; k < nth; ++k) {
    at = body.find(needle, from);
    if (at == std::u16string::npos) break;
    from = at + 1;
  }
  // An empty needle would match at 0, so it is rejected as not found.
  if (at == std::u16string::npos || needle.empty())
    throw Failure("text \"" + text + "\" (occurrence " + std::to_string(nth) + ") not found");
  return at;
}

void ScriptedSession::FocusPage() {
  HWND frame = Current().frameWindow();
  // The browser window, its children and the popups it owns (a note window)
  // keep the focus a click gave them: keys go where a person's would.
  auto ours = [frame](HWND h) {
    return h && (h == frame || IsChild(frame, h) || GetAncestor(h, GA_ROOTOWNER) == frame);
  };
  if (!ours(GetForegroundWindow())) SetForegroundWindow(frame);
  HWND f = GetFocus();
  // Focus already inside our windows is kept, except on the bare frame, which means nothing within
  // it has focus.
  if (f && f != frame && ours(f)) return;
  // If the top browser has no page window, the focus is left as it is.
  if (HWND p = Current().top()->pageWindow()) SetFocus(p);
}

std::vector<std::vector<Token>> ScriptedSession::TakeMenuLines() {
  std::vector<std::vector<Token>> r;
  // Blank lines are consumed along with the menu lines. Every consumed line advances index_, so
  // RunLines never runs it again. The scan stops at the first line that is not an unquoted `menu`.
  while (index_ + 1 < lines_.size()) {
    auto t = Tokenize(lines_[index_ + 1]);
    if (t.empty()) {
      ++index_;
      continue;
    }
    if (t[0].text != "menu" || t[0].quoted) break;
    // A menu line has two tokens, or three when the second is an unquoted `hover` or `screenshot`.
    const bool screenshot = t.size() == 3 && !t[1].quoted && t[1].text == "screenshot";
    const bool hover = t.size() == 3 && !t[1].quoted && t[1].text == "hover";
    if (t.size() != 2 && !screenshot && !hover)
      throw ScriptError("menu needs an item, none, hover ITEM or screenshot PNG");
    ++index_;
    r.push_back(std::move(t));
  }
  return r;
}

// ---- After each command --------------------------------------------------------------------

std::map<std::string, std::string> ScriptedSession::Snapshot() const {
  // Maps each regular file under the prefix to its contents. An iteration error quietly ends the
  // walk, so the snapshot may be partial.
  std::map<std::string, std::string> r;
  std::error_code ec;
  std::string runtime = host::win::DesktopRuntimeDir();
  for (auto it = fs::recursive_directory_iterator(setup_.prefix(), ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string p = it->path().string();
    std::string name = it->path().filename().string();
    // The desktop runtime folder, names starting with "registry" and names containing ".lock" are
    // never reported.
    if (!runtime.empty() && p.rfind(runtime, 0) == 0) continue;
    if (name.rfind("registry", 0) == 0 || name.find(".lock") != std::string::npos) continue;
    if (!it->is_regular_file(ec)) continue;
    bool ok = false;
    // ok is ignored, so an unreadable file is recorded with empty contents.
    r[p] = ReadFile(p, &ok);
  }
  return r;
}

// With report false, the snapshot only becomes the new baseline. Run does this before the first
// line; CloseAll does it after a failed run.
void ScriptedSession::CheckFiles(bool report) {
  auto now = Snapshot();
  if (report) {
    for (auto& [p, content] : now) {
      auto it = files_.find(p);
      // A file missing from the last snapshot, or with different contents, counts as written. Both
      // loops go through the maps in path order.
      if (it == files_.end() || it->second != content) Transcript("file written " + p);
    }
    for (auto& [p, content] : files_)
      if (!now.count(p)) Transcript("file deleted " + p);
  }
  files_ = std::move(now);
}

void ScriptedSession::ReportBoxes() {
  auto log = win::ModalLog();
  // modalSeen_ indexes the whole modal log, so each box is reported once, by the first command
  // after which it appears.
  for (; modalSeen_ < log.size(); ++modalSeen_) {
    const auto& r = log[modalSeen_];
    std::string icon = win::ModalIconName(r.box.type);
    std::string kind = r.box.kind == win::ModalKind::kInputBox ? "input box" : "box";
    // Button 1 is OK and 2 is Cancel (IDOK and IDCANCEL). For an input box answered with OK, the
    // reply shows the typed text instead.
    std::string reply = r.reply.button == 1   ? "OK"
                        : r.reply.button == 2 ? "Cancel"
                                              : std::to_string(r.reply.button);
    if (r.box.kind == win::ModalKind::kInputBox && r.reply.button == 1)
      reply = "\"" + Utf8(r.reply.text) + "\"";
    Transcript(kind + " \"" + Utf8(r.box.caption) + "\"" + (icon.empty() ? "" : " (" + icon + ")") +
               ": " + Utf8(r.box.text) + " -> " + reply);
    // The box is written to the transcript before the throw, so an unexpected box still appears in
    // it.
    if (!r.expected) throw Failure("unexpected " + kind + ": " + Utf8(r.box.text));
  }
}

void ScriptedSession::After() {
  // The pump comes first so the command's effects settle. Each later step may throw a Failure, and
  // then the steps after it are skipped; for instance, files are not reported after an unexpected
  // box.
  Pump();
  RetireClosedWindows();
  ReportBoxes();
  for (const auto& p : script_->answerer().Problems()) throw Failure(p);
  CheckFiles(true);
}

// ---- Running ---------------------------------------------------------------------------------

void ScriptedSession::Execute() {
  auto t = Tokenize(lines_[index_]);
  // Blank lines produce no tokens and add nothing to the transcript.
  if (t.empty()) return;
  if (t[0].quoted) throw ScriptError("a command must not be quoted");
  std::string echo = lines_[index_];
  while (!echo.empty() && (echo.back() == '\r' || echo.back() == ' ')) echo.pop_back();
  Transcript("> " + echo);
  try {
    Arguments args(t);
    threads_.Run(ThreadFor(args), [this, &args] { RunCommand(*this, args); });
  } catch (const std::invalid_argument&) {
    throw ScriptError("a number was expected");
  } catch (const std::out_of_range&) {
    throw ScriptError("a number is out of range");
  } catch (const ComError& e) {
    throw Failure(std::string("the browser failed: ") + e.what());
  }
  After();
}

bool ScriptedSession::ReadScript() {
  std::ifstream in(options_.file);
  // Only a file that cannot be opened fails; an empty script succeeds with no lines.
  if (!in) return false;
  std::string l;
  while (std::getline(in, l)) lines_.push_back(l);
  return true;
}

void ScriptedSession::RunLines() {
  for (index_ = 0; index_ < lines_.size(); ++index_) {
    // line_ is set before Execute and keeps the command's 1-based line even when TakeMenuLines
    // moves index_ further.
    line_ = index_ + 1;
    Execute();
  }
  // Answers prepared but never asked for fail the run only after every line has passed.
  if (std::size_t unused = script_->answerer().Unused())
    throw Failure(std::to_string(unused) + " prepared answer(s) not used");
}

// The screenshot the command line asked for, of the desktop as the session left it.
int ScriptedSession::WriteScreenshot() {
  if (options_.screenshot.empty()) return 0;
  // Pumping and painting first draws the desktop fully before it is captured.
  Pump();
  PaintAll();
  std::string png = fs::path(options_.screenshot).is_absolute()
                        ? options_.screenshot
                        : (fs::path(startDir_) / options_.screenshot).string();
  if (host::win::WriteDesktopPng(png)) return 0;
  Transcript("cannot write " + options_.screenshot);
  return 1;
}

// Closes every window; the files their closing writes are reported only after a clean run.
int ScriptedSession::CloseAll(int code) {
  try {
    for (auto& e : windows_)
      if (e.window) threads_.Run(e.thread, [&e] { e.window->Close(); });
    Pump();
    // Files written while the windows close are reported only when the run so far is clean;
    // otherwise they just update the snapshot.
    CheckFiles(code == 0);
  } catch (const std::exception& e) {
    Transcript(std::string("closing failed: ") + e.what());
    // A failure while closing turns a clean exit into 1, but keeps an earlier code of 1 or 2.
    if (code == 0) code = 1;
  }
  // Each window goes on its own thread, and the thread with it.
  for (auto& e : windows_) {
    if (e.window) threads_.Run(e.thread, [&e] { e.window.reset(); });
    // This runs even after a closing failure, so every window is reset and every non-driver thread
    // is stopped.
    if (e.thread != threads_.driver()) threads_.Stop(e.thread);
  }
  windows_.clear();
  return code;
}

int ScriptedSession::Run() {
  // Both early returns give 2 before any window exists.
  if (!ReadScript()) {
    std::fprintf(stderr, "marginobrowser: cannot read %s\n", options_.file.c_str());
    return 2;
  }
  if (!setup_.Prepare()) {
    std::fprintf(stderr, "marginobrowser: cannot make a temporary prefix\n");
    return 2;
  }
  int code = 0;
  {
    // The modal script lives from the first line through closing, so boxes raised while windows
    // close are still answered and logged.
    win::ScopedModalScript script;
    script_ = &script;
    // A window the page asks for opens as a new session window on a new thread, which then
    // navigates it to the url.
    BrowserWindow::NewWindowHandler() = [this](const std::string& url) {
      BrowserWindow* w = Open("");
      threads_.Run(windows_.back().thread,
                   [w, &url] { w->RequestNavigate(w->top(), url, 0, {}, {}, {}); });
      return w;
    };
    // Baseline of the prefix's files before the first line, so only files the script brings about
    // are reported.
    CheckFiles(false);
    try {
      // Only ScriptError and Failure are caught here; other exceptions leave Run.
      RunLines();
    } catch (const ScriptError& e) {
      Transcript("error in line " + std::to_string(line_) + ": " + e.what());
      code = 2;
    } catch (const Failure& e) {
      Transcript("FAILED in line " + std::to_string(line_) + ": " + e.what());
      code = 1;
    }
    // The screenshot is taken before the program and windows close; its failure matters only when
    // the run was otherwise clean.
    if (WriteScreenshot() != 0 && code == 0) code = 1;
    // A program the session started ends with it, before its prefix goes.
    EndProgram();
    code = CloseAll(code);
    // The handler is cleared and script_ nulled before the modal script's scope ends.
    BrowserWindow::NewWindowHandler() = nullptr;
    script_ = nullptr;
  }
  // Libraries are freed only once every window is gone, and the prefix is released last.
  host::com::FreeUnusedLibraries();
  setup_.Release();
  return code;
}

}  // namespace host::browser
