// Segments of rides with gaps and stops against a table of expected segments.

#include <string>
#include <vector>

#include "RunSeriesTestSupport.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "storage/RunCoordsSegmenter.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// "B" begin, "t:lat" a location (its longitude is always lat + 10 here), "E" end.
class Recorder : public RunCoordsSegmenterDelegate {
 public:
  // Each callback appends one token, so a single string comparison checks both what was reported
  // and the order it came in.
  void runCoordsSegmenterBeginSegement(RunCoordsSegmenter*) override { add("B"); }
  void runCoordsSegmenterCoords_timeOffset_latitude_longitude(RunCoordsSegmenter*, double timeOffset, double latitude,
                                                              double longitude) override {
    // %g drops trailing zeros, so an offset of 300.0 reads as 300 and the expected texts stay
    // short.
    add(ns::format("%g:%g", timeOffset, latitude));
    // The half-way point of two places keeps the same difference of 10, so this check holds for
    // computed places as well as stored ones. A mismatch adds an extra token and makes the text
    // comparison fail.
    if (longitude != latitude + 10) add("bad-longitude");
  }
  void runCoordsSegmenterEndSegement(RunCoordsSegmenter*) override { add("E"); }
  std::string text;

 private:
  // The separator goes only between tokens, so a recorder without callbacks keeps the empty text
  // that the case without a stop log expects.
  void add(const std::string& s) { text += (text.empty() ? "" : " ") + s; }
};

class RunCoordsSegmenterTest : public RunSeriesTest {
 protected:
  // Point i at time times[i], latitude i, longitude i + 10.
  static void addRideWithPoints(std::int32_t runID, const std::vector<double>& times, bool stopDetection = false) {
    addRun(runID, true, stopDetection);
    addState(runID, 0, 1);
    // back() on an empty vector is undefined, hence the fallback to 0 for a ride without points.
    addState(runID, times.empty() ? 0 : times.back() + 100, 2);
    for (std::size_t i = 0; i < times.size(); ++i) {
      // The index is both sequence ID and latitude, so the number after a colon names the point it
      // came from. A number whose point was left out must be a computed place.
      addCoord(runID, static_cast<std::int32_t>(i), times[i], static_cast<double>(i), i + 10.0, 10, 1);
    }
  }
};

