// The message-sequence matcher that the window tests rely on: what it accepts and what it reports.
#include "host/win/message_sequence_testing.h"

#include <gtest/gtest.h>

namespace {

using host::win::testing::ExpectedMessage;
using host::win::testing::LoggedMessage;
using host::win::testing::MatchesSequence;

// kA's value, 0x10010, is also the focus message's wParam in the log and shows in the failure text
// below.
const HWND kA = HandleFromValue<HWND>(0x10010), kB = HandleFromValue<HWND>(0x10012);

TEST(MessageSequence, MatchesOnlyTheLoggedOrderWithTheGivenWindowsAndParameters) {
  // Each case in the table below is matched against this three-message log.
  const std::vector<LoggedMessage> log = {
      {kA, WM_CREATE, 0}, {kA, WM_SIZE, SIZE_RESTORED}, {kB, WM_SETFOCUS, 0x10010}};
  struct Case {
    const char* name;
    std::vector<ExpectedMessage> expected;
    bool matches;
  } cases[] = {
      {"the same",
       {{"create", kA, WM_CREATE}, {"size", kA, WM_SIZE}, {"focus", kB, WM_SETFOCUS}},
       true},
      {"wParam where it matters",
       {{"create", kA, WM_CREATE},
        {"size", kA, WM_SIZE, SIZE_RESTORED},
        {"focus", kB, WM_SETFOCUS, HandleValue(kA)}},
       true},
      {"any window",
       {{"create", nullptr, WM_CREATE},
        {"size", nullptr, WM_SIZE},
        {"focus", nullptr, WM_SETFOCUS}},
       true},
      {"an optional entry absent",
       {{"create", kA, WM_CREATE},
        {"move", kA, WM_MOVE, std::nullopt, true},
        {"size", kA, WM_SIZE},
        {"focus", kB, WM_SETFOCUS}},
       true},
      {"an optional entry present",
       {{"create", kA, WM_CREATE},
        {"size", kA, WM_SIZE, std::nullopt, true},
        {"focus", kB, WM_SETFOCUS}},
       true},
      {"an optional entry last and absent",
       {{"create", kA, WM_CREATE},
        {"size", kA, WM_SIZE},
        {"focus", kB, WM_SETFOCUS},
        {"paint", kB, WM_PAINT, std::nullopt, true}},
       true},
      {"another wParam",
       {{"create", kA, WM_CREATE},
        {"size", kA, WM_SIZE, SIZE_MINIMIZED},
        {"focus", kB, WM_SETFOCUS}},
       false},
      {"another window",
       {{"create", kA, WM_CREATE}, {"size", kB, WM_SIZE}, {"focus", kB, WM_SETFOCUS}},
       false},
      {"another order",
       {{"size", kA, WM_SIZE}, {"create", kA, WM_CREATE}, {"focus", kB, WM_SETFOCUS}},
       false},
      {"a required entry missing from the log",
       {{"create", kA, WM_CREATE},
        {"size", kA, WM_SIZE},
        {"focus", kB, WM_SETFOCUS},
        {"paint", kB, WM_PAINT}},
       false},
      {"a logged message not expected", {{"create", kA, WM_CREATE}, {"size", kA, WM_SIZE}}, false},
      {"nothing expected", {}, false},
  };
  // Two of the cases show the rules. In "an optional entry present", size is optional but matches,
  // so it is used up. In "a logged message not expected", focus is left over in the log, so the
  // match fails.
  for (auto& c : cases)
    EXPECT_EQ(static_cast<bool>(MatchesSequence(log, c.expected)), c.matches) << c.name;
  // An empty log matches an empty table, unlike "nothing expected", where the log has messages.
  EXPECT_TRUE(MatchesSequence({}, {}));
}

TEST(MessageSequence, AMismatchNamesWhereTheSequencesPart) {
  const std::vector<LoggedMessage> log = {{kA, WM_CREATE, 0}, {kA, WM_SIZE, SIZE_MINIMIZED}};
  // moved is passed over because the second logged message is WM_SIZE. restored then requires
  // another wParam than the one logged, so the match stops there.
  auto result = MatchesSequence(log, {{"created", kA, WM_CREATE},
                                      {"moved", kA, WM_MOVE, std::nullopt, true},
                                      {"restored", kA, WM_SIZE, SIZE_RESTORED}});
  ASSERT_FALSE(result);
  std::string text = result.message();
  EXPECT_NE(text.find("created = WM_CREATE to 0x10010"), std::string::npos) << text;
  EXPECT_NE(text.find("moved absent (optional)"), std::string::npos) << text;
  // The pointer marks where the sequences part; wParam values show as hex numbers, not constant
  // names.
  EXPECT_NE(text.find("> expected restored wParam=0x0"), std::string::npos) << text;
  EXPECT_NE(text.find(">      got WM_SIZE to 0x10010 wParam=0x1"), std::string::npos) << text;
}

}  // namespace
