// A fault-injecting SQLite VFS over the default one, driven by a FaultPlan.
#include "host/registry/fault_vfs.h"

#include <sqlite3.h>

#include <csignal>

#include <atomic>
#include <cstring>
#include <mutex>

#include "tests/support/fault_plan.h"

namespace host::registry {

namespace {

// The armed plan, read by every storage call on whatever thread SQLite runs it. A null value means
// no call is ever failed, so the VFS then only forwards.
std::atomic<support::testing::FaultPlan*> gPlan{nullptr};
// Only consulted once a plan has already chosen to fail a call; set by ArmFaultVfsToKill, cleared
// by ArmFaultVfs.
std::atomic<bool> gKill{false};

// True when the armed plan fails this storage call; a plan armed to kill ends
// the process there instead.
bool Fault(support::testing::CallKind kind = support::testing::CallKind::kOther) {
  support::testing::FaultPlan* plan = gPlan.load();
  const bool fails = plan && plan->Fail(kind);
  // The kill comes before the real call runs, so the failed operation never reaches the underlying
  // file.
  if (fails && gKill) raise(SIGKILL);
  return fails;
}

// The error a failed write answers: a full disk is told apart from a bad one.
int WriteError() {
  support::testing::FaultPlan* plan = gPlan.load();
  // The ternary takes the whole `plan && ...` as its condition, so with no plan armed a failed
  // write still answers SQLITE_IOERR_WRITE.
  return plan && plan->mode() == support::testing::FaultMode::kDiskFull ? SQLITE_FULL
                                                                        : SQLITE_IOERR_WRITE;
}

// The default VFS found on first registration; every forwarding function below calls through it.
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

// SQLite allocates sizeof(FaultFile) bytes per open file (gVfs.szOsFile), while the wrapped file
// gets its own gReal->szOsFile bytes from sqlite3_malloc in Open and is freed in Close.
struct FaultFile {
  sqlite3_file base;  // must come first: SQLite sees this struct as a sqlite3_file
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

int Close(sqlite3_file* f) {
  sqlite3_file* r = Real(f);
  // The real file's pMethods may be null if its open never completed, so xClose is called only
  // when it is set; the memory is freed either way.
  int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
  sqlite3_free(r);
  return rc;
}
int Read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  if (Fault(support::testing::CallKind::kRead)) return SQLITE_IOERR_READ;
  return Real(f)->pMethods->xRead(Real(f), buf, amt, off);
}
int Write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  if (Fault(support::testing::CallKind::kWrite)) return WriteError();
  return Real(f)->pMethods->xWrite(Real(f), buf, amt, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Fault()) return SQLITE_IOERR_TRUNCATE;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Fault()) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  if (Fault()) return SQLITE_IOERR_FSTAT;
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
// Locking, file control, sector size, device flags and the shm lock, barrier and unmap are passed
// straight through. Faults are injected only into read, write, truncate, sync, file size, shm map,
// open and delete.
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (Fault()) return SQLITE_IOERR_SHMMAP;
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2 of the method table, which includes the shared-memory entries that WAL mode needs; the
// two trailing entries are left null.
const sqlite3_io_methods kMethods = {2,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     nullptr,
                                     nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* ff = reinterpret_cast<FaultFile*>(f);
  // Cleared before anything can fail, so an injected or real open failure leaves no method table
  // behind.
  ff->base.pMethods = nullptr;
  // An injected open failure happens before any allocation, so there is nothing to release.
  if (Fault()) return SQLITE_CANTOPEN;
  ff->real = static_cast<sqlite3_file*>(sqlite3_malloc(gReal->szOsFile));
  if (!ff->real) return SQLITE_NOMEM;
  // Zeroing lets the check below see a null pMethods when the real xOpen fails before installing
  // its methods.
  std::memset(ff->real, 0, static_cast<std::size_t>(gReal->szOsFile));
  int rc = gReal->xOpen(gReal, name, ff->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (ff->real->pMethods) ff->real->pMethods->xClose(ff->real);
    sqlite3_free(ff->real);
    ff->real = nullptr;
    return rc;
  }
  ff->base.pMethods = &kMethods;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (Fault()) return SQLITE_IOERR_DELETE;
  return gReal->xDelete(gReal, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return gReal->xAccess(gReal, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return gReal->xFullPathname(gReal, name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); }
int Sleep(sqlite3_vfs*, int us) { return gReal->xSleep(gReal, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
  // The default VFS may leave this entry null; 0 is then answered.
  return gReal->xGetLastError ? gReal->xGetLastError(gReal, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  return gReal->xCurrentTimeInt64(gReal, out);
}

}  // namespace

// std::call_once makes concurrent first callers register the VFS exactly once. Registering with
// makeDflt 0 leaves the default VFS in place, so only opens that name this VFS go through it.
const char* FaultVfsName() {
  static std::once_flag once;
  std::call_once(once, [] {
    gReal = sqlite3_vfs_find(nullptr);
    // The memset leaves every entry not set below null.
    std::memset(&gVfs, 0, sizeof gVfs);
    gVfs.iVersion = 2;
    gVfs.szOsFile = sizeof(FaultFile);
    // Copied from the real VFS because path buffers sized by SQLite are passed through to it
    // unchanged.
    gVfs.mxPathname = gReal->mxPathname;
    gVfs.zName = "margino-fault";
    gVfs.xOpen = Open;
    gVfs.xDelete = Delete;
    gVfs.xAccess = Access;
    gVfs.xFullPathname = FullPathname;
    gVfs.xRandomness = Randomness;
    gVfs.xSleep = Sleep;
    gVfs.xCurrentTime = CurrentTime;
    gVfs.xGetLastError = GetLastError;
    gVfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&gVfs, 0);
  });
  return gVfs.zName;
}

void ArmFaultVfs(support::testing::FaultPlan* plan) {
  // gKill is cleared before the plan is published, so a storage call that loads this plan also
  // sees kill off.
  gKill = false;
  gPlan = plan;
}

void ArmFaultVfsToKill(support::testing::FaultPlan* plan) {
  // A null plan disarms, so kill is also turned off then.
  gKill = plan != nullptr;
  gPlan = plan;
}

}  // namespace host::registry
