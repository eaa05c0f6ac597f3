// One path ridden and imported as devices of 1, 5, 10 and 20 fixes a second write it (stamped with their
// fraction of a second, or only with their whole second so that several share each), in every edition:
// the figures must not depend on the rate. Fixes sharing the first second, a burst of fixes in one second,
// segments that meet in one second and a track just short of a whole number of kilometres are checked the
// same way: ride, import and the import of an export agree.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "E2ESupport.h"
#include "RateTrack.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

constexpr double kWeight = 75.0;

// The run's figures; its fastest speed as the ride's screen works it out (an import stores none itself).
struct Figures {
  double runTime = 0, distance = 0, ascent = 0, descent = 0, maxSpeed = 0, calories = 0;
  int points = 0;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << "run time " << f.runTime << " s, " << f.distance << " m, up " << f.ascent << " m, down " << f.descent
             << " m, fastest " << f.maxSpeed << " m/s, " << f.calories << " kcal, " << f.points << " points";
}

class Home {
 public:
  // A launched home of the edition with a rider's weight, so that the rides and imports have calories, and what
  // `prepare` recorded on it: made once per run for the edition and `key`, and copied.
  explicit Home(const std::string& edition, const std::string& key = "",
                const std::function<bool(Home&)>& prepare = nullptr)
      : edition_(edition) {
    if (root_.empty()) return;
    const auto make = [&edition, &prepare](const std::string& root) {
      Home made(edition, At{root});
      if (made.kelvo("launch").status != 0) return false;
      sqlExec(made.db(), ("UPDATE settings SET weight=" + std::to_string(kWeight)).c_str());
      return !::testing::Test::HasFailure() && (!prepare || prepare(made));
    };
    launched_ = homeMadeOncePerRun("fix-rate-home-" + edition + key, root_, make);
  }
  bool launched() const { return launched_; }
  Result kelvo(const std::string& args) const {
    return runKelvo("--home " + root_ + " --edition " + edition_ + " --locale fr_FR " + args);
  }
  std::string path(const std::string& name) const { return root_ + "/" + name; }
  std::string db() const { return root_ + "/Documents/Kelvo.db"; }

  // Rides or imports the file; the new run's ID, or 0 (with the failure added to the test's) when it failed.
  int record(const std::string& file, bool ride) {
    const Result r =
        ride ? kelvo("ride --gpx " + file) : kelvo("--now 2011-05-02T08:00:00Z import " + file + " --confirm");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0 ? sqlInt(db(), "SELECT MAX(runID) FROM run") : 0;
  }
  Figures figures(int runID, bool fastest = false) const {
    Figures f;
    // The run's screen works out and stores the fastest speed of a ride that has none stored (an import).
    if (fastest) kelvo("run " + std::to_string(runID));
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      const std::string sql =
          "SELECT runTime, distance, ascent, descent, maxSpeed, calories, (SELECT COUNT(*) FROM coordinate c WHERE "
          "c.runID=r.runID) FROM run r WHERE runID=" +
          std::to_string(runID);
      if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW) {
        f = {sqlite3_column_double(stmt, 0), sqlite3_column_double(stmt, 1), sqlite3_column_double(stmt, 2),
             sqlite3_column_double(stmt, 3), sqlite3_column_double(stmt, 4), sqlite3_column_double(stmt, 5),
             sqlite3_column_int(stmt, 6)};
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return f;
  }

 private:
  // A home being made at a folder, to be copied.
  struct At {
    std::string root;
  };
  Home(const std::string& edition, const At& at) : edition_(edition), root_(at.root) {}

  std::string edition_;
  ScratchDir dir_{"kelvo-rates"};
  std::string root_ = dir_.path();
  bool launched_ = false;
};

// A path each edition's rider takes at a pace of theirs: a short stand (the speed window full of zeros), a
// level stretch (the climb window full of zeros), a climb of 0.3 m/s and a descent as steep.
std::vector<PathLeg> editionPath(const std::string& edition) {
  const double v = edition == "Pedaltrace" ? 8.0 : edition == "Stridelo" ? 3.0 : 0.9;
  return {{12, 0, 0}, {60, v, 0}, {120, v, 0.3}, {60, v, -0.3}};
}

