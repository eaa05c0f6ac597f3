#pragma once
// SQLStatement: the only code that talks to SQLite. The class side owns the one
// process-wide connection (gSQL), plain execution, nested transactions, the UTC
// date text of every timestamp column and the registry of live statements; an
// object wraps one prepared statement whose bind and column calls advance their
// positions by themselves, so callers bind and read in the order of the SQL text.
//
// Every failure to prepare, bind, step or reset is fatal: it is logged and raised
// as kelvo::Exception (applogWithException) and does not return to the caller.
//
// Ownership: a statement belongs to whoever made it (usually a unique_ptr in a
// …Globals singleton). The registry holds raw pointers only; at classRelease the
// statements still alive have their SQLite handles finalised so the connection
// can close, and their owners may destroy them later without harm.
//
// Main thread only; nothing here is locked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Applog.h"
#include "ns/Date.h"
#include "ns/Format.h"
#include "ns/TimeZone.h"
#include "ns/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kelvo {

// The connection; null before openDatabase and after closeDatabase.
extern sqlite3* gSQL;
// Set once classRelease has run; other classes skip database work after it.
extern bool gSQLReleaseCalled;

inline constexpr const char* gSQLDateFormat = "yyyy-MM-dd HH:mm:ss.SSS";
inline constexpr std::int32_t kSQLCurrentDatabaseVersion = 140;
inline constexpr const char* kSQLDatabaseFileName = "Kelvo.db";
// How long a statement waits on another process's lock before it fails.
inline constexpr int kSQLBusyTimeoutMilliseconds = 5000;

class SQLStatement;

// A registry entry: does not own the statement it points to.
struct SQLStatementWrapper {
  SQLStatement* statement = nullptr;
};

class SQLStatement {
 public:
  // Prepares the whole text. Text holding more than one statement is refused
  // (SQLite would silently run only the first); a trailing ";", white space and
  // comments are fine. Raises on failure.
  explicit SQLStatement(const char* sql);
  ~SQLStatement();
  SQLStatement(const SQLStatement&) = delete;
  SQLStatement& operator=(const SQLStatement&) = delete;

  const std::string& sqlText() const { return sqlText_; }
  sqlite3_stmt* sqlite3Stmt() const { return sqlite3Stmt_; }
  std::int32_t bindIndex() const { return bindIndex_; }
  std::int32_t columnIndex() const { return columnIndex_; }
  // "k<n>", n counting the statements made; empty before classInit.
  std::string dictKey() const { return dictKeyNumber_ ? "k" + std::to_string(dictKeyNumber_) : std::string(); }
  bool active() const { return active_; }

  // Each bind works at bindIndex and then advances it, accepted or not; each
  // returns the SQLite result code. Text and blobs are bound as transient copies.
  int bindBOOL(bool value);
  int bindInt(std::int32_t value);
  int bindDouble(double value);
  int bindDefaultTimeZone();
  int bindNSDate(std::optional<ns::Date> date);         // nullopt binds NULL
  int bindNSString(const std::string& s);               // never NULL: nil is ""
  int bindText(const char* text);                       // nullptr binds NULL
  int bindNSData(const std::optional<ns::Data>& data);  // nullopt binds NULL; empty data an empty blob
  // The same for `size` bytes at `bytes` (SQLite takes its own copy), with no ns::Data made for them.
  int bindBytes(const std::uint8_t* bytes, std::size_t size);
  // The same without SQLite's copy: the bytes are read where they are by the
  // next step, so they must stay as they are until then. The next reset
  // drops the binding (it binds NULL there), so no later step reads them.
  int bindBytesInPlace(const std::uint8_t* bytes, std::size_t size);
  // XML property-list text; a null value, or one that does not serialize, binds "".
  int bindNSDictionary(const ns::Value& dict);

  // SQLITE_OK, SQLITE_ROW and SQLITE_DONE are normal; anything else raises.
  int step();

