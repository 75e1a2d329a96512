// Two configuration programs running at once on one prefix: each applies its own styles, at
// the same moment as the other; what the hive keeps is one program's apply whole, and the
// hive stays sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/browser/driven_program.h"
#include "host/registry/hive.h"
#include "host/win/modal_service.h"
#include "settings/margino_opts.h"
#include "tests/support/scoped_prefix.h"

namespace {

using host::browser::DrivenProgram;

class TwoPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name is stored, so neither program asks for one.
    WriteConfigValue("username", "Anna");
    for (int i = 0; i < 2; ++i) {
      programs.push_back(DrivenProgram::Start("config" + std::to_string(i + 1), kProgram, {},
                                              prefix.path(), kFolder));
      ASSERT_TRUE(programs.back()) << "cannot start " << kProgram;
    }
    All({});
    All({"window", "Marginos Configuration"});
  }
  void TearDown() override {
    for (auto& p : programs) {
      if (!p) continue;
      EXPECT_EQ(p->End(), 0) << p->name();
    }
    EXPECT_EQ(script.answerer().Problems(), std::vector<std::string>{});
  }

  // One command per program, all sent before any is awaited.
  void Each(const std::vector<std::vector<std::string>>& commands) {
    std::vector<DrivenProgram*> all;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      all.push_back(programs[i].get());
      ASSERT_TRUE(programs[i]->Send(commands[i])) << programs[i]->name() << " has gone";
    }
    std::vector<bool> ended;
    std::vector<std::string> problems = DrivenProgram::AwaitAll(all, &ended);
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(problems[i], "") << all[i]->name() << " " << commands[i][0];
      EXPECT_FALSE(ended[i]) << all[i]->name() << " ended";
    }
  }
  void All(const std::vector<std::string>& command) {
    Each(std::vector<std::vector<std::string>>(programs.size(), command));
  }
  // Each program takes its own background colour in a marker style dialog.
  void ChooseBackgrounds(const std::string& button, const std::vector<std::string>& colours) {
    std::vector<std::vector<std::string>> answers;
    for (const std::string& c : colours) answers.push_back({"color", c});
    Each(answers);
    All({"click", button});
    All({"window", "Textmarkerstilkonfiguration"});
    All({"click", "Hintergrundfarbe..."});
    All({"click", "OK"});
    All({"window", "Marginos Configuration"});
  }

  static constexpr const char* kProgram = MARGINOCONFIG;
  inline static const std::string kFolder = std::filesystem::path(kProgram).parent_path();
  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript script;
  std::vector<std::unique_ptr<DrivenProgram>> programs;
};

TEST_F(TwoPrograms, ApplyingAtOnceKeepsOneProgramsApplyWholeAndTheHiveSound) {
  // Each round both programs change both marker styles, then press Apply together.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const std::string r = std::to_string(round);
    const std::vector<std::string> first = {"#A0000" + r, "#B0000" + r};
    const std::vector<std::string> alternative = {"#A1000" + r, "#B1000" + r};
    ChooseBackgrounds("Style of textmarker", first);
    ChooseBackgrounds("Alternative textmarkers style", alternative);
    All({"click", "Apply"});
    const std::string teMa = ReadMarkerStyle("TeMa").bg, altTeMa = ReadMarkerStyle("altTeMa").bg;
    const bool firstWon = teMa == first[0] && altTeMa == alternative[0];
    const bool secondWon = teMa == first[1] && altTeMa == alternative[1];
    EXPECT_TRUE(firstWon || secondWon) << "TeMa " << teMa << ", altTeMa " << altTeMa;
    EXPECT_EQ(host::registry::Hive::Instance().IntegrityCheck(), "ok");
  }
}

}  // namespace
