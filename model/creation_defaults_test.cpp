// Date-time numbers of the annotation timestamps.
#include "model/creation_defaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "host/win/clock.h"
#include "host/win/modal_service.h"
#include "platform/modal.h"
#include "settings/margino_opts.h"
#include "tests/support/scoped_prefix.h"

namespace {

TEST(DateTimeTest, CountsDaysFromTheEpochWithTheTimeAsFraction) {
  struct Case {
    SYSTEMTIME time;
    double expected;
  };
  auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
  };
  // Day 0 is 30 December 1899, so 1 January 1900 is day 2. Noon adds 0.5 and 18:00 adds 0.75.
  // Before the epoch the fraction is subtracted: 29 December 06:00 is day -1 minus 0.25, giving
  // -1.25. Because 2000 is a leap year, 29 February is day 36585 and 1 March is day 36586.
  const Case cases[] = {
      {at(1899, 12, 30), 0},
      {at(1900, 1, 1), 2},
      {at(2007, 1, 1, 12), 39083.5},
      {at(2000, 2, 29, 18), 36585.75},
      {at(2000, 3, 1), 36586},
      {at(1899, 12, 29, 6), -1.25},
      {at(2024, 12, 31, 23, 59, 59, 999), 45657 + 86399999.0 / 86400000.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DateTimeFromSystemTime(c.time), c.expected)
        << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
}

}  // namespace

namespace {

class SystemCreationDefaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    // With TZ set to UTC, local time equals the virtual clock's UTC time. So 1167652800 seconds
    // reads as 1 January 2007 at 12:00, which is DateTime 39083.5.
    setenv("TZ", "UTC", 1);
    tzset();
    // 1 January 2007, 12:00 UTC.
    host::win::UseVirtualClock(host::win::WallTime(std::chrono::seconds(1167652800)));
  }
  void TearDown() override { host::win::UseRealClock(); }

  support::testing::ScopedPrefix prefix;
  host::win::ScopedModalScript boxes;
};

TEST_F(SystemCreationDefaultsTest, NewAnnotationsTakeTheHostClockAndTheStoredUser) {
  SetUserIdentity("Zoe");
  // A name is already stored, so the owner comes from the store in the German language base, and
  // the modal log stays empty.
  myDoc doc(nullptr, SystemCreationDefaults([] { return kLanguageGerman; }));
  aNote* a = doc.addAnnotation("f", "MARK001", u"b");
  EXPECT_DOUBLE_EQ(a->timestamp, 39083.5);
  EXPECT_EQ(a->owner, u"Zoe");
  EXPECT_TRUE(host::win::ModalLog().empty());
}

TEST_F(SystemCreationDefaultsTest, WithoutAStoredUserTheNameIsAskedOnce) {
  // The scripted reply answers the input box that opens when no user is stored. The single logged
  // box shows that the second annotation did not ask again.
  boxes->Reply(IDOK, u"Kim");
  myDoc doc(nullptr, SystemCreationDefaults([] { return kLanguageEnglish; }));
  EXPECT_EQ(doc.addAnnotation("f", "MARK001", u"1")->owner, u"Kim");
  EXPECT_EQ(doc.addAnnotation("f", "MARK001", u"2")->owner, u"Kim");
  ASSERT_EQ(host::win::ModalLog().size(), 1u);
  EXPECT_EQ(host::win::ModalLog()[0].box.kind, host::win::ModalKind::kInputBox);
  EXPECT_TRUE(boxes->Problems().empty());
}

}  // namespace
