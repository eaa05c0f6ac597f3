// SQLStatement: the database file in place, the launch's maintenance decision
// and the upgrade loop.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AppShell.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/PausePoints.h"
#include "ns/Process.h"
#include "ns/RegularFile.h"
#include "storage/ActivityType.h"
#include "storage/RunRowCounts.h"
#include "storage/RunStateLog.h"
#include "storage/SQLFaultVFS.h"
#include "storage/SQLLockWait.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFileWork.h"
#include "storage/SQLUpgradeFuncs.h"
#include "storage/SeedDatabase.h"

namespace kelvo {

namespace {

constexpr std::int32_t kCompactionPeriod = 2147483647;

// Built after an upgrade, in this order; a failure (an index that exists) is not an error.
constexpr const char* kIndexSQL[] = {
    "CREATE INDEX idxAltitudeRunIDSequenceID ON altitude (runID, sequenceID)",
    "CREATE INDEX idxAltitudeRunIDTimeOffset ON altitude (runID, timeOffset)",
    "CREATE INDEX idxCoordinateRunIDSequenceID ON coordinate (runID, sequenceID)",
    "CREATE INDEX idxCoordinateRunIDTimeOffset ON coordinate (runID, timeOffset)",
    "CREATE INDEX idxStopDetectionRunIDSequenceID ON stopDetection (runID, sequenceID)",
    "CREATE INDEX idxStopDetectionRunIDTimeOffset ON stopDetection (runID, timeOffset)",
    "CREATE INDEX idxLocationBlobRunIDBlobID ON locationBlob (runID, blobID)",
    "CREATE INDEX idxRouteName ON route (name)",
    "CREATE INDEX idxRunRunTime ON run (runTime)",
    "CREATE INDEX idxRunStartTime ON run (startTime)",
    "CREATE INDEX idxRunRouteID ON run (routeID)",
    "CREATE INDEX idxRunStateRunIDTimeOffset ON runState (runID, timeOffset)",
};

// Indexes a file of the current version may have been written without (they came later than its format):
// made at launch when missing. Nothing else tells a file with them from one without, so a file either way
// opens in every release of this version.
constexpr const char* kLaterIndexes[][2] = {
    {"idxRunRouteID", "CREATE INDEX IF NOT EXISTS idxRunRouteID ON run (routeID)"},
    {"idxRunStateRunIDTimeOffset",
     "CREATE INDEX IF NOT EXISTS idxRunStateRunIDTimeOffset ON runState (runID, timeOffset)"},
};

bool anythingAtPath(const std::string& path) {
  std::error_code ec;
  // A dangling link counts: the user's file is never replaced by the seed.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Moves the finished seed into place without ever replacing a file that appeared meanwhile
// (somebody else's file there now is used).
bool moveIntoPlaceIfAbsent(const std::string& from, const std::string& to, std::string* error) {
  ns::Error moveError;
  if (ns::FileManager::defaultManager().moveItemAtPath_toPathIfAbsent(from, to, nullptr, &moveError)) return true;
  *error = moveError.localizedDescription;
  return false;
}

// Puts a fresh seed at `path`; false with *error when it cannot.
bool placeSeedDatabase(const std::string& path, std::string* error) {
  std::string folder = ns::FileManager::documentsDirectory();
  ns::Error fmError;
  if (!ns::FileManager::defaultManager().fileExistsAtPath(folder) &&
      !ns::FileManager::defaultManager().createDirectoryAtPath(folder, true, &fmError)) {
    *error = fmError.localizedDescription.empty() ? "cannot create " + folder : fmError.localizedDescription;
    return false;
  }
  // Built beside the destination, so a crash half-way leaves no partial Kelvo.db behind.
  std::string temporary = path + ns::format(".seed-%d", ns::Process::processIdentifier());
  for (const std::string& left : {temporary, temporary + "-journal"})
    if (anythingAtPath(left)) ns::FileManager::defaultManager().removeItemAtPath(left);
  if (!createSeedDatabaseAtPath(temporary, error)) return false;
  return moveIntoPlaceIfAbsent(temporary, path, error);
}

std::int32_t readDatabaseVersion() {
  SQLStatement stmt("SELECT dbVersion FROM kelvo WHERE key=1");
  stmt.step();
  return stmt.columnInt();
}

// Nothing here reads SQLite's memory counters, and keeping them takes a global
// mutex around every allocation SQLite makes (a few per cent of a ride). Only
// honoured before SQLite starts up: the first open or VFS lookup.
void configureSQLite() {
  static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)once;
}

// The rows of a schema query on `db`, each row's columns joined by "|".
std::vector<std::string> schemaRows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        if (i) row += "|";
        row += t ? reinterpret_cast<const char*>(t) : "";
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(stmt);
  return rows;
}

// What keeps the file at `db` from being a version-140 database as the seed is:
// a table or column of the seed that is missing (or a view in a table's place),
// or a trigger or view the seed does not have. Empty when there is nothing.
std::string schemaProblem(sqlite3* db) {
  sqlite3* seed = nullptr;
  if (sqlite3_open_v2(":memory:", &seed, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(seed, SeedDatabaseSQL(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(seed);
    return "its schema cannot be compared with this release's";
  }
  std::string problem;
  const auto seedObjects = schemaRows(seed,
                                      "SELECT type, lower(name) FROM sqlite_master WHERE type IN "
                                      "('table', 'view', 'trigger') AND name NOT LIKE 'sqlite_%'");
  const auto fileObjects = schemaRows(db,
                                      "SELECT type, lower(name) FROM sqlite_master WHERE type IN "
                                      "('table', 'view', 'trigger') AND name NOT LIKE 'sqlite_%'");
  const auto has = [](const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  };
  for (const std::string& object : fileObjects) {
    if (object.rfind("table|", 0) != 0 && !has(seedObjects, object)) {
      problem = ns::format("it has the %@ \"%@\", which a database of this release has not",
                           object.substr(0, object.find('|')), object.substr(object.find('|') + 1));
      break;
    }
  }
  for (const std::string& object : seedObjects) {
    if (!problem.empty() || object.rfind("table|", 0) != 0) continue;
    const std::string table = object.substr(6);
    if (!has(fileObjects, object)) {
      problem = ns::format("it has no table \"%@\"", table);
      break;
    }
    const auto fileColumns = schemaRows(db, "SELECT lower(name) FROM pragma_table_info('" + table + "')");
    for (const std::string& column : schemaRows(seed, "SELECT lower(name) FROM pragma_table_info('" + table + "')")) {
      if (!has(fileColumns, column)) {
        problem = ns::format("its table \"%@\" has no column \"%@\"", table, column);
        break;
      }
    }
  }
  sqlite3_close(seed);
  return problem;
}

// A write that failed (a full disk) leaves SQLite's journal of the pages as they were beside the file, for
// whoever opens it next to play back: until then the file alone is damaged, and so is any copy of it (a
// backup). Reading through the connection plays it back now, which needs no new room on the disk.
void playBackJournal(sqlite3* db) {
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  if (!file || !*file) return;
  const std::string journal = std::string(file) + "-journal";
  if (!anythingAtPath(journal)) return;
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  const int rc = sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (anythingAtPath(journal)) {
    applog("SQLStatement", "the journal beside the database could not be played back (%s); the next open does it",
           sqlite3_errstr(rc));
  } else {
    applog("SQLStatement", "the database is as it was before the failed write: its journal was played back");
  }
}

// Holds the idle timer off for the life of the upgrade, also when a step raises.
class IdleTimerHold {
 public:
  IdleTimerHold() { AppShell::idleTimerDisable(); }
  ~IdleTimerHold() { AppShell::idleTimerEnable(); }
  IdleTimerHold(const IdleTimerHold&) = delete;
  IdleTimerHold& operator=(const IdleTimerHold&) = delete;
};

bool gPrivateCopy = false;

// The home's database at `path` copied into a new connection in memory; an empty seed there when there is
// no file. Another process's lock on the file is waited for as any read waits.
sqlite3* openCopyInMemory(const std::string& path, int busyTimeoutMilliseconds) {
  sqlite3* memory = nullptr;
  int rc = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK && !anythingAtPath(path)) {
    rc = sqlite3_exec(memory, SeedDatabaseSQL(), nullptr, nullptr, nullptr);
  } else if (rc == SQLITE_OK) {
    // Read-write without creating, as the application opens it: SQLite first rolls back what a writer that
    // ended left in the file, as the next opener would.
    sqlite3* file = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(file, busyTimeoutMilliseconds);
      if (sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main")) {
        rc = sqlite3_backup_step(backup, -1);
        const int finished = sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE) rc = finished;
      } else {
        rc = sqlite3_errcode(memory);
      }
    }
    sqlite3_close(file);
  }
  if (rc != SQLITE_OK) {
    sqlite3_close(memory);
    applogWithException("SQLStatement", "failed to read the database into memory, sqlite3_errmsg=\"%s\"",
                        sqlite3_errstr(rc));
  }
  return memory;
}

}  // namespace

