#pragma once
// Another program holding the home's database, as a backup or a `sqlite3` shell would: the rides that must
// outlast it start one of these beside them.

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "E2ESupport.h"

namespace kelvo::e2e {

// Seconds on the steady clock, as the holder writes them.
inline double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A child process that takes the database `afterMs` after `out` shows `line` (at once for ""; waiting at most
// a minute for it) and holds it for `holdMs`: exclusively, or with `read` in a read transaction, as a shell's
// open SELECT; it writes the moment it took it (steadySeconds) to `out` + ".locked". Returns its pid.
inline pid_t holdTheDatabaseAfter(const std::string& db, const std::string& out, const std::string& line, int holdMs,
                                  int afterMs = 0, bool read = false) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int i = 0; i < 2400 && !has(readAll(out), line); ++i) ::usleep(25000);
  ::usleep(static_cast<useconds_t>(afterMs) * 1000);
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(handle, 10000);
  if (rc == SQLITE_OK) rc = sqlite3_exec(handle, read ? "BEGIN" : "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && read) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM run", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt) == SQLITE_ROW ? SQLITE_OK : SQLITE_ERROR;
    sqlite3_finalize(stmt);
  }
  if (rc == SQLITE_OK) std::ofstream(out + ".locked") << std::to_string(steadySeconds()) << "\n";
  if (rc != SQLITE_OK) std::ofstream(out + ".failed") << sqlite3_errstr(rc) << "\n";
  ::usleep(static_cast<useconds_t>(holdMs) * 1000);
  sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(handle);
  ::_exit(rc == SQLITE_OK ? 0 : 1);
}

}  // namespace kelvo::e2e