  // Each read works at columnIndex and then advances it. Without a current row
  // (after DONE, before the first step, past the last column) reads give 0 / empty / nullopt.
  bool columnBOOL();
  std::int32_t columnInt();
  double columnDouble();
  std::optional<ns::TimeZone> columnNSTimeZone();
  std::optional<ns::Date> columnNSDate();
  std::string columnNSString();
  // The column's zero-terminated UTF-8 text, valid until the next step, reset or
  // destruction; nullptr for NULL.
  const char* columnText();
  ns::Data columnNSData();
  // nullopt (with a log line) when the text does not parse, NULL and "" included.
  std::optional<ns::Value> columnNSDictionary();
  void columnSkip() { ++columnIndex_; }

  // Bound values survive a reset: a placeholder keeps its value until bound again.
  int reset();

  // The statement's failure report; never returns.
  template <class... Args>
  [[noreturn]] void logWithException(const char* fmt, const Args&... args) const {
    failWith(ns::format(fmt, args...));
  }

  // ---- class side ----
  static void classInit();
  // classInit on the database file at `path`, which must be there, instead of the home's: a file is upgraded
  // beside the home before it becomes the home's database, and the home's own file is left alone meanwhile.
  static void classInitWithFile(const std::string& path);
  static void classRelease();
  static bool classReleaseCalled() { return gSQLReleaseCalled; }

  static void openDatabase();
  static void openDatabaseFile(const std::string& path);
  // For a process that leaves the home's database as it found it (`kelvo demo`): from now on openDatabase
  // opens a copy in memory of the home's file, read whole when it opens (a seed when there is no file).
  // What the process writes stays in that copy and is gone with it, however the process ends; the file
  // is only read, and no journal is made beside it.
  static void setPrivateCopy(bool on);
  static void closeDatabase();
  // Finalises the prepared statements kept for reuse (closeDatabase does it first).
  static void releaseKeptStatements();
  // <Documents>/Kelvo.db
  static std::string databasePath();
  // The same file as it is opened: through the Documents a command holds (FileManager::documentsDirectoryInUse),
  // so the file and the journal SQLite makes beside it stay in the home's own folder, wherever its path leads.
  static std::string databasePathToOpen();

  static int executeWithSQL(const char* sql);
  template <class... Args>
  static int executeWithSQLFormat(const char* fmt, const Args&... args) {
    std::string sql = ns::format(fmt, args...);
    return executeWithSQL(sql.c_str());
  }

  // Only the outermost begin and its matching commit reach SQLite. A commit
  // without a begin does nothing. Rollback leaves the depth as it is.
  static int beginTransaction();
  static int commit();
  static int rollback();
  static std::int32_t transactionDepth();
  // Transactions committed by this process so far: a caller whose commit() threw tells by it whether the
  // transaction was stored (and what failed was afterCommit's work) or not.
  static std::int64_t commitCount();
  // Work outside the database that tells of what the open transaction writes
  // (a calendar event, a queued upload): done at once when no transaction is
  // open, else in the order given once the outermost one has committed; dropped
  // when it rolls back, so nothing outside speaks of rows the database never kept.
  // Work that fails does not keep the rest from being done; the first failure is
  // raised after it.
  static void afterCommit(std::function<void()> work);
  // Moves on with every row this connection changes, every rollback and every
  // reopening: an unchanged value means nothing stored has changed in between.
  static std::int64_t changeCount();
  // Moves on with every row of the run table this connection writes, every
  // rollback and every reopening: values kept from a run row stay true while it
  // stands still.
  static std::uint64_t runTableGeneration() { return tableGenerations_[kRunTable]; }
  // The same but for the writes of the one run row set apart (the live ride's, saved again and again): values
  // kept from the other run rows stay true while it stands still. Setting another row apart moves it on, as
  // the writes of the row set apart before were not counted; -1 sets none apart.
  static std::uint64_t runTableGenerationApart() { return runTableGenerationApart_; }
  static std::int64_t runRowApart() { return runRowApart_; }
  static void setRunRowApart(std::int64_t rowID);
  // While one lives, the rows written move no generation: for a column no kept read rests on (a ride's calendar
  // event ID), so that writing it ride after ride does not have every ranking read again at each ride.
  class GenerationsStill {
   public:
    GenerationsStill() : before_(hookSilenced_) { hookSilenced_ = true; }
    ~GenerationsStill() { hookSilenced_ = before_; }
    GenerationsStill(const GenerationsStill&) = delete;
    GenerationsStill& operator=(const GenerationsStill&) = delete;

