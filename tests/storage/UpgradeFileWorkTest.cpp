// The file work of an upgrade (the support key moved into its file, the old map folders removed, the queued
// registration rewritten) ended at each of its file-system calls after the commit, as a process ended there
// would leave it; then launched again: every file is the old one or the new one, whole, and the next launch
// finishes the work, also when it is itself ended on the way.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "StorageTestSupport.h"
#include "UpgradeFixture.h"
#include "UpgradeFixtureFiles.h"
#include "app/AppShellHost.h"
#include "foundation/SupportKey.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "storage/SQLUpgradeFileWork.h"
#include "storage/SQLUpgradeFuncs.h"
#include "transfer/UploadFile.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

constexpr const char* kKey = "k7q2a9d0";
const std::string kRegistration =
    "URL: http://127.0.0.1:1/register-2/\nMethod: GET\nInput: register\nParams: email-addr=ann lee@c.invalid&"
    "first-name=Ann Lee&receive-news=1\nQuiet: yes\nKeep-Upon-Failure: yes\n";
const std::string kRegistrationEscaped =
    "URL: http://127.0.0.1:1/register-2/\nMethod: GET\nInput: register\nParams: email-addr=ann%20lee@c.invalid&"
    "first-name=Ann%20Lee&receive-news=1\nQuiet: yes\nKeep-Upon-Failure: yes\n";
const std::string kStats = "URL: http://127.0.0.1:1/stats-3/\nMethod: GET\nInput: stats\nParams: launches=2\n";

class UpgradeFileWorkTest : public DatabaseTest {
 protected:
  void SetUp() override { registerUpgradeWork(); }
  void TearDown() override {
    SQLUpgradeSetFileCallHook({});
    DatabaseTest::TearDown();
  }

  std::string documents() const { return ns::FileManager::documentsDirectory(); }
  std::string maps() const { return documents() + "/Maps"; }
  std::string cachedMaps() const { return ns::FileManager::libraryDirectory() + "/Caches/Maps"; }

  // A file at `version` without rows, made once per version.
  std::string templateAt(std::int32_t version) {
    const std::string path = host_.home() + ns::format("/at-%d.db", version);
    if (fs::exists(path)) return path;
    if (!copyUpgradeFixture(version, false, path)) {
      std::string error;
      fs::remove(dbPath());
      EXPECT_TRUE(writeVersion1Database(dbPath(), false, &error)) << error;
      SQLStatement::classInit();
      if (version > 1) SQLUpgradeRunSteps(1, version);
      SQLStatement::classRelease();
      fs::rename(dbPath(), path);
    }
    return path;
  }