void SQLStatement::setPrivateCopy(bool on) { gPrivateCopy = on; }

void SQLStatement::openDatabase() {
  configureSQLite();
  installFaultableDatabaseFiles();
  std::string path = databasePathToOpen();
  if (gPrivateCopy) {
    sqlite3* db = openCopyInMemory(path, static_cast<int>(lockWaitBound() * 1000));
    watchTables(db);
    gSQL = db;
    return;
  }
  if (!anythingAtPath(path)) {
    std::string error;
    if (!placeSeedDatabase(path, &error)) {
      applogWithException("SQLStatement", "failed to copy database file, error=\"%@\"", error);
    }
  }
  openDatabaseFile(path);
}

void SQLStatement::openDatabaseFile(const std::string& path) {
  configureSQLite();
  installFaultableDatabaseFiles();
  sqlite3* db = nullptr;
  // No CREATE flag: the file is in place by now, and an empty stand-in must not appear.
  // No connection mutex: statements run on the main thread only, and SQLite would
  // otherwise lock and unlock it around every call (several per cent of a ride).
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    // What stands there instead of a file (a FIFO, a folder, a link) is said as what it is, not as SQLite's
    // number.
    if (const std::string refusal = takeDatabaseFileRefusal(); !refusal.empty()) {
      applog("SQLStatement", "failed to open database: %@", refusal);
      throw Exception(kNotAFile, "the database cannot be used: " + refusal);
    }
    if (const std::string why = ns::readProblem(path); !why.empty()) {
      // One this user may not read (another user's) is said in plain words, naming it.
      if (const std::string who = ns::accessProblem(path, false); !who.empty()) {
        const std::string plain = ns::format("%@ cannot be read: %@", ns::pathThroughDescriptor(path), who);
        applog("SQLStatement", "failed to open database: %@", plain);
        throw Exception(kNotAFile, plain);
      }
      applogWithException("SQLStatement", "failed to open database: %@", why);
    }
    applogWithException("SQLStatement", "failed to open database, sqlite3_errcode=%d", rc);
  }
  // A journal beside it that this user may not read or write is left as it is, for its owner, and said: SQLite would
  // find it hot and could not play it back, or would remove it half read.
  if (const std::string refusal = SQLJournalRefusal(path); !refusal.empty()) {
    sqlite3_close(db);
    applog("SQLStatement", "failed to open database: %@", refusal);
    throw Exception(kNotAFile, refusal);
  }
  // Another process may be reading or writing beside this one (the home's lock lets readers in).
  waitOnLocks(db);
  watchTables(db);
  gSQL = db;
}