   private:
    bool before_;
  };
  // The same for the tables the live ride's series are read from.
  enum WatchedTable {
    kRunTable = 0,
    kCoordinateTable,
    kAltitudeTable,
    kRunStateTable,
    kStopDetectionTable,
    kWatchedTables
  };
  static std::uint64_t tableGeneration(WatchedTable table) { return tableGenerations_[table]; }
  static int vacuum();

  // For a command that only reads: a write the disk has no room for (SQLITE_FULL, the
  // statement or its commit) is left out instead of raising. The transaction it was part of
  // is rolled back, a log line names it, and the statement answers SQLITE_DONE, so a launch
  // whose own writes (the launch count) cannot be made still serves the reads; what is
  // stored stays as it was. Reads that fail still raise.
  static void setSkipWritesOnFullDisk(bool on);
  static bool skipWritesOnFullDisk();
  // Writes left out so far.
  static std::int32_t skippedFullDiskWrites();

  // What a raised failure of the database comes to for the person who asked; notAFile (a database,
  // journal or WAL file that is a link, a FIFO or a folder) says which file and what it is in its reason.
  enum class FailureKind { other, diskFull, locked, damaged, notAFile };
  static constexpr const char* kNotAFile = "SQLStatement file";
  static FailureKind failureKind(const Exception& e);

  // Low 32 bits of the connection's last inserted row ID.
  static std::int32_t lastInsertRowID();
  // Whether "SELECT column FROM table" prepares; silent (no log, no raise).
  static bool column_inTable(const char* column, const char* table);
  static std::int64_t databaseSize();

  static std::string sqlUTCDateNSStringFromNSDate(ns::Date date);
  static std::string sqlUTCDateCStringFromNSDate(ns::Date date);
  static std::optional<ns::Date> nsDateFromUTCSqlDate(const char* text);

  // Database file maintenance (SQLStatement+Database.cpp).
  static std::int32_t getAppLaunchCount();
  // 0 nothing to do, 1 upgrade needed, 2 file of a newer release, 3 compaction due.
  static std::int32_t databaseMaintenanceRequired();
  static void databaseMaintenance();
  static void upgradeDatabase();
  // Makes the indexes that came after the current version's format where the file lacks them (part of
  // databaseMaintenance); one that cannot be made now is left for the next launch.
  static void addLaterIndexes();
  // Whether the file at `path` is a sound database of this application (a
  // quick check of every page, a readable version row, and at the current
  // version every table and column of the seed, with no trigger or view the
  // seed lacks), opened read-only on a connection of its own; false with
  // *problem when it is not.
  static bool checkDatabaseFile(const std::string& path, std::string* problem);

  // Development aids.
  static void dumpStatements();
  static void populateWithRunsStartingOn_runsPerDay_numberOfDays(const std::string& startDate, std::int32_t runsPerDay,
                                                                 std::int32_t numberOfDays);

  // Number of statements alive in the registry (shutdown bookkeeping, tests).
  static std::size_t registeredStatementCount();

