// What a live ride reads of itself while another connection holds the database and its saves wait in memory:
// its run row and flags, and its stop log with the rows written meanwhile, come from what was kept, whatever
// other runs were read in between (the races, the lists); the other runs' rows read before stay kept too, as
// the live ride's own saves leave them alone. Once the lock is gone, all of it is what a read of the tables
// gives.
#include "RunSeriesTestSupport.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class LiveRideReadsTest : public RunSeriesTest {
 protected:
  void TearDown() override {
    if (other_) {
      sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(other_);
    }
    try {
      SQLStatement::setKeepBusyWrites(false);
    } catch (const kelvo::Exception&) {
    }
    SQLStatement::setRunRowApart(-1);
    RunSeriesTest::TearDown();
  }
  void otherDoes(const char* sql) {
    if (!other_) {
      ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &other_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(other_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  // What the live ride reads of itself and of the earlier rides, as one line.
  static std::string reads() {
    double distance = 0;
    kelvo::Run::
        getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
            1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &distance, nullptr, nullptr, nullptr, nullptr,
            nullptr);
    auto stops = StopDetectionByTime::initWithRunID(1);
    double stopped = -1;
    if (stops) stops->getStoppedForTime_pStoppedTime(100, &stopped);
    std::string line = "live: distance " + std::to_string(static_cast<int>(distance)) + ", stop detection " +
                       std::to_string(kelvo::Run::getStopDetection(1)) + ", activity " +
                       std::to_string(kelvo::Run::activityIDForRun(1)) + ", loaded " +
                       std::to_string(!kelvo::Run::getDontLoadRunDataForRun(1)) + ", exists " +
                       std::to_string(kelvo::Run::exists(1)) + ", stops " +
                       std::to_string(stops ? stops->count() : -1) + ", stopped " +
                       std::to_string(static_cast<int>(stopped)) + "; earlier:";
    for (std::int32_t other : {2, 3})
      line += " " + std::to_string(kelvo::Run::getRouteForRun(other)) + "/" +
              std::to_string(kelvo::Run::getPathOnlyForRun(other)) + "/" +
              std::to_string(kelvo::Run::getCompetitorIDForRun(other));
    return line;
  }
  // The live ride's save of its row, as the recorder makes it.
  static void save(double distance) {
    const std::uint64_t before = SQLStatement::runTableGeneration();
    SQLStatement stmt(
        "UPDATE run SET runTime=?, stoppedTime=?, distance=?, ascent=?, descent=?, calories=? WHERE runID=?");
    for (double value : {100.0, 0.0, distance, 0.0, 0.0, 1.0}) stmt.bindDouble(value);
    stmt.bindInt(1);
    stmt.step();
    const kelvo::Run::RunTotals written{100, 0, distance, 0, 0, 1};
    kelvo::Run::runTotalsWritten(1, before, &written);
  }
  // A stop row, as the recorder writes it.
  static void stop(std::int32_t seq, double timeOffset, std::int32_t action) {
    addStopDetection(1, seq, timeOffset, action);
    RunStopDetection::rowWritten(1, timeOffset, action);
  }

  sqlite3* other_ = nullptr;
};

TEST_F(LiveRideReadsTest, TheLiveRideReadsItselfFromWhatWasKeptWhileItsSavesWait) {
  addRun(1, true, true);
  addRun(2);
  addRun(3);
  SQLStatement::executeWithSQL("UPDATE run SET routeID=4, competitorID=5 WHERE runID=3");
  SQLStatement::executeWithSQL("UPDATE run SET pathOnly=1 WHERE runID=2");
  addState(1, 0, 1);
  addStopDetection(1, 0, 0, 0);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.currentTimeOffset = 200;
  LiveRun::setTestDouble(&live);
  // As the race sets the live ride's row apart.
  SQLStatement::setRunRowApart(1);
  save(10);
  stop(1, 20, 3);
  EXPECT_EQ(reads(),
            "live: distance 10, stop detection 1, activity 1, loaded 1, exists 1, stops 2, stopped 0; "
            "earlier: 0/1/0 4/0/5");

  SQLStatement::setKeepBusyWrites(true);
  otherDoes("BEGIN EXCLUSIVE");
  save(25);
  stop(2, 60, 2);
  ASSERT_GT(SQLStatement::keptWriteCount(), 0u);
  std::string held;
  ASSERT_NO_THROW(held = reads()) << "a read of the live ride went to the database";
  EXPECT_EQ(held,
            "live: distance 25, stop detection 1, activity 1, loaded 1, exists 1, stops 3, stopped 40; "
            "earlier: 0/1/0 4/0/5");

  otherDoes("COMMIT");
  EXPECT_TRUE(SQLStatement::writeKeptWrites());
  EXPECT_EQ(reads(),
            "live: distance 25, stop detection 1, activity 1, loaded 1, exists 1, stops 3, stopped 40; "
            "earlier: 0/1/0 4/0/5");
  // What was kept is what the tables give.
  const auto read = RunStopDetection::_initWithRunID(1);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->count(), 3);
  EXPECT_EQ(RunStopDetection::stopDetectionWithRunID(1)->array()[2].stoppedTime, read->array()[2].stoppedTime);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
