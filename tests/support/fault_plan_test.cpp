// Which calls a fault plan fails, and how often the loop reruns a scenario.
#include "tests/support/fault_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using support::testing::CallKind;
using support::testing::FaultMode;
using support::testing::FaultPlan;

constexpr CallKind R = CallKind::kRead, W = CallKind::kWrite, O = CallKind::kOther;

TEST(FaultPlanTest, FailsTheCallsItsModeNames) {
  const std::vector<CallKind> calls{O, R, W, R, W, O, W};
  struct Case {
    const char* name;
    int failAt;
    FaultMode mode;
    std::string failed;  // one letter per call: x fails, . passes
  };
  const Case cases[] = {
      {"disarmed", 0, FaultMode::kTransient, "......."},
      {"transient at 3", 3, FaultMode::kTransient, "..x...."},
      {"persistent from 4", 4, FaultMode::kPersistent, "...xxxx"},
      {"disk full at the first write", 1, FaultMode::kDiskFull, "..x.x.x"},
      {"disk full at the second write", 2, FaultMode::kDiskFull, "....x.x"},
      {"transient past the end", 8, FaultMode::kTransient, "......."},
  };
  for (const Case& c : cases) {
    FaultPlan plan(c.failAt, c.mode);
    std::string failed;
    for (CallKind kind : calls) failed += plan.Fail(kind) ? 'x' : '.';
    EXPECT_EQ(failed, c.failed) << c.name;
    EXPECT_EQ(plan.fired(), c.failed.find('x') != std::string::npos) << c.name;
  }
}

TEST(FaultPlanTest, TheLoopFailsEachStepOnceAndStopsAtACleanRun) {
  std::vector<int> failedAt;
  const int runs =
      support::testing::RunFailingEachStep(FaultMode::kTransient, [&](FaultPlan& plan) {
        for (int call = 1; call <= 5; ++call)
          if (plan.Fail(CallKind::kOther)) failedAt.push_back(call);
      });
  EXPECT_EQ(runs, 5);
  EXPECT_EQ(failedAt, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(FaultPlanTest, AScenarioThatStopsAtItsFirstFailureStillMeetsEveryStep) {
  // Like a save that gives up at the first error: step k is reached only when
  // the k-1 before it passed.
  int deepest = 0;
  const int runs =
      support::testing::RunFailingEachStep(FaultMode::kPersistent, [&](FaultPlan& plan) {
        for (int call = 1; call <= 4; ++call) {
          if (plan.Fail(CallKind::kWrite)) return;
          deepest = std::max(deepest, call);
        }
      });
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(deepest, 4);
}

}  // namespace