void SQLStatement::moveAllTableGenerations() {
  for (std::uint64_t& generation : tableGenerations_) ++generation;
  ++runTableGenerationApart_;
}

void SQLStatement::setRunRowApart(std::int64_t rowID) {
  if (rowID == runRowApart_) return;
  runRowApart_ = rowID;
  ++runTableGenerationApart_;
}

void SQLStatement::watchTables(sqlite3* db) {
  moveAllTableGenerations();
  sqlite3_update_hook(
      db,
      [](void*, int, const char* database, const char* table, sqlite3_int64 rowID) {
        // Called for every row written: the first letter sorts most tables out.
        if (hookSilenced_) return;
        WatchedTable watched;
        if (table[0] == 'r' && std::strcmp(table, "run") == 0) {
          watched = kRunTable;
        } else if (table[0] == 'r' && std::strcmp(table, "runState") == 0) {
          watched = kRunStateTable;
        } else if (table[0] == 'c' && std::strcmp(table, "coordinate") == 0) {
          watched = kCoordinateTable;
        } else if (table[0] == 'a' && std::strcmp(table, "altitude") == 0) {
          watched = kAltitudeTable;
        } else if (table[0] == 's' && std::strcmp(table, "stopDetection") == 0) {
          watched = kStopDetectionTable;
        } else {
          return;
        }
        if (std::strcmp(database, "main") != 0) return;
        ++tableGenerations_[watched];
        if (watched == kRunTable && rowID != runRowApart_) ++runTableGenerationApart_;
      },
      nullptr);
  // A rolled-back transaction takes back rows the hook saw written.
  sqlite3_rollback_hook(
      db, [](void*) { moveAllTableGenerations(); }, nullptr);
}