TEST_F(RunCoordsSegmenterTest, SegmentsFollowTheStopLog) {
  struct Case {
    const char* name;
    std::vector<double> times;
    // Actions as the cases use them: 0 starts, 1 is a user stop, 2 is moving again, 3 is a
    // detected stop.
    std::vector<StopLogEntry> log;  // time, stopped time (unused), action
    const char* expected;
  };
  // The ends of a stretch take the times of the log, not of the points. In the first case the
  // points at 10, 100 and 200 come out as 0:0, 100:1 and 300:2. In the half-way case the point at
  // 350 lies in the stop from 300 to 400. Latitudes 2 and 4 on either side give 3, which closes
  // one segment at 300 and opens the next at 400.
  const std::vector<Case> cases = {
      {"start and stop", {10, 100, 200}, {{0, 0, 0}, {300, 0, 1}}, "B 0:0 100:1 300:2 E"},
      {"moving period without points disappears",
       {10, 100, 200},
       {{0, 0, 0}, {300, 0, 1}, {400, 0, 2}, {500, 0, 1}},
       "B 0:0 100:1 300:2 E"},
      {"detected stop meets half-way; stopped points left out",
       {10, 100, 200, 350, 450, 550},
       {{0, 0, 0}, {300, 0, 3}, {400, 0, 2}, {600, 0, 1}},
       "B 0:0 100:1 300:3 E B 400:3 450:4 600:5 E"},
      {"two starts count as one", {10, 100, 200}, {{0, 0, 0}, {50, 0, 0}, {300, 0, 1}}, "B 50:1 300:2 E"},
      {"two moving-again entries count as one",
       {10, 100, 200, 350, 450},
       {{0, 0, 0}, {120, 0, 3}, {300, 0, 2}, {320, 0, 2}, {500, 0, 1}},
       "B 0:0 120:2 E B 320:2 350:3 500:4 E"},
      {"points all before the last begin: empty segment",
       {10, 100, 200},
       {{0, 0, 0}, {300, 0, 1}, {400, 0, 0}},
       "B 0:0 100:1 300:2 E B E"},
      {"second user stop repeats the last place",
       {10, 100, 200},
       {{0, 0, 0}, {300, 0, 1}, {400, 0, 1}},
       "B 0:0 100:1 300:2 E B 400:2 E"},
      {"detected stop at the end takes the stop's time",
       {10, 100, 200},
       {{0, 0, 0}, {300, 0, 3}},
       "B 0:0 100:1 300:2 E"},
      {"detected stop with nothing after it",
       {10, 100, 200},
       {{0, 0, 0}, {300, 0, 3}, {400, 0, 2}},
       "B 0:0 100:1 300:2 E B E"},
      {"resume after a user stop starts at the resume time",
       {10, 100, 200, 350, 450},
       {{0, 0, 0}, {250, 0, 1}, {300, 0, 0}, {500, 0, 1}},
       "B 0:0 100:1 250:2 E B 300:3 500:4 E"},
      {"begin while a segment is open closes it first",
       {10, 100, 200, 350},
       {{0, 0, 0}, {300, 0, 2}, {400, 0, 1}},
       "B 0:0 100:1 200:2 E B 400:3 E"},
      {"no stop log, no segments", {10, 100}, {}, ""},
  };
  // A new run for each case keeps its rows and its cached series apart from those of the case
  // before.
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addRideWithPoints(runID, c.times);
    auto coords = RunCoords::coordsWithRunID(runID);
    ASSERT_TRUE(coords);
    Recorder recorder;
    RunCoordsSegmenter segmenter(coords, c.log.data(), static_cast<std::int32_t>(c.log.size()), &recorder);
    // count() is called ahead of segment() while the recorder is still empty, so a callback made
    // during counting would show up in the text.
    std::int32_t counted = segmenter.count();
    EXPECT_EQ(recorder.text, "") << "count made callbacks";
    segmenter.segment();
    EXPECT_EQ(recorder.text, c.expected);
    // No other token contains a capital B, not even bad-longitude, so its occurrences are the
    // segments actually reported.
    std::int32_t begins = 0;
    for (std::size_t p = recorder.text.find('B'); p != std::string::npos; p = recorder.text.find('B', p + 1)) ++begins;
    EXPECT_EQ(counted, begins);
    EXPECT_EQ(segmenter.iSegmentCount(), begins);
    ++runID;
  }
}

