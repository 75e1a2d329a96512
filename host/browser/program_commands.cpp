// Session commands for other programs of the desktop: started beside the browser in the same
// prefix, driven through a pipe, their boxes answered by the session's own answers.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/browser/command_handlers.h"
#include "host/browser/driven_program.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/win/window_testing.h"

namespace host::browser {

namespace fs = std::filesystem;

namespace {

// The programs a session runs, by number: the first is told by its name, a later one that
// runs beside it by its name and "#N".
struct Driven {
  std::vector<std::unique_ptr<DrivenProgram>> programs;
  std::size_t current = 0;  // the program `window "TITLE"` and the commands after it address
  // `click`, `type` and `screenshot` go to the program while it is the target.
  bool targeted = false;
};
Driven& TheDriven() {
  static auto* d = new Driven;
  return *d;
}

DrivenProgram& Current() {
  auto& d = TheDriven();
  if (d.current >= d.programs.size() || !d.programs[d.current] || !d.programs[d.current]->running())
    throw Failure("no program is running");
  return *d.programs[d.current];
}

// What the program does reaches this process too: its broadcasts are
// delivered and the browser's windows handle them.
void Settle(ScriptedSession& s) {
  win::SettleBroadcasts();
  s.Pump();
}

// Whether the desktop gives the target to its web browser: a web address, or a page file (a
// help topic at its anchor). A folder goes to the file manager instead.
bool ForTheBrowser(const std::string& target) {
  if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) return true;
  if (target.rfind("file://", 0) != 0) return false;
  std::string path = target.substr(0, target.find_first_of("#?"));
  for (const char* ext : {".html", ".htm"}) {
    const std::size_t n = std::string(ext).size();
    if (path.size() > n && path.compare(path.size() - n, n, ext) == 0) return true;
  }
  return false;
}

// What a command's end tells: the program's problem fails the session, what it opened and
// its end are written. A page it opens shows in a new window of the session's browser, as
// the desktop's browser would show it.
void Tell(ScriptedSession& s, DrivenProgram& p, const std::string& problem, bool ended,
          const std::string& told) {
  if (!problem.empty()) throw Failure(p.name() + ": " + problem);
  Transcript(p.name() + " " + told);
  for (const std::string& target : p.opened()) {
    if (!ForTheBrowser(target)) {
      Transcript(p.name() + " opens \"" + target + "\"");
      continue;
    }
    s.Open(target);
    Transcript(p.name() + " opens \"" + target + "\" in window " + std::to_string(s.windowCount()));
  }
  if (ended) {
    Transcript(p.name() + " ended with status " + std::to_string(p.status()));
    TheDriven().targeted = false;
  }
}

void Call(ScriptedSession& s, const std::vector<std::string>& command, const std::string& told) {
  DrivenProgram& p = Current();
  bool ended = false;
  std::string problem = p.Call(command, &ended);
  Settle(s);
  Tell(s, p, problem, ended, told);
}

// The same command to every running program before any is waited for: as close to at once
// as two programs of the desktop can act.
void CallAll(ScriptedSession& s, const std::vector<std::string>& command, const std::string& told) {
  std::vector<DrivenProgram*> running;
  for (auto& p : TheDriven().programs)
    if (p && p->running()) running.push_back(p.get());
  if (running.empty()) throw Failure("no program is running");
  for (DrivenProgram* p : running) p->Send(command);
  std::vector<bool> ended;
  std::vector<std::string> problems = DrivenProgram::AwaitAll(running, &ended);
  Settle(s);
  for (std::size_t i = 0; i < running.size(); ++i)
    Tell(s, *running[i], problems[i], ended[i], told);
}

// The lowest number no running program has; an ended program's number is free again.
std::size_t FreeSlot() {
  auto& d = TheDriven();
  for (std::size_t i = 0; i < d.programs.size(); ++i) {
    if (d.programs[i] && d.programs[i]->running()) continue;
    d.programs[i].reset();
    return i;
  }
  d.programs.emplace_back();
  return d.programs.size() - 1;
}

}  // namespace

bool ProgramTargeted() {
  auto& d = TheDriven();
  return d.targeted && d.current < d.programs.size() && d.programs[d.current] &&
         d.programs[d.current]->running();
}

