// A running session: its script, windows, modal answers and watched files; what commands act on.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  const std::vector<std::unique_ptr<BrowserWindow>>& windows() const { return windows_; }
  // n counts from 1; the caller checks it against windows().
  void SelectWindow(std::size_t n);
  // The browser an `in URL` from argument `from` names, else the current window's top one.
  WebBrowser* Target(const Arguments& a, std::size_t from);
  // Where the nth occurrence of text starts in the browser's body text; a Failure if nowhere.
  std::size_t FindText(WebBrowser* b, const std::string& text, int nth);
  // Keys go to the focus; a modal box that closed may have left none, and then the page of
  // the current window takes it, as a click there would give it.
  void FocusPage();
  void Pump();
  // The `menu` lines right after the current one, taken out of the script: what the person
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

  SessionOptions options_;
  SessionSetup setup_;
  std::vector<std::string> lines_;
  std::size_t index_ = 0;  // the line running, from 0
  std::vector<std::unique_ptr<BrowserWindow>> windows_;
  std::size_t current_ = 0;
  win::ScopedModalScript* script_ = nullptr;
  std::size_t modalSeen_ = 0;
  std::map<std::string, std::string> files_;
  std::size_t line_ = 0;  // the line an error names, from 1
  std::string startDir_;
};

}  // namespace host::browser