  // A live ride's saves. While on, nothing waits on another process's lock: a
  // write outside a transaction that finds the database busy or locked is kept
  // in memory with its values (its step answers SQLITE_DONE), and the kept
  // writes go in, in order and in one transaction, before the next write; a
  // commit that finds readers in the way keeps its transaction open and is
  // tried again at the next write. Turning it off tries once more to store
  // what is kept, and raises when that fails.
  static void setKeepBusyWrites(bool on);
  // How long a statement of a command other than a ride waits on another process's lock:
  // kSQLBusyTimeoutMilliseconds, or KELVO_BUSY_TIMEOUT_MS.
  static int busyTimeoutMilliseconds();
  // How long a ride waits on another process's lock: 300 s, or KELVO_RIDE_BUSY_LIMIT (seconds).
  static double rideLockWaitLimit();
  // Every wait of this process's database on another process's lock ends this many seconds after the lock
  // was first found and not found free since (heldAge), however many statements wait on it in between: a
  // ride's command sets rideLockWaitLimit() before it opens the database; the others wait
  // busyTimeoutMilliseconds().
  static void setLockWaitBound(double seconds);
  static double lockWaitBound();
  // From now on statements do not wait for another process's lock: for a command that ends because another
  // process holds the database, so that its last work fails at once instead of waiting again.
  static void stopWaitingForLocks();
  static bool keepBusyWrites();
  // While keeping: whether statements may wait on a lock after all, within the bound (not at first; a
  // ride's end, when nothing else is due, may wait).
  static void setKeptWritesWait(bool wait);
  // Tries to store what is kept, without waiting; true when nothing is kept any more.
  static bool writeKeptWrites();
  // Writes kept and not stored yet (a transaction waiting to commit counts as one).
  static std::size_t keptWriteCount();
  // Seconds since another process was first found holding the database (a wait on its lock; while keeping,
  // a write kept, a read put off, a held transaction that could not begin, checkHeld), and not found free
  // since; 0 while it is free. It stays as it was when the keeping ends.
  static double heldAge();
  // While keeping, outside a transaction: stores what is kept if it can, and otherwise asks the database
  // file whether another connection holds it for writing, without taking a lock; true when the database is
  // held. A lock is so noticed when it begins, not only at the next write.
  static bool checkHeld();

 private:
  // Rollbacks and reopenings so far: changes the connection's count no longer covers.
  static inline std::int64_t discardedChanges_ = 0;
  static inline std::uint64_t tableGenerations_[kWatchedTables] = {};
  static inline std::uint64_t runTableGenerationApart_ = 0;
  static inline std::int64_t runRowApart_ = -1;
  // While kept writes go in: their rows moved the generations when they were kept.
  static inline bool hookSilenced_ = false;
  // A kept write's row counts as written now, for the readers of what this connection writes. `runID`: the
  // run row it writes, when the statement names it; -1 when not known.
  static void keptWriteCounted(const std::string& sql, std::int64_t runID = -1);
  static void watchTables(sqlite3* db);
  // Has `db` wait on another process's lock as lockWaitBound() says.
  static void waitOnLocks(sqlite3* db);
  // A write the update hook may not see, a rollback or a reopening: any table may have changed.
  static void moveAllTableGenerations();
  [[noreturn]] void failWith(const std::string& message) const;
  bool hasColumn() const;
  // Finalises the handle and forgets the registry (classRelease of a live statement).
  void detach();

  void registerStatement();
  // The values bound, remembered while busy writes are kept (a kept write is
  // stepped later on a statement of its own).
  struct BoundValues;
  void rememberBound(std::int32_t index, int type, std::int64_t i, double d, const void* bytes, std::size_t size);
  bool keepThisWrite();

  std::string sqlText_;
  sqlite3_stmt* sqlite3Stmt_ = nullptr;
  std::int32_t bindIndex_ = 1;
  std::int32_t columnIndex_ = 0;
  std::int32_t dictKeyNumber_ = 0;
  bool active_ = false;
  bool hasRow_ = false;                // the last step returned a row
  std::uint64_t inPlaceBindings_ = 0;  // bit i-1: placeholder i is bound in place
  std::unique_ptr<BoundValues> bound_;
};

}  // namespace kelvo
