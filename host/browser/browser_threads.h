// The threads of a session's browser windows, run one at a time by the session's driver.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/window.h"

namespace host::browser {

// Each browser window after the first runs on a thread of its own, as on the platform; a
// session still runs the same way every time, because only one of these threads works at a
// time: the others are parked, answering only what is sent to them, until work is handed to
// them. The thread that made this object (the driver) is the first.
class BrowserThreads {
 public:
  BrowserThreads();
  // Stops and joins every thread still running.
  ~BrowserThreads();
  BrowserThreads(const BrowserThreads&) = delete;
  BrowserThreads& operator=(const BrowserThreads&) = delete;

  // Starts a thread that waits for work; answers its id.
  DWORD Start();
  // Runs `work` on the thread and waits for it, handling meanwhile what the other threads
  // send or hand to the calling one; rethrows what `work` threw. On the calling thread itself
  // it just runs. Throws std::invalid_argument for a thread it does not run.
  void Run(DWORD thread, const std::function<void()>& work);
  // Ends a started thread (its thread-local state goes with it) and joins it.
  void Stop(DWORD thread);
  // The driver first, then the started threads in the order they started.
  std::vector<DWORD> ids() const;
  DWORD driver() const { return driver_; }

 private:
  struct Task;
  struct Strand;
  Strand* Find(DWORD thread) const;  // under mutex_
  // Parks the calling thread, doing what is handed to it, until `until` holds (asked under mutex_).
  void Serve(Strand& self, const std::function<bool()>& until);
  void Loop(Strand& self);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Strand>> strands_;
  DWORD driver_ = 0;
};

}  // namespace host::browser
