// Locale values, local time and date/time formatting with the platform's pictures.
#include "host/win/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <ctime>

#include "host/win/clock.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace host::win {

namespace {

// strftime conversions and the picture codes they become; the others (time
// zone and the like) have no picture code and are left out.
struct Conversion {
  char strftime;
  const char* picture;
};
// PictureOf searches this table in order. 'b' and 'h' both give "MMM", 'p' and 'P' both give "tt",
// and "%%" becomes a literal '%'.
constexpr Conversion kConversions[] = {
    {'d', "dd"},       {'e', "d"},          {'m', "MM"},          {'b', "MMM"},      {'h', "MMM"},
    {'B', "MMMM"},     {'a', "ddd"},        {'A', "dddd"},        {'Y', "yyyy"},     {'y', "yy"},
    {'H', "HH"},       {'k', "H"},          {'I', "hh"},          {'l', "h"},        {'M', "mm"},
    {'S', "ss"},       {'p', "tt"},         {'P', "tt"},          {'T', "HH:mm:ss"}, {'R', "HH:mm"},
    {'D', "MM/dd/yy"}, {'F', "yyyy-MM-dd"}, {'r', "hh:mm:ss tt"}, {'%', "%"},
};

const char* PictureOf(char conversion) {
  for (auto& c : kConversions)
    if (c.strftime == conversion) return c.picture;
  // An unlisted conversion yields "", so PictureFromStrftime drops it; for example, "%Z" adds
  // nothing.
  return "";
}

}  // namespace

std::string PictureFromStrftime(const std::string& f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    // A trailing lone '%' takes this literal branch and is copied as it is.
    if (f[i] != '%' || i + 1 >= f.size()) {
      // Letters that are picture codes must be quoted to stay literal.
      if (std::string_view("dMyhHmstg").find(f[i]) != std::string_view::npos)
        out += std::string("'") + f[i] + "'";
      else
        out.push_back(f[i]);
      continue;
    }
    char c = f[++i];
    if (c == 'E' || c == 'O') {  // alternative-representation modifiers
      // A modifier at the very end of the format ends the conversion.
      if (i + 1 >= f.size()) break;
      c = f[++i];
    }
    out += PictureOf(c);
  }
  return out;
}

namespace {

// The short time is the time format without its seconds.
std::string WithoutSeconds(std::string t) {
  // ":ss" is tried before ":s" so that "h:mm:ss tt" becomes "h:mm tt" and not "h:mms tt"; only the
  // first match is removed.
  for (const char* s : {":ss", ".ss", ":s"}) {
    if (auto p = t.find(s); p != std::string::npos) {
      t.erase(p, std::char_traits<char>::length(s));
      break;
    }
  }
  return t;
}

}  // namespace

LocaleValues LocaleValuesFor(const std::string& name) {
  LocaleValues v;
  // C, POSIX and en_US names return the English defaults without opening a locale; a name
  // newlocale cannot open does the same.
  if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 ||
      name.rfind("en_US", 0) == 0)
    return v;
  locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (!loc) return v;
  // The strings from nl_langinfo_l belong to loc, so each is copied into a std::string before
  // freelocale.
  v.decimal = nl_langinfo_l(RADIXCHAR, loc);
  v.thousand = nl_langinfo_l(THOUSEP, loc);
  // Only the decimal separator gets a fallback; an empty thousands separator is stored as empty.
  if (v.decimal.empty()) v.decimal = ".";
  std::string d = PictureFromStrftime(nl_langinfo_l(D_FMT, loc));
  std::string t = PictureFromStrftime(nl_langinfo_l(T_FMT, loc));
  // An empty converted date or time format keeps the default, and the short time is derived from
  // the locale's full time format.
  if (!d.empty()) v.shortDate = d;
  if (!t.empty()) {
    v.timeFormat = t;
    v.shortTime = WithoutSeconds(t);
  }
  // AM/PM can come back empty; ReadInternational then reads an empty value as "AM"/"PM".
  v.am = nl_langinfo_l(AM_STR, loc);
  v.pm = nl_langinfo_l(PM_STR, loc);
  freelocale(loc);
  return v;
}

std::string UserLinuxLocale() {
  // Returns the first non-empty one of LC_ALL, LC_TIME and LANG, or "" when all three are unset or
  // empty.
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return {};
}

void WriteLocaleValues(const LocaleValues& v) {
  HKEY key = nullptr;
  // If the key cannot be created or opened, nothing is written and no error is reported; the
  // results of the individual RegSetValueEx calls are ignored as well.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kInternationalKey, KEY_WRITE, &key) != ERROR_SUCCESS)
    return;
  const std::pair<const char*, const std::string*> values[] = {{"sDecimal", &v.decimal},
                                                               {"sThousand", &v.thousand},
                                                               {"sShortDate", &v.shortDate},
                                                               {"sTimeFormat", &v.timeFormat},
                                                               {"sShortTime", &v.shortTime},
                                                               {"s1159", &v.am},
                                                               {"s2359", &v.pm}};
  for (auto& [name, value] : values) RegSetValueEx(key, name, REG_SZ, *value);
  RegCloseKey(key);
}

}  // namespace host::win

