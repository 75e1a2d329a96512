// Creation time and owner of new annotations from the host's clock and settings.
#include "model/creation_defaults.h"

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

}  // namespace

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
