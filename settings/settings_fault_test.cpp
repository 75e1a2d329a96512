// Reruns one settings write failing at each storage call of the hive in turn.
#include <gtest/gtest.h>

#include "host/registry/fault_vfs.h"
#include "host/registry/hive.h"
#include "settings/margino_opts.h"
#include "tests/support/scoped_prefix.h"

namespace {

TEST(SettingsFaults, EveryFailingStorageCallLeavesTheHiveSoundAndEarlierValuesKept) {
  testing_support::ScopedPrefix prefix;
  const MarkerStyle before{"#", "#FFFF66", "none", "0", "0", false, false};
  const MarkerStyle after{"#123456", "#ABCDEF", "underline", "+1", "-2", true, true};
  WriteConfigValue("username", "Ann");

  int runs = 0, raised = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("failing storage call " + std::to_string(k));
    host::Hive::Instance().Open(prefix.hive());
    WriteMarkerStyle("TeMa", before);

    host::Hive::Instance().Open(prefix.hive(), host::FaultVfsName());
    host::ArmFaultVfs(k);
    bool threw = false;
    try {
      WriteMarkerStyle("TeMa", after);
    } catch (const RegistryError&) {
      threw = true;
    }
    bool fired = host::FaultVfsFired();
    host::ArmFaultVfs(0);
    if (!fired) break;  // the whole write ran before call k: every step has been failed
    ++runs;
    raised += threw;

    // As the next process to open the hive sees it.
    host::Hive::Instance().Open(prefix.hive());
    ASSERT_EQ(host::Hive::Instance().IntegrityCheck(), "ok");
    EXPECT_EQ(ReadConfigValue("username"), "Ann");
    // Fields are written in order: acknowledged ones are new, the rest old.
    const MarkerStyle got = ReadMarkerStyle("TeMa");
    const bool fresh[7] = {got.text == after.text,      got.bg == after.bg,
                           got.effect == after.effect,  got.dist == after.dist,
                           got.pos == after.pos,        got.bold == after.bold,
                           got.italics == after.italics};
    const bool stale[7] = {got.text == before.text,      got.bg == before.bg,
                           got.effect == before.effect,  got.dist == before.dist,
                           got.pos == before.pos,        got.bold == before.bold,
                           got.italics == before.italics};
    int newFields = 0;
    while (newFields < 7 && fresh[newFields]) ++newFields;
    for (int i = newFields; i < 7; ++i) EXPECT_TRUE(stale[i]) << "field " << i;
    if (!threw) {
      EXPECT_EQ(newFields, 7) << "a write that reported success was lost";
    }
    ASSERT_LT(k, 100000);
  }
  EXPECT_GT(runs, 10);
  EXPECT_GT(raised, 0);
  std::printf(
      "settings write failed at each of %d storage calls: %d raised, hive sound each time\n", runs,
      raised);
}

}  // namespace
