// Fault injection for tests: which counted call fails and how, and the loop
// that reruns a scenario failing at call 1, 2, ... until it runs clean.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace support::testing {

enum class FaultMode {
  kTransient,   // call k fails; the calls after it work again
  kPersistent,  // call k and every call after it fail, as on a device gone bad
  kDiskFull,    // write k and every write after it fail for want of space; reads still work
};

inline const char* FaultModeName(FaultMode mode) {
  switch (mode) {
    case FaultMode::kTransient:
      return "transient";
    case FaultMode::kPersistent:
      return "persistent";
    case FaultMode::kDiskFull:
      return "disk full";
  }
  return "";
}

// What a fault layer tells the plan about each call it passes on, so that a
// full disk hits the calls that take space and nothing else.
enum class CallKind { kRead, kWrite, kOther };

// Decides for each call of a fault layer whether it fails. A disarmed plan
// (failAt 0) only counts. In disk-full mode only writes are counted, so that
// each step of the loop fills the disk before a different write.
class FaultPlan {
 public:
  FaultPlan() = default;
  FaultPlan(int failAt, FaultMode mode) : failAt_(failAt), mode_(mode) {}

  // Counts the call and answers whether it fails.
  bool Fail(CallKind kind) {
    if (mode_ == FaultMode::kDiskFull && kind != CallKind::kWrite) return false;
    const int n = ++calls_;
    if (failAt_ == 0 || n < failAt_) return false;
    if (n > failAt_ && mode_ == FaultMode::kTransient) return false;
    fired_ = true;
    return true;
  }

  FaultMode mode() const { return mode_; }
  int calls() const { return calls_.load(); }
  // True once a call has failed.
  bool fired() const { return fired_.load(); }

 private:
  int failAt_ = 0;
  FaultMode mode_ = FaultMode::kTransient;
  // Layers may be called from the threads a scenario starts.
  std::atomic<int> calls_{0};
  std::atomic<bool> fired_{false};
};

// Runs `scenario(plan)` with plan failing at call k = 1, 2, ... until a run in
// which no call failed: then every step has been failed once. The scenario
// prepares its state, runs the operation under the plan and checks that it
// gave the right answer or a clean error with nothing lost. Answers how many
// runs had a fault.
template <class Scenario>
int RunFailingEachStep(FaultMode mode, Scenario&& scenario, int limit = 100000) {
  for (int k = 1;; ++k) {
    SCOPED_TRACE(std::string(FaultModeName(mode)) + " fault at call " + std::to_string(k));
    FaultPlan plan(k, mode);
    scenario(plan);
    if (!plan.fired() || ::testing::Test::HasFatalFailure()) return k - 1;
    if (k >= limit) {
      ADD_FAILURE() << "the scenario still meets faults after " << limit << " runs";
      return k;
    }
  }
}

}  // namespace support::testing
