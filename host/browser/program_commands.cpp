// Session commands for a second program of the desktop: started beside the browser in the same
// prefix, driven through a pipe, its boxes answered by the session's own answers.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/browser/command_handlers.h"
#include "host/browser/scripted_session.h"
#include "host/browser/transcript.h"
#include "host/win/modal_service.h"
#include "host/win/remote_protocol.h"
#include "host/win/window_testing.h"
#include "platform/modal.h"

extern char** environ;

namespace host::browser {

namespace fs = std::filesystem;

namespace {

class Program {
 public:
  Program(std::string name, pid_t pid, int to, int from)
      : name_(std::move(name)), pid_(pid), to_(to), from_(from) {}
  ~Program() { End(); }

  const std::string& name() const { return name_; }
  bool running() const { return pid_ > 0; }

  // Sends a command and answers the program's boxes until it says the
  // command is done. Answers "" when done, the program's problem otherwise;
  // an ended program answers through `ended`.
  std::string Call(const std::vector<std::string>& command, bool* ended) {
    *ended = false;
    opened_.clear();
    if (!command.empty() && !Send(command)) return Finish(ended);
    for (;;) {
      std::vector<std::string> f;
      if (!Read(&f)) return Finish(ended);
      if (f[0] == "ok" || f[0] == "ready") return "";
      if (f[0] == "error") return f.size() > 1 ? f[1] : "error";
      if (f[0] == "box") Send(AnswerBox(f));
      if (f[0] == "opened" && f.size() > 1) opened_.push_back(f[1]);
    }
  }
  // What the last call's command had the program open with the desktop's programs.
  const std::vector<std::string>& opened() const { return opened_; }

  // Closes the pipe (the program ends as if closed) and waits for it.
  int End() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    to_ = from_ = -1;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return status_;
  }
  int status() const { return status_; }

 private:
  std::string Finish(bool* ended) {
    *ended = true;
    End();
    return "";
  }

  // The box is shown in this process: the session's answers and log take it.
  static std::vector<std::string> AnswerBox(const std::vector<std::string>& f) {
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    std::u16string caption = Utf16(field(2)), text = Utf16(field(3));
    if (field(1) == "input") {
      std::u16string answer = InputBox(caption, text, Utf16(field(5)));
      auto log = win::ModalLog();
      int button = log.empty() ? 1 : log.back().reply.button;
      return {"reply", std::to_string(button), Utf8(answer)};
    }
    UINT type = static_cast<UINT>(std::stoul("0" + field(4)));
    int button = MessageBox(nullptr, text, caption, type);
    return {"reply", std::to_string(button), ""};
  }

