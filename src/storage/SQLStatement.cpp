#include "storage/SQLStatement.h"

#include <sqlite3.h>

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Units.h"
#include "ns/Clock.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"
#include "ns/Thread.h"
#include "storage/Route.h"
#include "storage/RunRowCounts.h"
#include "storage/RunStateLog.h"
#include "storage/SQLFaultVFS.h"
#include "storage/SQLHeldTransaction.h"
#include "storage/SQLLockWait.h"
#include "storage/SQLTransaction.h"
#include "xml/PropertyList.h"

namespace kelvo {

sqlite3* gSQL = nullptr;
bool gSQLReleaseCalled = false;

namespace {

struct SQLGlobals {
  ns::DateFormatter utcDateFormatter;
  // Kept from classInit on: a later change of the device's zone does not follow.
  ns::TimeZone defaultTimeZone;
  ns::TimeZone utcTimeZone;
  // Keyed by the number of the statement's "k<n>" key: in creation order, and
  // no key text made for every statement.
  std::map<std::int32_t, SQLStatementWrapper> registry;
  std::int32_t keyCounter = 1;
  std::int32_t transactionDepth = 0;
  // afterCommit's work waiting for the open transaction.
  std::vector<std::function<void()>> afterCommit;
};

std::unique_ptr<SQLGlobals> gSQLGlobals;
std::int64_t gCommitCount = 0;

void dropAfterCommit() {
  if (gSQLGlobals) gSQLGlobals->afterCommit.clear();
}

// The transaction has committed: what waited for it is done.
void runAfterCommit() {
  if (!gSQLGlobals || gSQLGlobals->afterCommit.empty()) return;
  const std::vector<std::function<void()>> work = std::exchange(gSQLGlobals->afterCommit, {});
  std::exception_ptr failure;
  for (const std::function<void()>& w : work) {
    try {
      w();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Prepared statements whose object went away, kept reset for the next object
// of the same text: compiling SQL costs more than most of the statements it
// makes. Bounded (oldest out first), tied to the connection they were prepared
// on, and finalised before that connection closes.
class StatementPool {
 public:
  sqlite3_stmt* take(const std::string& sql) {
    auto it = byText_.find(sql);
    if (it == byText_.end() || !it->second.stmt) return nullptr;
    // The text's slot stays, empty while its statement is in use, so that
    // handing the statement back allocates nothing.
    sqlite3_stmt* stmt = std::exchange(it->second.stmt, nullptr);
    if (sqlite3_db_handle(stmt) == gSQL) return stmt;
    sqlite3_finalize(stmt);
    byText_.erase(it);
    return nullptr;
  }
  void give(const std::string& sql, sqlite3_stmt* stmt) {
    if (!gSQL || sqlite3_db_handle(stmt) != gSQL || sqlite3_reset(stmt) != SQLITE_OK ||
        sqlite3_clear_bindings(stmt) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return;
    }
    auto it = byText_.find(sql);
    if (it != byText_.end()) {
      // One kept per text is enough: a text in use twice at once is rare.
      if (it->second.stmt) {
        sqlite3_finalize(stmt);
        return;
      }
      it->second = {stmt, ++clock_};
      return;
    }
    if (byText_.size() >= kMaxKept) {
      // The least recently given back goes.
      auto oldest = std::min_element(byText_.begin(), byText_.end(),
                                     [](const auto& a, const auto& b) { return a.second.given < b.second.given; });
      if (oldest->second.stmt) sqlite3_finalize(oldest->second.stmt);
      byText_.erase(oldest);
    }
    byText_.emplace(sql, Kept{stmt, ++clock_});
  }
  void clear() {
    for (auto& [sql, kept] : byText_)
      if (kept.stmt) sqlite3_finalize(kept.stmt);
    byText_.clear();
  }

 private:
  static constexpr std::size_t kMaxKept = 256;
  struct Kept {
    sqlite3_stmt* stmt = nullptr;  // null while the text's statement is in use
    std::uint64_t given = 0;       // when it was last given back
  };
  std::unordered_map<std::string, Kept> byText_;
  std::uint64_t clock_ = 0;
};

StatementPool& statementPool() {
  // Never destroyed: statements may outlive static destruction order.
  static StatementPool* pool = new StatementPool();
  return *pool;
}

ns::DateFormatter makeUTCDateFormatter() {
  ns::DateFormatter f;
  f.setLocale(gUSLocale ? *gUSLocale : ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setDateFormat(gSQLDateFormat);
  f.setTimeZone(ns::TimeZone::UTC());
  return f;
}

// The dates are also wanted by tools that run without classInit.
ns::DateFormatter& utcDateFormatter() {
  if (gSQLGlobals) return gSQLGlobals->utcDateFormatter;
  static ns::DateFormatter fallback = makeUTCDateFormatter();
  return fallback;
}

// Writes of a live ride kept while another process holds the database (setKeepBusyWrites).
struct KeptValue {
  int type = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL; 0 never bound
  std::int64_t i = 0;
  double d = 0;
  std::string bytes;
};
struct KeptWrite {
  std::string sql;
  std::vector<KeptValue> values;
};
struct KeepState {
  bool on = false;
  std::deque<KeptWrite> writes;  // not in the database yet, oldest first
  bool commitPending = false;    // a transaction of ours whose COMMIT found the database busy
  // Monotonic seconds since another process was first found holding the database (a write kept, a read put
  // off, a held transaction refused, a look at the file's locks), and not found free since; 0 while free.
  double since = 0;
};
KeepState& keepState() {
  static KeepState state;
  return state;
}
bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// setSkipWritesOnFullDisk.
struct FullDiskSkip {
  bool on = false;
  std::int32_t skipped = 0;
  std::string readOnly;  // why the file refused a write as read-only, when one was left out so
};
FullDiskSkip& fullDiskSkip() {
  static FullDiskSkip state;
  return state;
}
// Another process holds the database: from now on, unless it was held already.
void noteHeld() {
  if (keepState().since == 0) keepState().since = std::max(ns::Clock::monotonicSeconds(), 1e-9);
}

// How the main connection waits on another process's lock (SQLStatement::setLockWaitBound).
struct LockWait {
  double bound = -1;  // seconds; below 0, busyTimeoutMilliseconds()
  bool stopped = false;
  bool keptMayWait = false;
  double waitedAtFailure = -1;  // below 0: no statement has failed on a lock
};
LockWait& lockWait() {
  static LockWait wait;
  return wait;
}

// SQLite's busy handler for the main connection: one bound from when the lock was first found, not one per
// statement, so that a command whose statements each find the lock waits no longer in all than one would.
int waitOnLock(void*, int count) {
  const LockWait& w = lockWait();
  if (w.stopped || (keepState().on && !w.keptMayWait)) return 0;
  noteHeld();
  const double left = SQLStatement::lockWaitBound() - SQLStatement::heldAge();
  if (left <= 0) return 0;
  // Soon at first, as a short lock is the common one; then a tenth of a second, which costs the other
  // program nothing.
  const double pause = std::min(left, count < 10 ? 0.005 * (count + 1) : 0.1);
  ns::sleepRealFor(pause);
  return 1;
}

const char* connectionErrorMessage() { return gSQL ? sqlite3_errmsg(gSQL) : "no database connection"; }

bool isSuccess(int rc) { return rc == SQLITE_OK; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Instance side

struct SQLStatement::BoundValues {
  std::vector<KeptValue> values;  // by placeholder position - 1
};

SQLStatement::SQLStatement(const char* sql) : sqlText_(sql ? sql : "") {
  if ((sqlite3Stmt_ = statementPool().take(sqlText_)) != nullptr) {
    // Checked when it was first prepared.
    registerStatement();
    return;
  }
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(gSQL, sqlText_.c_str(), -1, &sqlite3Stmt_, &tail);
  if (rc != SQLITE_OK || sqlite3Stmt_ == nullptr) {
    sqlite3_finalize(sqlite3Stmt_);
    sqlite3Stmt_ = nullptr;
    logWithException(rc == SQLITE_OK ? "prepare failed, no statement in the text" : "prepare failed");
  }
  // SQLite compiles only the first statement of the text; anything but white
  // space, ";" and comments after it would be silently dropped.
  while (tail && *tail) {
    sqlite3_stmt* extra = nullptr;
    const char* nextTail = nullptr;
    int extraRC = sqlite3_prepare_v2(gSQL, tail, -1, &extra, &nextTail);
    bool another = extraRC != SQLITE_OK || extra != nullptr || nextTail == tail;
    sqlite3_finalize(extra);
    if (another) {
      sqlite3_finalize(sqlite3Stmt_);
      sqlite3Stmt_ = nullptr;
      logWithException("prepare failed, the text holds more than one statement");
    }
    tail = nextTail;
  }
  registerStatement();
}

void SQLStatement::registerStatement() {
  if (gSQLGlobals) {
    dictKeyNumber_ = gSQLGlobals->keyCounter++;
    gSQLGlobals->registry.emplace_hint(gSQLGlobals->registry.end(), dictKeyNumber_, SQLStatementWrapper{this});
  }
}

SQLStatement::~SQLStatement() {
  if (sqlite3Stmt_) statementPool().give(sqlText_, sqlite3Stmt_);
  if (gSQLGlobals && dictKeyNumber_ != 0) {
    auto it = gSQLGlobals->registry.find(dictKeyNumber_);
    if (it != gSQLGlobals->registry.end() && it->second.statement == this) gSQLGlobals->registry.erase(it);
  }
}

void SQLStatement::releaseKeptStatements() { statementPool().clear(); }

void SQLStatement::detach() {
  if (sqlite3Stmt_) sqlite3_finalize(sqlite3Stmt_);
  sqlite3Stmt_ = nullptr;
  active_ = false;
  hasRow_ = false;
}

void SQLStatement::failWith(const std::string& message) const {
  // A journal that is no regular file is said as what it is, not as SQLite's "disk I/O error".
  if (const std::string refusal = takeDatabaseFileRefusal(); !refusal.empty()) {
    applog("SQLStatement", "%@, sql=\"%@\": %@", message, sqlText_, refusal);
    throw Exception(kNotAFile, "the database cannot be used: " + refusal);
  }
  if (gSQL && isBusy(sqlite3_errcode(gSQL))) lockWait().waitedAtFailure = heldAge();
  // A journal another program left that this user may not open is said, naming it: SQLite says only that it
  // cannot open the database file.
  if (gSQL && ((sqlite3_errcode(gSQL) & 0xff) == SQLITE_CANTOPEN || (sqlite3_errcode(gSQL) & 0xff) == SQLITE_IOERR)) {
    if (const std::string refusal = SQLJournalRefusal(); !refusal.empty()) {
      applog("SQLStatement", "%@, sql=\"%@\": %@", message, sqlText_, refusal);
      throw Exception(kNotAFile, refusal);
    }
  }
  // A file this user may not write is said as such, naming it, not as SQLite's words and the statement.
  if (gSQL && (sqlite3_errcode(gSQL) & 0xff) == SQLITE_READONLY) {
    if (const std::string refusal = SQLDatabaseWriteRefusal(); !refusal.empty()) {
      applog("SQLStatement", "%@, sql=\"%@\": %@", message, sqlText_, refusal);
      throw Exception(kNotAFile, refusal);
    }
  }
  applogWithException("SQLStatement", "%@, sql=\"%@\", sqlite3_errmsg=\"%s\"", message, sqlText_,
                      connectionErrorMessage());
}

int SQLStatement::bindBOOL(bool value) {
  std::int32_t index = bindIndex_++;
  int rc = sqlite3_bind_int(sqlite3Stmt_, index, value ? 1 : 0);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_INTEGER, value ? 1 : 0, 0, nullptr, 0);
  if (!isSuccess(rc)) logWithException("bindInt failed, bindBOOL=%d", index);
  return rc;
}

int SQLStatement::bindInt(std::int32_t value) {
  std::int32_t index = bindIndex_++;
  int rc = sqlite3_bind_int(sqlite3Stmt_, index, value);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_INTEGER, value, 0, nullptr, 0);
  if (!isSuccess(rc)) logWithException("bindInt failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindDouble(double value) {
  std::int32_t index = bindIndex_++;
  int rc = sqlite3_bind_double(sqlite3Stmt_, index, value);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_FLOAT, 0, value, nullptr, 0);
  if (!isSuccess(rc)) logWithException("bindDouble failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindDefaultTimeZone() {
  std::int32_t index = bindIndex_++;
  std::string name = gSQLGlobals ? gSQLGlobals->defaultTimeZone.name() : ns::TimeZone::defaultTimeZone().name();
  int rc = sqlite3_bind_text64(sqlite3Stmt_, index, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_TEXT, 0, 0, name.data(), name.size());
  if (!isSuccess(rc)) logWithException("bindDefaultTimeZone failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindNSDate(std::optional<ns::Date> date) {
  std::int32_t index = bindIndex_++;
  int rc;
  if (date) {
    std::string text = sqlUTCDateCStringFromNSDate(*date);
    rc = sqlite3_bind_text64(sqlite3Stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (bound_ || keepState().on) rememberBound(index, SQLITE_TEXT, 0, 0, text.data(), text.size());
  } else {
    rc = sqlite3_bind_null(sqlite3Stmt_, index);
    if (bound_ || keepState().on) rememberBound(index, SQLITE_NULL, 0, 0, nullptr, 0);
  }
  if (!isSuccess(rc)) logWithException("bindNSDate failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindNSString(const std::string& s) {
  std::int32_t index = bindIndex_++;
  // data() of an empty string is still a valid pointer, so "" binds text, not NULL.
  int rc = sqlite3_bind_text64(sqlite3Stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_TEXT, 0, 0, s.data(), s.size());
  if (!isSuccess(rc)) logWithException("bindNSString failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindText(const char* text) {
  std::int32_t index = bindIndex_++;
  int rc = text ? sqlite3_bind_text(sqlite3Stmt_, index, text, -1, SQLITE_TRANSIENT)
                : sqlite3_bind_null(sqlite3Stmt_, index);
  if (bound_ || keepState().on)
    rememberBound(index, text ? SQLITE_TEXT : SQLITE_NULL, 0, 0, text, text ? std::strlen(text) : 0);
  if (!isSuccess(rc)) logWithException("bindText failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindNSData(const std::optional<ns::Data>& data) {
  if (data) return bindBytes(data->data(), data->size());
  std::int32_t index = bindIndex_++;
  int rc = sqlite3_bind_null(sqlite3Stmt_, index);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_NULL, 0, 0, nullptr, 0);
  if (!isSuccess(rc)) logWithException("bindBlob failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindBytes(const std::uint8_t* bytes, std::size_t size) {
  std::int32_t index = bindIndex_++;
  // A null pointer would bind NULL; no bytes are a zero-length blob.
  int rc = size == 0 ? sqlite3_bind_zeroblob(sqlite3Stmt_, index, 0)
                     : sqlite3_bind_blob64(sqlite3Stmt_, index, bytes, size, SQLITE_TRANSIENT);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_BLOB, 0, 0, bytes, size);
  if (!isSuccess(rc)) logWithException("bindBlob failed, bindIndex=%d", index);
  return rc;
}

int SQLStatement::bindBytesInPlace(const std::uint8_t* bytes, std::size_t size) {
  // Beyond what the mask can mark, the bytes are copied.
  if (size == 0 || bindIndex_ > 64) return bindBytes(bytes, size);
  std::int32_t index = bindIndex_++;
  int rc = sqlite3_bind_blob64(sqlite3Stmt_, index, bytes, size, SQLITE_STATIC);
  // A kept write outlives the caller's bytes: it keeps a copy.
  if (bound_ || keepState().on) rememberBound(index, SQLITE_BLOB, 0, 0, bytes, size);
  if (!isSuccess(rc)) logWithException("bindBlob failed, bindIndex=%d", index);
  inPlaceBindings_ |= std::uint64_t{1} << (index - 1);
  return rc;
}

int SQLStatement::bindNSDictionary(const ns::Value& dict) {
  std::string text;
  if (dict.asDict()) {
    text = xml::PropertyList::dataFromValue(dict);
  } else if (!dict.isNull()) {
    applog("SQLStatement bindNSDictionary", "serialization failed, %@", "the value is not a dictionary");
  }
  std::int32_t index = bindIndex_++;
  int rc = sqlite3_bind_text64(sqlite3Stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (bound_ || keepState().on) rememberBound(index, SQLITE_TEXT, 0, 0, text.data(), text.size());
  if (!isSuccess(rc)) logWithException("bindNSDictionary failed, bindIndex=%d", index);
  return rc;
}

namespace {

bool startsWithWord(const char* text, const char* word) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  const std::size_t n = std::strlen(word);
  return strncasecmp(text, word, n) == 0 && !std::isalnum(static_cast<unsigned char>(text[n]));
}

// BEGIN, COMMIT and their kin, which SQLite counts as reads.
bool isTransactionControl(const std::string& sql) {
  for (const char* word : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
    if (startsWithWord(sql.c_str(), word)) return true;
  return false;
}

// "... WHERE runID=?" at the statement's end (white space and a ";" aside): the run row it writes is its
// last value.
bool endsWithWhereRunID(const std::string& sql) {
  std::string squeezed;
  for (char ch : sql)
    if (!std::isspace(static_cast<unsigned char>(ch)) && ch != ';') squeezed += static_cast<char>(std::tolower(ch));
  const std::string tail = "whererunid=?";
  return squeezed.size() > tail.size() && squeezed.compare(squeezed.size() - tail.size(), tail.size(), tail) == 0;
}

bool containsWord(const std::string& text, const char* word) {
  const std::size_t n = std::strlen(word);
  for (std::size_t i = 0; i + n <= text.size(); ++i)
    if (strncasecmp(text.c_str() + i, word, n) == 0) return true;
  return false;
}

// SQLite's update hook sees each row inserted, updated or deleted one by one,
// but not a table emptied whole (DELETE without WHERE) nor schema changes.
bool mayWriteUnseen(sqlite3_stmt* stmt, const std::string& sql) {
  if (sqlite3_stmt_readonly(stmt)) return false;
  const char* text = sql.c_str();
  // A transaction begun for writing (BEGIN IMMEDIATE) only takes the lock: SQLite calls it a write.
  if (startsWithWord(text, "BEGIN")) return false;
  if (startsWithWord(text, "INSERT") || startsWithWord(text, "UPDATE") || startsWithWord(text, "REPLACE")) return false;
  return !startsWithWord(text, "DELETE") || !containsWord(sql, "WHERE");
}

}  // namespace

void SQLStatement::rememberBound(std::int32_t index, int type, std::int64_t i, double d, const void* bytes,
                                 std::size_t size) {
  if (index < 1) return;
  if (!bound_) bound_ = std::make_unique<BoundValues>();
  auto& values = bound_->values;
  if (values.size() < static_cast<std::size_t>(index)) values.resize(static_cast<std::size_t>(index));
  KeptValue& v = values[static_cast<std::size_t>(index - 1)];
  v.type = type;
  v.i = i;
  v.d = d;
  if (bytes && size)
    v.bytes.assign(static_cast<const char*>(bytes), size);
  else
    v.bytes.clear();
}

bool SQLStatement::keepThisWrite() {
  const int count = sqlite3_bind_parameter_count(sqlite3Stmt_);
  KeptWrite write{sqlText_, {}};
  for (int i = 0; i < count; ++i) {
    // A value bound before the keeping began is not known: such a write fails as any other.
    if (!bound_ || static_cast<std::size_t>(i) >= bound_->values.size() || bound_->values[i].type == 0) return false;
    write.values.push_back(bound_->values[i]);
  }
  if (keepState().writes.empty() && !keepState().commitPending) {
    applog("SQLStatement", "the database is busy (%s): the ride's saves are kept until it is free",
           connectionErrorMessage());
  }
  // The live ride saves its own run row by its key, bound last: the other rows' readers need not read again.
  std::int64_t runID = -1;
  if (!write.values.empty() && write.values.back().type == SQLITE_INTEGER && endsWithWhereRunID(sqlText_))
    runID = write.values.back().i;
  keepState().writes.push_back(std::move(write));
  noteHeld();
  keptWriteCounted(sqlText_, runID);
  return true;
}

void SQLStatement::keptWriteCounted(const std::string& sql, std::int64_t runID) {
  // As the update hook would have counted it: one row of the table named after INSERT INTO or UPDATE.
  const char* text = sql.c_str();
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  std::string rest;
  if (startsWithWord(text, "INSERT") || startsWithWord(text, "REPLACE")) {
    const char* into = strcasestr(text, " INTO ");
    if (into) rest = into + 6;
  } else if (startsWithWord(text, "UPDATE")) {
    rest = text + 6;
  }
  std::size_t b = rest.find_first_not_of(" \t\n");
  std::size_t e = b == std::string::npos ? b : rest.find_first_of(" \t\n(", b);
  const std::string table = b == std::string::npos ? "" : rest.substr(b, e == std::string::npos ? e : e - b);
  if (table.empty()) {
    moveAllTableGenerations();
  } else if (strcasecmp(table.c_str(), "run") == 0) {
    ++tableGenerations_[kRunTable];
    if (runID < 0 || runID != runRowApart_) ++runTableGenerationApart_;
  } else if (strcasecmp(table.c_str(), "runState") == 0) {
    ++tableGenerations_[kRunStateTable];
  } else if (strcasecmp(table.c_str(), "coordinate") == 0) {
    ++tableGenerations_[kCoordinateTable];
  } else if (strcasecmp(table.c_str(), "altitude") == 0) {
    ++tableGenerations_[kAltitudeTable];
  } else if (strcasecmp(table.c_str(), "stopDetection") == 0) {
    ++tableGenerations_[kStopDetectionTable];
  }
}

int SQLStatement::step() {
  columnIndex_ = 0;
  hasRow_ = false;
  // Kept writes go first; while they cannot, this one joins them.
  const bool keepable = keepState().on && sqlite3Stmt_ && !sqlite3_stmt_readonly(sqlite3Stmt_) && gSQLGlobals &&
                        gSQLGlobals->transactionDepth == 0;
  if (keepable && !keepState().writes.empty() && !writeKeptWrites() && !keepState().writes.empty() && keepThisWrite()) {
    active_ = true;
    return SQLITE_DONE;
  }
  // A read sees what was written before it: kept writes go in first, and while they cannot the read is put
  // off as one the lock refuses.
  if (keepState().on && !keepState().writes.empty() && sqlite3Stmt_ && sqlite3_stmt_readonly(sqlite3Stmt_) &&
      !isTransactionControl(sqlText_) && !writeKeptWrites() && !keepState().writes.empty()) {
    active_ = false;
    noteHeld();
    throw Exception("SQLStatement busy", "the database is busy, sql=\"" + sqlText_ + "\"");
  }
  if (sqlite3Stmt_ && mayWriteUnseen(sqlite3Stmt_, sqlText_)) moveAllTableGenerations();
  int rc = sqlite3Stmt_ ? sqlite3_step(sqlite3Stmt_) : SQLITE_MISUSE;
  active_ = true;
  // Got through: whatever held the database has let go, and the next lock is counted from its own start.
  if (!keepState().on && !isBusy(rc)) keepState().since = 0;
  if (keepable && isBusy(rc)) {
    sqlite3_reset(sqlite3Stmt_);
    if (keepThisWrite()) return SQLITE_DONE;
  }
  // A read cannot be kept: it is put off, and the ride's readers go on with what they have.
  if (isBusy(rc) && keepState().on && sqlite3Stmt_ && sqlite3_stmt_readonly(sqlite3Stmt_)) {
    sqlite3_reset(sqlite3Stmt_);
    active_ = false;
    noteHeld();
    throw Exception("SQLStatement busy", "the database is busy, sql=\"" + sqlText_ + "\"");
  }
  // Each save tries again to commit what readers held back.
  if (keepable && keepState().commitPending && rc == SQLITE_DONE) writeKeptWrites();
  // A file this user may not write is read as it is, as on a full disk.
  const bool readOnly = (rc & 0xff) == SQLITE_READONLY;
  if (((rc & 0xff) == SQLITE_FULL || readOnly) && fullDiskSkip().on && sqlite3Stmt_ &&
      (!sqlite3_stmt_readonly(sqlite3Stmt_) || startsWithWord(sqlText_.c_str(), "COMMIT") ||
       startsWithWord(sqlText_.c_str(), "END"))) {
    sqlite3_reset(sqlite3Stmt_);
    if (readOnly && fullDiskSkip().readOnly.empty()) fullDiskSkip().readOnly = SQLDatabaseWriteRefusal();
    applog("SQLStatement", "%s, the write is left out, sql=\"%@\"",
           readOnly ? "the database is read-only" : "the disk is full", sqlText_);
    ++fullDiskSkip().skipped;
    // Half a transaction must not go in with a later commit: all of it is left out.
    if (transactionDepth() > 0 || (gSQL && !sqlite3_get_autocommit(gSQL))) rollback();
    return SQLITE_DONE;
  }
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) logWithException("step failed");
  hasRow_ = rc == SQLITE_ROW;
  return rc;
}

bool SQLStatement::hasColumn() const {
  return hasRow_ && sqlite3Stmt_ && columnIndex_ >= 0 && columnIndex_ < sqlite3_data_count(sqlite3Stmt_);
}

bool SQLStatement::columnBOOL() { return columnInt() != 0; }

std::int32_t SQLStatement::columnInt() {
  std::int32_t value = hasColumn() ? sqlite3_column_int(sqlite3Stmt_, columnIndex_) : 0;
  ++columnIndex_;
  return value;
}

double SQLStatement::columnDouble() {
  double value = hasColumn() ? sqlite3_column_double(sqlite3Stmt_, columnIndex_) : 0.0;
  ++columnIndex_;
  return value;
}

std::optional<ns::TimeZone> SQLStatement::columnNSTimeZone() {
  const char* name = columnText();
  if (!name) return std::nullopt;
  return ns::TimeZone::knownTimeZoneWithName(name);
}

std::optional<ns::Date> SQLStatement::columnNSDate() { return nsDateFromUTCSqlDate(columnText()); }

std::string SQLStatement::columnNSString() {
  std::string value;
  if (hasColumn()) {
    const unsigned char* text = sqlite3_column_text(sqlite3Stmt_, columnIndex_);
    if (text) value.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(sqlite3Stmt_, columnIndex_));
  }
  ++columnIndex_;
  return value;
}

const char* SQLStatement::columnText() {
  const char* text =
      hasColumn() ? reinterpret_cast<const char*>(sqlite3_column_text(sqlite3Stmt_, columnIndex_)) : nullptr;
  // NULL columns also come back as a null pointer from SQLite.
  ++columnIndex_;
  return text;
}

ns::Data SQLStatement::columnNSData() {
  ns::Data value;
  if (hasColumn()) {
    const void* bytes = sqlite3_column_blob(sqlite3Stmt_, columnIndex_);
    int size = sqlite3_column_bytes(sqlite3Stmt_, columnIndex_);
    if (bytes && size > 0) {
      auto* p = static_cast<const std::uint8_t*>(bytes);
      value.assign(p, p + size);
    }
  }
  ++columnIndex_;
  return value;
}

std::optional<ns::Value> SQLStatement::columnNSDictionary() {
  bool isNull = !hasColumn() || sqlite3_column_type(sqlite3Stmt_, columnIndex_) == SQLITE_NULL;
  std::string text = columnNSString();
  std::optional<ns::Value> value;
  if (isNull) {
    applog("SQLStatement columnNSDictionary", "serialization failed, %@", "the column is NULL");
  } else if (text.empty()) {
    applog("SQLStatement columnNSDictionary", "serialization failed, %@", "the text is empty");
  } else {
    value = xml::PropertyList::valueFromData(text);
    if (!value)
      applog("SQLStatement columnNSDictionary", "serialization failed, %@", "the text is not a property list");
  }
  return value;
}

int SQLStatement::reset() {
  int rc = sqlite3Stmt_ ? sqlite3_reset(sqlite3Stmt_) : SQLITE_MISUSE;
  for (int i = 0; inPlaceBindings_ && sqlite3Stmt_; ++i) {
    if (inPlaceBindings_ & (std::uint64_t{1} << i)) {
      sqlite3_bind_null(sqlite3Stmt_, i + 1);
      if (bound_) rememberBound(i + 1, SQLITE_NULL, 0, 0, nullptr, 0);
      inPlaceBindings_ &= ~(std::uint64_t{1} << i);
    }
  }
  if (rc != SQLITE_OK) logWithException("reset failed");
  bindIndex_ = 1;
  columnIndex_ = 0;
  active_ = false;
  hasRow_ = false;
  return rc;
}

// ---------------------------------------------------------------------------------------------------------
// Class side

namespace {

void makeSQLGlobals() {
  gSQLGlobals = std::make_unique<SQLGlobals>();
  gSQLGlobals->utcDateFormatter = makeUTCDateFormatter();
  gSQLGlobals->defaultTimeZone = ns::TimeZone::defaultTimeZone();
  gSQLGlobals->utcTimeZone = ns::TimeZone::UTC();
  gSQLReleaseCalled = false;
  gSQL = nullptr;
}

}  // namespace

void SQLStatement::classInit() {
  makeSQLGlobals();
  openDatabase();
}

void SQLStatement::classInitWithFile(const std::string& path) {
  makeSQLGlobals();
  openDatabaseFile(path);
}

void SQLStatement::classRelease() {
  gSQLReleaseCalled = true;
  if (!gSQLGlobals) {
    closeDatabase();
    return;
  }
  bool unfinalized = !gSQLGlobals->registry.empty();
  if (unfinalized) {
    // Their owners still hold them (and will destroy them later): only the SQLite
    // handles go now, so the connection can close.
    auto registry = std::move(gSQLGlobals->registry);
    gSQLGlobals->registry.clear();
    for (auto& [key, wrapper] : registry) {
      applog("SQLStatement", "unfinalized statement: %s", wrapper.statement->sqlText().c_str());
      wrapper.statement->detach();
    }
  }
  closeDatabase();
  std::int32_t depth = gSQLGlobals->transactionDepth;
  gSQLGlobals.reset();
  if (unfinalized) {
    if (gDebugMode) applogWithException("SQLStatement", "unfinalized statements");
    applog("SQLStatement", "unfinalized statements");
  }
  if (depth > 0) {
    if (gDebugMode) applogWithException("SQLStatement", "transaction count nonzero");
    applog("SQLStatement", "transaction count nonzero");
  }
}

int SQLStatement::executeWithSQL(const char* sql) {
  SQLStatement statement(sql);
  return statement.step();
}

int SQLStatement::beginTransaction() {
  if (!gSQLGlobals) return SQLITE_DONE;
  // Kept writes go before the transaction's own; when they cannot, it joins theirs.
  if (keepState().on && gSQLGlobals->transactionDepth == 0 && !writeKeptWrites() && keepState().commitPending) {
    ++gSQLGlobals->transactionDepth;
    return SQLITE_DONE;
  }
  if (++gSQLGlobals->transactionDepth > 1) return SQLITE_DONE;
  // Taken for writing from its start, waiting there for another program's lock: a transaction that read
  // first would find a writer that came meanwhile in its way when it writes, and SQLite then refuses at once
  // rather than wait. A ride keeping its saves waits on nothing, and a file opened read-only takes no writer.
  const bool immediate = gSQL && !keepState().on && sqlite3_db_readonly(gSQL, "main") == 0;
  try {
    return executeWithSQL(immediate ? "BEGIN IMMEDIATE" : "BEGIN TRANSACTION");
  } catch (...) {
    --gSQLGlobals->transactionDepth;
    throw;
  }
}

int SQLStatement::commit() {
  if (!gSQLGlobals || gSQLGlobals->transactionDepth <= 0) return SQLITE_DONE;
  if (--gSQLGlobals->transactionDepth > 0) return SQLITE_DONE;
  // A statement stepped and not reset can make SQLite refuse the commit.
  for (auto& [key, wrapper] : gSQLGlobals->registry) {
    if (wrapper.statement->active())
      applog("SQLStatement commit", "statement is active, %@", wrapper.statement->sqlText());
  }
  // A write left out on a full disk took the transaction with it.
  if (fullDiskSkip().on && fullDiskSkip().skipped > 0 && gSQL && sqlite3_get_autocommit(gSQL)) {
    dropAfterCommit();
    return SQLITE_DONE;
  }
  if (keepState().on) {
    // Readers in the way: the transaction stays open and is committed at the next save.
    keepState().commitPending = true;
    if (!writeKeptWrites()) noteHeld();
    return SQLITE_DONE;
  }
  int rc = SQLITE_DONE;
  try {
    rc = executeWithSQL("COMMIT");
  } catch (...) {
    // SQLite rolls the transaction back itself when a commit fails for want of room or of a working disk.
    if (gSQL && sqlite3_get_autocommit(gSQL)) dropAfterCommit();
    throw;
  }
  ++gCommitCount;
  // (A commit left out on a full disk rolled back instead, and dropped the work.)
  runAfterCommit();
  return rc;
}

std::int64_t SQLStatement::commitCount() { return gCommitCount; }

void SQLStatement::afterCommit(std::function<void()> work) {
  if (!gSQLGlobals || !gSQL || (gSQLGlobals->transactionDepth == 0 && sqlite3_get_autocommit(gSQL))) {
    work();
    return;
  }
  gSQLGlobals->afterCommit.push_back(std::move(work));
}

std::int64_t SQLStatement::changeCount() {
  return (gSQL ? sqlite3_total_changes64(gSQL) : 0) + (discardedChanges_ << 40);
}

int SQLStatement::rollback() {
  dropAfterCommit();
  ++discardedChanges_;
  // Rows counted as written, or state logs read, may be gone now.
  RunRowCounts::forget(-1);
  RunStateLog::stateWritten(-1);
  // SQLite ends the transaction itself on some failures (a full disk, an I/O error);
  // a ROLLBACK then would only fail again.
  if (gSQL && sqlite3_get_autocommit(gSQL)) {
    applog("SQLStatement rollback", "no transaction is open: SQLite has rolled it back already");
    return SQLITE_DONE;
  }
  return executeWithSQL("ROLLBACK");
}

std::int32_t SQLStatement::transactionDepth() { return gSQLGlobals ? gSQLGlobals->transactionDepth : 0; }

double SQLStatement::rideLockWaitLimit() {
  constexpr double kRideBusyLimit = 300;
  const char* text = std::getenv("KELVO_RIDE_BUSY_LIMIT");
  char* end = nullptr;
  const double limit = text ? std::strtod(text, &end) : 0;
  return text && end != text && !*end && std::isfinite(limit) && limit > 0 ? limit : kRideBusyLimit;
}

void SQLStatement::setLockWaitBound(double seconds) { lockWait().bound = seconds; }

double SQLStatement::lockWaitBound() {
  return lockWait().bound >= 0 ? lockWait().bound : busyTimeoutMilliseconds() / 1000.0;
}

void SQLStatement::waitOnLocks(sqlite3* db) { sqlite3_busy_handler(db, waitOnLock, nullptr); }

int SQLStatement::busyTimeoutMilliseconds() {
  static const int timeout = [] {
    const char* text = std::getenv("KELVO_BUSY_TIMEOUT_MS");
    char* end = nullptr;
    const long value = text ? std::strtol(text, &end, 10) : -1;
    return text && end != text && !*end && value >= 0 && value <= 600000 ? static_cast<int>(value)
                                                                         : kSQLBusyTimeoutMilliseconds;
  }();
  return timeout;
}

void SQLStatement::stopWaitingForLocks() { lockWait().stopped = true; }

void SQLStatement::setKeepBusyWrites(bool on) {
  KeepState& k = keepState();
  if (k.on == on) return;
  if (on) {
    k.on = true;
    k.since = 0;
    lockWait().keptMayWait = false;
    return;
  }
  // The caller has waited for the database already: what still cannot be stored fails as any write would.
  const bool stored = writeKeptWrites();
  k.on = false;
  if (!stored) {
    const std::size_t count = keptWriteCount();
    const double age = heldAge();
    k.writes.clear();
    if (k.commitPending && gSQL && !sqlite3_get_autocommit(gSQL)) rollback();
    k.commitPending = false;
    applogWithException("SQLStatement",
                        "step failed, the database stayed busy for %.0f s, %d of the ride's saves are not stored, "
                        "sqlite3_errmsg=\"%s\"",
                        age, static_cast<int>(count), connectionErrorMessage());
  }
}

void SQLCommitAfter(const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    try {
      SQLStatement::commit();
    } catch (...) {
    }
    throw;
  }
  SQLStatement::commit();
}

bool SQLBeginHeldTransaction() {
  if (!gSQLGlobals || !gSQL) return false;
  KeepState& k = keepState();
  if (!k.on || gSQLGlobals->transactionDepth > 0) {
    SQLStatement::beginTransaction();
    return true;
  }
  if (!SQLStatement::writeKeptWrites()) {
    if (!k.commitPending) return false;
    // Their transaction holds the database already.
    ++gSQLGlobals->transactionDepth;
    return true;
  }
  const int rc = sqlite3_exec(gSQL, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (isBusy(rc)) {
    noteHeld();
    return false;
  }
  if (rc != SQLITE_OK) {
    applogWithException("SQLStatement", "step failed, sql=\"BEGIN IMMEDIATE\", sqlite3_errmsg=\"%s\"",
                        connectionErrorMessage());
  }
  ++gSQLGlobals->transactionDepth;
  // The database is ours now: whatever held it has let go.
  k.since = 0;
  return true;
}

bool SQLStatement::keepBusyWrites() { return keepState().on; }

void SQLStatement::setSkipWritesOnFullDisk(bool on) { fullDiskSkip().on = on; }

bool SQLStatement::skipWritesOnFullDisk() { return fullDiskSkip().on; }

std::int32_t SQLStatement::skippedFullDiskWrites() { return fullDiskSkip().skipped; }

SQLStatement::FailureKind SQLStatement::failureKind(const Exception& e) {
  if (e.name() == "SQLStatement busy") return FailureKind::locked;
  if (e.name() == kNotAFile) return FailureKind::notAFile;
  // The layer's reports end with SQLite's own message for the result code.
  const auto names = [&e](int code) {
    return e.reason().find(std::string("sqlite3_errmsg=\"") + sqlite3_errstr(code) + "\"") != std::string::npos;
  };
  if (names(SQLITE_FULL)) return FailureKind::diskFull;
  if (names(SQLITE_BUSY) || names(SQLITE_LOCKED)) return FailureKind::locked;
  if (names(SQLITE_CORRUPT) || names(SQLITE_NOTADB)) return FailureKind::damaged;
  return FailureKind::other;
}

void SQLStatement::setKeptWritesWait(bool wait) { lockWait().keptMayWait = wait; }

std::size_t SQLStatement::keptWriteCount() { return keepState().writes.size() + (keepState().commitPending ? 1 : 0); }

double SQLStatement::heldAge() { return keepState().since > 0 ? ns::Clock::monotonicSeconds() - keepState().since : 0; }

bool SQLStatement::checkHeld() {
  KeepState& k = keepState();
  if (!k.on || !gSQL || !gSQLGlobals || gSQLGlobals->transactionDepth > 0) return k.since > 0;
  // What is kept goes in as soon as it can; while it cannot, the database is held.
  if ((!k.writes.empty() || k.commitPending) && !writeKeptWrites()) return true;
  // Nothing of ours holds a lock now: one on the file is another connection's. The question asks the file's
  // locks and takes none, so it costs the other process nothing.
  sqlite3_file* file = nullptr;
  int held = 0;
  if (!sqlite3_get_autocommit(gSQL) ||
      sqlite3_file_control(gSQL, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
      file->pMethods->xCheckReservedLock(file, &held) != SQLITE_OK) {
    return k.since > 0;
  }
  if (held)
    noteHeld();
  else
    k.since = 0;
  return held != 0;
}

bool SQLStatement::writeKeptWrites() {
  KeepState& k = keepState();
  if (k.writes.empty() && !k.commitPending) return true;
  if (!gSQL) return false;
  if (!k.writes.empty()) {
    if (!k.commitPending) {
      const int rc = sqlite3_exec(gSQL, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (isBusy(rc)) return false;
      if (rc != SQLITE_OK) {
        applogWithException("SQLStatement", "step failed, sql=\"BEGIN IMMEDIATE\", sqlite3_errmsg=\"%s\"",
                            connectionErrorMessage());
      }
      // From here the kept rows are ours to see: they wait in this transaction.
      k.commitPending = true;
    }
    while (!k.writes.empty()) {
      const KeptWrite& write = k.writes.front();
      struct Silence {
        Silence() { hookSilenced_ = true; }
        ~Silence() { hookSilenced_ = false; }
      } silence;
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v2(gSQL, write.sql.c_str(), -1, &stmt, nullptr);
      for (std::size_t i = 0; rc == SQLITE_OK && i < write.values.size(); ++i) {
        const KeptValue& v = write.values[i];
        const int index = static_cast<int>(i) + 1;
        switch (v.type) {
          case SQLITE_INTEGER: rc = sqlite3_bind_int64(stmt, index, v.i); break;
          case SQLITE_FLOAT: rc = sqlite3_bind_double(stmt, index, v.d); break;
          case SQLITE_TEXT:
            rc = sqlite3_bind_text64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
            break;
          case SQLITE_BLOB:
            rc = v.bytes.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                 : sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_STATIC);
            break;
          default: rc = sqlite3_bind_null(stmt, index); break;
        }
      }
      if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
      sqlite3_finalize(stmt);
      if (isBusy(rc)) return false;
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const std::string sql = write.sql;
        applogWithException("SQLStatement", "step failed, sql=\"%@\", sqlite3_errmsg=\"%s\"", sql,
                            connectionErrorMessage());
      }
      k.writes.pop_front();
    }
  }
  // A caller's own transaction on top commits it at its end.
  if (gSQLGlobals && gSQLGlobals->transactionDepth > 0) return false;
  const int rc = sqlite3_exec(gSQL, "COMMIT", nullptr, nullptr, nullptr);
  if (isBusy(rc)) return false;
  if (rc != SQLITE_OK) {
    applogWithException("SQLStatement", "step failed, sql=\"COMMIT\", sqlite3_errmsg=\"%s\"", connectionErrorMessage());
  }
  k.commitPending = false;
  k.since = 0;
  applog("SQLStatement", "the ride's kept saves are stored");
  runAfterCommit();
  return true;
}

int SQLStatement::vacuum() { return executeWithSQL("VACUUM"); }

std::int32_t SQLStatement::lastInsertRowID() {
  if (!gSQL) return 0;
  auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sqlite3_last_insert_rowid(gSQL)) & 0xffffffffu);
  return static_cast<std::int32_t>(low);
}

bool SQLStatement::column_inTable(const char* column, const char* table) {
  if (!gSQL || !column || !table) return false;
  std::string sql = std::string("SELECT ") + column + " FROM " + table;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(gSQL, sql.c_str(), -1, &stmt, nullptr);
  sqlite3_finalize(stmt);
  return rc == SQLITE_OK && stmt != nullptr;
}

std::string SQLStatement::databasePath() { return ns::FileManager::documentsDirectory() + "/" + kSQLDatabaseFileName; }
std::string SQLStatement::databasePathToOpen() { return ns::FileManager::documentsPathInUse(kSQLDatabaseFileName); }

std::int64_t SQLStatement::databaseSize() {
  return ns::FileManager::defaultManager().fileSizeAtPath(databasePath()).value_or(0);
}

std::string SQLStatement::sqlUTCDateNSStringFromNSDate(ns::Date date) {
  ns::DateFormatter& f = utcDateFormatter();
  f.setTimeZone(gSQLGlobals ? gSQLGlobals->utcTimeZone : ns::TimeZone::UTC());
  return f.stringFromDate(date);
}

std::string SQLStatement::sqlUTCDateCStringFromNSDate(ns::Date date) { return sqlUTCDateNSStringFromNSDate(date); }

namespace {

// The stored form "yyyy-MM-dd HH:mm:ss.SSS" read without the date formatter,
// which costs more than the rest of a run row's read; nothing when the text
// is in any other form or names no real moment, which the formatter then
// judges. Years before 1900 are left to it too (its calendar turns Julian in
// 1582). The milliseconds since 1970 are a whole number, as the formatter's are.
std::optional<double> storedUTCDateMilliseconds(const char* text) {
  auto digits = [text](int at, int count, int* value) {
    int v = 0;
    for (int i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
  };
  if (std::strlen(text) != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.')
    return std::nullopt;
  int year, month, day, hour, minute, second, milli;
  if (!digits(0, 4, &year) || !digits(5, 2, &month) || !digits(8, 2, &day) || !digits(11, 2, &hour) ||
      !digits(14, 2, &minute) || !digits(17, 2, &second) || !digits(20, 3, &milli))
    return std::nullopt;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap) || hour > 23 ||
      minute > 59 || second > 59)
    return std::nullopt;
  // Days from 1970-01-01 in the Gregorian calendar.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  const long long ms = ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + milli;
  return static_cast<double>(ms);
}

}  // namespace

std::optional<ns::Date> SQLStatement::nsDateFromUTCSqlDate(const char* text) {
  if (!text) return std::nullopt;
  if (std::optional<double> ms = storedUTCDateMilliseconds(text)) {
    return ns::Date::dateWithMillisecondsSince1970(*ms);
  }
  ns::DateFormatter& f = utcDateFormatter();
  f.setTimeZone(gSQLGlobals ? gSQLGlobals->utcTimeZone : ns::TimeZone::UTC());
  return f.dateFromString(text);
}

void SQLStatement::dumpStatements() {
  std::vector<std::string> texts;
  if (gSQLGlobals) {
    for (auto& [key, wrapper] : gSQLGlobals->registry) texts.push_back(wrapper.statement->sqlText());
  }
  std::string list = "(";
  for (std::size_t i = 0; i < texts.size(); ++i) list += (i ? ",\n    \"" : "\n    \"") + texts[i] + "\"";
  list += texts.empty() ? ")" : "\n)";
  ns::Log("SQLStatement dumpStatements: %@\n", list);
}

void SQLStatement::populateWithRunsStartingOn_runsPerDay_numberOfDays(const std::string& startDate,
                                                                      std::int32_t runsPerDay,
                                                                      std::int32_t numberOfDays) {
  std::int32_t routeID = Route::selectedRouteID();
  if (routeID < 0) {
    applogWithException("SQLStatement populateWithRunsStartingOn",
                        "select route before calling populateWithRunsStartingOn");
  }
  ns::DateFormatter formatter;
  formatter.setLocale(gUSLocale ? *gUSLocale : ns::Locale::localeWithLocaleIdentifier("en_US"));
  formatter.setDateFormat("yyyy-MM-dd HH:mm");
  std::optional<ns::Date> dayStart = formatter.dateFromString(startDate);
  if (!dayStart) {
    applogWithException("SQLStatement populateWithRunsStartingOn", "cannot read the start date \"%@\"", startDate);
  }
  // KelvoRandom seeds itself; there is no separate seeding step.
  auto random = [] { return KelvoRandom() / 2147483647.0; };
  SQLStatement insert(
      "INSERT INTO run (routeID, startTime, startTimeZone, runTime, stoppedTime, distance, ascent, descent) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::int32_t day = 0; day < numberOfDays; ++day) {
    for (std::int32_t j = 0; j < runsPerDay; ++j) {
      insert.bindInt(routeID);
      insert.bindNSDate(dayStart->dateByAddingTimeInterval(j * 3600.0));
      insert.bindDefaultTimeZone();
      insert.bindDouble(1800.0 + random() * 1800.0);
      insert.bindDouble(0.0);
      insert.bindDouble(3.0 * gMetersPerMile + random() * 3.0 * gMetersPerMile);
      insert.bindDouble(random() * 300.0 * gMetersPerFoot);
      insert.bindDouble(random() * 300.0 * gMetersPerFoot);
      insert.step();
      insert.reset();
    }
    dayStart = dayStart->dateByAddingTimeInterval(86400.0);
  }
}

std::size_t SQLStatement::registeredStatementCount() { return gSQLGlobals ? gSQLGlobals->registry.size() : 0; }

double SQLLockWaitedAtFailure() { return lockWait().waitedAtFailure; }

std::string SQLDatabaseWriteRefusal() {
  const char* file = gSQL ? sqlite3_db_filename(gSQL, "main") : nullptr;
  if (!file || !*file) return "";
  // The file itself, or a journal another program left beside it, or its folder, where SQLite makes the journal.
  std::string why = ns::accessProblem(file, true);
  if (why.empty()) {
    if (const std::string journal = SQLJournalRefusal(); !journal.empty()) return journal;
    why = ns::openFailureReason(std::string(file) + "-journal", EACCES, true);
  }
  return ns::format("%@ cannot be written: %@", ns::pathThroughDescriptor(file), why);
}

std::string SQLJournalRefusal(const std::string& database) {
  const char* file = !database.empty() ? database.c_str() : gSQL ? sqlite3_db_filename(gSQL, "main") : nullptr;
  if (!file || !*file) return "";
  const std::string journal = std::string(file) + "-journal";
  struct stat st {};
  if (::lstat(journal.c_str(), &st) != 0) return "";
  // SQLite must read it to know whether it is to be rolled back, and write it to do so.
  for (const bool writing : {false, true}) {
    if (const std::string why = ns::accessProblem(journal, writing); !why.empty())
      return ns::format("%@ cannot be %s: %@", ns::pathThroughDescriptor(journal), writing ? "written" : "read", why);
  }
  return "";
}

std::string SQLWritesLeftOutReadOnly() { return fullDiskSkip().readOnly; }

std::string SQLLockWaitSaid() {
  const double bound = SQLStatement::lockWaitBound();
  double waited = lockWait().waitedAtFailure;
  if (waited < 0) waited = SQLStatement::heldAge();
  if (waited >= bound) return ns::format("for longer than kelvo waits (%g s)", bound);
  return waited >= 0.05 ? ns::format("where kelvo could not wait for it (it had waited %.1f s)", waited)
                        : std::string("where kelvo could not wait for it");
}

}  // namespace kelvo
