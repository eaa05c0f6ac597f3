/*
 * Reads and writes single values in the key 1 rows. Most calls go through SQLStatement on the open
 * database; the weight measure is read over a private read-only connection instead, and what goes
 * wrong there ends in an empty result. The two ratio readers share one helper that checks the
 * stored type before it uses the number.
 */
#include "storage/SettingsRows.h"

#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/Applog.h"
#include "storage/Activity.h"
#include "storage/SQLStatement.h"

namespace kelvo {

std::int32_t SettingsRows::storedRunState() {
  SQLStatement s("SELECT runState FROM kelvo WHERE key=1");
  s.step();
  return s.columnInt();
}

void SettingsRows::setWeight(double weight) {
  SQLStatement s("UPDATE settings SET weight=? WHERE key=1");
  s.bindDouble(weight);
  s.step();
}

namespace {

// The SELECT must give typeof, quote and the value in this order, because SQLStatement hands out
// columns one after another. quote makes any stored type printable for the log.
double storedTimeRatio(const char* sql, const char* column, double newHome, const char* caller) {
  SQLStatement s(sql);
  s.step();
  const char* type = s.columnText();
  const std::string shown = s.columnNSString();
  const double value = s.columnDouble();
  // NaN is stored as NULL; text that is no number stays text.
  const bool number = type && (std::string_view(type) == "real" || std::string_view(type) == "integer");
  if (number && SettingsRows::singlePrecisionHolds(value)) return value;
  applog(caller, "support %s %@ not used: not a number single precision can hold; %g used instead", column, shown,
         newHome);
  return newHome;
}

}  // namespace

// Zero passes, 1e39 fails as past FLT_MAX, and 1e-50 fails because it becomes 0 as a float. The
// range test comes first, since casting a double outside float's range is undefined.
bool SettingsRows::singlePrecisionHolds(double value) {
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
  return value == 0 || static_cast<float>(value) != 0;
}

double SettingsRows::demoTimeRatio(const char* caller) {
  return storedTimeRatio("SELECT typeof(demoTimeRatio), quote(demoTimeRatio), demoTimeRatio FROM support WHERE key=1",
                         "demoTimeRatio", kNewHomeDemoTimeRatio, caller);
}

// The seed spells this column fauxlocationTimeRatio; SQLite ignores case in column names, so both
// name the same one.
double SettingsRows::fauxLocationTimeRatio(const char* caller) {
  return storedTimeRatio(
      "SELECT typeof(fauxLocationTimeRatio), quote(fauxLocationTimeRatio), fauxLocationTimeRatio FROM support "
      "WHERE key=1",
      "fauxLocationTimeRatio", kNewHomeFauxLocationTimeRatio, caller);
}

std::optional<std::int32_t> SettingsRows::weightMeasureWithoutLaunch() {
  const std::string path = SQLStatement::databasePath();
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return Activity::initialWeightMeasure();
  sqlite3* db = nullptr;
  std::optional<std::int32_t> measure;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // Not waited on here: a file another program holds leaves the check to the launch, whose wait is the
    // command's one wait on the lock.
    sqlite3_busy_timeout(db, 0);
    // Gives nothing when the table or column is missing, the file is locked or no row comes.
    const auto first = [db](const char* sql) -> std::optional<std::int32_t> {
      sqlite3_stmt* stmt = nullptr;
      std::optional<std::int32_t> value;
      if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
      return value;
    };
    // A database without activities gets the first launch's settings at its launch.
    const std::optional<std::int32_t> activities = first("SELECT COUNT(*) FROM activity");
    const std::optional<std::int32_t> stored = first("SELECT appWeightMeasure FROM settings WHERE key=1");
    // A fresh seed stores 0 but has no activities, so the first launch's measure is the answer,
    // not that 0.
    if (activities && stored) measure = *activities == 0 ? Activity::initialWeightMeasure() : *stored;
  }
  sqlite3_close(db);
  return measure;
}

}  // namespace kelvo
