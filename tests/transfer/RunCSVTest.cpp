// The three CSV writers: 18 fields in every row, empty speed fields where a
// location has none, paces past the cap, the splits of a fractional last unit,
// and the route file's rows, quoting and totals.

#include "ExportTestSupport.h"
#include "storage/LiveRun.h"
#include "transfer/RunCSV.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunCSVTest : public ExportTest {
 protected:
  void TearDown() override {
    gDecimalSeparator = ".";
    ExportTest::TearDown();
  }
  template <class Writer>
  static std::vector<std::vector<std::string>> rowsOf(const std::shared_ptr<Writer>& writer, char sep = ',') {
    EXPECT_TRUE(writer);
    return writer ? csvRows(textOf(writer->data()), sep) : std::vector<std::vector<std::string>>{};
  }
  // A stored run of the route with the given totals, `minutes` after the fake clock's start.
  static std::int32_t addRouteRun(std::int32_t routeID, double runTime, double distance, int minutes) {
    return kelvo::Run::
        addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
            routeID, 1, TestHost::kDefaultStart.dateByAddingTimeInterval(minutes * 60.0), runTime, 0, distance, 0, 0, 0,
            70, false, 0, true, true);
  }
};

TEST_F(RunCSVTest, LocationRowsCarryStoppedTimeAndLeaveMissingSpeedsEmpty) {
  addRideWithStop();
  auto writer = RunCSV::initWithRunID(1);
  auto rows = rowsOf(writer);
  ASSERT_EQ(rows.size(), 8u) << "a header and one row per location";
  for (const auto& row : rows) EXPECT_EQ(row.size(), 18u);
  EXPECT_NE(textOf(writer->data()).find("\n\"2011-05-01 08:00:00\",0:00:00,0.0,"), std::string::npos)
      << "the date-time is quoted";

  // Index 3 (240 s) has no rate: speed and both pace fields stay empty.
  EXPECT_EQ(rows[4][9], "");
  EXPECT_EQ(rows[4][10], "");
  EXPECT_EQ(rows[4][11], "");
  EXPECT_EQ(rows[2][9], "7.20") << "2 m/s in km/h";
  EXPECT_EQ(rows[2][10], "0:08:20");
  EXPECT_EQ(rows[2][11], "500");
  // Index 5 (480 s) comes after the two-minute stop.
  EXPECT_EQ(rows[6][0], "2011-05-01 08:08:00");
  EXPECT_EQ(rows[6][3], "0:02:00");
  EXPECT_EQ(rows[6][4], "120.0");
  EXPECT_EQ(rows[6][1], "0:06:00") << "run time leaves the stop out";
  EXPECT_EQ(rows[6][5], "45.0050000");
  EXPECT_EQ(rows[6][6], "7.0100000");
  EXPECT_EQ(rows[6][8], "0.61");
}

TEST_F(RunCSVTest, PacesBeyondTheCapAreZero) {
  addStraightRide(1, 4, 100);
  SQLStatement::executeWithSQL("UPDATE coordinate SET speed=0.0001 WHERE runID=1 AND sequenceID=2");
  auto rows = rowsOf(RunCSV::initWithRunID(1));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3][9], "0.00");
  EXPECT_EQ(rows[3][10], "0:00:00");
  EXPECT_EQ(rows[3][11], "0");
  EXPECT_EQ(rows[1][13], "0:00:00") << "no distance yet: no average pace";
  EXPECT_EQ(rows[1][14], "0");
}

TEST_F(RunCSVTest, DecimalCommaMakesSemicolonsAndCommaCoordinates) {
  addStraightRide(1, 3, 100);
  gDecimalSeparator = ",";
  auto writer = RunCSV::initWithRunID(1);
  ASSERT_TRUE(writer);
  const std::string text = textOf(writer->data());
  for (const auto& row : csvRows(text, ';')) EXPECT_EQ(row.size(), 18u) << text;
  auto rows = csvRows(text, ';');
  EXPECT_EQ(rows[1][5], "45,0000000");
  EXPECT_EQ(rows[1][6], "7,0000000");
}

TEST_F(RunCSVTest, SplitsOfTwoPointThreeUnits) {
  addStraightRide(1, 24, 100);
  auto rows = rowsOf(RunSplitsCSV::initWithRunID(1));
  ASSERT_EQ(rows.size(), 4u) << "a header and three splits, the last one 2 to 2.3";
  for (const auto& row : rows) EXPECT_EQ(row.size(), 18u);
  EXPECT_EQ(rows[1][8], "1.00");
  EXPECT_EQ(rows[3][8], "2.30");
  EXPECT_EQ(rows[1][9], "36.00") << "100 m every 10 s";
  EXPECT_EQ(rows[1][0], "2011-05-01 08:01:40");

  // 0.9 and 1.0 km: no split at all.
  addStraightRide(2, 10, 100);
  addStraightRide(3, 11, 100);
  EXPECT_EQ(rowsOf(RunSplitsCSV::initWithRunID(2)).size(), 1u);
  EXPECT_EQ(rowsOf(RunSplitsCSV::initWithRunID(3)).size(), 1u);

  addRun(4);
  EXPECT_FALSE(RunSplitsCSV::initWithRunID(4)) << "no coordinates";
  EXPECT_FALSE(RunCSV::initWithRunID(4));
}

