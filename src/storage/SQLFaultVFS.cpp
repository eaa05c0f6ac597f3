/*
 * Wraps SQLite's default VFS in one that takes its place as the default. xFullPathname settles a
 * file's name; xOpen then refuses what is not a regular file, or opens the real file in the memory
 * behind our own record and picks a method table to match its version. Later calls on the file go
 * through that table to the real one, and xWrite first asks ns::DiskFaults. gReal is set before
 * the layer is registered, and gRefusal carries the reason for a refusal from xOpen to
 * takeDatabaseFileRefusal.
 */
#include "storage/SQLFaultVFS.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "ns/DiskFaults.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"

namespace kelvo {
namespace {

// Our record comes first; the real file's record follows it in the same allocation.
struct FaultFile {
  // Must stay the first member: SQLite knows the file by this address, and self casts it back to
  // FaultFile.
  sqlite3_file base;
  // Owned, and freed in xClose. It is a pointer because SQLite supplies raw memory in which no
  // constructor runs.
  std::string* path;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + sizeof(FaultFile)); }
};

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVFS;

FaultFile* self(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f); }

int xClose(sqlite3_file* f) {
  FaultFile* ff = self(f);
  // Also reached after an open that failed with the methods set; path may then be null, which
  // delete accepts.
  int rc = ff->real()->pMethods ? ff->real()->pMethods->xClose(ff->real()) : SQLITE_OK;
  delete ff->path;
  ff->path = nullptr;
  return rc;
}
int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  return self(f)->real()->pMethods->xRead(self(f)->real(), buf, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  FaultFile* ff = self(f);
  int error = 0;
  // A write is all or nothing here: if 4096 bytes are asked for and fewer are allowed, none reach
  // the real file. A full disk is reported as SQLITE_FULL, other faults as a write error.
  if (ff->path && ns::DiskFaults::allowWrite(*ff->path, static_cast<std::size_t>(amount), &error) <
                      static_cast<std::size_t>(amount)) {
    return error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  }
  return ff->real()->pMethods->xWrite(ff->real(), buf, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
}
int xSync(sqlite3_file* f, int flags) { return self(f)->real()->pMethods->xSync(self(f)->real(), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
}
int xLock(sqlite3_file* f, int lock) { return self(f)->real()->pMethods->xLock(self(f)->real(), lock); }
int xUnlock(sqlite3_file* f, int lock) { return self(f)->real()->pMethods->xUnlock(self(f)->real(), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file* f) { return self(f)->real()->pMethods->xSectorSize(self(f)->real()); }
int xDeviceCharacteristics(sqlite3_file* f) {
  return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return self(f)->real()->pMethods->xShmMap(self(f)->real(), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return self(f)->real()->pMethods->xShmLock(self(f)->real(), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { self(f)->real()->pMethods->xShmBarrier(self(f)->real()); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
  return self(f)->real()->pMethods->xShmUnmap(self(f)->real(), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return self(f)->real()->pMethods->xFetch(self(f)->real(), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return self(f)->real()->pMethods->xUnfetch(self(f)->real(), offset, p);
}

// One table per version the real layer offers, so SQLite never calls a method the real file lacks.
sqlite3_io_methods makeMethods(int version) {
  sqlite3_io_methods m{};
  m.iVersion = version;
  m.xClose = xClose;
  m.xRead = xRead;
  m.xWrite = xWrite;
  m.xTruncate = xTruncate;
  m.xSync = xSync;
  m.xFileSize = xFileSize;
  m.xLock = xLock;
  m.xUnlock = xUnlock;
  m.xCheckReservedLock = xCheckReservedLock;
  m.xFileControl = xFileControl;
  m.xSectorSize = xSectorSize;
  m.xDeviceCharacteristics = xDeviceCharacteristics;
  // Shared memory for WAL belongs to version 2 and memory-mapped fetches to version 3; below those
  // the pointers stay null.
  if (version >= 2) {
    m.xShmMap = xShmMap;
    m.xShmLock = xShmLock;
    m.xShmBarrier = xShmBarrier;
    m.xShmUnmap = xShmUnmap;
  }
  if (version >= 3) {
    m.xFetch = xFetch;
    m.xUnfetch = xUnfetch;
  }
  return m;
}

// Indexed by version minus 1. The tables are global because an open file keeps pointing to its
// own.
sqlite3_io_methods gMethods[3] = {makeMethods(1), makeMethods(2), makeMethods(3)};

std::mutex gRefusalMutex;
std::string gRefusal;

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  FaultFile* ff = self(f);
  // SQLite calls xClose after a failed open only when the methods are set, so clearing them first
  // lets the early returns leave nothing to close.
  ff->base.pMethods = nullptr;
  ff->path = nullptr;
  try {
    // SQLite passes a null name for a temporary file, which has no path to check.
    if (const std::string why = name ? ns::notUsableAsRegularFile(name) : std::string(); !why.empty()) {
      const std::lock_guard<std::mutex> lock(gRefusalMutex);
      gRefusal = ns::format("%@: %@", ns::pathThroughDescriptor(name), why);
      return SQLITE_CANTOPEN;
    }
  } catch (...) {
    return SQLITE_NOMEM;
  }
  sqlite3_file* real = ff->real();
  // Zeroed so that pMethods reads as null if the real open fails before setting it; the test after
  // the call relies on this.
  std::memset(real, 0, static_cast<std::size_t>(gReal->szOsFile));
  int rc = gReal->xOpen(gReal, name, real, flags, outFlags);
  if (!real->pMethods) return rc;
  // SQLite closes a file whose methods are set even when the open failed: the real one must close too.
  int version = real->pMethods->iVersion;
  // Versions outside the range are clamped: 0 and 1 take the first table, 2 the second, 3 and
  // above the third.
  ff->base.pMethods = &gMethods[(version < 1 ? 1 : version > 3 ? 3 : version) - 1];
  if (rc != SQLITE_OK) return rc;
  // Nothing may unwind through SQLite: a failed copy of the name is an open without memory.
  try {
    ff->path = new std::string(name ? name : "");
  } catch (...) {
    // The methods are already set, so SQLite still calls xClose and the real file does not stay
    // open.
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

// The forwarders pass gReal instead of the VFS they were called with, because the real methods
// expect their own record.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return gReal->xDelete(gReal, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gReal->xAccess(gReal, name, flags, out); }
// A file reached through a folder this process holds ("/proc/self/fd/N/NAME", the home's Documents) keeps that
// name: the real layer would resolve the descriptor's link to the folder's path, and the journal beside the file
// would then be made and removed wherever that path leads by then.
bool throughHeldFolder(const char* name) {
  constexpr std::string_view prefix = "/proc/self/fd/";
  const std::string_view path(name ? name : "");
  if (path.substr(0, prefix.size()) != prefix) return false;
  // "/proc/self/fd/7/Kelvo.db" passes. "/proc/self/fd/7" has nothing after the number,
  // "/proc/self/fd//x" has no number, and "/proc/self/fd/7/../x" could climb out of the folder, so
  // these give false.
  const std::size_t digits = path.find_first_not_of("0123456789", prefix.size());
  return digits != prefix.size() && digits != std::string_view::npos && path[digits] == '/' &&
         path.find("/..", digits) == std::string_view::npos;
}

int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  // Nor is a link (or anything else not a regular file) standing in the file's own place resolved: opened as
  // named, it is refused as what it is rather than the file it names being used.
  bool asNamed = throughHeldFolder(name);
  try {
    // Only an absolute path can be kept as it is; a relative one still needs the real layer to
    // complete it.
    asNamed =
        asNamed || (name && name[0] == '/' && !ns::namesDescriptor(name) && !ns::notUsableAsRegularFile(name).empty());
  } catch (...) {
    return SQLITE_NOMEM;
  }
  if (asNamed) {
    const std::size_t size = std::strlen(name);
    // The extra byte is the closing zero: a name of 511 characters needs n to be at least 512. A
    // longer name fails instead of being cut to another path.
    if (size + 1 > static_cast<std::size_t>(n)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, size + 1);
    return SQLITE_OK;
  }
  return gReal->xFullPathname(gReal, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return gReal->xDlOpen(gReal, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { gReal->xDlError(gReal, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return gReal->xDlSym(gReal, h, sym); }
void xDlClose(sqlite3_vfs*, void* h) { gReal->xDlClose(gReal, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return gReal->xRandomness(gReal, n, out); }
int xSleep(sqlite3_vfs*, int us) { return gReal->xSleep(gReal, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) { return gReal->xGetLastError(gReal, n, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gReal->xCurrentTimeInt64(gReal, out); }

}  // namespace

std::string takeDatabaseFileRefusal() {
  const std::lock_guard<std::mutex> lock(gRefusalMutex);
  std::string refusal;
  // Swapping under the lock hands out the text and empties gRefusal in one step, so a reason is
  // given once.
  refusal.swap(gRefusal);
  return refusal;
}

void installFaultableDatabaseFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Looked up before registering, since afterwards the default would be this layer and it would
    // forward to itself.
    gReal = sqlite3_vfs_find(nullptr);
    // call_once still counts this as done, so later calls do not try again.
    if (!gReal) return;
    gVFS = sqlite3_vfs{};
    // Capped at 2 because version 3 adds system-call methods that this layer does not fill in.
    gVFS.iVersion = gReal->iVersion < 2 ? gReal->iVersion : 2;
    // SQLite allocates this much for each file, which makes the room behind FaultFile that real()
    // points to.
    gVFS.szOsFile = static_cast<int>(sizeof(FaultFile)) + gReal->szOsFile;
    gVFS.mxPathname = gReal->mxPathname;
    gVFS.zName = "kelvo-faultable";
    gVFS.xOpen = xOpen;
    gVFS.xDelete = xDelete;
    gVFS.xAccess = xAccess;
    gVFS.xFullPathname = xFullPathname;
    gVFS.xDlOpen = xDlOpen;
    gVFS.xDlError = xDlError;
    gVFS.xDlSym = xDlSym;
    gVFS.xDlClose = xDlClose;
    gVFS.xRandomness = xRandomness;
    gVFS.xSleep = xSleep;
    gVFS.xCurrentTime = xCurrentTime;
    gVFS.xGetLastError = xGetLastError;
    if (gVFS.iVersion >= 2) gVFS.xCurrentTimeInt64 = xCurrentTimeInt64;
    // The 1 makes it the default. SQLite keeps the pointer, not a copy, so gVFS has to outlive
    // every connection.
    sqlite3_vfs_register(&gVFS, 1);
  });
}

}  // namespace kelvo
