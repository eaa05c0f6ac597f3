// The Settings tab driven by `kelvo script`, each edit read back from the
// database: stop detection switched on while a ride is stopped recomputes the
// ride's run and stopped time; offline is announced and the map tab shows its
// offline label; the advanced screen's choices and the bad GPS time settings.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// The first column of the first row as a double; NaN without one.
double sqlDouble(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  double value = std::nan("");
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value = sqlite3_column_double(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

class SettingsScriptTest : public ::testing::Test {
 protected:
  std::string home() const { return dir_ + "/home"; }
  std::string db() const { return home() + "/Documents/Kelvo.db"; }
  Result script(const std::string& name, const std::string& steps, const std::string& options = "") {
    std::ofstream(dir_ + "/" + name) << steps;
    return runKelvo("--home " + home() + " --now 2011-05-01T08:00:00Z " + options + "script " + dir_ + "/" + name);
  }
  double runDouble(const char* column) {
    return sqlDouble(db(), (std::string("SELECT ") + column + " FROM run ORDER BY runID DESC LIMIT 1").c_str());
  }
  ScratchDir scratch_{"kelvo-settings"};
  const std::string dir_ = scratch_.path();
};

// A stopped ride whose stop log holds a detected halt from 60 to 200 s: with
// stop detection off the halt counted as moving time; switched on after a
// relaunch (the ride still stopped), the stored times are recomputed from the log.
TEST_F(SettingsScriptTest, StopDetectionSwitchedOnWhileStoppedRecomputesTheRidesTimes) {
  Result r = script("ride.script",
                    "launch\nstart\nfix 40.0 -105.0 1600\nwait 150s\nfix 40.001 -105.0 1600\nwait 150s\nstop\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(has(r.out, "> stop\nrun state: 2\n")) << r.out;
  EXPECT_EQ(runDouble("runTime"), 300);
  EXPECT_EQ(runDouble("stoppedTime"), 0);
  sqlExec(db(),
          "DELETE FROM stopDetection WHERE sequenceID>0; "
          "INSERT INTO stopDetection (runID, sequenceID, timeOffset, action) VALUES "
          "(1, 1, 60, 3), (1, 2, 200, 2), (1, 3, 300, 1)");

  r = script("switch.script", "launch\ntap More\ntap Settings\nswitch 0 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT stopDetection FROM settings WHERE key=1"), 1);
  EXPECT_EQ(sqlInt(db(), "SELECT stopDetection FROM run WHERE runID=1"), 1);
  EXPECT_EQ(runDouble("runTime"), 160);
  EXPECT_EQ(runDouble("stoppedTime"), 140);
}

// Offline from the settings tab: stored, and the map tab drops the platform map
// for its offline label.
TEST_F(SettingsScriptTest, OfflineShowsTheMapTabsOfflineLabel) {
  const std::string png = dir_ + "/map.png";
  Result r = script("offline.script", "launch\ntap More\ntap Settings\nswitch 0 1\ntab 1\ndump\npng " + png + "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT appOffline FROM settings WHERE key=1"), 1);
  const std::string dump = r.out.substr(r.out.rfind("> dump"));
  EXPECT_TRUE(has(dump, "text=\"Pedaltrace Is Offline\"")) << dump;
  EXPECT_FALSE(has(dump, "MKMapView")) << dump;
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// The advanced screen: a screen-on and a best-ride choice, a switch and the
// battery saver's time; then, in a second launch that shows them, the bad GPS
// time screen's switch and percentage. (A picker stores when it is left.)
TEST_F(SettingsScriptTest, TheAdvancedAndBadGPSTimeScreensStoreTheirSettings) {
  const std::string open = "launch\ntap More\ntap Settings\nrow 4 0\n";
  Result r = script("advanced.script", open +
                                           "row 0 0\nrow 0 2\n"  // screen on: on while recording
                                           "row 0 2\nrow 0 3\n"  // best ride: greatest distance
                                           "switch 0 4\n"        // distance markers off
                                           "row 0 6\nspin 1 5\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT screenOn FROM settings WHERE key=1"), 2);
  EXPECT_EQ(sqlInt(db(), "SELECT bestRunHas FROM settings WHERE key=1"), 3);
  EXPECT_EQ(sqlInt(db(), "SELECT distanceMarkersEnabled FROM settings WHERE key=1"), 0);
  EXPECT_EQ(sqlDouble(db(), "SELECT batterySaverTime FROM settings WHERE key=1"), 300);

  r = script("badgps.script", open + "dump\nrow 0 3\nswitch 0 0\nrow 0 2\nspin 0 3\nspin 1 5\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT badGPSTimeEnabled FROM settings WHERE key=1"), 0);
  EXPECT_EQ(sqlInt(db(), "SELECT badGPSTimePercentTime FROM settings WHERE key=1"), 35);
  EXPECT_TRUE(has(r.out, "text=\"Screen Lock\" detail=\"On While Recording\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Best Ride\" detail=\"Greatest Distance\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Battery Saver\" detail=\"5:00\"")) << r.out;
}

