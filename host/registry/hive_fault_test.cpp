// Imports registry text with each storage call of the hive failing in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/registry/fault_vfs.h"
#include "host/registry/hive.h"
#include "host/registry/reg_file.h"
#include "tests/support/fault_plan.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::FaultMode;
using support::testing::FaultPlan;

constexpr char kOld[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Faults]\n"
    "\"keep\"=\"old\"\n"
    "\n";

constexpr char kNew[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Faults]\n"
    "\"bin\"=hex:00,01,fe,ff\n"
    "\"keep\"=\"new\"\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Faults\\Sub]\n"
    "\"count\"=dword:0000002a\n"
    "\n";

struct Tally {
  int runs = 0, failed = 0;
};

// Imports kNew over kOld with `plan` failing storage calls, then reads the
// hive as the next process to open it would.
void ImportUnder(const support::testing::ScopedPrefix& prefix, FaultPlan& plan, Tally& tally) {
  host::registry::Hive::Instance().Open(prefix.hive());
  ASSERT_TRUE(host::registry::ImportRegistryText("Windows Registry Editor Version 5.00\n\n"
                                                 "[-HKEY_CURRENT_USER\\Software\\Faults]\n")
                  .ok);
  ASSERT_TRUE(host::registry::ImportRegistryText(kOld).ok);

  host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
  host::registry::ArmFaultVfs(&plan);
  const host::registry::RegFileResult imported = host::registry::ImportRegistryText(kNew);
  host::registry::ArmFaultVfs(nullptr);
  if (!plan.fired()) {
    EXPECT_TRUE(imported.ok) << imported.error;
    return;
  }
  ++tally.runs;
  tally.failed += !imported.ok;

  host::registry::Hive::Instance().Open(prefix.hive());
  ASSERT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
  std::string text;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKCU\\Software\\Faults", &text).ok);
  if (imported.ok) {
    EXPECT_EQ(text, kNew) << "an import that reported success was lost";
  } else {
    EXPECT_FALSE(imported.error.empty());
    // The import is not one transaction: each change is either made whole or not at all.
    const bool keepOld = text.find("\"keep\"=\"old\"\n") != std::string::npos;
    const bool keepNew = text.find("\"keep\"=\"new\"\n") != std::string::npos;
    EXPECT_TRUE(keepOld != keepNew) << text;
  }
}

TEST(HiveFaults, AnImportUnderAnyFaultFinishesOrFailsCleanlyAndTheHiveStaysSound) {
  for (FaultMode mode : {FaultMode::kTransient, FaultMode::kPersistent, FaultMode::kDiskFull}) {
    support::testing::ScopedPrefix prefix;
    Tally tally;
    support::testing::RunFailingEachStep(
        mode, [&](FaultPlan& plan) { ImportUnder(prefix, plan, tally); });
    if (mode != FaultMode::kTransient) {
      EXPECT_EQ(tally.failed, tally.runs) << "a fault that goes on must end the import";
    }
    EXPECT_GT(tally.runs, 2) << support::testing::FaultModeName(mode);
    EXPECT_GT(tally.failed, 0) << support::testing::FaultModeName(mode);
    std::printf("import, %s faults at each of %d storage calls: %d failed cleanly, hive sound\n",
                support::testing::FaultModeName(mode), tally.runs, tally.failed);
  }
}

}  // namespace