  bool Send(const std::vector<std::string>& fields) {
    std::string line = win::EncodeLine(fields);
    for (std::size_t done = 0; done < line.size();) {
      ssize_t n = write(to_, line.data() + done, line.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Read(std::vector<std::string>* fields) {
    std::string line;
    char c;
    for (;;) {
      ssize_t n = read(from_, &c, 1);
      if (n <= 0) return false;
      if (c == '\n') break;
      line += c;
    }
    *fields = win::DecodeLine(line);
    return true;
  }

  std::string name_;
  std::vector<std::string> opened_;
  pid_t pid_;
  int to_, from_;
  int status_ = 0;
};

struct Driven {
  std::unique_ptr<Program> program;
  // `click`, `type` and `screenshot` go to the program while it is the target.
  bool targeted = false;
};
Driven& TheDriven() {
  static auto* d = new Driven;
  return *d;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The program's environment: the session's prefix and the pipe's ends.
std::vector<std::string> ProgramEnvironment(const std::string& prefix) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Headless, as the session is: nothing the program opens reaches a real desktop.
    bool dropped = false;
    for (const char* name : {"MARGINO_PREFIX=", "DISPLAY=", "WAYLAND_DISPLAY=", "MARGINO_DRIVER="})
      dropped = dropped || v.rfind(name, 0) == 0;
    if (dropped) continue;
    env.push_back(v);
  }
  env.push_back("MARGINO_PREFIX=" + prefix);
  env.push_back(std::string(win::kRemoteDriverVariable) + "=100,101");
  return env;
}

Program& Current() {
  auto& d = TheDriven();
  if (!d.program || !d.program->running()) throw Failure("no program is running");
  return *d.program;
}

// What the program does reaches this process too: its broadcasts are
// delivered and the browser's windows handle them.
void Settle(ScriptedSession& s) {
  win::SettleBroadcasts();
  s.Pump();
}

void Call(ScriptedSession& s, const std::vector<std::string>& command, const std::string& told) {
  Program& p = Current();
  bool ended = false;
  std::string problem = p.Call(command, &ended);
  Settle(s);
  if (!problem.empty()) throw Failure(p.name() + ": " + problem);
  Transcript(p.name() + " " + told);
  for (const std::string& target : p.opened()) Transcript(p.name() + " opens \"" + target + "\"");
  if (ended) {
    Transcript(p.name() + " ended with status " + std::to_string(p.status()));
    TheDriven().targeted = false;
  }
}

}  // namespace

bool ProgramTargeted() {
  return TheDriven().targeted && TheDriven().program && TheDriven().program->running();
}

void RunProgramCommand(ScriptedSession& s, const Arguments& a) {
  const std::string name = a[1];
  if (name.find('/') != std::string::npos) throw ScriptError("run takes a program's name");
  const std::string path = s.options().programDir + "/" + name;
  if (!fs::exists(path)) throw Failure("no program " + name + " beside the browser");
  auto& d = TheDriven();
  if (d.program) d.program->End();
  // A program that has gone must not end the session through a broken pipe.
  signal(SIGPIPE, SIG_IGN);
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) throw Failure("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to[0], 100);
  posix_spawn_file_actions_adddup2(&actions, from[1], 101);
  // Started in its own folder, as from its installation: the help files lie there.
  posix_spawn_file_actions_addchdir_np(&actions, s.options().programDir.c_str());
  std::vector<std::string> args = {path};
  for (std::size_t i = 2; i < a.size(); ++i) args.push_back(a[i]);
  std::vector<std::string> env = ProgramEnvironment(s.setup().prefix());
  auto argv = Pointers(args), envp = Pointers(env);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(to[0]);
  close(from[1]);
  if (failed != 0) {
    close(to[1]);
    close(from[0]);
    throw Failure("cannot start " + name);
  }
  d.program = std::make_unique<Program>(name, pid, to[1], from[0]);
  // The help files lie beside the programs: their addresses name that folder.
  TranscriptName("file://" + s.options().programDir, "file://$PROGRAMS");
  TranscriptName(s.options().programDir, "$PROGRAMS");
  d.targeted = true;
  std::string told = "started";
  for (std::size_t i = 2; i < a.size(); ++i) told += " " + a[i];
  // The first answer comes when the program's loop is first idle, or at its end.
  Call(s, {}, told);
}

void ProgramWindowCommand(ScriptedSession& s, const Arguments& a) {
  TheDriven().targeted = true;
  Call(s, {"window", s.setup().Expand(a[1])}, "window \"" + a[1] + "\"");
}

void ProgramClickCommand(ScriptedSession& s, const Arguments& a) {
  // `click help`: the caption's help button; the next click asks for a control's help.
  if (a.IsWord(1, "help")) return Call(s, {"helpbutton"}, "click help");
  Call(s, {"click", s.setup().Expand(a[1])}, "click \"" + a[1] + "\"");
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
  Program& p = Current();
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
  Program& p = Current();
  bool ended = false;
  std::string problem = p.Call(command, &ended);
  if (!problem.empty() || ended) throw Failure(p.name() + ": " + problem);
  (void)s;
}

void EndProgram() {
  auto& d = TheDriven();
  if (!d.program) return;
  bool was = d.program->running();
  int status = d.program->End();
  if (was) Transcript(d.program->name() + " ended with status " + std::to_string(status));
  d.program.reset();
  d.targeted = false;
}

void UntargetProgram() { TheDriven().targeted = false; }

}  // namespace host::browser
