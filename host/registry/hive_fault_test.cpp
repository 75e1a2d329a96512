// Imports registry text with each storage call of the hive failing in turn.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// The hive's contents before each faulted import. A failed import must export exactly this text,
// so it is laid out as ExportRegistryKey writes it: the header, a blank line, the section, its
// values, and a closing blank line.
constexpr char kOld[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Faults]\n"
    "\"keep\"=\"old\"\n"
    "\n";

// Written in the order export writes it, "bin" before "keep" and the subkey after its parent, so
// that a successful import compares equal byte for byte. It adds a binary value, a dword value and
// a subkey, so that the import touches several kinds of records.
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

// runs counts only the runs in which the plan fired; failed counts those runs whose import
// reported failure.
struct Tally {
  int runs = 0, failed = 0;
};

// Imports kNew over kOld with `plan` failing storage calls, then reads the
// hive as the next process to open it would.
void ImportUnder(const support::testing::ScopedPrefix& prefix, FaultPlan& plan, Tally& tally) {
  // Opened without the fault layer, so that clearing the key and restoring kOld cannot be failed;
  // the "[-...]" line removes whatever the previous run left behind.
  host::registry::Hive::Instance().Open(prefix.hive());
  ASSERT_TRUE(host::registry::ImportRegistryText("Windows Registry Editor Version 5.00\n\n"
                                                 "[-HKEY_CURRENT_USER\\Software\\Faults]\n")
                  .ok);
  ASSERT_TRUE(host::registry::ImportRegistryText(kOld).ok);

  // The same hive, reopened through the fault VFS. The plan is armed only around the import of
  // kNew and disarmed before the checks, so that reading back never fails.
  host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
  host::registry::ArmFaultVfs(&plan);
  const host::registry::RegFileResult imported = host::registry::ImportRegistryText(kNew);
  host::registry::ArmFaultVfs(nullptr);
  // A plan that never fired made no call fail, so the import must simply succeed, and the run is
  // not tallied.
  if (!plan.fired()) {
    EXPECT_TRUE(imported.ok) << imported.error;
    return;
  }
  ++tally.runs;
  tally.failed += !imported.ok;

  // Reopened without faults, as a new process would open it; the integrity check comes before any
  // read.
  host::registry::Hive::Instance().Open(prefix.hive());
  ASSERT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
  std::string text;
  ASSERT_TRUE(host::registry::ExportRegistryKey("HKCU\\Software\\Faults", &text).ok);
  // A success must have kept every change and a failure none of them, so the export must equal
  // kNew or kOld exactly. A failure must also carry the "nothing was imported" that RegImport::Run
  // adds when its batch fails.
  if (imported.ok) {
    EXPECT_EQ(text, kNew) << "an import that reported success was lost";
  } else {
    EXPECT_NE(imported.error.find("nothing was imported"), std::string::npos) << imported.error;
    EXPECT_EQ(text, kOld) << "a failed import left part of its changes";
  }
}

TEST(HiveFaults, AnImportUnderAnyFaultFinishesOrFailsCleanlyAndTheHiveStaysSound) {
  // Each fault mode gets a fresh prefix and a fresh tally.
  for (FaultMode mode : {FaultMode::kTransient, FaultMode::kPersistent, FaultMode::kDiskFull}) {
    support::testing::ScopedPrefix prefix;
    Tally tally;
    support::testing::RunFailingEachStep(
        mode, [&](FaultPlan& plan) { ImportUnder(prefix, plan, tally); });
    // A transient fault may still let the import succeed, so only persistent and disk-full faults
    // must end every run in which they fired.
    if (mode != FaultMode::kTransient) {
      EXPECT_EQ(tally.failed, tally.runs) << "a fault that goes on must end the import";
    }
    // More than two faulted runs and at least one failure show that the faults really reached the
    // import's storage calls.
    EXPECT_GT(tally.runs, 2) << support::testing::FaultModeName(mode);
    EXPECT_GT(tally.failed, 0) << support::testing::FaultModeName(mode);
    std::printf("import, %s faults at each of %d storage calls: %d failed cleanly, hive sound\n",
                support::testing::FaultModeName(mode), tally.runs, tally.failed);
  }
}

// A writer killed at each storage call of an import in turn: the next process
// finds the hive sound and the import all there or not there at all.
TEST(HiveFaults, AnImportKilledAtAnyPointIsAllOrNothing) {
  support::testing::ScopedPrefix prefix;
  // Enough values for the import to take several writes of the hive's pages.
  constexpr int kValues = 400;
  // Four sections of kValues / 4 = 100 values each, every value holding 40 characters, so that the
  // import spans many storage calls.
  std::string big = "Windows Registry Editor Version 5.00\n\n";
  for (int k = 0; k < 4; ++k) {
    big += "[HKEY_CURRENT_USER\\Software\\Faults\\K" + std::to_string(k) + "]\n";
    for (int v = 0; v < kValues / 4; ++v)
      big += "\"v" + std::to_string(v) + "\"=\"" + std::string(40, 'x') + "\"\n";
  }
  int killed = 0, partial = 0;
  // k has no upper bound. The loop ends only when the child exits by itself, which means the k-th
  // storage call came after the import had finished.
  for (int k = 1;; ++k) {
    SCOPED_TRACE("killed at storage call " + std::to_string(k));
    // The parent restores kOld and then closes the hive before forking, so that the child opens
    // its own handle and the parent holds none across the kill.
    host::registry::Hive::Instance().Open(prefix.hive());
    ASSERT_TRUE(host::registry::ImportRegistryText(kOld).ok);
    host::registry::Hive::Instance().Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes through the fault VFS, and its plan kills the process at storage call k
    // instead of failing that call. _exit avoids running, in the child, cleanup that belongs to
    // the parent.
    if (child == 0) {
      host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
      FaultPlan plan(k, FaultMode::kPersistent);
      host::registry::ArmFaultVfsToKill(&plan);
      _exit(host::registry::ImportRegistryText(big).ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Reopened as the next process would open it, after the child has died or exited.
    host::registry::Hive::Instance().Open(prefix.hive());
    ASSERT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
    int present = 0;
    for (int key = 0; key < 4; ++key) {
      std::string text;
      if (!host::registry::ExportRegistryKey("HKCU\\Software\\Faults\\K" + std::to_string(key),
                                             &text)
               .ok)
        continue;
      // Each "\"v occurrence is one value name from big. A key that is missing makes its export
      // fail, and that key adds nothing, so present counts the imported values across all four
      // keys.
      for (std::size_t at = 0; (at = text.find("\"v", at)) != std::string::npos; ++at) ++present;
    }
    // partial feeds only the printed report; the expectation below demands all kValues values or
    // none.
    partial += present != 0 && present != kValues;
    EXPECT_TRUE(present == 0 || present == kValues) << present << " of " << kValues << " values";
    // Deleting Faults removes both kOld and any imported keys, so the next iteration starts from
    // kOld alone.
    ASSERT_TRUE(
        host::registry::ImportRegistryText(
            "Windows Registry Editor Version 5.00\n\n[-HKEY_CURRENT_USER\\Software\\Faults]\n")
            .ok);
    // A normal exit means the kill point was never reached, so the import must have succeeded in
    // full; this ends the search.
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(present, kValues);
      break;
    }
    // Any other end of the child must be the SIGKILL sent by the fault layer.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++killed;
  }
  // More than five kill points confirms that the import really spread over several storage calls.
  EXPECT_GT(killed, 5);
  std::printf("import killed at each of %d storage calls: %d left part of it\n", killed, partial);
}

}  // namespace