namespace {

std::string ReadInternational(const char* name, const char* fallback) {
  HKEY key = nullptr;
  std::string value;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, host::win::kInternationalKey, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    DWORD type = 0;
    if (RegQueryValueEx(key, name, &type, &value) != ERROR_SUCCESS || type != REG_SZ) value.clear();
    RegCloseKey(key);
  }
  // The fallback is returned when the key or value is missing, when the value is not REG_SZ, or
  // when it is stored empty.
  return value.empty() ? fallback : value;
}

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// Expands a picture; codes repeat a letter, text in single quotes is literal.
std::string Expand(std::string_view pic, const SYSTEMTIME& t) {
  std::string out;
  for (std::size_t i = 0; i < pic.size();) {
    char c = pic[i];
    if (c == '\'') {
      std::size_t end = pic.find('\'', i + 1);
      if (end == std::string_view::npos) end = pic.size();
      out.append(pic.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // n is the length of the run of one letter; for example, "dddd" gives n = 4. An unterminated
    // quote above takes the rest of the picture, and '' adds nothing.
    std::size_t n = 1;
    while (i + n < pic.size() && pic[i + n] == c) ++n;
    // The 12-hour clock maps 0 and 12 to 12 and 13 to 1.
    int h12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    switch (c) {
      case 'd':
        // One 'd' gives the day number, two give it zero-padded, three give the abbreviated
        // weekday and four or more give the full name. The % 7 keeps the index in range.
        out += n == 1   ? std::to_string(t.wDay)
               : n == 2 ? Pad(t.wDay, 2)
               : n == 3 ? std::string(kDays[t.wDayOfWeek % 7]).substr(0, 3)
                        : kDays[t.wDayOfWeek % 7];
        break;
      case 'M': {
        // A month outside 1..12 is formatted as January.
        int m = t.wMonth >= 1 && t.wMonth <= 12 ? t.wMonth : 1;
        out += n == 1   ? std::to_string(m)
               : n == 2 ? Pad(m, 2)
               : n == 3 ? std::string(kMonths[m - 1]).substr(0, 3)
                        : kMonths[m - 1];
        break;
      }
      case 'y':
        // "y" is the year mod 100 unpadded and "yy" is two digits; any longer run, even "yyy",
        // gives four digits.
        out += n <= 2 ? Pad(t.wYear % 100, n == 1 ? 1 : 2) : Pad(t.wYear, 4);
        break;
      case 'h':
        out += n == 1 ? std::to_string(h12) : Pad(h12, 2);
        break;
      case 'H':
        out += n == 1 ? std::to_string(t.wHour) : Pad(t.wHour, 2);
        break;
      case 'm':
        out += n == 1 ? std::to_string(t.wMinute) : Pad(t.wMinute, 2);
        break;
      case 's':
        out += n == 1 ? std::to_string(t.wSecond) : Pad(t.wSecond, 2);
        break;
      case 't': {
        std::string d =
            t.wHour < 12 ? ReadInternational("s1159", "AM") : ReadInternational("s2359", "PM");
        out += n == 1 ? d.substr(0, 1) : d;
        break;
      }
      case 'g':
        break;  // era: none in the Gregorian calendar's short forms
      default:
        // Any other character, such as punctuation or a letter that is not a code, is copied once
        // for each repeat.
        out.append(n, c);
    }
    i += n;
  }
  return out;
}

}  // namespace

// The locale argument is ignored. Every value comes from the current user's International key with
// an English fallback, and an unknown type gives "".
std::string GetLocaleInfo(LCID, LCTYPE type) {
  switch (type) {
    case LOCALE_SDECIMAL:
      return ReadInternational("sDecimal", ".");
    case LOCALE_STHOUSAND:
      return ReadInternational("sThousand", ",");
    case LOCALE_SSHORTDATE:
      return ReadInternational("sShortDate", "M/d/yyyy");
    case LOCALE_STIMEFORMAT:
      return ReadInternational("sTimeFormat", "h:mm:ss tt");
    case LOCALE_SSHORTTIME:
      return ReadInternational("sShortTime", "h:mm tt");
    case LOCALE_S1159:
      return ReadInternational("s1159", "AM");
    case LOCALE_S2359:
      return ReadInternational("s2359", "PM");
    default:
      return {};
  }
}

SYSTEMTIME GetLocalTime() {
  auto now = host::win::Now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // Milliseconds are the epoch count mod 1000; a negative remainder, which occurs before the
  // epoch, is moved into 0..999 below.
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(tm.tm_year + 1900);
  t.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  t.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  t.wDay = static_cast<WORD>(tm.tm_mday);
  t.wHour = static_cast<WORD>(tm.tm_hour);
  t.wMinute = static_cast<WORD>(tm.tm_min);
  t.wSecond = static_cast<WORD>(tm.tm_sec);
  t.wMilliseconds = static_cast<WORD>(ms < 0 ? ms + 1000 : ms);
  return t;
}

std::string GetDateFormat(LCID locale, const SYSTEMTIME& t, std::string_view picture) {
  std::string pic =
      picture.empty() ? GetLocaleInfo(locale, LOCALE_SSHORTDATE) : std::string(picture);
  return Expand(pic, t);
}

std::string GetTimeFormat(LCID locale, const SYSTEMTIME& t, std::string_view picture) {
  std::string pic =
      picture.empty() ? GetLocaleInfo(locale, LOCALE_SSHORTTIME) : std::string(picture);
  return Expand(pic, t);
}