// A user stop is stamped with the stretch's last fix, which the recorder
// stores twice (the stop's flush repeats it). That fix ends the stretch with
// its own place and time, once; the fix before it keeps its own time.
TEST_F(RunCoordsSegmenterTest, FixTakenAtAUserStopEndsItsStretch) {
  struct Case {
    const char* name;
    // Latitude is given separately from the index, so that a fix can be repeated at its own place,
    // or share its time with a fix elsewhere.
    std::vector<std::pair<double, double>> points;  // time, latitude
    std::vector<StopLogEntry> log;
    const char* expected;
  };
  // In the last case the fix at 200 has latitude 7, which would stand out if it were used. It
  // belongs to the stopped period, so the two segments meet half-way between latitudes 1 and 3,
  // giving 200:2 and 300:2.
  const std::vector<Case> cases = {
      {"ride ends on its repeated last fix",
       {{10, 0}, {100, 1}, {200, 2}, {200, 2}},
       {{0, 0, 0}, {200, 0, 1}},
       "B 0:0 100:1 200:2 E"},
      {"each stop of a resumed ride",
       {{10, 0}, {100, 1}, {200, 2}, {200, 2}, {350, 4}, {450, 5}, {450, 5}},
       {{0, 0, 0}, {200, 0, 1}, {300, 0, 2}, {450, 0, 1}},
       "B 0:0 100:1 200:2 E B 300:4 450:5 E"},
      {"a last fix stored once", {{10, 0}, {100, 1}, {200, 2}}, {{0, 0, 0}, {200, 0, 1}}, "B 0:0 100:1 200:2 E"},
      {"a second fix at the stop's time elsewhere is kept",
       {{10, 0}, {200, 2}, {200, 3}},
       {{0, 0, 0}, {200, 0, 1}},
       "B 0:0 200:2 200:3 E"},
      {"a stretch of one fix, begun and stopped at its time",
       {{10, 0}, {100, 1}, {200, 2}, {300, 3}, {400, 4}},
       {{10, 0, 0}, {100, 0, 1}, {200, 0, 2}, {200, 0, 1}, {300, 0, 2}, {400, 0, 1}},
       "B 10:0 100:1 E B 200:2 E B 300:3 400:4 E"},
      {"a detected stop still leaves the fix at its time to the stopped period",
       {{10, 0}, {100, 1}, {200, 7}, {350, 3}},
       {{0, 0, 0}, {200, 0, 3}, {300, 0, 2}, {400, 0, 1}},
       "B 0:0 200:2 E B 300:2 400:3 E"},
  };
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addRun(runID, true, false);
    addState(runID, 0, 1);
    // There is no fallback for an empty list here, so a case must have at least one point.
    addState(runID, c.points.back().first + 100, 2);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      // The sequence ID comes from the index, so two fixes with equal time and place are still
      // separate rows.
      addCoord(runID, static_cast<std::int32_t>(i), c.points[i].first, c.points[i].second, c.points[i].second + 10.0,
               10, 1);
    }
    auto coords = RunCoords::coordsWithRunID(runID);
    ASSERT_TRUE(coords);
    Recorder recorder;
    RunCoordsSegmenter segmenter(coords, c.log.data(), static_cast<std::int32_t>(c.log.size()), &recorder);
    segmenter.segment();
    EXPECT_EQ(recorder.text, c.expected);
    ++runID;
  }
}

TEST_F(RunCoordsSegmenterTest, CleaningDropsEmptyMovingPeriodsAndRepeatedBegins) {
  addRideWithPoints(1, {10, 100, 200});
  auto coords = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(coords);
  const std::vector<StopLogEntry> log = {{0, 0, 0}, {5, 0, 0}, {300, 0, 1}, {400, 0, 2}, {500, 0, 3}, {600, 0, 2}};
  RunCoordsSegmenter segmenter(coords, log.data(), static_cast<std::int32_t>(log.size()), nullptr);
  std::vector<std::pair<float, std::int32_t>> kept;
  for (const StopLogEntry& e : segmenter.newStopLogArray()) kept.emplace_back(e.timeOffset, e.action);
  // Of the begins at 0 and 5 the later one stays, and its period up to 300 holds all three points.
  // The period from 400 to 500 holds none, so both its entries go. The begin at 600 has no stop
  // after it and stays.
  const std::vector<std::pair<float, std::int32_t>> expected = {{5, 0}, {300, 1}, {600, 2}};
  EXPECT_EQ(kept, expected);
  // Without a delegate the walk still runs.
  segmenter.segment();
  // The begins at 5 and 600 count as two segments, although no point follows the second.
  EXPECT_EQ(segmenter.iSegmentCount(), 2);
}

