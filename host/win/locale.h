// The user's locale settings, kept in the registry like the platform keeps them.
#pragma once

#include <string>

namespace host::win {

// HKEY_CURRENT_USER subkey that holds the locale values.
inline constexpr const char* kInternationalKey = "Control Panel\\International";

struct LocaleValues {
  std::string decimal = ".";
  std::string thousand = ",";
  std::string shortDate = "M/d/yyyy";
  std::string timeFormat = "h:mm:ss tt";
  std::string shortTime = "h:mm tt";
  std::string am = "AM";
  std::string pm = "PM";
};

// The values of a Linux locale name such as "de_DE.UTF-8"; English for "",
// "C", "POSIX" or a locale this machine does not have.
LocaleValues LocaleValuesFor(const std::string& linuxLocale);

// The Linux locale the user runs under (LC_ALL, LC_TIME/LC_NUMERIC, LANG).
std::string UserLinuxLocale();

// Writes the values under kInternationalKey; used when a prefix is created.
void WriteLocaleValues(const LocaleValues& values);

// Converts a strftime picture ("%d.%m.%Y") to the platform's ("dd.MM.yyyy").
std::string PictureFromStrftime(const std::string& format);

}  // namespace host::win
