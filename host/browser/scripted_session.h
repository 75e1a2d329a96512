// A running session: its script, windows, modal answers and watched files; what commands act on.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/browser/browser_threads.h"
#include "host/browser/browser_window.h"
#include "host/browser/command_arguments.h"
#include "host/browser/session.h"
#include "host/browser/session_setup.h"
#include "host/win/modal_service.h"

namespace host::browser {

class ScriptedSession {
 public:
  explicit ScriptedSession(const SessionOptions& options);
  ~ScriptedSession();
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  // Answers 0 when every expectation held, 1 at the first failure, 2 for a script error.
  int Run();

  // ---- For the commands ----
  const SessionOptions& options() const { return options_; }
  const SessionSetup& setup() const { return setup_; }
  // Where the session started: the system may change the current folder meanwhile.
  const std::string& startDir() const { return startDir_; }
  win::ScriptedAnswerer& answerer();

  // The window commands go to; throws ScriptError when none is open.
  BrowserWindow& Current();
  // Opens a window, makes it the current one and shows the address (none: empty).
  BrowserWindow* Open(const std::string& url);
  // Every window the session opened, closed ones too: `window N` counts them.
  std::size_t windowCount() const { return windows_.size(); }
  // The windows still open, in the order they were opened.
  std::vector<BrowserWindow*> openWindows() const;
  // n counts from 1; the caller checks it against windowCount().
  void SelectWindow(std::size_t n);
  // The browser an `in URL` from argument `from` names, else the current window's top one.
  WebBrowser* Target(const Arguments& a, std::size_t from);
  // Where the nth occurrence of text starts in the browser's body text; a Failure if nowhere.
  std::size_t FindText(WebBrowser* b, const std::string& text, int nth);
  // Keys go to the focus; a modal box that closed may have left none, and then the page of
  // the current window takes it, as a click there would give it.
  void FocusPage();
  // Runs every browser thread's messages, one thread at a time, until none has any left.
  void Pump();
  // Paints every thread's windows that need it, each on its own thread.
  void PaintAll();
  // Moves the virtual clock on by `ms`, firing every thread's timers as they fall due, in
  // order, each on the thread that set it.
  void Wait(std::chrono::milliseconds ms);  // The `menu` lines right after the current one, taken
                                            // out of the script: what the person
  // does in a menu the command opens.
  std::vector<std::vector<Token>> TakeMenuLines();

 private:
  bool ReadScript();
  void RunLines();
  void Execute();
  void After();
  void ReportBoxes();
  std::map<std::string, std::string> Snapshot() const;
  void CheckFiles(bool report);
  int WriteScreenshot();
  int CloseAll(int code);
  // The thread a command runs on: the current window's, unless it drives the session itself.
  DWORD ThreadFor(const Arguments& a);
  // A window closed on a thread of its own ends that thread.
  void RetireClosedWindows();

  // A browser window and the thread it runs on; the window is gone once its thread ended.
  struct SessionWindow {
    std::unique_ptr<BrowserWindow> window;
    DWORD thread = 0;
  };

  SessionOptions options_;
  SessionSetup setup_;
  std::vector<std::string> lines_;
  std::size_t index_ = 0;  // the line running, from 0
  // Declared first: it outlives the windows, which close on their threads.
  BrowserThreads threads_;
  std::vector<SessionWindow> windows_;
  std::size_t current_ = 0;
  win::ScopedModalScript* script_ = nullptr;
  std::size_t modalSeen_ = 0;
  std::map<std::string, std::string> files_;
  std::size_t line_ = 0;  // the line an error names, from 1
  std::string startDir_;
};

}  // namespace host::browser