void RunProgramCommand(ScriptedSession& s, const Arguments& a) {
  const std::string name = a[1];
  if (name.find('/') != std::string::npos) throw ScriptError("run takes a program's name");
  const std::string path = s.options().programDir + "/" + name;
  if (!fs::exists(path)) throw Failure("no program " + name + " beside the browser");
  auto& d = TheDriven();
  // A program already running goes on: the desktop lets a second copy start beside it.
  const std::size_t slot = FreeSlot();
  const std::string told = slot == 0 ? name : name + "#" + std::to_string(slot + 1);
  std::vector<std::string> args;
  for (std::size_t i = 2; i < a.size(); ++i) args.push_back(a[i]);
  d.programs[slot] =
      DrivenProgram::Start(told, path, args, s.setup().prefix(), s.options().programDir);
  if (!d.programs[slot]) throw Failure("cannot start " + name);
  d.current = slot;
  // The help files lie beside the programs: their addresses name that folder.
  TranscriptName("file://" + s.options().programDir, "file://$PROGRAMS");
  TranscriptName(s.options().programDir, "$PROGRAMS");
  d.targeted = true;
  std::string started = "started";
  for (const std::string& arg : args) started += " " + arg;
  // The first answer comes when the program's loop is first idle, or at its end.
  Call(s, {}, started);
}

// `window "TITLE" [N]`: a window of program N (by default the one addressed last).
void ProgramWindowCommand(ScriptedSession& s, const Arguments& a) {
  auto& d = TheDriven();
  if (a.size() > 2) {
    const std::size_t n = static_cast<std::size_t>(a.Number(2));
    if (n < 1 || n > d.programs.size() || !d.programs[n - 1] || !d.programs[n - 1]->running())
      throw Failure("no program " + a[2] + " is running");
    d.current = n - 1;
  }
  d.targeted = true;
  Call(s, {"window", s.setup().Expand(a[1])}, "window \"" + a[1] + "\"");
}

// `click "CAPTION" all`: in the chosen window of every running program at once.
void ProgramClickCommand(ScriptedSession& s, const Arguments& a) {
  // `click help`: the caption's help button; the next click asks for a control's help.
  if (a.IsWord(1, "help")) return Call(s, {"helpbutton"}, "click help");
  const std::vector<std::string> command = {"click", s.setup().Expand(a[1])};
  const std::string told = "click \"" + a[1] + "\"";
  if (a.size() > 2) {
    if (!a.IsWord(2, "all") || a.size() > 3) throw ScriptError("a program's click takes only all");
    return CallAll(s, command, told);
  }
  Call(s, command, told);
}

// `key CHORD`: the keys pressed in the program, modifiers first.
void ProgramKeyCommand(ScriptedSession& s, const std::string& chord,
                       const std::vector<BYTE>& keys) {
  std::vector<std::string> command = {"key"};
  for (BYTE k : keys) command.push_back(std::to_string(k));
  Call(s, command, "key " + chord);
}

void ProgramTypeCommand(ScriptedSession& s, const Arguments& a) {
  Call(s, {"type", s.setup().Expand(a[1])}, "type \"" + a[1] + "\"");
}

void ChooseCommand(ScriptedSession& s, const Arguments& a) {
  if (!a.IsWord(2, "in") || a.size() < 4) throw ScriptError("choose needs \"ITEM\" in \"BOX\"");
  Call(s, {"choose", s.setup().Expand(a[1]), s.setup().Expand(a[3])},
       "choose \"" + a[1] + "\" in \"" + a[3] + "\"");
}

void ProgramScreenshot(ScriptedSession& s, const std::string& file) {
  const std::string path = s.setup().Expand(file);
  std::string png = fs::path(path).is_absolute() ? path : (fs::path(s.startDir()) / path).string();
  DrivenProgram& p = Current();
  bool ended = false;
  std::string problem = p.Call({"screenshot", png}, &ended);
  if (!problem.empty() || ended) throw Failure("cannot write " + file);
  Transcript(p.name() + " screenshot " + file);
}

// `answer color #RRGGBB` and `answer font "NAME" SIZE [bold] [italic]`: for
// the program's next colour or font dialog.
void AnswerDialogCommand(ScriptedSession& s, const Arguments& a) {
  std::vector<std::string> command;
  if (a.IsWord(1, "color")) {
    a.Need(2);
    const std::string& c = a[2];
    bool hex = c.size() == 7 && c[0] == '#' &&
               c.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!hex) throw ScriptError("answer color needs #RRGGBB");
    command = {"color", c};
  } else {
    a.Need(3);
    TrailingWords w = ReadTrailingWords(a, 4, {"bold", "italic"});
    command = {"font", a[2], std::to_string(a.Number(3)), w.Has("bold") ? "1" : "0",
               w.Has("italic") ? "1" : "0"};
  }
  DrivenProgram& p = Current();
  bool ended = false;
  std::string problem = p.Call(command, &ended);
  if (!problem.empty() || ended) throw Failure(p.name() + ": " + problem);
  (void)s;
}

void EndProgram() {
  auto& d = TheDriven();
  for (auto& p : d.programs) {
    if (!p) continue;
    bool was = p->running();
    int status = p->End();
    if (was) Transcript(p->name() + " ended with status " + std::to_string(status));
    p.reset();
  }
  d.programs.clear();
  d.current = 0;
  d.targeted = false;
}

void UntargetProgram() { TheDriven().targeted = false; }

}  // namespace host::browser