void SQLStatement::closeDatabase() {
  if (!gSQL) return;
  releaseKeptStatements();
  ++discardedChanges_;
  moveAllTableGenerations();
  RunRowCounts::forget(-1);
  RunStateLog::stateWritten(-1);
  playBackJournal(gSQL);
  if (sqlite3_close(gSQL) != SQLITE_OK) {
    applogWithException("SQLStatement", "database close failed, sqlite3_errmsg=\"%s\"", sqlite3_errmsg(gSQL));
  }
  gSQL = nullptr;
}

bool SQLStatement::checkDatabaseFile(const std::string& path, std::string* problem) {
  configureSQLite();
  installFaultableDatabaseFiles();
  sqlite3* db = nullptr;
  std::string found;
  // A file the command was given is looked at as it was opened when the command began.
  if (sqlite3_open_v2(ns::heldInputPath(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    found = ns::format("cannot open it: %s", db ? sqlite3_errmsg(db) : "out of memory");
  } else {
    sqlite3_busy_timeout(db, static_cast<int>(lockWaitBound() * 1000));
    // Only the first problem is reported.
    auto firstText = [db](const char* sql, std::string* text) {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
      bool row = rc == SQLITE_ROW;
      if (row) {
        const unsigned char* t = sqlite3_column_text(stmt, 0);
        *text = t ? reinterpret_cast<const char*>(t) : "";
      } else {
        *text = sqlite3_errmsg(db);
      }
      sqlite3_finalize(stmt);
      return row;
    };
    std::string text;
    const bool read = firstText("PRAGMA quick_check", &text);
    const int code = sqlite3_errcode(db) & 0xff;
    if (!read && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) {
      // A sound file another program holds is not called damaged: it is said to be held.
      found = ns::format(
          "it is locked by another program (a backup or a database shell, say) for longer than kelvo waits "
          "(%g s); try again once it is free",
          lockWaitBound());
    } else if (!read) {
      found = ns::format("it is not a database (%@)", text);
    } else if (text != "ok") {
      found = ns::format("it is damaged (%@)", text);
    } else if (!firstText("SELECT dbVersion FROM kelvo WHERE key=1", &text)) {
      found = "it holds no database version (not a database of this application)";
    } else if (std::atoi(text.c_str()) == kSQLCurrentDatabaseVersion) {
      // Older files gain their tables and columns in the upgrade and are looked at again after it.
      found = schemaProblem(db);
    }
  }
  sqlite3_close(db);
  if (found.empty()) return true;
  if (problem) *problem = found;
  return false;
}

std::int32_t SQLStatement::getAppLaunchCount() {
  if (!column_inTable("appLaunchCount", "kelvo")) return 1;
  SQLStatement stmt("SELECT appLaunchCount FROM kelvo WHERE key=1");
  stmt.step();
  std::int32_t count = stmt.columnInt();
  return count == 0 ? 1 : count;
}

std::int32_t SQLStatement::databaseMaintenanceRequired() {
  std::int32_t version = readDatabaseVersion();
  if (version < kSQLCurrentDatabaseVersion) return 1;
  if (version > kSQLCurrentDatabaseVersion) return 2;
  return getAppLaunchCount() % kCompactionPeriod == 0 ? 3 : 0;
}

void SQLStatement::addLaterIndexes() {
  if (!gSQL) return;
  for (const auto& [name, sql] : kLaterIndexes) {
    sqlite3_stmt* stmt = nullptr;
    bool present = false;
    if (sqlite3_prepare_v2(gSQL, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
      present = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    if (present) continue;
    // Only a speed-up: a file that cannot take it now (a full disk, another process's lock) is used without it.
    if (sqlite3_exec(gSQL, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
      applog("SQLStatement addLaterIndexes", "index %s made", name);
    } else {
      applog("SQLStatement addLaterIndexes", "index %s not made, sqlite3_errmsg=\"%s\"", name, sqlite3_errmsg(gSQL));
    }
  }
}

void SQLStatement::databaseMaintenance() {
  upgradeDatabase();
  addLaterIndexes();
  if (getAppLaunchCount() % kCompactionPeriod == 0) vacuum();
}

void SQLStatement::upgradeDatabase() {
  IdleTimerHold hold;
  // An upgrade is whole or not at all: on a full disk it fails, rather than going on without its writes.
  struct WritesMatter {
    bool skipping = skipWritesOnFullDisk();
    WritesMatter() { setSkipWritesOnFullDisk(false); }
    ~WritesMatter() { setSkipWritesOnFullDisk(skipping); }
    WritesMatter(const WritesMatter&) = delete;
    WritesMatter& operator=(const WritesMatter&) = delete;
  } writesMatter;
  // What an earlier upgrade of this file owes beside it, before anything else reads those files.
  SQLUpgradeFinishOwedFileWork();
  std::int32_t version = readDatabaseVersion();
  if (version == kSQLCurrentDatabaseVersion) return;
  if (version < 1 || version > kSQLCurrentDatabaseVersion) {
    applogWithException("SQLStatement upgradeDatabase", "no upgradeFunc found to upgrade version %d database", version);
  }
  // A step not written yet is found before anything is changed.
  for (std::int32_t v = version; v < kSQLCurrentDatabaseVersion; ++v) {
    if (!gSQLUpgradeFuncs[v - 1]) {
      applogWithException("SQLStatement upgradeDatabase", "no upgradeFunc found to upgrade version %d database", v);
    }
  }

  SQLUpgradeDiscardAfterCommitWork();
  beginTransaction();
  try {
    for (std::int32_t v = version; v < kSQLCurrentDatabaseVersion; ++v) {
      if (!gSQLUpgradeFuncs[v - 1](v, v + 1)) {
        rollback();
        applogWithException("SQLStatement upgradeDatabase", "failed to upgrade database from version %d to version %d",
                            v, v + 1);
      }
      // One line per step, so a launch can show what it did.
      applog("SQLStatement upgradeDatabase", "step %d %s: version %d to version %d", v, SQLUpgradeFuncName(v), v,
             v + 1);
      ns::PausePoints::reach("upgrade-step");
    }
    if (gResetActivityTypes) ActivityType::resetActivityTypes();
    for (const char* sql : kIndexSQL) sqlite3_exec(gSQL, sql, nullptr, nullptr, nullptr);
    {
      SQLStatement stmt("UPDATE kelvo SET dbVersion=? WHERE key=1");
      stmt.bindInt(kSQLCurrentDatabaseVersion);
      stmt.step();
    }
    SQLUpgradeOweFileWork(kSQLCurrentDatabaseVersion);
    commit();
  } catch (...) {
    SQLUpgradeDiscardAfterCommitWork();
    // A raising statement would otherwise leave the transaction open, and a later
    // commit on this connection could write half an upgrade: undo it now, so the
    // file stays at its old version with none of the steps applied.
    if (gSQL && !sqlite3_get_autocommit(gSQL)) sqlite3_exec(gSQL, "ROLLBACK", nullptr, nullptr, nullptr);
    // A failed write's rollback may be left to the journal: the file is the old one before this returns.
    playBackJournal(gSQL);
    throw;
  }
  SQLUpgradeRunAfterCommitWork();
}

}  // namespace kelvo
