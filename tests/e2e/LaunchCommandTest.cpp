// `kelvo launch`: the staged launch of a home, from a fresh seed to an old or a
// too-new database, and the support mode of two upside-down launches.
#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "storage/UpgradeFixture.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

constexpr const char* kDefaultTabs = "tabs: 0 Run, 1 Map, 2 Calendar, 3 Routes\n";
constexpr const char* kDefaultMore =
    "more: 7 Help, 4 Graphs, 11 Remote Control, 10 Announcements, 5 Settings, 13 Twitter, 14 Facebook, "
    "17 Dailymile, 15 E-mail Updates, 16 Competitors, 6 Register, 9 About\n";

class LaunchCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  Result launch(const std::string& extra = "", const std::string& now = "2011-05-01T08:00:00Z") {
    return runKelvo("--home " + home_ + " --now " + now + " launch" + extra, Stderr::Drop);
  }
  std::string db() const { return home_ + "/Documents/Kelvo.db"; }
  ScratchDir dir_{"kelvo-launch"};
  const std::string home_ = dir_.path();
};

TEST_F(LaunchCommandTest, FreshHomeIsSeededAndASecondLaunchHasNothingToDo) {
  Result r = launch();
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line :
       {"stage 1 at 0.00 s\n", "stage 2 at 0.03 s\n", "stage 3 at 0.03 s\n", "stage 4 at 0.03 s\n",
        "stage 5 at 0.53 s\n", "databaseMaintenanceRequired=0\n", "database version: 140\n", "selected tab: 0 Run\n",
        "application started, ", "KelvoAppDelegate appRelease, application terminated\n"}) {
    EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
  }
  EXPECT_TRUE(has(r.out, kDefaultTabs)) << r.out;
  EXPECT_TRUE(has(r.out, kDefaultMore)) << r.out;
  // The stages come in order, the release after them.
  EXPECT_LT(r.out.find("stage 1 "), r.out.find("stage 5 "));
  EXPECT_LT(r.out.find("stage 5 "), r.out.find("appQuitCounts"));
  EXPECT_EQ(sqlInt(db(), "SELECT dbVersion FROM kelvo WHERE key=1"), 140);
  int launches = sqlInt(db(), "SELECT appLaunchCount FROM kelvo WHERE key=1");

  // The quit summary waits in the upload queue as one GET of the stats address.
  std::string request = readAll(home_ + "/Documents/1.upload2");
  EXPECT_TRUE(has(request, "Input: stats\n")) << request;
  EXPECT_TRUE(has(request, "Method: GET\n")) << request;
  EXPECT_TRUE(has(request, "/stats-3/\n")) << request;
  EXPECT_TRUE(has(request, "Params: model=Phone&machine=Phone3,1&systemName=Phone%20OS&")) << request;

  r = launch("", "2011-05-01T09:00:00Z");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "databaseMaintenanceRequired=0\n")) << r.out;
  EXPECT_TRUE(has(r.out, kDefaultTabs)) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT appLaunchCount FROM kelvo WHERE key=1"), launches + 1);
  // The stats request is reused, not queued twice.
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Documents/2.upload2"));
}

// What the application does on its own stays off the terminal: from the second launch on, the queued
// request that the network policy refuses is noted in the log, and --verbose shows the log.
TEST_F(LaunchCommandTest, RequestsOfItsOwnThatThePolicyRefusesAreLoggedNotPrinted) {
  ASSERT_EQ(launch().status, 0);
  ASSERT_TRUE(std::filesystem::exists(home_ + "/Documents/1.upload2"));
  Result r = runKelvo("--home " + home_ + " runs", Stderr::Only);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  r = runKelvo("--home " + home_ + " log -n 1000", Stderr::Drop);
  EXPECT_TRUE(has(r.out, " Console, URLConnection: device.kelvo.invalid refused (not a loopback host)\n")) << r.out;
  r = runKelvo("--home " + home_ + " --verbose runs", Stderr::Only);
  EXPECT_TRUE(has(r.out, " Console, URLConnection: device.kelvo.invalid refused (not a loopback host)\n")) << r.out;
}

