// Reruns one settings write failing at each storage call of the hive in turn.
#include <gtest/gtest.h>

#include "host/registry/fault_vfs.h"
#include "host/registry/hive.h"
#include "host/win/modal_service.h"
#include "platform/modal.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/margino_opts.h"
#include "tests/support/fault_plan.h"
#include "tests/support/scoped_prefix.h"

namespace {

using support::testing::FaultMode;
using support::testing::FaultPlan;

struct Tally {
  int runs = 0, raised = 0;
};

// Writes a marker style over an older one with `plan` failing storage calls,
// then checks the hive as the next process to open it sees it.
void WriteStyleUnder(const support::testing::ScopedPrefix& prefix, FaultPlan& plan, Tally& tally) {
  const MarkerStyle before{"#", "#FFFF66", "none", "0", "0", false, false};
  const MarkerStyle after{"#123456", "#ABCDEF", "underline", "+1", "-2", true, true};
  host::registry::Hive::Instance().Open(prefix.hive());
  WriteMarkerStyle("TeMa", before);

  host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
  host::registry::ArmFaultVfs(&plan);
  bool threw = false;
  try {
    WriteMarkerStyle("TeMa", after);
  } catch (const RegistryError&) {
    threw = true;
  }
  host::registry::ArmFaultVfs(nullptr);
  if (!plan.fired()) {
    EXPECT_FALSE(threw) << "a write met no fault and still failed";
    return;
  }
  ++tally.runs;
  tally.raised += threw;

  host::registry::Hive::Instance().Open(prefix.hive());
  ASSERT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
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
}

TEST(SettingsFaults, EveryFailingStorageCallLeavesTheHiveSoundAndEarlierValuesKept) {
  for (FaultMode mode : {FaultMode::kTransient, FaultMode::kPersistent, FaultMode::kDiskFull}) {
    support::testing::ScopedPrefix prefix;
    WriteConfigValue("username", "Ann");
    Tally tally;
    support::testing::RunFailingEachStep(
        mode, [&](FaultPlan& plan) { WriteStyleUnder(prefix, plan, tally); });
    // A fault that goes on past the first failure always ends the write.
    if (mode != FaultMode::kTransient) {
      EXPECT_EQ(tally.raised, tally.runs);
    }
    EXPECT_GT(tally.runs, mode == FaultMode::kDiskFull ? 2 : 10);
    EXPECT_GT(tally.raised, 0);
    std::printf("settings write, %s faults at each of %d storage calls: %d raised, hive sound\n",
                support::testing::FaultModeName(mode), tally.runs, tally.raised);
  }
}

// The registry's disk is full from the first write on: the name asked and the
// annotation folder still serve, and each failed write is told once, naming
// its cause.
TEST(SettingsFaults, AFullRegistryDiskIsToldOnceAndWhatItRefusedStillServes) {
  support::testing::ScopedPrefix prefix;
  ReadConfigValue("username");  // the settings key exists before the disk fills
  host::win::ScopedModalScript boxes;
  boxes->Reply(IDOK, u"Ann");
  boxes->Reply(IDOK);
  boxes->Reply(IDOK);
  host::registry::Hive::Instance().Open(prefix.hive(), host::registry::FaultVfsName());
  FaultPlan full(1, FaultMode::kDiskFull);
  host::registry::ArmFaultVfs(&full);
  std::string name, folder;
  for (int round = 0; round < 2; ++round) {
    name = GetUserIdentity(kLanguageEnglish);
    folder = GetMemoryPath();
  }
  host::registry::ArmFaultVfs(nullptr);
  EXPECT_TRUE(full.fired());
  EXPECT_EQ(name, "Ann");
  EXPECT_TRUE(folder.ends_with("/Marginos")) << folder;
  EXPECT_TRUE(DirectoryExists(folder));
  std::vector<std::string> shown;
  for (const auto& record : host::win::ModalLog()) shown.push_back(WideToAnsi(record.box.text));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Please enter a name to identify your annotations:");
  for (const auto& [text, setting] :
       {std::pair{shown[1], "\"username\""}, std::pair{shown[2], "\"MemoryPath\""}}) {
    EXPECT_NE(text.find(setting), std::string::npos) << text;
    EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
    EXPECT_NE(text.find("disk is full"), std::string::npos) << text;
  }
  EXPECT_TRUE(boxes->Problems().empty());
  EXPECT_EQ(boxes->Unused(), 0u);
}

}  // namespace
