// The modal service: scripted replies in order, and unexpected or mismatched boxes.
#include <gtest/gtest.h>

#include "host/win/modal_service.h"
#include "platform/modal.h"

namespace {

TEST(ModalService, ScriptedRepliesAreUsedInOrderAndRecorded) {
  host::win::ScopedModalScript script;
  // The prepared reply answers only a box whose text is "error 3"; the two plain replies then
  // answer the next two boxes in the order they were queued.
  script->Prepare({u"error 3", {IDOK, {}}});
  script->Reply(IDOK, u"Ann");
  script->Reply(IDCANCEL);

  EXPECT_EQ(MessageBox(nullptr, u"error 3", u"Fehler", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(InputBox(u"Question", u"Name:", u"logon"), u"Ann");
  EXPECT_EQ(InputBox(u"Question", u"Name:", u"logon"), u"logon");  // cancel keeps the preset

  auto log = host::win::ModalLog();
  // Every box shown is logged with its reply, whether or not a script answered it, so the three
  // calls give three entries.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].box.caption, u"Fehler");
  EXPECT_STREQ(host::win::ModalIconName(log[0].box.type), "error");
  EXPECT_EQ(log[1].box.kind, host::win::ModalKind::kInputBox);
  EXPECT_EQ(log[2].reply.button, IDCANCEL);
  EXPECT_TRUE(script->Problems().empty());
  EXPECT_EQ(script->Unused(), 0u);
}

TEST(ModalService, UnexpectedAndMismatchedBoxesAreProblems) {
  host::win::ScopedModalScript script;
  script->Prepare({u"error 2", {IDOK, {}}});
  // The prepared entry expects "error 2", so this box's text does not match it, and that mismatch
  // becomes the first problem.
  MessageBox(nullptr, u"error 3", u"Fehler", MB_OK | MB_ICONERROR);
  // Nothing is left in the script, so this box counts as unexpected and is answered with Cancel.
  EXPECT_EQ(MessageBox(nullptr, u"Sure?", u"Q", MB_OKCANCEL), IDCANCEL);
  auto problems = script->Problems();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("expected box \"error 2\""), std::string::npos);
  EXPECT_NE(problems[1].find("unexpected box [Q] Sure?"), std::string::npos);
  // Only the unscripted second box is logged as not expected.
  EXPECT_FALSE(host::win::ModalLog()[1].expected);
}

}  // namespace
