// Creation time and owner of new annotations from the host's clock and settings.
#include "model/creation_defaults.h"

#include <cmath>

#include "platform/text.h"
#include "settings/margino_opts.h"

namespace {

// Days from 1 January 1970 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// The date of a day count from 1 January 1970.
CivilDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

}  // namespace

SYSTEMTIME SystemTimeFromDateTime(DateTime value) {
  // The sign belongs to the day count only; the fraction counts forward from
  // the day's start either way.
  if (!std::isfinite(value) || value > 2958465.0 || value < -693593.0) value = 0;
  double days = std::trunc(value);
  auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - days) * 86400000.0));
  if (ms >= 86400000) {
    ms -= 86400000;
    days += value < 0 ? -1 : 1;
  }
  const CivilDate date =
      CivilFromDays(static_cast<std::int64_t>(days) + DaysFromCivil(1899, 12, 30));
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(date.year);
  t.wMonth = static_cast<WORD>(date.month);
  t.wDay = static_cast<WORD>(date.day);
  t.wDayOfWeek = static_cast<WORD>(((static_cast<std::int64_t>(days) % 7) + 7 + 6) % 7);
  t.wHour = static_cast<WORD>(ms / 3600000);
  t.wMinute = static_cast<WORD>(ms / 60000 % 60);
  t.wSecond = static_cast<WORD>(ms / 1000 % 60);
  t.wMilliseconds = static_cast<WORD>(ms % 1000);
  return t;
}

DateTime DateTimeFromSystemTime(const SYSTEMTIME& t) {
  const std::int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - DaysFromCivil(1899, 12, 30);
  const double fraction =
      (((t.wHour * 60.0 + t.wMinute) * 60.0 + t.wSecond) * 1000.0 + t.wMilliseconds) / 86400000.0;
  // Before the epoch the fraction still counts forward from the day's start,
  // while the day count is negative: the format's sign-magnitude convention.
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

myDoc::CreationDefaults SystemCreationDefaults(std::function<std::int32_t()> languageBase) {
  return {[] { return DateTimeFromSystemTime(GetLocalTime()); },
          [languageBase = std::move(languageBase)] {
            return AnsiToWide(GetUserIdentity(languageBase ? languageBase() : kLanguageEnglish));
          }};
}