// The device's calendars as the command line offers them: the chooser lists the
// writable ones; a stored calendar offered next time only in another letter case
// is not found, and the row falls back to the default calendar.
TEST_F(SettingsScriptTest, TheCalendarChooserListsTheDevicesWritableCalendars) {
  const std::string open = "launch\ntap More\ntap Settings\nrow 2 6\n";
  Result r = script("chooser.script", open + "row 0 1\ndump\nrow 0 2\ndump\n",
                    "--calendar Rides:1:rw --calendar Shared:0:ro --calendar \"Club: Tuesdays:3:rw\" ");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t chooser = r.out.find("> dump"), after = r.out.rfind("> dump");
  const std::string list = r.out.substr(chooser, after - chooser);
  EXPECT_TRUE(has(list, "text=\"Default Calendar\"")) << list;
  EXPECT_TRUE(has(list, "text=\"Rides (CalDAV)\"")) << list;
  EXPECT_TRUE(has(list, "text=\"Club: Tuesdays")) << list;
  EXPECT_FALSE(has(list, "Shared")) << list;
  EXPECT_EQ(sqlInt(db(), "SELECT calendarType FROM calendar WHERE key=1"), 1);
  EXPECT_TRUE(has(r.out.substr(after), "detail=\"Rides (CalDAV)\"")) << r.out.substr(after);

  r = script("variant.script", open + "dump\n", "--calendar RIDES:1:rw ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "detail=\"Default Calendar\"")) << r.out;

  r = script("bad.script", "launch\n", "--calendar Rides:9:rw ");
  EXPECT_EQ(r.status, 2) << r.out;
}

// `--lang ja` with a bundle that has a Japanese localization (an empty one beside
// the real resources: the texts stay English): the settings screen has no voice row.
TEST_F(SettingsScriptTest, JapaneseHasNoVoiceRow) {
  const std::string resources = dir_ + "/resources";
  std::filesystem::create_directories(resources + "/ja.lproj");
  std::ofstream(resources + "/ja.lproj/Localizable.strings") << "/* nothing translated */\n";
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KELVO_SOURCE_DIR) + "/resources"))
    std::filesystem::create_symlink(entry.path(), resources + "/" + entry.path().filename().string());
  // Row 5 of the services section is the voice row in English and the calendar row in Japanese.
  const std::string steps = "launch\ntap More\ntap Settings\nrow 2 5\ndump\n";
  Result r = script("en.script", steps);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "text=\"Calendar Sync\"")) << r.out;
  r = script("ja.script", steps, "--resources " + resources + " --lang ja ");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Calendar Sync\"")) << r.out;
}

// The services rows open their own settings screens: Twitter's lists its feed's writers and voice.
TEST_F(SettingsScriptTest, TheTwitterRowOpensItsSettings) {
  const Result r = script("twitter.script", "launch\ntap More\ntap Settings\nrow 2 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Only From\"")) << r.out;
}

// The E-mail Updates tab, last in the More list, opens by its name; its settings, from the Settings
// tab, switch the updates off in the row.
TEST_F(SettingsScriptTest, TheEmailUpdatesTabAndItsSettings) {
  Result r = script("tab.script", "launch\ntap More\ntap \"E-mail Updates\"\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "title=\"Compose\"")) << r.out;
  r = script("settings.script", "launch\ntap More\ntap Settings\nrow 2 4\nswitch 0 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlDouble(db(), "SELECT emailUpdatesEnabled FROM emailUpdates"), 0);
}

// 999 kg, then pounds: the rows show 2202 lb, more than the weight picker's three wheels hold (they show
// 202). Opened and left without a turn, the picker leaves the weight at 999 kg.
TEST_F(SettingsScriptTest, AWeightTheWheelsCannotHoldSurvivesAnUntouchedVisit) {
  const std::string open = "launch\ntap More\ntap Settings\nrow 1 1\n";
  Result r = script("kg.script", open + "row 0 1\nrow 0 1\nrow 0 0\nspin 0 509\nspin 1 509\nspin 2 509\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlDouble(db(), "SELECT weight FROM settings WHERE key=1"), 999);
  r = script("lb.script", open + "row 0 1\nrow 0 0\nrow 0 0\nback\ndump\nback\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlDouble(db(), "SELECT weight FROM settings WHERE key=1"), 999);
  const std::size_t main = r.out.rfind("> dump");
  EXPECT_TRUE(has(r.out.substr(0, main), "text=\"Weight\" detail=\"2202\"")) << r.out;
  EXPECT_TRUE(has(r.out.substr(main), "detail=\"2202 lb\"")) << r.out.substr(main);
}

// switch acts on the screen shown, as row does: the import settings presented over the import's
// confirmation screen, whose table stays beneath.
TEST_F(SettingsScriptTest, SwitchActsOnTheScreenShown) {
  const std::string import = std::string(KELVO_TEST_FIXTURES) + "/import/no-times.gpx";
  const Result r =
      script("import.script", "launch\nimport " + import + "\nshow import\ntap Settings\nswitch 0 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT gpxImportUseLocalTimeZone FROM settings WHERE key=1"), 1);
}

}  // namespace KELVO_FILE_NS
