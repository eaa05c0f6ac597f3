#include "cli/DbCommand.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/Applog.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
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
    SQLStatement::classInit();
    status = body();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo db: %s\n", e.reason().c_str());
    status = 1;
  }
  try {
    SQLStatement::classRelease();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo db: %s\n", e.reason().c_str());
    status = 1;
  }
  return status;
}

int info() {
  print("database: " + SQLStatement::databasePath());
  std::int32_t decision = SQLStatement::databaseMaintenanceRequired();
  print(ns::format("version: %d", currentVersion()));
  print(ns::format("size: %lld bytes", static_cast<long long>(SQLStatement::databaseSize())));
  print(ns::format("launch count: %d", SQLStatement::getAppLaunchCount()));
  print(ns::format("maintenance: %d (%s)", decision, decisionText(decision)));
  return 0;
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
  print(ns::format("version: %d", after));
  return 0;
}

int vacuum() {
  long long before = SQLStatement::databaseSize();
  SQLStatement::vacuum();
  print(ns::format("size: %lld bytes, was %lld bytes", static_cast<long long>(SQLStatement::databaseSize()), before));
  return 0;
}

void usage() { std::fprintf(stderr, "usage: kelvo db info | db upgrade FILE | db vacuum\n"); }

}  // namespace

int runDbCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "info") return withDatabase(info);
  if (args.size() == 1 && args[0] == "vacuum") return withDatabase(vacuum);
  if (args.size() == 2 && args[0] == "upgrade") {
    // The file becomes the home's database; a database already there is never replaced.
    std::error_code ec;
    std::string target = SQLStatement::databasePath();
    if (std::filesystem::exists(target, ec)) {
      if (!std::filesystem::equivalent(args[1], target, ec)) {
        std::fprintf(stderr, "kelvo db: %s exists already; it is never replaced\n", target.c_str());
        return 1;
      }
    } else {
      std::filesystem::create_directories(ns::FileManager::documentsDirectory(), ec);
      if (!std::filesystem::copy_file(args[1], target, ec)) {
        std::fprintf(stderr, "kelvo db: cannot copy %s: %s\n", args[1].c_str(), ec.message().c_str());
        return 1;
      }
    }
    return withDatabase(upgrade);
  }
  usage();
  return 2;
}
