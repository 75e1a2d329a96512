// Locale values: strftime pictures, the user's locale, formatting through the stored values.
#include <gtest/gtest.h>

#include "host/win/locale.h"
#include "platform/system.h"
#include "tests/support/scoped_prefix.h"

namespace {

TEST(Locale, StrftimePicturesBecomePlatformPictures) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"%m/%d/%Y", "MM/dd/yyyy"},     {"%d.%m.%Y", "dd.MM.yyyy"}, {"%T", "HH:mm:ss"},
      {"%I:%M:%S %p", "hh:mm:ss tt"}, {"%Y-%m-%d", "yyyy-MM-dd"}, {"%e %b %y", "d MMM yy"},
      {"%H h %M", "HH 'h' mm"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::win::PictureFromStrftime(c.in), c.out) << c.in;
}

TEST(Locale, EnglishUnlessTheUserRunsAnotherLocale) {
  // "xx_NOWHERE.UTF-8" exercises a name newlocale cannot open, which must give the same English
  // defaults as the C names.
  for (const char* name : {"", "C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    host::win::LocaleValues v = host::win::LocaleValuesFor(name);
    EXPECT_EQ(v.decimal, ".") << name;
    EXPECT_EQ(v.shortDate, "M/d/yyyy") << name;
    EXPECT_EQ(v.shortTime, "h:mm tt") << name;
  }
}

TEST(Locale, FormatsThroughTheStoredValues) {
  support::testing::ScopedPrefix prefix;
  host::win::LocaleValues german;
  german.decimal = ",";
  german.shortDate = "dd.MM.yyyy";
  german.shortTime = "HH:mm";
  german.timeFormat = "HH:mm:ss";
  // Only the fields set here differ from the defaults, so am and pm stay "AM" and "PM". Each
  // format call below reads its values back from the registry.
  host::win::WriteLocaleValues(german);
  SYSTEMTIME t;
  t.wYear = 2007;
  t.wMonth = 1;
  t.wDay = 2;
  t.wDayOfWeek = 2;
  t.wHour = 13;
  t.wMinute = 5;
  t.wSecond = 9;
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, t), "02.01.2007");
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, t), "13:05");
  // Explicit pictures bypass the stored forms; "yy" gives 2007 mod 100, padded to "07".
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, t, "M/d/yy"), "1/2/07");
  // Hour 13 becomes 1 on the 12-hour clock, and "tt" reads the stored s2359 "PM".
  EXPECT_EQ(GetTimeFormat(LOCALE_USER_DEFAULT, t, "h:mm:ss tt"), "1:05:09 PM");
  // wDayOfWeek 2 indexes kDays at "Tuesday".
  EXPECT_EQ(GetDateFormat(LOCALE_USER_DEFAULT, t, "dddd, MMMM d"), "Tuesday, January 2");
}

}  // namespace