const char* const kEditions[] = {"Pedaltrace", "Stridelo", "Amblewise"};

// ---------------------------------------------------------------------------------------------------------

// An edition, ridden or imported, and the rate compared with 1 Hz, in fractions of a second and in whole seconds.
class FixRateTest : public ::testing::TestWithParam<std::tuple<const char*, bool, int>> {};

TEST_P(FixRateTest, TheSamePathGivesTheSameFiguresAtEveryRate) {
  const std::string edition = std::get<0>(GetParam());
  const bool ride = std::get<1>(GetParam());
  const int hz = std::get<2>(GetParam());
  const std::vector<PathLeg> path = editionPath(edition);
  struct Rate {
    int hz;
    bool fraction;
  } rates[] = {{1, true}, {hz, true}, {hz, false}};
  const auto recordAt = [&](Home& home, const Rate& r) {
    const std::string file = home.path("t" + std::to_string(r.hz) + (r.fraction ? "f" : "w") + ".gpx");
    EXPECT_TRUE(writeTrack(file, pathFixes(path, r.hz), r.fraction));
    const int runID = home.record(file, ride);
    // The run's screen stores an import's fastest speed.
    if (runID > 0 && !ride) home.figures(runID, true);
    return runID;
  };
  // The 1 Hz run, the same for every rate, is recorded once per run: run 1 of the copied home.
  Home home(edition, ride ? "-ridden-at-1Hz" : "-imported-at-1Hz",
            [&](Home& made) { return recordAt(made, rates[0]) == 1; });
  ASSERT_TRUE(home.launched());
  Figures base;
  for (const Rate& r : rates) {
    SCOPED_TRACE(::testing::Message() << edition << (ride ? " ride " : " import ") << r.hz << " Hz"
                                      << (r.fraction ? " in fractions of a second" : " in whole seconds"));
    const int runID = r.hz == 1 ? 1 : recordAt(home, r);
    ASSERT_GT(runID, 0);
    const Figures f = home.figures(runID);
    if (r.hz == 1) {
      base = f;
      // The 1 Hz figures are the path's.
      EXPECT_NEAR(f.distance, path[1].speed * 240, 0.5) << f;
      EXPECT_GT(f.calories, 0) << f;
      EXPECT_NEAR(f.maxSpeed, path[1].speed, path[1].speed * 0.01) << f;
      continue;
    }
    EXPECT_NEAR(f.runTime, base.runTime, 1) << f << "\n1 Hz: " << base;
    EXPECT_NEAR(f.distance, base.distance, base.distance * 0.002) << f << "\n1 Hz: " << base;
    EXPECT_NEAR(f.ascent, base.ascent, 1) << f << "\n1 Hz: " << base;
    EXPECT_NEAR(f.descent, base.descent, 1) << f << "\n1 Hz: " << base;
    EXPECT_NEAR(f.maxSpeed, base.maxSpeed, base.maxSpeed * 0.02) << f << "\n1 Hz: " << base;
    // A kept point's energy spans the time since the point before it: whether the point that ends the stand
    // already moves (a fraction of a second later) decides whether the stand counts at the lowest rate.
    const double standAllowance = path[0].seconds * kWeight * 3.0 / 3600;
    EXPECT_NEAR(f.calories, base.calories, base.calories * 0.03 + standAllowance) << f << "\n1 Hz: " << base;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, FixRateTest,
                         ::testing::Combine(::testing::ValuesIn(kEditions), ::testing::Bool(),
                                            ::testing::Values(5, 10, 20)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool, int>>& info) {
                           return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Ride" : "Import") +
                                  "At" + std::to_string(std::get<2>(info.param)) + "Hz";
                         });

// ---------------------------------------------------------------------------------------------------------

class FixesOfOneSecondTest : public ::testing::TestWithParam<const char*> {};

// A ride keeps the metres and heights of every fix of its first second, as the import of the same file does.
TEST_P(FixesOfOneSecondTest, RideAndImportKeepEveryFixOfTheFirstSecond) {
  const std::string edition = GetParam();
  Home home(edition);
  ASSERT_TRUE(home.launched());
  const double v = editionPath(edition)[1].speed;
  // Two fixes in the first second half a step apart and 3 m apart in height, then on, climbing.
  std::vector<TrackFix> two = {{0, 0, 200}, {0, v / 2, 203}};
  for (const TrackFix& f : pathFixes({{120, v, 0.1}}, 1, 203)) {
    if (f.t > 0) two.push_back({f.t, v / 2 + f.north, f.altitude});
  }
  // 50 fixes within one second, 5 m and 1 m apart, with and without a track after them.
  std::vector<TrackFix> fifty, fiftyOn;
  for (int i = 0; i < 50; ++i) fifty.push_back({0, 5.0 * i, 200.0 + i});
  fiftyOn = fifty;
  for (int k = 1; k <= 60; ++k) fiftyOn.push_back({static_cast<double>(k), 245 + v * k, 249});
  struct Case {
    const char* name;
    const char* file;
    const std::vector<TrackFix>& fixes;
    double distance, ascent;
  } cases[] = {
      {"two fixes in the first second", "two.gpx", two, v / 2 + v * 120, 15},
      {"50 fixes in one second", "fifty.gpx", fifty, 245, 49},
      {"50 fixes in the first second, then on", "fifty-on.gpx", fiftyOn, 245 + v * 60, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = home.path(c.file);
    ASSERT_TRUE(writeTrack(file, c.fixes, false));
    const int rideID = home.record(file, true);
    const int importID = home.record(file, false);
    ASSERT_GT(rideID, 0);
    ASSERT_GT(importID, 0);
    const Figures ridden = home.figures(rideID), imported = home.figures(importID);
    EXPECT_NEAR(imported.distance, c.distance, 0.01) << imported;
    EXPECT_NEAR(imported.ascent, c.ascent, 0.01) << imported;
    EXPECT_NEAR(ridden.distance, c.distance, 0.01) << ridden;
    // A ride counts climbs of 10 m and more; these all are.
    EXPECT_NEAR(ridden.ascent, c.ascent, 0.01) << ridden;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, FixesOfOneSecondTest, ::testing::ValuesIn(kEditions));

// An edition, whether the path climbs or descends, and whether its fixes are stamped with their fraction of a
// second or only with their whole second.
class FixesOfOneSecondClimbTest : public ::testing::TestWithParam<std::tuple<const char*, bool, bool>> {};

// The same climb at 5 Hz, in fractions of a second and in whole seconds: the import's calories keep the
// climb, and so does the import of its export (which stamps whole seconds). Each is compared with the import
// stamped in fractions of a second.
TEST_P(FixesOfOneSecondClimbTest, ImportsKeepTheClimbInTheirCalories) {
  const std::string edition = std::get<0>(GetParam());
  const double climb = std::get<1>(GetParam()) ? 0.3 : -0.3;
  const bool fraction = std::get<2>(GetParam());
  const double v = editionPath(edition)[1].speed;
  const auto climbFile = [&](const Home& home, bool inFractions) {
    const std::string file = home.path(inFractions ? "climb-f.gpx" : "climb-w.gpx");
    EXPECT_TRUE(writeTrack(file, pathFixes({{60, v, 0}, {120, v, climb}}, 5), inFractions));
    return file;
  };
  // What the cases of a climb share is imported once per run: the level path (run 1) before a climb, then the
  // climb in fractions of a second.
  Home home(edition, climb > 0 ? "-level-and-up-at-5Hz" : "-down-at-5Hz", [&](Home& made) {
    if (climb > 0) {
      const std::string levelFile = made.path("level.gpx");
      if (!writeTrack(levelFile, pathFixes({{180, v, 0}}, 5), true) || made.record(levelFile, false) != 1) return false;
    }
    return made.record(climbFile(made, true), false) > 0;
  });
  ASSERT_TRUE(home.launched());
  // A descent is compared with its own first import only.
  double level = 0;
  if (climb > 0) level = home.figures(1).calories;
  const int inFractions = climb > 0 ? 2 : 1;
  std::vector<double> calories;
  if (!fraction) calories.push_back(home.figures(inFractions).calories);
  SCOPED_TRACE(::testing::Message() << climb << " m/s"
                                    << (fraction ? " in fractions of a second" : " in whole seconds"));
  const int runID = fraction ? inFractions : home.record(climbFile(home, false), false);
  ASSERT_GT(runID, 0);
  calories.push_back(home.figures(runID).calories);
  const std::string out = home.path("out.gpx");
  const Result exported = home.kelvo("export " + std::to_string(runID) + " --format gpx --out " + out);
  ASSERT_EQ(exported.status, 0) << exported.out;
  calories.push_back(home.figures(home.record(out, false)).calories);
  for (double c : calories) {
    if (climb > 0) {
      EXPECT_GT(c, level * 1.2) << "level " << level;
    }
    EXPECT_NEAR(c, calories[0], calories[0] * 0.03);
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, FixesOfOneSecondClimbTest,
                         ::testing::Combine(::testing::ValuesIn(kEditions), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool, bool>>& info) {
                           return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Up" : "Down") +
                                  (std::get<2>(info.param) ? "InFractions" : "InWholeSeconds");
                         });

// ---------------------------------------------------------------------------------------------------------

// A thousand fixes within one second, jittering about one spot or spread over 5 km, then on: what the
// second carries faces the outlier test with the step it joins, so the fastest speed is the ride's own.
TEST(FixBurstTest, ABurstOfFixesInOneSecondMakesNoTopSpeed) {
  Home home("Pedaltrace");
  ASSERT_TRUE(home.launched());
  for (bool spread : {false, true}) {
    SCOPED_TRACE(spread ? "spread over 5 km" : "jittering about one spot");
    std::vector<TrackFix> fixes;
    double north = 0;
    for (int k = 0; k <= 30; ++k) fixes.push_back({static_cast<double>(k), north = 5.0 * k, 200});
    for (int j = 1; j <= 1000; ++j) {
      if (spread) north += 5;
      fixes.push_back({30, north + (spread ? 0.0 : (j % 2 ? 2.0 : -2.0)), 200});
    }
    for (int k = 31; k <= 60; ++k) fixes.push_back({static_cast<double>(k), north += 5, 200});
    const std::string file = home.path(spread ? "spread.gpx" : "jitter.gpx");
    ASSERT_TRUE(writeTrack(file, fixes, false));
    const Figures f = home.figures(home.record(file, true));
    EXPECT_NEAR(f.maxSpeed, 5.0, 0.5) << f;
  }
}

// ---------------------------------------------------------------------------------------------------------

// Where each split of `kelvo splits` ends: metres from the start and the run time there, in seconds.
struct SplitEnd {
  double distance, runTime;
};

std::vector<SplitEnd> splitEnds(const std::string& out) {
  std::vector<SplitEnd> list;
  for (const std::string& line : lines(out)) {
    const std::size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    if (tab2 == std::string::npos) continue;
    std::string distance = line.substr(0, tab);
    std::replace(distance.begin(), distance.end(), ',', '.');
    char* end = nullptr;
    const double value = std::strtod(distance.c_str(), &end);
    if (end == distance.c_str()) continue;  // the line of names
    const double unit = has(distance, " mi") ? 1609.344 : 1000.0;
    double seconds = 0;
    std::istringstream time(line.substr(tab + 1, tab2 - tab - 1));
    for (std::string part; std::getline(time, part, ':');) seconds = seconds * 60 + std::atof(part.c_str());
    list.push_back({value * unit, seconds});
  }
  return list;
}

// A pause by hand: when Stop and Start are pressed, and the distance the ride then covers.
struct Pause {
  const char* name;
  int stop, resume;
  double distance;
};

// An edition, whether the ride is recorded from the track or replayed from the stored ride, and the pause.
class PauseInAGapTest : public ::testing::TestWithParam<std::tuple<const char*, bool, Pause>> {};

// A rider at 5 m/s whose fixes stop from 300 s to 900 s. Ridden through, the gap counts (the rider moved);
// paused by hand within it, or before it and resumed within it, only what the fixes of each stretch cover
// counts: the last fix before the pause anchors no distance after the resume. The same for a replay of the
// stored ride paused within its gap. No split is faster than the rider, and the ride's GPX export comes
// back as the same distance.
TEST_P(PauseInAGapTest, CountsNoDistanceCoveredWhilePaused) {
  const bool replay = std::get<1>(GetParam());
  const Pause& p = std::get<2>(GetParam());
  std::vector<TrackFix> fixes;
  for (const TrackFix& f : pathFixes({{1200, 5, 0}}, 1))
    if (f.t <= 300 || f.t >= 900) fixes.push_back(f);
  // The track, and for a replay the ride through it (run 1), are made once per run.
  Home home(std::get<0>(GetParam()), replay ? "-gap-ridden" : "-gap", [&](Home& made) {
    return writeTrack(made.path("gap.gpx"), fixes, false) && (!replay || made.record(made.path("gap.gpx"), true) == 1);
  });
  ASSERT_TRUE(home.launched());
  const std::string file = home.path("gap.gpx");
  int whole = 0;
  if (replay) {
    whole = 1;
    EXPECT_NEAR(home.figures(whole).distance, 6000, 1) << "ridden through";
  }
  const Result r = home.kelvo((replay ? "replay --run " + std::to_string(whole) : "ride --gpx " + file) +
                              " --stop-at " + std::to_string(p.stop) + " --resume-at " + std::to_string(p.resume));
  ASSERT_EQ(r.status, 0) << r.out;
  const int runID = sqlInt(home.db(), "SELECT MAX(runID) FROM run");
  const Figures f = home.figures(runID);
  EXPECT_NEAR(f.distance, p.distance, 1) << f;

  const Result splits = home.kelvo("splits " + std::to_string(runID));
  const std::vector<SplitEnd> ends = splitEnds(splits.out);
  ASSERT_GE(ends.size(), 2u) << splits.out;
  EXPECT_NEAR(ends.back().distance, f.distance, 10) << splits.out;
  SplitEnd from{0, 0};
  for (const SplitEnd& e : ends) {
    EXPECT_LT(e.distance - from.distance, 5.5 * (e.runTime - from.runTime)) << splits.out;
    from = e;
  }

  const std::string out = home.path("paused.gpx");
  const Result exported = home.kelvo("export " + std::to_string(runID) + " --format gpx --out " + out);
  ASSERT_EQ(exported.status, 0) << exported.out;
  EXPECT_NEAR(home.figures(home.record(out, false)).distance, f.distance, 1);
}

// Ridden: paused within the gap, and before it, resumed within it. Replayed: paused within the gap, early
// and late.
const Pause kWithinTheGap{"WithinTheGap", 310, 880, 3000};
const Pause kBeforeTheGap{"BeforeTheGap", 200, 880, 2500};
const Pause kLateInTheGap{"LateInTheGap", 600, 880, 3000};

std::string pauseName(const ::testing::TestParamInfo<std::tuple<const char*, bool, Pause>>& info) {
  return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Replay" : "Ride") +
         std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Editions, PauseInAGapTest,
                         ::testing::Combine(::testing::ValuesIn(kEditions), ::testing::Values(false),
                                            ::testing::Values(kWithinTheGap, kBeforeTheGap)),
                         pauseName);
INSTANTIATE_TEST_SUITE_P(EditionsReplayed, PauseInAGapTest,
                         ::testing::Combine(::testing::ValuesIn(kEditions), ::testing::Values(true),
                                            ::testing::Values(kWithinTheGap, kLateInTheGap)),
                         pauseName);

// Two hours at 9 m/s and 20 fixes a second, imported: each kilometre's split is timed when the track reaches
// it, and the last one ends where the ride does, not where a running sum of 144,000 small steps drifted to.
// (A ride keeps a point every few metres at most; the storage tests sum such rides, live and stored.)
TEST(SplitsTest, ALongHighRateTracksSplitsEndWhereItsDistanceIs) {
  Home home("Pedaltrace");
  ASSERT_TRUE(home.launched());
  const std::string file = home.path("long.gpx");
  ASSERT_TRUE(writeTrack(file, pathFixes({{7200, 9, 0}}, 20), true));
  const int runID = home.record(file, false);
  ASSERT_GT(runID, 0);
  const Figures f = home.figures(runID);
  EXPECT_NEAR(f.distance, 64800, 1) << f;
  const Result splits = home.kelvo("splits " + std::to_string(runID));
  const std::vector<SplitEnd> ends = splitEnds(splits.out);
  ASSERT_EQ(ends.size(), 65u) << splits.out;
  std::string late;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    if (std::fabs(ends[i].runTime - ends[i].distance / 9) > 1) late += " " + std::to_string(i + 1);
  }
  EXPECT_EQ(late, "") << "splits timed off their kilometre:\n" << splits.out;
  // Shown to 10 m.
  EXPECT_NEAR(ends.back().distance, f.distance, 5) << splits.out;
}

// ---------------------------------------------------------------------------------------------------------

// What a file in the track points of a GPX export says: the points of each trkseg, "lat lon ele time".
std::vector<std::vector<std::string>> segments(const std::string& gpx) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : lines(gpx)) {
    if (line.rfind("<trkseg>", 0) == 0) out.emplace_back();
    if (line.rfind("<trkpt ", 0) == 0 && !out.empty()) {
      std::string point = line;
      for (const char* tag : {"<trkpt lat=\"", "\" lon=\"", "\"><ele>", "</ele><time>", "</time></trkpt>"}) {
        const std::size_t at = point.find(tag);
        if (at != std::string::npos) point.replace(at, std::string(tag).size(), " ");
      }
      out.back().push_back(point);
    }
  }
  return out;
}

using Segs = std::vector<std::pair<std::size_t, std::size_t>>;

struct SegmentsCase {
  const char* name;
  const char* param;
  std::vector<double> times;  // of the points after the first segment
  Segs segs;
};

const SegmentsCase kSegmentsCases[] = {
    {"a one-point segment in the second the one before ends",
     "OnePointSegmentInTheLastSecond",
     {100},
     {{0, 101}, {101, 102}}},
    {"one-point segments, the first in that second",
     "OnePointSegmentsTheFirstInTheLastSecond",
     {100, 101, 102},
     {{0, 101}, {101, 102}, {102, 103}, {103, 104}}},
    {"one-point segments a second apart",
     "OnePointSegmentsASecondApart",
     {101, 102, 103},
     {{0, 101}, {101, 102}, {102, 103}, {103, 104}}},
    {"a segment of three points, all in that second",
     "ThreePointsAllInTheLastSecond",
     {100, 100, 100},
     {{0, 101}, {101, 104}}},
    {"a segment whose first point shares the second",
     "AFirstPointSharingTheLastSecond",
     {100, 101, 102},
     {{0, 101}, {101, 104}}},
};

class SegmentsInOneSecondTest : public ::testing::TestWithParam<SegmentsCase> {};

// Segments that meet in one second go out as they came in, each its own trkseg with its own points and
// times, and come back as the same ride.
TEST_P(SegmentsInOneSecondTest, GoOutAsTheyCameInAndComeBackTheSame) {
  const SegmentsCase& c = GetParam();
  Home home("Pedaltrace");
  ASSERT_TRUE(home.launched());
  // 100 s at 10 m/s climbing 0.2 m/s, then points 5 m on and 1 m up each.
  std::vector<TrackFix> fixes;
  for (int t = 0; t <= 100; ++t) fixes.push_back({static_cast<double>(t), 10.0 * t, 200 + 0.2 * t});
  auto on = [&](double t, int n) { fixes.push_back({t, fixes.back().north + 5, fixes.back().altitude + n}); };
  SCOPED_TRACE(c.name);
  for (double t : c.times) on(t, 1);
  const std::string file = home.path("segments.gpx");
  ASSERT_TRUE(writeTrack(file, fixes, false, c.segs));
  const int imported = home.record(file, false);
  ASSERT_GT(imported, 0);
  const std::string out = home.path("segments-out.gpx");
  const Result exported = home.kelvo("export " + std::to_string(imported) + " --format gpx --out " + out);
  ASSERT_EQ(exported.status, 0) << exported.out;
  // Point for point, segment for segment, as written (heights with one decimal, as the export writes them).
  std::vector<std::vector<std::string>> expected;
  for (const auto& [from, to] : c.segs) {
    expected.emplace_back();
    for (std::size_t i = from; i < to; ++i) {
      // As the file has them, then as the export writes them.
      char lat[40], ele[40], point[160];
      std::snprintf(lat, sizeof lat, "%.9f", 45.0 + fixes[i].north / kTrackEarthRadius * 180 / M_PI);
      std::snprintf(ele, sizeof ele, "%.3f", fixes[i].altitude);
      std::snprintf(point, sizeof point, " %.7f 7.0000000 %.1f %s ", std::strtod(lat, nullptr),
                    std::strtod(ele, nullptr), trackTime(fixes[i].t, false).c_str());
      expected.back().push_back(point);
    }
  }
  EXPECT_EQ(segments(readAll(out)), expected);
  const Figures first = home.figures(imported), back = home.figures(home.record(out, false));
  EXPECT_NEAR(back.distance, first.distance, 0.01) << back << "\nfirst: " << first;
  EXPECT_NEAR(back.ascent, first.ascent, 0.01) << back << "\nfirst: " << first;
  EXPECT_NEAR(back.runTime, first.runTime, 0.01) << back << "\nfirst: " << first;
  EXPECT_EQ(back.points, first.points);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentsInOneSecondTest, ::testing::ValuesIn(kSegmentsCases),
                         [](const ::testing::TestParamInfo<SegmentsCase>& info) {
                           return std::string(info.param.param);
                         });

// Five fixes a second climbing 1 m each: the locations file gives each its own height.
TEST(SegmentsInOneSecondLocationsTest, EachPointOfASecondGoesOutWithItsOwnHeight) {
  Home home("Pedaltrace");
  ASSERT_TRUE(home.launched());
  std::vector<TrackFix> steep;
  for (int i = 0; i <= 300; ++i) steep.push_back({i / 5.0, 1.0 * i, 200.0 + i});
  const std::string file = home.path("steep.gpx");
  ASSERT_TRUE(writeTrack(file, steep, false));
  const int runID = home.record(file, false);
  const std::string csv = home.path("steep.csv");
  const Result exported = home.kelvo("export " + std::to_string(runID) + " --format csv --csv locations --out " + csv);
  ASSERT_EQ(exported.status, 0) << exported.out;
  const std::vector<std::string> rows = lines(readAll(csv));
  ASSERT_EQ(rows.size(), steep.size() + 1);
  for (std::size_t i = 0; i < steep.size(); ++i) {
    // Fields joined by ";" under a decimal comma; the height is the eighth.
    std::string row = rows[i + 1];
    std::size_t at = 0;
    for (int field = 0; field < 7; ++field) at = row.find(';', at) + 1;
    EXPECT_EQ(row.substr(at, row.find(';', at) - at), std::to_string(200 + i)) << row;
  }
}

// ---------------------------------------------------------------------------------------------------------

// A track of 2,999.99998 m has three splits of a kilometre, ridden or imported, at any rate: the points'
// single-precision running distance passing 3,000 m makes no fourth split of nothing.
void expectThreeSplits(int hz, bool ride) {
  Home home("Pedaltrace");
  ASSERT_TRUE(home.launched());
  const std::string file = home.path("split" + std::to_string(hz) + ".gpx");
  ASSERT_TRUE(writeTrack(file, pathFixes({{600, 2999.99998 / 600, 0}}, hz), true));
  SCOPED_TRACE(::testing::Message() << hz << " Hz " << (ride ? "ridden" : "imported"));
  const int runID = home.record(file, ride);
  ASSERT_GT(runID, 0);
  const Result splits = home.kelvo("splits " + std::to_string(runID));
  ASSERT_EQ(splits.status, 0) << splits.out;
  EXPECT_EQ(count(splits.out, " km\t"), 3u) << splits.out;
  EXPECT_TRUE(has(splits.out, "3,00 km\t10:00\t18,00 km/h")) << splits.out;
}

TEST(SplitsTest, ASplitIsCountedOnlyForDistanceCoveredRiddenAt1Hz) { expectThreeSplits(1, true); }
TEST(SplitsTest, ASplitIsCountedOnlyForDistanceCoveredImportedAt1Hz) { expectThreeSplits(1, false); }
TEST(SplitsTest, ASplitIsCountedOnlyForDistanceCoveredRiddenAt20Hz) { expectThreeSplits(20, true); }
TEST(SplitsTest, ASplitIsCountedOnlyForDistanceCoveredImportedAt20Hz) { expectThreeSplits(20, false); }

}  // namespace KELVO_FILE_NS
