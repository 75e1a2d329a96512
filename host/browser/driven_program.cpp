// Starting and driving a program through its pipe, its boxes shown in this process.
#include "host/browser/driven_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "host/browser/web_browser.h"
#include "host/win/modal_service.h"
#include "host/win/remote_protocol.h"
#include "platform/modal.h"

extern char** environ;

namespace host::browser {

namespace {

// The pointers point into the strings' buffers, ending with a null entry as posix_spawn needs. The
// strings must outlive the pointers and must not be resized.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The program's environment: the prefix and the pipe's ends.
std::vector<std::string> ProgramEnvironment(const std::string& prefix) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Headless, as the caller is: nothing the program opens reaches a real desktop.
    bool dropped = false;
    // Names are matched with their `=`, so only exact variables are dropped. For example, DISPLAY=
    // is dropped but DISPLAY_X= is kept.
    for (const char* name : {"MARGINO_PREFIX=", "DISPLAY=", "WAYLAND_DISPLAY=", "MARGINO_DRIVER="})
      dropped = dropped || v.rfind(name, 0) == 0;
    if (dropped) continue;
    env.push_back(v);
  }
  env.push_back("MARGINO_PREFIX=" + prefix);
  // The value names descriptors 100 and 101, the numbers Start duplicates the pipe ends onto.
  env.push_back(std::string(win::kRemoteDriverVariable) + "=100,101");
  return env;
}

// The box is shown in this process: the caller's answers and log take it.
std::vector<std::string> AnswerBox(const std::vector<std::string>& f) {
  // Missing fields read as empty. Field 1 is the kind, 2 the caption, 3 the text, 4 the type and 5
  // the default input.
  auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
  std::u16string caption = Utf16(field(2)), text = Utf16(field(3));
  if (field(1) == "input") {
    std::u16string answer = InputBox(caption, text, Utf16(field(5)));
    auto log = win::ModalLog();
    // The button is taken from the latest modal-log entry; 1 is used when the log is empty.
    int button = log.empty() ? 1 : log.back().reply.button;
    return {"reply", std::to_string(button), Utf8(answer)};
  }
  // The leading "0" makes an empty field parse as 0. For example, "" becomes "0" (0) and "36"
  // becomes "036" (36).
  UINT type = static_cast<UINT>(std::strtoul(("0" + field(4)).c_str(), nullptr, 10));
  int button = MessageBox(nullptr, text, caption, type);
  return {"reply", std::to_string(button), ""};
}

}  // namespace

std::unique_ptr<DrivenProgram> DrivenProgram::Start(std::string name, const std::string& path,
                                                    const std::vector<std::string>& args,
                                                    const std::string& prefix,
                                                    const std::string& folder) {
  // A program that has gone must not end the caller through a broken pipe.
  signal(SIGPIPE, SIG_IGN);
  // The child reads `to[0]` as descriptor 100 and writes `from[1]` as 101. The caller keeps
  // `to[1]` and `from[0]`.
  int to[2], from[2];
  // With O_CLOEXEC the original ends close in the child. The copies dup2 makes on 100 and 101 do
  // not carry the flag, so they stay open.
  if (pipe2(to, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(from, O_CLOEXEC) != 0) {
    close(to[0]);
    close(to[1]);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to[0], 100);
  posix_spawn_file_actions_adddup2(&actions, from[1], 101);
  // Started in its own folder, as from its installation: its help files lie there.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ProgramEnvironment(prefix);
  auto argp = Pointers(argv), envp = Pointers(env);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed here, so a read on `from[0]` sees end of file once the child has
  // gone.
  close(to[0]);
  close(from[1]);
  // posix_spawn returns an error number rather than -1. On failure the caller's two ends are
  // closed too.
  if (failed != 0) {
    close(to[1]);
    close(from[0]);
    return nullptr;
  }
  return std::make_unique<DrivenProgram>(std::move(name), pid, to[1], from[0]);
}

bool DrivenProgram::Send(const std::vector<std::string>& command) {
  // `opened_` is cleared on each send, so opened() holds only what the last command reported.
  opened_.clear();
  return command.empty() || Write(command);
}

std::string DrivenProgram::Await(bool* ended) {
  *ended = false;
  for (;;) {
    bool done = false;
    std::string problem;
    // When the pipe has gone, Finish reaps the program, sets `*ended` and answers "".
    if (!Step(&done, &problem)) return Finish(ended);
    if (done) return problem;
  }
}

std::string DrivenProgram::Call(const std::vector<std::string>& command, bool* ended) {
  *ended = false;
  if (!Send(command)) return Finish(ended);
  return Await(ended);
}

// Only read ends of programs not yet done are polled. Each ready program gets one Step per round,
// so one program waiting on a box never blocks the others.
std::vector<std::string> DrivenProgram::AwaitAll(const std::vector<DrivenProgram*>& programs,
                                                 std::vector<bool>* ended) {
  std::vector<std::string> problems(programs.size());
  ended->assign(programs.size(), false);
  std::vector<bool> done(programs.size(), false);
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      if (done[i]) continue;
      fds.push_back({programs[i]->from_, POLLIN, 0});
      which.push_back(i);
    }
    if (fds.empty()) return problems;
    // A failed poll, such as one interrupted by a signal, is simply retried.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (!fds[k].revents) continue;
      std::size_t i = which[k];
      bool finished = false;
      if (!programs[i]->Step(&finished, &problems[i])) {
        bool gone = false;
        // A program whose line cannot be read is ended and reaped. Finish's "" is discarded, so
        // any problem already recorded is kept.
        programs[i]->Finish(&gone);
        (*ended)[i] = gone;
        finished = true;
      }
      done[i] = finished;
    }
  }
}

// Closing `to_` gives the program end of file. Both descriptors and the pid are reset, so a second
// End returns the status already stored.
int DrivenProgram::End() {
  if (to_ >= 0) close(to_);
  if (from_ >= 0) close(from_);
  to_ = from_ = -1;
  int status = 0;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  return status_;
}

bool DrivenProgram::Step(bool* done, std::string* problem) {
  std::vector<std::string> f;
  if (!Read(&f)) return false;
  // Both `ok` and `ready` end the command. An `error` line also ends it, with the message or
  // "error".
  if (f[0] == "ok" || f[0] == "ready") *done = true;
  if (f[0] == "error") {
    *problem = f.size() > 1 ? f[1] : "error";
    *done = true;
  }
  // A `box` line is answered right away and does not end the command. The result of the write is
  // not checked.
  if (f[0] == "box") Write(AnswerBox(f));
  if (f[0] == "opened" && f.size() > 1) opened_.push_back(f[1]);
  return true;
}

std::string DrivenProgram::Finish(bool* ended) {
  *ended = true;
  End();
  return "";
}

bool DrivenProgram::Write(const std::vector<std::string>& fields) {
  return to_ >= 0 && win::WriteLine(to_, fields);
}

bool DrivenProgram::Read(std::vector<std::string>* fields) {
  return from_ >= 0 && win::ReadLine(from_, fields);
}

}  // namespace host::browser