// A moving period is kept when a point lies in it: from its begin, up to its
// stop, or at the stop's own time when the user stopped. The path is searched,
// not walked for each period; at every edge the answer is the walk's, also
// when the live location lies before the stored points.
TEST_F(RunCoordsSegmenterTest, AMovingPeriodIsKeptWhenAPointLiesInIt) {
  struct Case {
    const char* name;
    float begin, stop;
    std::int32_t stopAction;
  };
  // Each period is chosen so that one edge decides. From 50 to 100 the only candidate is the point
  // at 100, which counts for a user stop but not for a detected one. From 100.5 to 150 there is
  // none, as the point at 100 lies just outside.
  const Case cases[] = {
      {"begins at a point", 100, 150, 3},    {"begins just after a point", 100.5f, 150, 3},
      {"user stop at a point", 50, 100, 1},  {"detected stop at a point", 50, 100, 3},
      {"between two points", 101, 199, 1},   {"before the first point", 0, 10, 3},
      {"after the last point", 201, 300, 1}, {"over every point", 0, 300, 1},
      {"at the live point", 5, 6, 3},
  };
  addRideWithPoints(1, {10, 100, 200});
  LiveRun::TestDouble live;
  for (bool withLivePoint : {false, true}) {
    SCOPED_TRACE(withLivePoint);
    if (withLivePoint) {
      live.runState = 1;
      live.currentRunID = 1;
      live.currentTimeOffset = 5;
      live.currentLocation = loc::Location({45, 7}, 100, 5, 5, ns::Clock::now());
      LiveRun::setTestDouble(&live);
      // The first pass cached the series as a stored ride, which does not expire. Without this
      // purge the second pass would get it back without the live point.
      RunCoords::purgeCoordsWithRunID(1);
    }
    auto coords = RunCoords::coordsWithRunID(1);
    ASSERT_TRUE(coords);
    ASSERT_EQ(coords->count(), withLivePoint ? 4 : 3);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      bool inside = false;
      for (std::int32_t j = 0; j < coords->count(); ++j) {
        const double t = coords->array()[j].timeOffset;
        // This is the plain walk used as reference: the begin is inclusive and the stop exclusive,
        // except that a user stop includes a point at its own time.
        inside = inside || (t >= c.begin && (t < c.stop || (c.stopAction == 1 && t == c.stop)));
      }
      const std::vector<StopLogEntry> log = {{c.begin, 0, 0}, {c.stop, 0, c.stopAction}};
      RunCoordsSegmenter segmenter(coords, log.data(), 2, nullptr);
      // With a single period in the log, its begin and stop are kept or dropped together, so the
      // cleaned log has two entries or none.
      EXPECT_EQ(segmenter.newStopLogArray().size(), inside ? 2u : 0u);
    }
  }
}

TEST_F(RunCoordsSegmenterTest, StoredRideWithDetectedStopThroughItsStopLog) {
  addRideWithPoints(1, {10, 100, 200, 350, 450, 550}, true);
  // These rows repeat the log of the half-way case in the table above, now read from the database,
  // so the same text must come out.
  addStopDetection(1, 0, 0, 0);
  addStopDetection(1, 1, 300, 3);
  addStopDetection(1, 2, 400, 2);
  addStopDetection(1, 3, 600, 1);
  Recorder recorder;
  auto segmenter = RunCoordsSegmenter::initWithRunID_delegate(1, &recorder);
  ASSERT_TRUE(segmenter);
  EXPECT_EQ(segmenter->count(), 2);
  segmenter->segment();
  EXPECT_EQ(recorder.text, "B 0:0 100:1 300:3 E B 400:3 450:4 600:5 E");
  // The half-way location joins coordinate 2 and coordinate 4.
  EXPECT_FALSE(segmenter->halfWayLocation().have);
}

TEST_F(RunCoordsSegmenterTest, RunWithoutCoordinatesHasNoSegmenter) {
  addRun(1);
  addState(1, 0, 1);
  Recorder recorder;
  // Both a known run without points and a run ID that was never added yield null instead of an
  // empty segmenter, so callers have to check the result.
  EXPECT_FALSE(RunCoordsSegmenter::initWithRunID_delegate(1, &recorder));
  EXPECT_FALSE(RunCoordsSegmenter::initWithRunID_delegate(99, &recorder));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
