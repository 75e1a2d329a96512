// The registry: keys under three roots holding string, binary and DWORD values.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/types.h"

// Predefined roots.
inline const HKEY HKEY_CLASSES_ROOT = HandleFromValue<HKEY>(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = HandleFromValue<HKEY>(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = HandleFromValue<HKEY>(0x80000002u);

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Access rights (kept for the calls' shape; the host grants all of them).
using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Error codes the registry answers with.
inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
inline constexpr LSTATUS ERROR_OUTOFMEMORY = 14;
inline constexpr LSTATUS ERROR_WRITE_FAULT = 29;
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_BAD_PATHNAME = 161;
inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
inline constexpr LSTATUS ERROR_BADDB = 1009;
inline constexpr LSTATUS ERROR_CANTOPEN = 1011;
inline constexpr LSTATUS ERROR_CANTREAD = 1012;
inline constexpr LSTATUS ERROR_CANTWRITE = 1013;
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;

// Names and REG_SZ data are 8-bit text of the ANSI code page; key and value
// names compare without regard to letter case and keep the case they were
// created with. A key path separates levels with '\' and may not begin with
// one. REG_DWORD data is four bytes, least significant first.
LSTATUS RegCreateKeyEx(HKEY parent, std::string_view subKey, REGSAM sam, HKEY* result,
                       DWORD* disposition = nullptr);
LSTATUS RegOpenKeyEx(HKEY parent, std::string_view subKey, REGSAM sam, HKEY* result);
LSTATUS RegCloseKey(HKEY key);
// Reads a value; type and data may be null when not wanted.
LSTATUS RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, std::string* data);
LSTATUS RegSetValueEx(HKEY key, std::string_view name, DWORD type, std::string_view data);
LSTATUS RegDeleteValue(HKEY key, std::string_view name);
// Deletes a key that has no subkeys.
LSTATUS RegDeleteKey(HKEY parent, std::string_view subKey);
// Deletes a key with its whole subtree; an empty subKey deletes what the key
// holds but keeps the key itself.
LSTATUS RegDeleteTree(HKEY parent, std::string_view subKey);
// Answers ERROR_NO_MORE_ITEMS past the last entry. Order is by name.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
LSTATUS RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data);

// The text of a registry error: the code's meaning and, for the last failure
// on this thread, what failed (the hive file, the key).
std::string RegErrorText(LSTATUS code);

// A registry write that failed, raised to the caller where a write raises.
class RegistryError : public std::runtime_error {
 public:
  RegistryError(LSTATUS code, const std::string& what) : std::runtime_error(what), code_(code) {}
  LSTATUS Code() const { return code_; }

 private:
  LSTATUS code_;
};
