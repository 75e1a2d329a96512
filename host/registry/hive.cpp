// The registry hive on SQLite.
#include "host/registry/hive.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_map>

#include "host/registry/prefix.h"
#include "host/win/utf8.h"
#include "platform/registry.h"

namespace host::registry {

namespace {

// A failed SQLite call inside a transaction body.
struct SqliteFailure {
  // An extended result code; the primary code is its low byte.
  int rc;
};

// Masking with 0xFF turns an extended code into its primary one; for example, any extended form of
// SQLITE_BUSY still counts as busy here.
bool IsBusy(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Only these two codes mark the file as damaged; every other failure is treated as transient by
// OpenLocked and Fail.
bool IsDamage(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Waits between retries of a busy database; SQLite's own busy handler has
// already waited, so these are rare and short.
void Backoff(int attempt) {
  // The wait grows by 1 ms per attempt and is capped at 50 ms: attempt 0 waits 1 ms, attempt 49
  // and every later one waits 50 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, 1 + attempt)));
}

// With Backoff, the full 2000 retries add about 1225 ms plus 1951 × 50 ms, roughly 99 s of
// sleeping on top of SQLite's own busy timeout.
constexpr int kMaxBusyRetries = 2000;

// Owns one prepared statement and finalizes it on destruction. Every SQLite failure becomes a
// thrown SqliteFailure, which Transaction, Batch and OpenLocked catch.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw SqliteFailure{rc};
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, std::int64_t v) {
    Check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound string need not outlive the call.
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& BindBlob(int i, const std::string& v) {
    Check(sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is available.
  bool Step() {
    for (int attempt = 0;; ++attempt) {
      int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      if (IsBusy(rc) && attempt < kMaxBusyRetries) {
        // The statement is reset before it is stepped again, so each retry runs it from the start.
        sqlite3_reset(stmt_);
        Backoff(attempt);
        continue;
      }
      // The extended code comes from the connection, so IsDamage and Fail see the most specific
      // reason.
      throw SqliteFailure{sqlite3_extended_errcode(db_)};
    }
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) {
    // Text and blob columns are both read as raw bytes, so embedded NULs survive; a NULL column
    // yields an empty string.
    const void* p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw SqliteFailure{rc};
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or more SQL statements with the same busy retry as Statement::Step, and throws the
// connection's extended code on any other failure.
void Exec(sqlite3* db, const char* sql) {
  for (int attempt = 0;; ++attempt) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    if (IsBusy(rc) && attempt < kMaxBusyRetries) {
      Backoff(attempt);
      continue;
    }
    throw SqliteFailure{sqlite3_extended_errcode(db)};
  }
}

// UNIQUE(parent, fold) makes sibling names that differ only in case collide, and vals is keyed the
// same way. The two root keys have parent 0, which matches no row. INSERT OR IGNORE lets the
// schema run on every open without duplicating them.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
    " UNIQUE(parent, fold));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL,"
    " data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES"
    " (1, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (2, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');";

// Looks up by folded name through the UNIQUE(parent, fold) index, so "Software" and "SOFTWARE"
// find the same child.
std::optional<KeyId> FindChild(sqlite3* db, KeyId parent, const std::string& name) {
  Statement s(db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  s.Bind(1, parent).Bind(2, Hive::Fold(name));
  if (s.Step()) return s.Int(0);
  return std::nullopt;
}

// How many levels the key lies below its root key.
std::int64_t DepthOf(sqlite3* db, KeyId key) {
  // The recursion climbs parent links, counting one per step, until it reaches parent 0, which has
  // no row. A root key gives 0; key 5 with parent 1 gives rows (1,0) and (0,1), so depth 1.
  Statement s(db,
              "WITH RECURSIVE up(id, n) AS (SELECT parent, 0 FROM keys WHERE id = ?1 UNION ALL "
              "SELECT k.parent, up.n + 1 FROM keys k JOIN up ON k.id = up.id) "
              "SELECT max(n) FROM up");
  s.Bind(1, key);
  return s.Step() ? s.Int(0) : 0;
}

bool Exists(sqlite3* db, KeyId key) {
  Statement s(db, "SELECT 1 FROM keys WHERE id = ?1");
  s.Bind(1, key);
  return s.Step();
}

// The recursive CTE collects the key and all its descendants. Values are deleted before keys, and
// with keepKey the key row itself (?1) survives while its values and subtree go.
void DeleteSubtree(sqlite3* db, KeyId key, bool keepKey) {
  const char* collect =
      "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent "
      "= "
      "sub.id) ";
  std::string vals = std::string(collect) + "DELETE FROM vals WHERE key IN (SELECT id FROM sub)";
  std::string keys = std::string(collect) + "DELETE FROM keys WHERE id IN (SELECT id FROM sub)" +
                     (keepKey ? " AND id <> ?1" : "");
  Statement(db, vals.c_str()).Bind(1, key).Step();
  Statement(db, keys.c_str()).Bind(1, key).Step();
}

}  // namespace

std::string& LastRegistryDetail() {
  // Per thread, so concurrent failures on different threads do not overwrite each other's detail.
  thread_local std::string detail;
  return detail;
}

Hive& Hive::Instance() {
  // Never deleted, so no destructor runs at exit while other threads may still use the hive.
  static Hive* hive = new Hive;  // lives until exit; closed by the OS
  return *hive;
}

// Maps names to a case-insensitive key for the fold columns by working on UTF-16 code units. For
// example "Run" becomes "RUN" and 0xE9 becomes 0xC9; code units outside the handled ranges are
// left unchanged.
std::string Hive::Fold(const std::string& utf8) {
  std::u16string w = win::Utf8ToUtf16(utf8);
  for (char16_t& c : w) {
    // Upper-case folding of the letters names use in practice: ASCII,
    // Latin-1 and Latin Extended-A.
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 32);
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
      c = static_cast<char16_t>(c - 32);
    else if (c == 0xFF)
      c = 0x178;
    else if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
             c != 0x17F) {
      // In 0x100–0x137 and 0x14A–0x177 the upper case is even, so an odd code moves down by one
      // (0x101 becomes 0x100). In the other stretches the upper case is odd, so 0x13A becomes
      // 0x139.
      bool pairedEven = (c < 0x138) || (c > 0x148 && c < 0x178);
      if (pairedEven ? (c % 2 == 1) : (c % 2 == 0)) c = static_cast<char16_t>(c - 1);
    }
  }
  return win::Utf16ToUtf8(w);
}

// Only records the path and VFS; the database is opened lazily by the next call through
// EnsureOpen.
void Hive::Open(const std::string& path, const char* vfs) {
  std::lock_guard lock(mutex_);
  Close();
  path_ = path;
  vfs_ = vfs ? vfs : "";
}

void Hive::Close() {
  std::lock_guard lock(mutex_);
  // close_v2 defers the actual close until any statements still outstanding are finalized.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
  opened_ = false;
  damaged_ = false;
  damage_.clear();
}

std::string Hive::Path() {
  std::lock_guard lock(mutex_);
  if (path_.empty()) path_ = HivePath();
  return path_;
}

bool Hive::Damaged() {
  std::lock_guard lock(mutex_);
  EnsureOpen(false);
  return damaged_;
}

// Called with mutex_ held. It either leaves the hive open and sound, marks it damaged for good
// (opened_ set), or fails transiently with opened_ unset so that the next call retries.
LSTATUS Hive::OpenLocked(bool forWrite) {
  if (path_.empty()) path_ = HivePath();
  // The read/write split keeps reads answering "not found" while writes get a specific error code.
  auto transient = [&](const std::string& why, LSTATUS writeCode) {
    // Not known to be damaged: the next call tries again.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    LastRegistryDetail() = "cannot open the registry hive " + path_ + ": " + why;
    return forWrite ? writeCode : ERROR_FILE_NOT_FOUND;
  };
  // FULLMUTEX serializes use of the connection across threads.
  int rc = sqlite3_open_v2(path_.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           vfs_.empty() ? nullptr : vfs_.c_str());
  if (rc != SQLITE_OK)
    return transient(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), ERROR_CANTOPEN);
  // SQLite waits up to 10 s on a locked database before Step and Exec begin their own retries.
  sqlite3_busy_timeout(db_, 10000);
  // Extended codes are needed for the damage and error mapping in IsDamage and Fail.
  sqlite3_extended_result_codes(db_, 1);
  // The lock file is opened once and kept across reopens. If it cannot be opened, lockFd_ stays -1
  // and WriterTurn then takes no lock.
  if (lockFd_ < 0) lockFd_ = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  bool isNew = false;
  try {
    // A file that is not a sound database is left exactly as it is.
    {
      Statement check(db_, "PRAGMA quick_check");
      std::string verdict = check.Step() ? check.Text(0) : "no answer";
      if (verdict != "ok") throw SqliteFailure{SQLITE_CORRUPT};
    }
    Exec(db_, "PRAGMA journal_mode=WAL");
    Exec(db_, "PRAGMA synchronous=NORMAL");
    // isNew is decided under the write lock, so of two processes opening a new file, only the one
    // that creates the tables seeds it.
    Exec(db_, "BEGIN IMMEDIATE");
    try {
      Statement known(db_, "SELECT 1 FROM sqlite_master WHERE name = 'keys'");
      isNew = !known.Step();
      Exec(db_, kSchema);
      Exec(db_, "COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const SqliteFailure& f) {
    // Any non-damage failure leaves opened_ unset, so the next call tries again.
    if (!IsDamage(f.rc)) return transient(sqlite3_errstr(f.rc), ERROR_CANTWRITE);
    damaged_ = true;
    damage_ = "the registry hive " + path_ + " is damaged: " + sqlite3_errstr(f.rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Marked opened_ so that EnsureOpen answers the recorded damage without reopening the file.
    opened_ = true;
    LastRegistryDetail() = damage_;
    return forWrite ? ERROR_BADDB : ERROR_FILE_NOT_FOUND;
  }
  // Set before seeding, so the registry calls made while seeding pass EnsureOpen instead of
  // re-entering OpenLocked.
  opened_ = true;
  // The mutex is recursive: seeding goes through the ordinary registry calls.
  if (isNew) SeedNewHive();
  return ERROR_SUCCESS;
}

// Must be called with mutex_ held. After the first open, a damaged hive gives the same answer on
// every call and restores that thread's detail text.
LSTATUS Hive::EnsureOpen(bool forWrite) {
  if (!opened_) return OpenLocked(forWrite);
  if (!damaged_) return ERROR_SUCCESS;
  LastRegistryDetail() = damage_;
  return forWrite ? ERROR_BADDB : ERROR_FILE_NOT_FOUND;
}

// Records the failure detail and maps SQLite codes to registry status codes. Damage found at this
// point also marks the hive damaged for all later calls.
LSTATUS Hive::Fail(int rc, const char* what) {
  std::string msg = std::string("registry hive ") + path_ + ": " + what + ": " + sqlite3_errstr(rc);
  LastRegistryDetail() = msg;
  if (IsDamage(rc)) {
    damaged_ = true;
    damage_ = "the registry hive " + path_ + " is damaged: " + sqlite3_errstr(rc);
    return ERROR_BADDB;
  }
  switch (rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
      return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
      return ERROR_CANTWRITE;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    default:
      return ERROR_CANTWRITE;
  }
}

namespace {

// Writers of all processes queue on a lock beside the hive: the kernel wakes
// a waiter when the lock is free, where SQLite's busy handler would poll and
// could starve a writer while others keep the database busy.
class WriterTurn {
 public:
  // Only writers queue; a read passes fd -1 and takes no lock. The lock is held from before BEGIN
  // IMMEDIATE until the object is destroyed at the end of the transaction.
  WriterTurn(int fd, bool write) : fd_(write ? fd : -1) {
    if (fd_ < 0) return;
    // A wait interrupted by a signal is retried. Any other failure leaves the writer going on
    // without the lock.
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~WriterTurn() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
  }
  WriterTurn(const WriterTurn&) = delete;
  WriterTurn& operator=(const WriterTurn&) = delete;

 private:
  int fd_;
};

}  // namespace

template <class F>
LSTATUS Hive::Transaction(bool write, const char* what, F&& body) {
  std::lock_guard lock(mutex_);
  // Inside a Batch the body runs in the batch's open transaction: nothing is begun or committed
  // here.
  if (inBatch_) {
    // Part of the batch's transaction, which ends it.
    try {
      return body();
    } catch (const SqliteFailure& f) {
      const LSTATUS s = Fail(f.rc, what);
      // Only the first failure is kept, so Batch rolls back even when the body ignores the status
      // of a failed call.
      if (batchFailure_ == ERROR_SUCCESS) batchFailure_ = s;
      return s;
    }
  }
  if (LSTATUS s = EnsureOpen(write); s != ERROR_SUCCESS) return s;
  // Declared after the open check, so a failed open never waits on the writers' lock.
  WriterTurn turn(lockFd_, write);
  try {
    Exec(db_, write ? "BEGIN IMMEDIATE" : "BEGIN");
  } catch (const SqliteFailure& f) {
    LSTATUS s = Fail(f.rc, what);
    // Reads never answer a write error: damage reads as "not found" and other failures as
    // ERROR_CANTREAD.
    return write ? s : (s == ERROR_BADDB ? ERROR_FILE_NOT_FOUND : ERROR_CANTREAD);
  }
  LSTATUS status;
  try {
    status = body();
    // A write is committed only when the body succeeds. A COMMIT failure is thrown into the
    // handler below, which rolls back.
    if (status == ERROR_SUCCESS && write) {
      Exec(db_, "COMMIT");
      return status;
    }
  } catch (const SqliteFailure& f) {
    // The check avoids a ROLLBACK when SQLite has already ended the transaction itself.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    LSTATUS s = Fail(f.rc, what);
    return write ? s : (s == ERROR_BADDB ? ERROR_FILE_NOT_FOUND : ERROR_CANTREAD);
  }
  // A read, or a write the body refused: nothing to keep.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return status;
}

// Opens the write transaction and holds the writers' lock for the whole body. Hive calls the body
// makes re-lock the recursive mutex and join through inBatch_. A nested Batch simply runs its
// body.
LSTATUS Hive::Batch(const std::function<LSTATUS()>& body) {
  std::lock_guard lock(mutex_);
  if (inBatch_) return body();
  if (LSTATUS s = EnsureOpen(true); s != ERROR_SUCCESS) return s;
  WriterTurn turn(lockFd_, true);
  try {
    Exec(db_, "BEGIN IMMEDIATE");
  } catch (const SqliteFailure& f) {
    return Fail(f.rc, "begin changes");
  }
  // Resets inBatch_ even when the body throws, so later calls are not treated as part of a dead
  // batch.
  struct Joined {
    Hive& hive;
    ~Joined() { hive.inBatch_ = false; }
  } joined{*this};
  inBatch_ = true;
  batchFailure_ = ERROR_SUCCESS;
  LSTATUS status = ERROR_SUCCESS;
  try {
    status = body();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  inBatch_ = false;
  // A body that answers success still fails if any joined call failed, e.g. ERROR_CANTWRITE from a
  // failed SetValue.
  if (status == ERROR_SUCCESS) status = batchFailure_;
  if (status == ERROR_SUCCESS) {
    try {
      Exec(db_, "COMMIT");
      return ERROR_SUCCESS;
    } catch (const SqliteFailure& f) {
      status = Fail(f.rc, "commit changes");
    }
  }
  // Reached on any failure, including a failed COMMIT.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return status;
}

// The walk may run twice: first read-only, then, only if a level is missing and create is set,
// again from the start under the write lock, since another process may have created levels in
// between.
LSTATUS Hive::OpenKey(KeyId parent, const std::vector<std::string>& components, bool create,
                      KeyId* result, bool* created) {
  if (created) *created = false;
  auto walk = [&](bool mayCreate) -> LSTATUS {
    if (!Exists(db_, parent)) return ERROR_KEY_DELETED;
    KeyId id = parent;
    // Depth is queried once, at the first missing level, and then counted up per level created.
    std::int64_t depth = -1;  // of id, once a level is to be made
    for (const std::string& c : components) {
      if (auto child = FindChild(db_, id, c)) {
        id = *child;
        continue;
      }
      if (!mayCreate) return ERROR_FILE_NOT_FOUND;
      if (depth < 0) depth = DepthOf(db_, id);
      // For example, below a key at depth 511 the first new level is 512 and allowed, but the next
      // would be 513 and is refused. The non-success status makes Transaction roll back the level
      // already inserted.
      if (++depth > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
      Statement ins(db_, "INSERT INTO keys(parent, name, fold) VALUES (?1, ?2, ?3)");
      ins.Bind(1, id).Bind(2, c).Bind(3, Fold(c)).Step();
      // The new key's id comes from the INSERT just stepped, since keys.id is the rowid.
      id = sqlite3_last_insert_rowid(db_);
      if (created) *created = true;
    }
    *result = id;
    return ERROR_SUCCESS;
  };
  // Most opens find an existing key: try without taking the write lock.
  LSTATUS s = Transaction(false, "open key", [&] { return walk(false); });
  // Any answer other than "not found", or a read-only open, is final.
  if (s != ERROR_FILE_NOT_FOUND || !create) return s;
  return Transaction(true, "create key", [&] { return walk(true); });
}

LSTATUS Hive::KeyExists(KeyId key) {
  return Transaction(false, "open key",
                     [&] { return Exists(db_, key) ? ERROR_SUCCESS : ERROR_KEY_DELETED; });
}

LSTATUS Hive::QueryValue(KeyId key, const std::string& name, HiveValue* value) {
  return Transaction(false, "read value", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    Statement s(db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
    s.Bind(1, key).Bind(2, Fold(name));
    if (!s.Step()) return ERROR_FILE_NOT_FOUND;
    value->name = s.Text(0);
    value->type = static_cast<DWORD>(s.Int(1));
    value->data = s.Text(2);
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::SetValue(KeyId key, const HiveValue& value) {
  return Transaction(true, "write value", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    // An existing value keeps the case of its name, as on the platform.
    Statement s(db_,
                "INSERT INTO vals(key, name, fold, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    s.Bind(1, key).Bind(2, value.name).Bind(3, Fold(value.name)).Bind(4, value.type);
    s.BindBlob(5, value.data).Step();
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::DeleteValue(KeyId key, const std::string& name) {
  return Transaction(true, "delete value", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    Statement s(db_, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    s.Bind(1, key).Bind(2, Fold(name)).Step();
    // sqlite3_changes counts the rows deleted by this statement, so 0 means no value had that
    // folded name.
    return sqlite3_changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS Hive::DeleteKey(KeyId parent, const std::vector<std::string>& components, bool tree) {
  // An empty path would name the parent itself, which is refused.
  if (components.empty()) return ERROR_ACCESS_DENIED;
  return Transaction(true, "delete key", [&]() -> LSTATUS {
    if (!Exists(db_, parent)) return ERROR_KEY_DELETED;
    KeyId id = parent;
    for (const std::string& c : components) {
      auto child = FindChild(db_, id, c);
      if (!child) return ERROR_FILE_NOT_FOUND;
      id = *child;
    }
    if (!tree) {
      // One child is enough to refuse a delete without tree.
      Statement s(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
      s.Bind(1, id);
      if (s.Step()) return ERROR_ACCESS_DENIED;
    }
    // Removes the key itself along with its values and subtree.
    DeleteSubtree(db_, id, false);
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::ClearKey(KeyId key) {
  return Transaction(true, "delete key", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    DeleteSubtree(db_, key, true);
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::EnumKey(KeyId key, DWORD index, std::string* name) {
  return Transaction(false, "enumerate keys", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    // Order and offset are both by folded name, matching ListSubkeys, so indexes stay stable while
    // the key is unchanged.
    Statement s(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    s.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    *name = s.Text(0);
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::EnumValue(KeyId key, DWORD index, HiveValue* value) {
  return Transaction(false, "enumerate values", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    Statement s(db_,
                "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    s.Bind(1, key).Bind(2, static_cast<std::int64_t>(index));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    value->name = s.Text(0);
    value->type = static_cast<DWORD>(s.Int(1));
    value->data = s.Text(2);
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::ListValues(KeyId key, std::vector<HiveValue>* values) {
  return Transaction(false, "enumerate values", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    Statement s(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY fold");
    s.Bind(1, key);
    // Cleared inside the transaction, so the list reflects one consistent snapshot.
    values->clear();
    while (s.Step()) values->push_back({s.Text(0), static_cast<DWORD>(s.Int(1)), s.Text(2)});
    return ERROR_SUCCESS;
  });
}

LSTATUS Hive::ListSubkeys(KeyId key, std::vector<std::pair<std::string, KeyId>>* subkeys) {
  return Transaction(false, "enumerate keys", [&]() -> LSTATUS {
    if (!Exists(db_, key)) return ERROR_KEY_DELETED;
    Statement s(db_, "SELECT name, id FROM keys WHERE parent = ?1 ORDER BY fold");
    s.Bind(1, key);
    subkeys->clear();
    while (s.Step()) subkeys->push_back({s.Text(0), s.Int(1)});
    return ERROR_SUCCESS;
  });
}

std::string Hive::IntegrityCheck() {
  std::lock_guard lock(mutex_);
  if (EnsureOpen(false) != ERROR_SUCCESS) return LastRegistryDetail();
  try {
    Statement s(db_, "PRAGMA integrity_check");
    // Only the first row of the check's report is returned.
    return s.Step() ? s.Text(0) : "no answer";
  } catch (const SqliteFailure& f) {
    return sqlite3_errstr(f.rc);
  }
}

}  // namespace host::registry
