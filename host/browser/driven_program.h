// A program of the desktop started beside the caller in a prefix and driven through a pipe: each
// command is answered once the program is idle again, its boxes are shown in the caller.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace host::browser {

class DrivenProgram {
 public:
  // Starts the program at `path` in `folder`, its hive in `prefix`, headless; answers null when
  // it cannot be started. `name` is how the caller tells it.
  static std::unique_ptr<DrivenProgram> Start(std::string name, const std::string& path,
                                              const std::vector<std::string>& args,
                                              const std::string& prefix, const std::string& folder);
  DrivenProgram(std::string name, pid_t pid, int to, int from)
      : name_(std::move(name)), pid_(pid), to_(to), from_(from) {}
  ~DrivenProgram() { End(); }
  DrivenProgram(const DrivenProgram&) = delete;
  DrivenProgram& operator=(const DrivenProgram&) = delete;

  const std::string& name() const { return name_; }
  bool running() const { return pid_ > 0; }

  // Sends a command without waiting for it; an empty one sends nothing (the start's answer
  // is awaited). Answers false when the program has gone.
  bool Send(const std::vector<std::string>& command);
  // Answers the program's boxes until it says the command sent is done. Answers "" when
  // done, the program's problem otherwise; an ended program answers through `ended`.
  std::string Await(bool* ended);
  std::string Call(const std::vector<std::string>& command, bool* ended);
  // Awaits the commands sent to several programs at once, answering whichever speaks first,
  // so that one waiting for its box's answer never holds up another. Problems by program.
  static std::vector<std::string> AwaitAll(const std::vector<DrivenProgram*>& programs,
                                           std::vector<bool>* ended);

  // What the last command had the program open with the desktop's programs.
  const std::vector<std::string>& opened() const { return opened_; }

  // Closes the pipe (the program ends as if closed) and waits for it.
  int End();
  int status() const { return status_; }

 private:
  // One line of the program's; false when it has gone. Handles boxes and opened targets;
  // sets `*done` with the command's end.
  bool Step(bool* done, std::string* problem);
  std::string Finish(bool* ended);
  bool Write(const std::vector<std::string>& fields);
  bool Read(std::vector<std::string>* fields);

  std::string name_;
  std::vector<std::string> opened_;
  pid_t pid_;
  int to_, from_;
  int status_ = 0;
};

}  // namespace host::browser