TEST_F(RunCSVTest, RouteFileListsOwnStoredRidesWithTotals) {
  std::int32_t hill = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          "The \"Hill\"", true, true, true, true, true, 0, 0, false);
  std::int32_t flat = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          "Flat", true, true, true, true, true, 0, 0, false);
  std::int32_t first = addRouteRun(hill, 600, 3000, 0);
  std::int32_t second = addRouteRun(hill, 1200, 5000, 60);
  Run::setNotes_forRun("said \"hi\", left", second);
  std::int32_t pathOnly = addRouteRun(hill, 100, 100, 120);
  Run::setPathOnly_forRun(true, pathOnly);
  std::int32_t competitors = addRouteRun(hill, 100, 100, 180);
  Run::setCompetitorID_forRun(Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Ann", "A", 0),
                              competitors);
  std::int32_t live = addRouteRun(hill, 100, 100, 240);
  addRouteRun(flat, 300, 1000, 300);
  LiveRun::TestDouble running;
  running.runState = 1;
  running.currentRunID = live;
  LiveRun::setTestDouble(&running);

  auto rows = rowsOf(RouteCSV::initWithRouteID(hill));
  ASSERT_EQ(rows.size(), 4u) << "header, the two own stored rides, totals";
  for (const auto& row : rows) EXPECT_EQ(row.size(), 18u);
  EXPECT_EQ(rows[1][0], "The \"Hill\"");
  EXPECT_EQ(rows[1][3], "0:10:00");
  EXPECT_EQ(rows[1][4], "600");
  EXPECT_EQ(rows[1][7], "3.00");
  EXPECT_EQ(rows[2][17], "said \"hi\", left");
  const std::vector<std::string> totals = {"",     "",    "",  "0:30:00", "1800", "0:00:00", "0", "8.00", "16.00",
                                           "3:45", "225", "0", "0",       "0",    "",        "",  "",     ""};
  EXPECT_EQ(rows[3], totals);
  const std::string text = textOf(RouteCSV::initWithRouteID(hill)->data());
  EXPECT_NE(text.find("\"The \"\"Hill\"\"\""), std::string::npos) << "quotes doubled inside quotes";
  EXPECT_NE(text.find("\"said \"\"hi\"\", left\""), std::string::npos);
  (void)first;

  EXPECT_EQ(rowsOf(RouteCSV::initWithRouteID(flat)).size(), 2u) << "one ride: no totals row";
  EXPECT_EQ(rowsOf(RouteCSV::initWithRouteID(0)).size(), 5u) << "every route: three rides and totals";

  // One run's row, whoever rode it, and no totals row.
  rows = rowsOf(RouteCSV::initWithRunID(competitors));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "The \"Hill\"");
  EXPECT_EQ(rows[1][4], "100");
  rows = rowsOf(RouteCSV::initWithRunID(second));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][17], "said \"hi\", left");
}

// What a rider typed keeps every character in the route file, its e-mail attachment and a ride's row: tabs,
// line ends, NUL, the other C0 controls, DEL and the C1 controls, also at the end of a field.
TEST_F(RunCSVTest, NamesAndNotesKeepEveryCharacter) {
  using namespace std::string_literals;
  const std::string name = "R\tS\nT\x01U\xC2\x9BV\0W\r"s;
  const std::string notes =
      "\0a\x01"
      "b\x1f\x7f\xC2\x80\xC2\x9F\x1b[31m\r\n\x02"s;
  const std::int32_t routeID = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          name, true, true, true, true, true, 0, 0, false);
  const std::int32_t first = addRouteRun(routeID, 600, 3000, 0);
  const std::int32_t second = addRouteRun(routeID, 900, 4000, 60);
  Run::setNotes_forRun(notes, second);
  ASSERT_EQ(Run::getNotesForRun(second), notes);
  for (const auto& [what, writer] : {std::pair{"the route's file", RouteCSV::initWithRouteID(routeID)},
                                     std::pair{"every route's file", RouteCSV::initWithRouteID(0)},
                                     std::pair{"the ride's row", RouteCSV::initWithRunID(second)}}) {
    SCOPED_TRACE(what);
    const auto rows = rowsOf(writer);
    ASSERT_GE(rows.size(), 2u);
    const std::vector<std::string>& row = rows[rows.size() == 2 ? 1 : 2];
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(row[0], name);
    EXPECT_EQ(row[17], notes);
  }
  (void)first;
}

// A ride's clock times are its start plus each point's offset, written in the second they fall in: a start
// whose milliseconds a double holds just below, moved by an offset to a whole second, is that second.
TEST_F(RunCSVTest, ClockTimesFallInTheirSecondFrom1940To2060) {
  std::int32_t runID = 0;
  for (const std::string& moment : storedMoments(40)) {
    SCOPED_TRACE(moment);
    const std::int64_t second = addRideFromTheSecondAfter(++runID, moment);
    const auto rows = rowsOf(RunCSV::initWithRunID(runID));
    ASSERT_EQ(rows.size(), 4u);
    for (std::int32_t i = 0; i < 3; ++i)
      EXPECT_EQ(rows[i + 1][0], momentText(second + i * 10000).substr(0, 19)) << "point " << i;
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
