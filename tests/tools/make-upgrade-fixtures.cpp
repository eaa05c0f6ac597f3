// Writes the upgraded database files the storage tests copy (UpgradeFixtureFiles.h):
// the version-1 file without rows at every version of the chain, and the one
// with rows after the whole upgrade. "complete" is written last.
//
//   make-upgrade-fixtures DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Applog.h"
#include "foundation/Exception.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFuncs.h"
#include "storage/UpgradeFixture.h"
#include "storage/UpgradeFixtureFiles.h"
#include "support/TestHost.h"

namespace {

using namespace kelvo;

bool save(const std::string& from, const std::filesystem::path& dir, int version, bool withRows) {
  std::error_code ec;
  std::filesystem::copy_file(from, dir / test::upgradeFixtureName(version, withRows),
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) std::fprintf(stderr, "make-upgrade-fixtures: %s\n", ec.message().c_str());
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-upgrade-fixtures DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  test::TestHost host;
  applogInit();
  const std::string path = host.documentsPath("Kelvo.db");
  std::string error;
  try {
    if (!test::writeVersion1Database(path, false, &error)) throw Exception("version 1", error);
    SQLStatement::classInit();
    if (!save(path, dir, 1, false)) return 1;
    for (int v = 2; v <= 140; ++v) {
      SQLUpgradeRunSteps(v - 1, v);
      if (!save(path, dir, v, false)) return 1;
    }
    SQLStatement::classRelease();
    std::filesystem::remove(path);

    if (!test::writeVersion1Database(path, true, &error)) throw Exception("version 1", error);
    SQLStatement::classInit();
    SQLStatement::upgradeDatabase();
    SQLStatement::classRelease();
    if (!save(path, dir, 140, true)) return 1;
  } catch (const Exception& e) {
    std::fprintf(stderr, "make-upgrade-fixtures: %s: %s\n", e.name().c_str(), e.reason().c_str());
    return 1;
  }
  applogRelease();
  std::ofstream(dir / "complete") << "ok\n";
  return 0;
}