TEST_F(LaunchCommandTest, StoredTabOrderAndSelectionAreRestored) {
  ASSERT_EQ(launch().status, 0);
  // 8 (Support) is not allowed without support access, 99 does not exist.
  sqlExec(db(), "UPDATE kelvo SET tabOrder='4,99,8,16,0,1', selectedTabNumber=10 WHERE key=1");
  Result r = launch("", "2011-05-01T09:00:00Z");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "tabs: 4 Graphs, 16 Competitors, 0 Run, 1 Map\n")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "more: 2 Calendar, 3 Routes, 7 Help, 11 Remote Control, 10 Announcements, 5 Settings, "
                  "13 Twitter, 14 Facebook, 17 Dailymile, 15 E-mail Updates, 6 Register, 9 About\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "selected tab: 10 Announcements (under More)\n")) << r.out;

  // A selected tab that does not exist falls back to tab 0, wherever it stands.
  sqlExec(db(), "UPDATE kelvo SET selectedTabNumber=8 WHERE key=1");
  r = launch("", "2011-05-01T10:00:00Z");
  EXPECT_TRUE(has(r.out, "selected tab: 0 Run\n")) << r.out;
}

TEST_F(LaunchCommandTest, NewerDatabaseStopsAtTheDowngradeAlertAndIsLeftUntouched) {
  ASSERT_EQ(launch().status, 0);
  sqlExec(db(), "UPDATE kelvo SET dbVersion=141 WHERE key=1");
  std::filesystem::remove(home_ + "/Documents/1.upload2");
  const std::string before = readAll(db());

  Result r = launch("", "2011-05-01T09:00:00Z");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "databaseMaintenanceRequired=2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "downgrade alert: Newer Database\n")) << r.out;
  EXPECT_TRUE(has(r.out, "database version: 141\n")) << r.out;
  EXPECT_FALSE(has(r.out, "stage 3")) << r.out;
  EXPECT_FALSE(has(r.out, "tabs:")) << r.out;
  EXPECT_EQ(readAll(db()), before);
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Documents/1.upload2"));
}

TEST_F(LaunchCommandTest, OlderDatabaseIsUpgradedByTheLaunch) {
  std::filesystem::create_directories(home_ + "/Documents");
  std::string error;
  ASSERT_TRUE(kelvo::test::writeVersion1Database(db(), true, &error)) << error;

  Result r = launch();
  EXPECT_TRUE(has(r.out, "databaseMaintenanceRequired=1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "stage 3 ")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT dbVersion FROM kelvo WHERE key=1"), 140) << r.out;
  EXPECT_TRUE(has(r.out, "database version: 140\n")) << r.out;
  EXPECT_TRUE(has(r.out, kDefaultTabs)) << r.out;
}

TEST_F(LaunchCommandTest, TwoUpsideDownLaunchesWithin40SecondsEnterSupportMode) {
  std::filesystem::create_directories(home_ + "/Documents");
  std::ofstream(home_ + "/Documents/1.upload2") << "URL: http://127.0.0.1/upload-3/\nInput: applog.txt\n";
  const std::string marker = home_ + "/Documents/SupportMode.txt";

  Result r = launch(" --upside-down", "2011-05-01T08:00:00Z");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "support mode")) << r.out;
  EXPECT_TRUE(has(r.out, kDefaultTabs)) << r.out;
  EXPECT_TRUE(std::filesystem::exists(marker));

  // 50 s later the marker is too old: it is replaced, no support mode.
  r = launch(" --upside-down", "2011-05-01T08:00:50Z");
  EXPECT_FALSE(has(r.out, "support mode")) << r.out;
  EXPECT_TRUE(std::filesystem::exists(marker));

  // An upright launch leaves the marker alone.
  r = launch("", "2011-05-01T08:01:00Z");
  EXPECT_FALSE(has(r.out, "support mode")) << r.out;
  EXPECT_TRUE(std::filesystem::exists(marker));

  r = launch(" --upside-down", "2011-05-01T08:01:20Z");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "support mode\n")) << r.out;
  EXPECT_FALSE(has(r.out, "stage 3")) << r.out;
  EXPECT_FALSE(has(r.out, "tabs:")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(marker));
  // Support mode starts with an empty upload queue.
  for (const auto& entry : std::filesystem::directory_iterator(home_ + "/Documents")) {
    EXPECT_NE(entry.path().extension(), ".upload2") << entry.path();
  }
}

TEST_F(LaunchCommandTest, AUrlIsHandedOverOnlyAfterTheTabBarStands) {
  Result r = launch(" --open-url kelvo://import?file=a.gpx");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "KelvoAppDelegate didFinishLaunchingWithOptions, url=kelvo://import?file=a.gpx\n")) << r.out;
  EXPECT_EQ(runKelvo("--home " + home_ + " launch --bogus", Stderr::Drop).status, 2);
}

}  // namespace KELVO_FILE_NS
