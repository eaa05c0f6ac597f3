#pragma once
// Upgraded database files built once per ctest run (tests/tools/make-upgrade-fixtures,
// registered as the fixture "upgrade_db" in tests/CMakeLists.txt), so a test that
// only needs a file at some version copies it instead of running the chain up to
// it. Outside such a run the folder is gone and the tests build their files
// themselves, so a changed step is never masked by an old file.

#include <filesystem>
#include <string>
#include <system_error>
#include "TestPaths.h"

namespace kelvo::test {

inline std::string upgradeFixtureDirectory() { return std::string(KELVO_BINARY_DIR) + "/tests/upgrade-fixtures"; }

// The file of `version`: the reconstructed version-1 file without rows brought up
// step by step, or, `withRows`, the one with rows through the whole upgrade.
inline std::string upgradeFixtureName(int version, bool withRows) {
  return (withRows ? "rows-" : "empty-") + std::to_string(version) + ".db";
}

// Copies the fixture to `path`; false when the run made none (the caller builds it).
inline bool copyUpgradeFixture(int version, bool withRows, const std::string& path) {
  const std::filesystem::path dir = upgradeFixtureDirectory();
  std::error_code ec;
  if (!std::filesystem::exists(dir / "complete", ec)) return false;
  const std::filesystem::path from = dir / upgradeFixtureName(version, withRows);
  std::filesystem::remove(path, ec);
  return std::filesystem::copy_file(from, path, ec) && !ec;
}

}  // namespace kelvo::test
