#include "cli/DbCommand.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <system_error>

#include "app/AppShellHost.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "cli/RideSignals.h"
#include "foundation/Applog.h"
#include "foundation/Exception.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/PausePoints.h"
#include "ns/Process.h"
#include "ns/RegularFile.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFuncs.h"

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

void print(const std::string& line) { std::printf("%s\n", cli::terminalSafe(line).c_str()); }

// Opens the database as launch stage 2 does (placing the seed when there is none), or the file at `file`.
int withDatabase(const std::function<int()>& body, const std::string& file = std::string()) {
  int status;
  try {
    kelvo::registerUpgradeWork();
    if (file.empty())
      SQLStatement::classInit();
    else
      SQLStatement::classInitWithFile(file);
    status = body();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo db: %s\n", cli::terminalSafe(cli::failureText(e, false)).c_str());
    status = 1;
  }
  try {
    SQLStatement::classRelease();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo db: %s\n", cli::terminalSafe(cli::failureText(e, false)).c_str());
    status = 1;
  }
  return status;
}

// SQLite's full check of every page and index: "ok", or the first problems it names and how many it found
// (up to ten); a count of -1 when the check itself could not read the file through.
std::string integrityProblems(int* count) {
  std::string first;
  *count = 0;
  try {
    SQLStatement stmt("PRAGMA integrity_check(10)");
    while (stmt.step() == SQLITE_ROW) {
      const std::string line = stmt.columnNSString();
      if (line == "ok") continue;
      if (first.empty()) first = line;
      ++*count;
    }
  } catch (const kelvo::Exception& e) {
    if (SQLStatement::failureKind(e) != SQLStatement::FailureKind::damaged) throw;
    *count = -1;
    return cli::failureText(e, false);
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
  if (count < 0) {
    print("integrity: damaged (the check could not read it through)");
    std::fprintf(stderr, "kelvo db: %s%s\n", cli::terminalSafe(problem).c_str(), when);
    return false;
  }
  print(ns::format("integrity: damaged (%d problem%s found)", count, count == 1 ? "" : "s"));
  std::fprintf(stderr, "kelvo db: the database is damaged%s: %s\n", when, cli::terminalSafe(problem).c_str());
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

// Upgrades the open database, the file at `path` (checked after at `opened`, where it was opened, when given);
// `stays` when that is the home's own, whose upgrade stays once made (said so, however the command ends after).
int upgrade(const std::string& path, bool stays = false, const std::string& opened = std::string()) {
  std::int32_t before = currentVersion();
  std::int32_t decision = SQLStatement::databaseMaintenanceRequired();
  print(ns::format("version: %d", before));
  print(ns::format("maintenance: %d (%s)", decision, decisionText(decision)));
  if (decision == 2) return 1;
  SQLStatement::databaseMaintenance();
  std::int32_t after = currentVersion();
  if (stays && (after != before || decision == 3)) {
    cli::RideSignals signals("db");
    signals.holdDuring([&] {
      signals.say("");
      cli::RideSignals::noteDone(cli::terminalSafe(path) + " was upgraded");
    });
  }
  if (after != before) print(ns::format("upgrade steps run: %d to %d (%d)", before, after - 1, after - before));
  if (decision == 3) print("compacted");
  // The steps bring the tables and columns; what else the file holds must not undo them.
  std::string problem;
  if (!SQLStatement::checkDatabaseFile(opened.empty() ? path : opened, &problem)) {
    std::fprintf(stderr, "kelvo db: the upgraded database cannot be used: %s\n", cli::terminalSafe(problem).c_str());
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
  cli::RideSignals::noteDone(cli::terminalSafe(SQLStatement::databasePath()) + " was compacted");
  print(ns::format("size: %lld bytes, was %lld bytes", static_cast<long long>(SQLStatement::databaseSize()), before));
  return reportIntegrity(" after the compaction") ? 0 : 1;
}

// What SQLite may keep beside a database file: moved without them, the file would lose what they hold.
constexpr const char* kBesideDatabase[] = {"-journal", "-wal", "-shm"};

void removeDatabaseFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  for (const char* suffix : kBesideDatabase) std::filesystem::remove(path + suffix, ec);
}

// Copies `file` beside the home's database, upgrades the copy there and only then moves it into place in
// one rename: the home gains no database unless it is whole and upgraded, and an upgrade ended on the way
// leaves a copy that the next command removes.
int upgradeBesideTheHome(const std::string& file, const std::string& target) {
  std::error_code ec;
  // Made, upgraded (its journal beside it) and moved in the Documents the command holds, whatever its path
  // names by then.
  const std::string copy = ns::FileManager::documentsPathInUse(
      std::filesystem::path(target).filename().string() + ns::format(".upgrade-%d", ns::Process::processIdentifier()));
  removeDatabaseFile(copy);
  ns::Error error;
  if (!ns::FileManager::defaultManager().copyItemAtPath_toPath(file, copy, &error)) {
    std::fprintf(stderr, "kelvo db: cannot copy %s into the home: %s\n", cli::terminalSafe(file).c_str(),
                 cli::terminalSafe(error.localizedDescription).c_str());
    removeDatabaseFile(copy);
    return 1;
  }
  ns::PausePoints::reach("upgrade-copied");
  kelvo::SQLUpgradeHoldAfterCommitWork(true);
  // The connection is closed before the move: SQLite has then deleted the journal of the committed upgrade.
  int status = withDatabase([&] { return upgrade(copy); }, copy);
  kelvo::SQLUpgradeHoldAfterCommitWork(false);
  for (const char* suffix : kBesideDatabase) {
    if (status == 0 && std::filesystem::exists(copy + suffix, ec)) {
      std::fprintf(stderr, "kelvo db: the upgraded copy still has its %s beside it\n", suffix + 1);
      status = 1;
    }
  }
  if (status == 0) {
    bool existed = false;
    bool moved = false;
    ns::PausePoints::reach("upgrade-placing");
    // In place and said so as one: a signal that comes meanwhile ends the command once it is said.
    cli::RideSignals signals("db");
    signals.holdDuring([&] {
      moved = ns::FileManager::defaultManager().moveItemAtPath_toPathIfAbsent(copy, target, &existed, &error);
      if (moved && !existed) {
        signals.say("");
        cli::RideSignals::noteDone(cli::terminalSafe(target) + " was written");
      }
    });
    if (!moved) {
      std::fprintf(stderr, "kelvo db: cannot place %s: %s\n", cli::terminalSafe(target).c_str(),
                   cli::terminalSafe(error.localizedDescription).c_str());
      status = 1;
    } else if (existed) {
      // Seeded meanwhile by a reader of the home (`db info`): a database already there is never replaced.
      std::fprintf(stderr, "kelvo db: %s appeared during the upgrade; it is never replaced\n",
                   cli::terminalSafe(target).c_str());
      status = 1;
    }
  }
  if (status != 0) {
    kelvo::SQLUpgradeDiscardAfterCommitWork();
    removeDatabaseFile(copy);
    std::fprintf(stderr, "kelvo db: %s was not upgraded; the home is left as it was\n",
                 cli::terminalSafe(file).c_str());
    return status;
  }
  kelvo::SQLUpgradeRunAfterCommitWork();
  return 0;
}

}  // namespace

void removeEndedDatabaseCopies() {
  const std::string target = SQLStatement::databasePath();
  const std::string name = std::filesystem::path(target).filename().string();
  // A copy being upgraded, and a seed being built (a launch ended before its database was in place).
  const std::string prefixes[] = {name + ".upgrade-", name + ".seed-"};
  std::error_code ec;
  std::vector<std::string> ended;
  // In the Documents the command holds.
  const std::string documents = ns::FileManager::documentsDirectoryInUse();
  for (auto it = std::filesystem::directory_iterator(documents, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    for (const std::string& prefix : prefixes)
      if (entry.rfind(prefix, 0) == 0) ended.push_back(entry);
  }
  for (const std::string& entry : ended) {
    std::filesystem::remove(documents + "/" + entry, ec);
    kelvo::applog("kelvo db", "removed %@, left by a command that ended before the file was in place",
                  ns::FileManager::documentsDirectory() + "/" + entry);
  }
}

namespace {
int upgradeIntoTheHome(const std::string& file);
}  // namespace

cli::ParsedCommand parseDbCommand(const std::vector<std::string>& args) {
  const std::optional<std::string> what = cli::argumentAt(args, 0);
  if (what != "info" && what != "vacuum" && what != "upgrade")
    return cli::wrongArgument("db", "info, upgrade FILE or vacuum", what);
  const std::size_t count = *what == "upgrade" ? 2 : 1;
  if (args.size() > count) return cli::unexpected("db", args[count]);
  if (args.size() < count || (count == 2 && args[1].empty()))
    return cli::refuse("db", "upgrade needs the database FILE to upgrade into the home");
  if (*what == "info") return cli::ParsedCommand([] { return withDatabase(info); });
  if (*what == "vacuum") return cli::ParsedCommand([] { return withDatabase(vacuum); });
  const std::string file = args[1];
  return cli::ParsedCommand([file] { return upgradeIntoTheHome(file); }, {}, {{"the database FILE", file}});
}

namespace {

int upgradeIntoTheHome(const std::string& file) {
  {
    // The file becomes the home's database; a database already there is never replaced.
    // Nothing reaches the home before the file is known to be sound, and a failed
    // upgrade takes it out again: the home is left as it was.
    std::error_code ec;
    std::string target = SQLStatement::databasePath();
    // Looked at in the Documents the command holds, as the database is opened, whatever its path names by now.
    const std::string held = SQLStatement::databasePathToOpen();
    const bool inPlace = std::filesystem::exists(std::filesystem::symlink_status(held, ec));
    if (inPlace && !std::filesystem::equivalent(ns::heldInputPath(file), held, ec)) {
      std::fprintf(stderr, "kelvo db: %s exists already; it is never replaced\n", cli::terminalSafe(target).c_str());
      return 1;
    }
    // Not a FIFO or a device, which the database library would wait on or read for ever.
    std::string problem = ns::regularFileProblem(file, std::numeric_limits<std::int64_t>::max());
    if (!problem.empty() || !SQLStatement::checkDatabaseFile(file, &problem)) {
      std::fprintf(stderr, "kelvo db: %s cannot be upgraded: %s\n", cli::terminalSafe(file).c_str(),
                   cli::terminalSafe(problem).c_str());
      return 1;
    }
    // Ended on the way, it leaves the home as it was: the home's own file rolls back, and a copy beside it is
    // the next command's to remove.
    cli::RideSignals signals("db");
    signals.say("ended by %s; nothing was changed");
    // The home's own file is upgraded in its one transaction, which an ended process leaves for SQLite to
    // roll back.
    if (inPlace) return withDatabase([&] { return upgrade(target, true, held); });
    return upgradeBesideTheHome(file, target);
  }
}

}  // namespace
