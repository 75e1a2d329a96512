// Date-time numbers of the annotation timestamps.
#include "model/creation_defaults.h"

#include <gtest/gtest.h>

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
