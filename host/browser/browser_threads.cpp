// Handing work to a session's browser threads and waiting for it.
#include "host/browser/browser_threads.h"

#include <deque>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/win/window_testing.h"

namespace host::browser {

// One unit of handed work. The serving thread writes `error` before setting `done` under mutex_,
// so the waiting thread sees the error once its predicate finds `done`. `from` is the thread to
// unpark afterwards.
struct BrowserThreads::Task {
  std::function<void()> work;
  DWORD from = 0;
  bool done = false;
  std::exception_ptr error;
};

// The driver's strand never gets a std::thread, so its `thread` member is never joined.
struct BrowserThreads::Strand {
  DWORD id = 0;
  std::thread thread;  // not joinable for the driver
  std::deque<std::shared_ptr<Task>> tasks;
  bool stop = false;
};

// The driver's strand is registered first, so ids() lists it first and the driver can call Run,
// which needs a strand for the calling thread.
BrowserThreads::BrowserThreads() : driver_(GetCurrentThreadId()) {
  auto s = std::make_unique<Strand>();
  s->id = driver_;
  strands_.push_back(std::move(s));
}

BrowserThreads::~BrowserThreads() {
  for (DWORD id : ids())
    if (id != driver_) Stop(id);
}

BrowserThreads::Strand* BrowserThreads::Find(DWORD thread) const {
  for (auto& s : strands_)
    if (s->id == thread) return s.get();
  return nullptr;
}

std::vector<DWORD> BrowserThreads::ids() const {
  std::lock_guard lock(mutex_);
  std::vector<DWORD> r;
  for (auto& s : strands_) r.push_back(s->id);
  return r;
}

DWORD BrowserThreads::Start() {
  auto strand = std::make_unique<Strand>();
  Strand* s = strand.get();
  std::promise<DWORD> started;
  auto id = started.get_future();
  {
    // Listed before it runs, so that work handed to it finds it; its id comes with its queue.
    std::lock_guard lock(mutex_);
    strands_.push_back(std::move(strand));
  }
  // Until the new thread sets its id under mutex_, the strand keeps id 0 and Find cannot match it.
  // Start blocks on the future, so it returns only after the id is set.
  s->thread = std::thread([this, s, started = std::move(started)]() mutable {
    DWORD self = GetCurrentThreadId();
    {
      std::lock_guard lock(mutex_);
      s->id = self;
    }
    started.set_value(self);
    Loop(*s);
  });
  return id.get();
}

void BrowserThreads::Loop(Strand& self) {
  // The loop ends only when stop is set and the queue is empty, so tasks queued before Stop still
  // run.
  Serve(self, [&self] { return self.stop && self.tasks.empty(); });
}

void BrowserThreads::Serve(Strand& self, const std::function<bool()>& until) {
  for (;;) {
    std::shared_ptr<Task> next;
    // Under mutex_, this takes the front task or else asks `until`. A queued task always wins over
    // ending.
    win::ParkThread([&] {
      std::lock_guard lock(mutex_);
      if (!self.tasks.empty()) {
        next = self.tasks.front();
        self.tasks.pop_front();
        return true;
      }
      return until();
    });
    // With no task taken, `until` held, so serving is over.
    if (!next) return;
    try {
      next->work();
    } catch (...) {
      next->error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      next->done = true;
    }
    win::UnparkThread(next->from);
  }
}

void BrowserThreads::Run(DWORD thread, const std::function<void()>& work) {
  const DWORD me = GetCurrentThreadId();
  // Work aimed at the calling thread runs inline, without queuing or parking.
  if (thread == me) return work();
  auto task = std::make_shared<Task>();
  task->work = work;
  task->from = me;
  Strand* self = nullptr;
  {
    std::lock_guard lock(mutex_);
    Strand* target = Find(thread);
    self = Find(me);
    // The caller must have a strand because it serves its own queue while waiting.
    if (!target || target->stop || !self)
      throw std::invalid_argument("no browser thread " + std::to_string(thread));
    target->tasks.push_back(task);
  }
  win::UnparkThread(thread);
  // While waiting, the caller still runs work handed back to it. For example, if A runs work on B
  // and that work runs work on A, the call completes.
  Serve(*self, [&] { return task->done; });
  if (task->error) std::rethrow_exception(task->error);
}

void BrowserThreads::Stop(DWORD thread) {
  std::unique_ptr<Strand> gone;
  {
    std::lock_guard lock(mutex_);
    Strand* s = Find(thread);
    // The driver has no thread to join and is never removed.
    if (!s || thread == driver_) return;
    s->stop = true;
  }
  win::UnparkThread(thread);
  std::thread* t = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The Strand is held by unique_ptr, so this pointer stays valid until the erase below. The
    // join happens outside the lock because the stopping thread's loop takes mutex_.
    t = &Find(thread)->thread;
  }
  t->join();
  std::lock_guard lock(mutex_);
  // Erasing after the join destroys the Strand together with its finished thread.
  for (auto it = strands_.begin(); it != strands_.end(); ++it)
    if ((*it)->id == thread) {
      strands_.erase(it);
      break;
    }
}

}  // namespace host::browser
