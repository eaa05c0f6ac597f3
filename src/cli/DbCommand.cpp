#include "cli/DbCommand.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/AppShellHost.h"
#include "cli/Cli.h"
#include "foundation/Applog.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/Process.h"
#include "ns/RegularFile.h"
#include "storage/SQLStatement.h"

namespace {

using kelvo::SQLStatement;

const char* decisionText(std::int32_t decision) {
  switch (decision) {
    case 0: return "nothing to do";
    case 1: return "upgrade needed";
    case 2: return "written by a newer release: the launch stops";
    case 3: return "compaction due";
    default: return "unknown";
  }
}

std::int32_t currentVersion() {
  SQLStatement stmt("SELECT dbVersion FROM kelvo WHERE key=1");
  stmt.step();
  return stmt.columnInt();
}

void print(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Opens the database as launch stage 2 does (placing the seed when there is none).
int withDatabase(int (*body)()) {
  int status;
  try {
    kelvo::registerUpgradeWork();
    SQLStatement::classInit();
    status = body();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo db: %s\n", cli::failureText(e, false).c_str());
    status = 1;
  }
  try {
    SQLStatement::classRelease();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo db: %s\n", cli::failureText(e, false).c_str());
    status = 1;
  }
  return status;
}

// SQLite's full check of every page and index: "ok", or the first problems it names and how many it found
// (up to ten).
std::string integrityProblems(int* count) {
  SQLStatement stmt("PRAGMA integrity_check(10)");
  std::string first;
  *count = 0;
  while (stmt.step() == SQLITE_ROW) {
    const std::string line = stmt.columnNSString();
    if (line == "ok") continue;
    if (first.empty()) first = line;
    ++*count;
  }
  return first;
}

// The integrity line; false, with the problem on stderr, when the file is damaged.
bool reportIntegrity(const char* when) {
  int count = 0;
  const std::string problem = integrityProblems(&count);
  if (count == 0) {
    print("integrity: ok");
    return true;
  }
  print(ns::format("integrity: damaged (%d problem%s found)", count, count == 1 ? "" : "s"));
  std::fprintf(stderr, "kelvo db: the database is damaged%s: %s\n", when, problem.c_str());
  return false;
}

int info() {
  print("database: " + SQLStatement::databasePath());
  std::int32_t decision = SQLStatement::databaseMaintenanceRequired();
  print(ns::format("version: %d", currentVersion()));
  print(ns::format("size: %lld bytes", static_cast<long long>(SQLStatement::databaseSize())));
  print(ns::format("launch count: %d", SQLStatement::getAppLaunchCount()));
  print(ns::format("maintenance: %d (%s)", decision, decisionText(decision)));
  return reportIntegrity("") ? 0 : 1;
}

int upgrade() {
  std::int32_t before = currentVersion();
  std::int32_t decision = SQLStatement::databaseMaintenanceRequired();
  print(ns::format("version: %d", before));
  print(ns::format("maintenance: %d (%s)", decision, decisionText(decision)));
  if (decision == 2) return 1;
  SQLStatement::databaseMaintenance();
  std::int32_t after = currentVersion();
  if (after != before) print(ns::format("upgrade steps run: %d to %d (%d)", before, after - 1, after - before));
  if (decision == 3) print("compacted");
  // The steps bring the tables and columns; what else the file holds must not undo them.
  std::string problem;
  if (!SQLStatement::checkDatabaseFile(SQLStatement::databasePath(), &problem)) {
    std::fprintf(stderr, "kelvo db: the upgraded database cannot be used: %s\n", problem.c_str());
    return 1;
  }
  print(ns::format("version: %d", after));
  return 0;
}

int vacuum() {
  // Compacting copies what can be read: on a damaged file it would drop, for good, rows that a recovery
  // could still bring back.
  if (!reportIntegrity("; it is not compacted")) return 1;
  long long before = SQLStatement::databaseSize();
  SQLStatement::vacuum();
  print(ns::format("size: %lld bytes, was %lld bytes", static_cast<long long>(SQLStatement::databaseSize()), before));
  return reportIntegrity(" after the compaction") ? 0 : 1;
}

void usage() { std::fprintf(stderr, "usage: kelvo db info | db upgrade FILE | db vacuum\n"); }

}  // namespace

int runDbCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "info") return withDatabase(info);
  if (args.size() == 1 && args[0] == "vacuum") return withDatabase(vacuum);
  if (args.size() == 2 && args[0] == "upgrade") {
    // The file becomes the home's database; a database already there is never replaced.
    // Nothing reaches the home before the file is known to be sound, and a failed
    // upgrade takes it out again: the home is left as it was.
    std::error_code ec;
    const std::string& file = args[1];
    std::string target = SQLStatement::databasePath();
    const bool inPlace = std::filesystem::exists(std::filesystem::symlink_status(target, ec));
    if (inPlace && !std::filesystem::equivalent(file, target, ec)) {
      std::fprintf(stderr, "kelvo db: %s exists already; it is never replaced\n", target.c_str());
      return 1;
    }
    // Not a FIFO or a device, which the database library would wait on or read for ever.
    std::string problem = ns::regularFileProblem(file, std::numeric_limits<std::int64_t>::max());
    if (!problem.empty() || !SQLStatement::checkDatabaseFile(file, &problem)) {
      std::fprintf(stderr, "kelvo db: %s cannot be upgraded: %s\n", file.c_str(), problem.c_str());
      return 1;
    }
    bool placed = false;
    if (!inPlace) {
      std::filesystem::create_directories(ns::FileManager::documentsDirectory(), ec);
      // Copied beside the destination under a name of its own, then moved into place whole.
      std::string temporary = target + ns::format(".upgrade-%d", ns::Process::processIdentifier());
      ns::Error moveError;
      if (!std::filesystem::copy_file(file, temporary, std::filesystem::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "kelvo db: cannot copy %s: %s\n", file.c_str(), ec.message().c_str());
        std::filesystem::remove(temporary, ec);
        return 1;
      }
      if (!ns::FileManager::defaultManager().moveItemAtPath_toPathIfAbsent(temporary, target, nullptr, &moveError)) {
        std::fprintf(stderr, "kelvo db: cannot place %s: %s\n", target.c_str(), moveError.localizedDescription.c_str());
        std::filesystem::remove(temporary, ec);
        return 1;
      }
      placed = true;
    }
    int status = withDatabase(upgrade);
    if (status != 0 && placed) {
      std::filesystem::remove(target, ec);
      std::filesystem::remove(target + "-journal", ec);
      std::fprintf(stderr, "kelvo db: %s was not upgraded; the home is left as it was\n", file.c_str());
    }
    return status;
  }
  usage();
  return 2;
}