  // The home of a user of `version`: its support key (in the settings table where the version keeps it there,
  // else in its file), map caches, a queued registration written before its values were escaped and a request
  // of another kind.
  void makeHome(std::int32_t version) {
    const std::string from = templateAt(version);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(documents()))
      if (entry.path().filename().string().rfind("applog", 0) != 0) fs::remove_all(entry.path(), ec);
    fs::remove_all(ns::FileManager::libraryDirectory() + "/Caches", ec);
    fs::copy_file(from, dbPath());
    for (const std::string& tile : {maps() + "/12/0.png", maps() + "/12/1.png", cachedMaps() + "/a.png"}) {
      fs::create_directories(fs::path(tile).parent_path());
      writeFileBytes(tile, "tile");
    }
    writeFileBytes(documents() + "/1.upload2", kRegistration);
    writeFileBytes(documents() + "/2.upload2", kStats);
    SQLStatement::classInit();
    if (version >= 31 && version < 35)
      SQLStatement::executeWithSQL(ns::format("UPDATE settings SET supportKey='%s'", kKey).c_str());
    else
      writeFileBytes(SupportKeyPath(), std::string(kKey) + "\n");
    SQLStatement::classRelease();
  }

  // A launch's upgrade, ended before its file-system call `endAt` (0: not ended); the calls it asked for.
  int launch(int endAt) {
    int calls = 0;
    SQLUpgradeSetFileCallHook([&calls, endAt](const std::string&) { return endAt == 0 || ++calls < endAt; });
    SQLStatement::classInit();
    SQLStatement::upgradeDatabase();
    EXPECT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), 140);
    SQLStatement::classRelease();
    SQLUpgradeSetFileCallHook({});
    return calls;
  }

  // A launch that does all, and the paths of the file calls it asks for, in order.
  std::vector<std::string> recordedLaunch() {
    std::vector<std::string> paths;
    SQLUpgradeSetFileCallHook([&paths](const std::string& path) {
      // Each upgrade's note has a name of its own.
      paths.push_back(fs::path(path).filename().string().rfind("upgrade-owed-", 0) == 0 ? "its note" : path);
      return true;
    });
    SQLStatement::classInit();
    SQLStatement::upgradeDatabase();
    SQLStatement::classRelease();
    SQLUpgradeSetFileCallHook({});
    return paths;
  }

  // What the home holds beside its log, kept aside and put back as it was. The database goes back into its own
  // file: the work owed names that file.
  std::string kept() const { return host_.home() + "/kept"; }
  void keep() {
    fs::remove_all(kept());
    fs::create_directories(kept() + "/Documents");
    for (const auto& entry : fs::directory_iterator(documents()))
      if (entry.path().filename().string().rfind("applog", 0) != 0)
        fs::copy(entry.path(), kept() + "/Documents/" + entry.path().filename().string(), fs::copy_options::recursive);
    fs::copy(ns::FileManager::libraryDirectory() + "/Caches", kept() + "/Caches", fs::copy_options::recursive);
  }
  void putBack() {
    for (const auto& entry : fs::directory_iterator(documents())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("applog", 0) != 0 && name != "Kelvo.db") fs::remove_all(entry.path());
    }
    fs::remove_all(ns::FileManager::libraryDirectory() + "/Caches");
    for (const auto& entry : fs::directory_iterator(kept() + "/Documents")) {
      const std::string name = entry.path().filename().string();
      if (name != "Kelvo.db") fs::copy(entry.path(), documents() + "/" + name, fs::copy_options::recursive);
    }
    fs::copy(kept() + "/Caches", ns::FileManager::libraryDirectory() + "/Caches", fs::copy_options::recursive);
    std::ofstream(dbPath(), std::ios::binary | std::ios::trunc) << readFileBytes(kept() + "/Documents/Kelvo.db");
  }

  std::vector<std::string> owedFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(documents())) {
      const std::string name = entry.path().filename().string();
      if (name.find("upgrade") != std::string::npos || name.find(".tmp") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  std::set<std::string> tilesLeft() const {
    std::set<std::string> left;
    std::error_code ec;
    for (const std::string& folder : {maps(), cachedMaps()})
      for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (it->is_regular_file()) left.insert(it->path().string());
    return left;
  }

  // Whatever moment the work was ended at: each file is the old one or the new one, whole, and the key is in
  // its file or staged beside it.
  void expectWhole(std::int32_t version) {
    const std::string request = readFileBytes(documents() + "/1.upload2");
    EXPECT_TRUE(request == kRegistration || request == kRegistrationEscaped) << request;
    EXPECT_EQ(readFileBytes(documents() + "/2.upload2"), kStats);
    const std::string key = std::string(kKey) + "\n";
    bool found = readFileBytes(SupportKeyPath()) == key;
    for (const std::string& name : owedFiles())
      if (name.find("supportkey.txt") != std::string::npos)
        found = found || readFileBytes(documents() + "/" + name) == key;
    EXPECT_TRUE(found) << "the key is lost from version " << version;
    for (const std::string& tile : tilesLeft()) EXPECT_EQ(readFileBytes(tile), "tile") << tile;
  }

  void expectDone(std::int32_t version) {
    EXPECT_EQ(readFileBytes(SupportKeyPath()), std::string(kKey) + "\n");
    EXPECT_EQ(readFileBytes(documents() + "/1.upload2"), kRegistrationEscaped);
    EXPECT_EQ(readFileBytes(documents() + "/2.upload2"), kStats);
    EXPECT_EQ(owedFiles(), std::vector<std::string>{});
    if (version < 45) {
      EXPECT_FALSE(fs::exists(maps()));
      EXPECT_FALSE(fs::exists(cachedMaps()));
    } else {
      EXPECT_EQ(tilesLeft().size(), 3u) << "a version past the maps' step keeps them";
    }
  }
  // The upgrade from `version` ended before each of its file calls in turn, then launched again twice. The
  // chain runs once to its commit: the home as the upgrade left it then, before any file call, is kept, and
  // each later moment is reached from it by a launch that finishes the work, which makes the very calls the
  // upgrade makes, in the same order.
  void endAtEveryFileCall(std::int32_t version) {
    makeHome(version);
    const std::vector<std::string> calls = recordedLaunch();
    expectDone(version);
    // The registration's rewrite and the note at least; the key's move and each tile and folder below 45.
    EXPECT_GE(calls.size(), version < 45 ? 8u : 2u);
    makeHome(version);
    launch(1);
    expectWhole(version);
    keep();
    EXPECT_EQ(recordedLaunch(), calls);
    expectDone(version);
    for (int endAt = 1; endAt <= static_cast<int>(calls.size()); ++endAt) {
      SCOPED_TRACE(ns::format("ended before file call %d of %d: %@", endAt, static_cast<int>(calls.size()),
                              calls[static_cast<std::size_t>(endAt - 1)]));
      putBack();
      launch(endAt);
      expectWhole(version);
      // The next launch is ended too, after one call of its own; the one after finishes.
      launch(2);
      expectWhole(version);
      launch(0);
      expectDone(version);
    }
  }
};

// Every step that moves, removes or rewrites files: the map folders (44) and the queued registration (93) from
// version 2, whose key is in its file already; the support key (34) too from 31, which keeps it in the settings
// table; 93 alone from 56.
TEST_F(UpgradeFileWorkTest, FromVersion2) { endAtEveryFileCall(2); }
TEST_F(UpgradeFileWorkTest, FromVersion31) { endAtEveryFileCall(31); }
TEST_F(UpgradeFileWorkTest, FromVersion56) { endAtEveryFileCall(56); }

// A note is only ever this application's, but one made to name what lies outside its places (a file beside
// Documents, a folder above the home) changes nothing there, and goes with what it staged.
TEST_F(UpgradeFileWorkTest, ANoteTouchesNothingOutsideItsPlaces) {
  makeHome(56);
  launch(0);
  const std::string outside = host_.home() + "/outside.txt", victim = host_.home() + "/victim";
  writeFileBytes(outside, "mine");
  fs::create_directories(victim);
  writeFileBytes(victim + "/kept.txt", "mine");
  writeFileBytes(documents() + "/upgrade-owed-1-1.x", "staged");
  struct stat st {};
  ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
  writeFileBytes(
      documents() + "/upgrade-owed-1-1",
      ns::format("Database: %llu:%llu\nVersion: 140\nMove: upgrade-owed-1-1.x ../outside.txt\n"
                 "Remove: Documents/../victim\nRemove: %@\nEnd: yes\n",
                 static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), victim));
  launch(0);
  EXPECT_EQ(readFileBytes(outside), "mine");
  EXPECT_EQ(readFileBytes(victim + "/kept.txt"), "mine");
  EXPECT_EQ(owedFiles(), std::vector<std::string>{});
}

// A key an earlier version left staged when it was ended before its rename is put in its place; one staged
// beside a key already in place is not taken over it.
TEST_F(UpgradeFileWorkTest, AKeyLeftStagedByAnEarlierVersionIsPutInPlace) {
  makeHome(56);
  launch(0);
  fs::remove(documents() + "/supportkey.txt");
  writeFileBytes(documents() + "/supportkey.txt.upgrade", kKey);
  launch(0);
  EXPECT_EQ(readFileBytes(documents() + "/supportkey.txt"), kKey);
  EXPECT_FALSE(fs::exists(documents() + "/supportkey.txt.upgrade"));

  writeFileBytes(documents() + "/supportkey.txt.upgrade", "older");
  launch(0);
  EXPECT_EQ(readFileBytes(documents() + "/supportkey.txt"), kKey);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
