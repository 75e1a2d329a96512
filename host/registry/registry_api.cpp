// The platform's registry calls over the hive: handles, paths and ANSI text.
#include <atomic>
#include <map>
#include <mutex>

#include "host/registry/hive.h"
#include "host/win/utf8.h"
#include "platform/registry.h"

namespace {

using host::registry::Hive;
using host::registry::KeyId;

// Each open handle maps to one entry; the path is copied into Resolved.path and becomes the base
// of any child opened from the handle.
struct OpenKeyEntry {
  KeyId id;
  std::string path;  // for error texts
};

// Handle values come from next, which starts at 0x1000 and only grows by 4 per open, so a closed
// handle's value is never issued again. The mutex guards both open and next.
struct HandleTable {
  std::mutex mutex;
  std::map<std::uintptr_t, OpenKeyEntry> open;
  std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  // The table is allocated once and never deleted, so it is still usable while other static
  // objects are being destroyed.
  static HandleTable* t = new HandleTable;
  return *t;
}

// A key handle resolved to where it lives: a hive key plus components that
// lead below it (HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes).
struct Resolved {
  KeyId id = 0;
  std::vector<std::string> prefix;
  std::string path;
};

// The three predefined roots resolve without touching the table. Any other handle must be in the
// table; a closed or never-issued handle gives false, and callers turn that into
// ERROR_INVALID_HANDLE.
bool Resolve(HKEY key, Resolved* r) {
  if (key == HKEY_CURRENT_USER) {
    *r = {host::registry::kRootCurrentUser, {}, "HKEY_CURRENT_USER"};
    return true;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    *r = {host::registry::kRootLocalMachine, {}, "HKEY_LOCAL_MACHINE"};
    return true;
  }
  if (key == HKEY_CLASSES_ROOT) {
    *r = {host::registry::kRootLocalMachine, {"Software", "Classes"}, "HKEY_CLASSES_ROOT"};
    return true;
  }
  auto& t = Handles();
  std::lock_guard lock(t.mutex);
  auto it = t.open.find(HandleValue(key));
  if (it == t.open.end()) return false;
  *r = {it->second.id, {}, it->second.path};
  return true;
}

// Splits "A\B\C" into UTF-8 components; a leading '\' or an empty level is
// refused, a trailing '\' ignored.
bool SplitPath(std::string_view subKey, std::vector<std::string>* out) {
  // Components are appended after whatever out already holds, such as HKCR's prefix. With "A\\B\\"
  // the trailing '\\' is dropped first, giving "A" and "B"; an empty subKey adds nothing and still
  // succeeds.
  if (!subKey.empty() && subKey.front() == '\\') return false;
  if (!subKey.empty() && subKey.back() == '\\') subKey.remove_suffix(1);
  std::size_t start = 0;
  while (start <= subKey.size() && !subKey.empty()) {
    std::size_t end = subKey.find('\\', start);
    if (end == std::string_view::npos) end = subKey.size();
    // Two backslashes in a row, as in "A\\\\B", reach here with end equal to start.
    if (end == start) return false;
    out->push_back(host::win::AnsiToUtf8(subKey.substr(start, end - start)));
    start = end + 1;
  }
  return true;
}

// Clears the detail at the start of every call, so RegErrorText only shows detail left by the most
// recent call. The returned status is not used by any caller here.
LSTATUS Begin() {
  host::registry::LastRegistryDetail().clear();
  return ERROR_SUCCESS;
}

LSTATUS Invalid(const char* what) {
  host::registry::LastRegistryDetail() = std::string(what) + ": the key handle is not open";
  return ERROR_INVALID_HANDLE;
}

LSTATUS OpenOrCreate(HKEY parent, std::string_view subKey, bool create, HKEY* result,
                     DWORD* disposition) {
  Begin();
  // *result is nulled before any later failure, so a caller never keeps a stale handle from a
  // failed open.
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Resolved r;
  if (!Resolve(parent, &r)) return Invalid("open key");
  // Starting from the prefix maps HKCR paths onto HKLM\\Software\\Classes, so the stored id
  // already points there and a child handle carries no prefix.
  std::vector<std::string> components = r.prefix;
  if (!SplitPath(subKey, &components)) return ERROR_BAD_PATHNAME;
  KeyId id = 0;
  bool created = false;
  LSTATUS s = Hive::Instance().OpenKey(r.id, components, create, &id, &created);
  if (s != ERROR_SUCCESS) return s;
  // disposition is written only after the hive call succeeds.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  auto& t = Handles();
  std::lock_guard lock(t.mutex);
  std::uintptr_t h = t.next;
  t.next += 4;
  // The stored path joins the parent's path and the subkey as written. For example, HKCU with
  // "Software\\X" gives "HKEY_CURRENT_USER\\Software\\X".
  t.open[h] = {id, subKey.empty() ? r.path : r.path + "\\" + std::string(subKey)};
  *result = HandleFromValue<HKEY>(h);
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyEx(HKEY parent, std::string_view subKey, REGSAM, HKEY* result,
                       DWORD* disposition) {
  return OpenOrCreate(parent, subKey, true, result, disposition);
}

LSTATUS RegOpenKeyEx(HKEY parent, std::string_view subKey, REGSAM, HKEY* result) {
  return OpenOrCreate(parent, subKey, false, result, nullptr);
}

// Closing a predefined root always succeeds. Any other handle succeeds only if it was in the
// table, so closing it a second time returns ERROR_INVALID_HANDLE.
LSTATUS RegCloseKey(HKEY key) {
  Begin();
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)
    return ERROR_SUCCESS;
  auto& t = Handles();
  std::lock_guard lock(t.mutex);
  return t.open.erase(HandleValue(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace {

// The hive key a handle stands for, creating HKEY_CLASSES_ROOT's home on demand.
LSTATUS KeyOf(HKEY key, bool forWrite, KeyId* id) {
  Resolved r;
  if (!Resolve(key, &r)) return Invalid("registry call");
  if (r.prefix.empty()) {
    *id = r.id;
    return ERROR_SUCCESS;
  }
  // Only HKCR has a prefix. Its home key is created only when forWrite is set, so a read never
  // creates Software\\Classes.
  return Hive::Instance().OpenKey(r.id, r.prefix, forWrite, id, nullptr);
}

}  // namespace

LSTATUS RegQueryValueEx(HKEY key, std::string_view name, DWORD* type, std::string* data) {
  Begin();
  KeyId id;
  if (LSTATUS s = KeyOf(key, false, &id); s != ERROR_SUCCESS) return s;
  host::registry::HiveValue v;
  LSTATUS s = Hive::Instance().QueryValue(id, host::win::AnsiToUtf8(name), &v);
  if (s != ERROR_SUCCESS) return s;
  if (type) *type = v.type;
  // REG_SZ text is stored as UTF-8 and converted back to ANSI here; every other type comes back as
  // its raw bytes.
  if (data) *data = v.type == REG_SZ ? host::win::Utf8ToAnsi(v.data) : v.data;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, std::string_view name, DWORD type, std::string_view data) {
  Begin();
  if (type != REG_SZ && type != REG_BINARY && type != REG_DWORD && type != REG_NONE)
    return ERROR_INVALID_PARAMETER;
  // A DWORD must be exactly four bytes, so the two-byte "12" is refused before the hive is
  // touched.
  if (type == REG_DWORD && data.size() != 4) return ERROR_INVALID_PARAMETER;
  if (type == REG_SZ) {
    // The text ends at its first terminator, as the platform stores it.
    if (auto nul = data.find('\0'); nul != std::string_view::npos) data = data.substr(0, nul);
  }
  KeyId id;
  if (LSTATUS s = KeyOf(key, true, &id); s != ERROR_SUCCESS) return s;
  host::registry::HiveValue v{host::win::AnsiToUtf8(name), type,
                              type == REG_SZ ? host::win::AnsiToUtf8(data) : std::string(data)};
  return Hive::Instance().SetValue(id, v);
}

LSTATUS RegDeleteValue(HKEY key, std::string_view name) {
  Begin();
  KeyId id;
  // Passing false means deleting a value through HKCR never creates its home key.
  if (LSTATUS s = KeyOf(key, false, &id); s != ERROR_SUCCESS) return s;
  return Hive::Instance().DeleteValue(id, host::win::AnsiToUtf8(name));
}

namespace {

LSTATUS DeleteKeyImpl(HKEY parent, std::string_view subKey, bool tree) {
  Begin();
  Resolved r;
  if (!Resolve(parent, &r)) return Invalid("delete key");
  std::vector<std::string> components = r.prefix;
  if (!SplitPath(subKey, &components)) return ERROR_BAD_PATHNAME;
  if (components.empty()) return ERROR_ACCESS_DENIED;  // a root is never deleted
  return Hive::Instance().DeleteKey(r.id, components, tree);
}

}  // namespace

LSTATUS RegDeleteKey(HKEY parent, std::string_view subKey) {
  // An empty subkey would name the parent itself, so it is refused before any lookup.
  if (subKey.empty()) return ERROR_ACCESS_DENIED;
  return DeleteKeyImpl(parent, subKey, false);
}

LSTATUS RegDeleteTree(HKEY parent, std::string_view subKey) {
  // With an empty subkey the key itself is kept and only emptied through ClearKey; with a
  // non-empty subkey the named subkey and its whole tree are deleted.
  if (!subKey.empty()) return DeleteKeyImpl(parent, subKey, true);
  Begin();
  KeyId id;
  if (LSTATUS s = KeyOf(parent, false, &id); s != ERROR_SUCCESS) return s;
  return Hive::Instance().ClearKey(id);
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
  Begin();
  KeyId id;
  // A key that cannot be found reads as an empty list, so a loop that stops on ERROR_NO_MORE_ITEMS
  // ends normally.
  if (LSTATUS s = KeyOf(key, false, &id); s != ERROR_SUCCESS)
    return s == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : s;
  std::string utf8;
  LSTATUS s = Hive::Instance().EnumKey(id, index, &utf8);
  if (s == ERROR_SUCCESS && name) *name = host::win::Utf8ToAnsi(utf8);
  return s;
}

LSTATUS RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type, std::string* data) {
  Begin();
  KeyId id;
  if (LSTATUS s = KeyOf(key, false, &id); s != ERROR_SUCCESS)
    return s == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : s;
  host::registry::HiveValue v;
  LSTATUS s = Hive::Instance().EnumValue(id, index, &v);
  if (s != ERROR_SUCCESS) return s;
  if (name) *name = host::win::Utf8ToAnsi(v.name);
  if (type) *type = v.type;
  if (data) *data = v.type == REG_SZ ? host::win::Utf8ToAnsi(v.data) : v.data;
  return ERROR_SUCCESS;
}

// The code number, its fixed text and any detail from the last call are joined into one string.
// For example, a query on a closed handle gives "registry error <code>: The handle is invalid.
// (registry call: the key handle is not open)".
std::string RegErrorText(LSTATUS code) {
  const char* text;
  switch (code) {
    case ERROR_SUCCESS:
      text = "The operation completed successfully.";
      break;
    case ERROR_FILE_NOT_FOUND:
      text = "The system cannot find the file specified.";
      break;
    case ERROR_ACCESS_DENIED:
      text = "Access is denied.";
      break;
    case ERROR_INVALID_HANDLE:
      text = "The handle is invalid.";
      break;
    case ERROR_OUTOFMEMORY:
      text = "Not enough memory resources are available.";
      break;
    case ERROR_INVALID_PARAMETER:
      text = "The parameter is incorrect.";
      break;
    case ERROR_BAD_PATHNAME:
      text = "The specified path is invalid.";
      break;
    case ERROR_NO_MORE_ITEMS:
      text = "No more data is available.";
      break;
    case ERROR_BADDB:
      text = "The configuration registry database is corrupt.";
      break;
    case ERROR_CANTOPEN:
      text = "The configuration registry key could not be opened.";
      break;
    case ERROR_CANTREAD:
      text = "The configuration registry key could not be read.";
      break;
    case ERROR_CANTWRITE:
      text = "The configuration registry key could not be written.";
      break;
    case ERROR_KEY_DELETED:
      text = "Illegal operation attempted on a registry key that has been marked for deletion.";
      break;
    default:
      text = "Registry error.";
      break;
  }
  std::string r = "registry error " + std::to_string(code) + ": " + text;
  // Begin clears the detail at the start of every registry call, so this text must be built before
  // the next call is made.
  const std::string& detail = host::registry::LastRegistryDetail();
  if (!detail.empty()) r += " (" + detail + ")";
  return r;
}
