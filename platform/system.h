// Process, file, user, string-resource and locale services.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

// ---- Modules and string tables ------------------------------------------

// One entry of a module's string table; the text is UTF-8 in the source.
struct StringResource {
  UINT id;
  const char* text;
};

// The module (the program or a loaded library) whose code holds the address.
HINSTANCE GetModuleHandleFromAddress(const void* address);
// The file name of a module (the program for a null module).
std::string GetModuleFileName(HINSTANCE module);

// A module carries its string table; it registers it when it is loaded and
// the host drops it when the module goes away.
void RegisterStringTable(HINSTANCE module, const StringResource* table, std::size_t count);
void UnregisterStringTable(HINSTANCE module);

// Reads string resource `id` of the module as ANSI text, at most maxChars
// characters; false when the module has no such string.
bool LoadString(HINSTANCE module, UINT id, std::string* text, std::size_t maxChars = 1023);

// ---- Libraries loaded by name and the system's version ---------------------

// Loads a library by its platform name: "NAME.DLL" (any case) is the host's
// "name.so", searched in the folders of MARGINO_LIBRARY_PATH when that is set,
// otherwise beside the host's own library; a name with a "/" is a path. Null
// when it is missing or cannot be loaded.
HMODULE LoadLibrary(std::string_view name);
// An exported function of a loaded library by name; null when there is none.
void* GetProcAddress(HMODULE module, std::string_view name);
BOOL FreeLibrary(HMODULE module);

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
};
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
BOOL GetVersionEx(OSVERSIONINFO* info);
// A number from the old profile's section; the default when it has none.
UINT GetProfileInt(std::string_view section, std::string_view key, int defaultValue);

// ---- User, process, files -----------------------------------------------

// The logon name of the current user.
std::string GetUserName();
std::string GetCurrentDirectory();
// False when the folder does not exist or cannot be entered.
bool SetCurrentDirectory(std::string_view path);
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Creates one folder level; false when it exists already or its parent is missing.
bool CreateDirectory(std::string_view path);
// Joins a folder and a name with the platform's path delimiter.
std::string JoinPath(std::string_view folder, std::string_view name);
inline constexpr char kPathDelimiter = '/';

// ---- Locale -------------------------------------------------------------

using LCTYPE = DWORD;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_SSHORTTIME = 0x79;
inline constexpr LCTYPE LOCALE_S1159 = 0x28;  // AM designator
inline constexpr LCTYPE LOCALE_S2359 = 0x29;  // PM designator

// A locale value of the user's settings, as ANSI text; empty when unknown.
std::string GetLocaleInfo(LCID locale, LCTYPE type);

struct SYSTEMTIME {
  WORD wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0;
  WORD wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};
// The local time now, on the host's clock.
SYSTEMTIME GetLocalTime();
// Formats with a picture such as "dd.MM.yyyy" or "h:mm tt"; an empty picture
// takes the user's short date or short time.
std::string GetDateFormat(LCID locale, const SYSTEMTIME& t, std::string_view picture = {});
std::string GetTimeFormat(LCID locale, const SYSTEMTIME& t, std::string_view picture = {});
