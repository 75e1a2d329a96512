// The registry hive: keys and values in one SQLite file, shared by every
// process of a prefix. Each call is one transaction; writes begin IMMEDIATE.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/types.h"

struct sqlite3;

namespace host::registry {

using KeyId = std::int64_t;

inline constexpr KeyId kRootCurrentUser = 1;
inline constexpr KeyId kRootLocalMachine = 2;

struct HiveValue {
  std::string name;  // UTF-8
  DWORD type = 0;
  std::string data;  // REG_SZ as UTF-8, others raw
};

class Hive {
 public:
  // The process's hive, opened at the prefix's hive file on first use.
  static Hive& Instance();

  // Opens (or reopens) the hive at `path`, through the SQLite VFS `vfs`
  // (null for the default). A file that is not a sound hive is never
  // replaced: the hive then answers reads as missing and fails writes.
  void Open(const std::string& path, const char* vfs = nullptr);
  void Close();
  std::string Path();
  bool Damaged();

  // Walks `components` below `parent`; creates missing levels when `create`.
  LSTATUS OpenKey(KeyId parent, const std::vector<std::string>& components, bool create,
                  KeyId* result, bool* created);
  LSTATUS KeyExists(KeyId key);
  LSTATUS QueryValue(KeyId key, const std::string& name, HiveValue* value);
  LSTATUS SetValue(KeyId key, const HiveValue& value);
  LSTATUS DeleteValue(KeyId key, const std::string& name);
  // Deletes the key below `parent`; with `tree` its subkeys too, otherwise
  // a key with subkeys is refused (ERROR_ACCESS_DENIED, as the platform does).
  LSTATUS DeleteKey(KeyId parent, const std::vector<std::string>& components, bool tree);
  // Empties a key (subkeys and values) but keeps it.
  LSTATUS ClearKey(KeyId key);
  LSTATUS EnumKey(KeyId key, DWORD index, std::string* name);
  LSTATUS EnumValue(KeyId key, DWORD index, HiveValue* value);
  // A key's values, and its subkeys' names and ids, in enumeration order, read at once: asking
  // by index costs the index each time.
  LSTATUS ListValues(KeyId key, std::vector<HiveValue>* values);
  LSTATUS ListSubkeys(KeyId key, std::vector<std::pair<std::string, KeyId>>* subkeys);

  // Keys lie at most this many levels below their root key; a deeper one is refused with
  // ERROR_INVALID_PARAMETER, as the platform refuses it.
  static constexpr std::int64_t kMaxKeyDepth = 512;

  // Runs `body` as one write transaction: the hive calls it makes on this
  // thread join it, and unless the body answers ERROR_SUCCESS with every call
  // done, nothing of it is kept (a process killed meanwhile keeps nothing
  // either). For changes that stand or fall together, as an import's.
  LSTATUS Batch(const std::function<LSTATUS()>& body);

  // SQLite's integrity check; "ok" when sound.
  std::string IntegrityCheck();

  // Case folding used for key and value names.
  static std::string Fold(const std::string& utf8);

 private:
  Hive() = default;
  template <class F>
  LSTATUS Transaction(bool write, const char* what, F&& body);
  LSTATUS EnsureOpen(bool forWrite);
  LSTATUS Fail(int rc, const char* what);
  LSTATUS OpenLocked(bool forWrite);

  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  int lockFd_ = -1;  // the writers' queue, beside the hive
  std::string path_;
  std::string vfs_;
  bool opened_ = false;
  bool inBatch_ = false;
  LSTATUS batchFailure_ = 0;  // the first storage failure inside the batch
  bool damaged_ = false;
  std::string damage_;
};

// The detail of the last registry failure on this thread ("" when none).
std::string& LastRegistryDetail();

}  // namespace host::registry
