// `kelvo ride` racing earlier rides of its route, as a rider does: a ride that stands still a while, in
// every edition, with stop detection off (as a new home has it) and on, a stand in the middle of the ride
// and one to its end; its `vs` lines and its spoken race items against what the earlier rides did. A route's
// path (a track without times) is never raced.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "E2ESupport.h"
#include "foundation/codec/SBJsonParser.h"
#include "foundation/codec/SBJsonWriter.h"
#include "ns/Value.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// A leg of a track due north: seconds, and metres a second (0 stands).
struct Leg {
  int seconds;
  double speed;
};

// A GPX track of one fix a second from 45 N 7 E, with times or (a path) without, due north or (`bothAxes`)
// north-east. Standing fixes lie up to `jitter` metres from their place, as a receiver gives them; none come
// from `gapFrom` s for `gapFor` s.
std::string Track(const std::vector<Leg>& legs, bool times = true, double jitter = 0, int gapFrom = 0, int gapFor = 0,
                  bool bothAxes = false) {
  constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180;
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<trk><name>Race</name><trkseg>\n";
  double metres = 0;
  int t = 0, standing = 0;
  const auto point = [&](double along, double north, double east) {
    if (t >= gapFrom && t < gapFrom + gapFor) return;
    if (bothAxes)
      north += along * M_SQRT1_2, east += along * M_SQRT1_2;
    else
      north += along;
    char line[160];
    const double lat = 45 + north / kMetresPerDegree;
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.9f\" lon=\"%.9f\">", lat,
                  7 + east / (kMetresPerDegree * std::cos(lat * M_PI / 180)));
    gpx += line;
    if (times) {
      std::snprintf(line, sizeof line, "<time>2011-05-01T%02d:%02d:%02dZ</time>", 8 + t / 3600, t / 60 % 60, t % 60);
      gpx += line;
    }
    gpx += "</trkpt>\n";
  };
  point(0, 0, 0);
  for (const Leg& leg : legs) {
    for (int i = 0; i < leg.seconds; ++i) {
      ++t;
      metres += leg.speed;
      if (leg.speed > 0) {
        point(metres, 0, 0);
      } else {
        point(metres, jitter * ((standing % 5) - 2) / 2, bothAxes ? jitter * ((standing * 3 % 7) - 3) / 3 : 0);
        ++standing;
      }
    }
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

ns::Value Document(const std::string& out) {
  const std::size_t start = out.find('{'), end = out.rfind('}');
  if (start == std::string::npos || end == std::string::npos || end < start) return ns::Value();
  kelvo::SBJsonParser parser;
  return parser.objectWithString(std::string_view(out).substr(start, end - start + 1)).value_or(ns::Value());
}

const ns::Value& Member(const ns::Value& object, const std::string& key) {
  static const ns::Value kNone;
  const ns::Dict* dict = object.asDict();
  if (!dict || !dict->count(key)) return kNone;
  return dict->at(key);
}

double Field(const ns::Value& object, const std::string& key) {
  const ns::Value& v = Member(object, key);
  return v.isNull() ? NAN : v.doubleValue();
}

std::vector<ns::Value> List(const ns::Value& v) { return v.asArray() ? *v.asArray() : std::vector<ns::Value>{}; }

std::string Text(const ns::Value& v) { return kelvo::SBJsonWriter().stringWithFragment(v).value_or("?"); }

// An earlier ride at a constant speed: the run time it needed for a distance and the distance it had
// covered at a run time (its end past its end: nothing is extrapolated).
struct Earlier {
  double speed, seconds;
  double timeFor(double metres) const { return std::min(metres / speed, seconds); }
  double distanceAt(double runTime) const { return speed * std::min(runTime, seconds); }
};

// The edition, and its activity's pace: each speed of the cycling case scaled.
struct Edition {
  const char* name;
  double scale;
};

// A home of an edition with a route, beside the tracks written for it.
class RaceHome {
 protected:
  explicit RaceHome(Edition edition) : edition_(edition) {}
  void makeHome() {
    ASSERT_FALSE(home_.empty());
    ASSERT_EQ(kelvo("db info").status, 0);
    sqlExec(db_,
            "INSERT INTO route (name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, officialEnabled, "
            "officialDistance, officialTime, useOfficialDistance) VALUES ('Lakeside', 1, 1, 1, 1, 1, 0, 0, 0)");
  }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home_ + " --edition " + edition_.name + " --locale en_US " + args, err);
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  double speed(double cycling) const { return cycling * edition_.scale; }

  // The earlier rides of the route: the rider's own at 4, 5 and 6 m/s (worst, median, best; the best ends at
  // 300 s), then a competitor's at 5 m/s and a path along the same way, both imported. Their run IDs by kind.
  std::map<std::string, int> rideTheEarlierRides() {
    for (const auto& [metres, seconds] : {std::pair{4.0, 900}, {5.0, 900}, {6.0, 300}}) {
      const std::string track = write("earlier.gpx", Track({{seconds, speed(metres)}}));
      EXPECT_EQ(kelvo("ride --gpx " + track + " --route 1 --every 0").status, 0);
    }
    const std::string timed = write("competitor.gpx", Track({{900, speed(5)}}));
    EXPECT_EQ(kelvo("import " + timed + " --route 1 --confirm").status, 0);
    const std::string path = write("path.gpx", Track({{900, speed(5)}}, false));
    EXPECT_EQ(kelvo("import " + path + " --route 1 --confirm").status, 0);
    EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run WHERE runID=5 AND pathOnly=1 AND competitorID=-1"), 1);
    return {{"worst", 1}, {"median", 2}, {"best", 3}, {"competitor", 4}, {"path", 5}};
  }

  const Edition edition_;
  ScratchDir dir_{"kelvo-race"};
  const std::string home_ = dir_.path() + "/home";
  const std::string db_ = home_ + "/Documents/Kelvo.db";
};

class RideRaceTest : public ::testing::TestWithParam<Edition>, protected RaceHome {
 protected:
  RideRaceTest() : RaceHome(GetParam()) {}
  void SetUp() override { makeHome(); }
};

class RideRaceSpokenTest : public ::testing::Test, protected RaceHome {
 protected:
  RideRaceSpokenTest() : RaceHome({"Pedaltrace", 1}) {}
  void SetUp() override { makeHome(); }
};

// The place a rider at 5.5 m/s (scaled) who stands `standFor` seconds at 400 s has reached at clock time t.
struct Rider {
  double speed, standFor;
  double along(double t) const { return speed * (std::min(t, 400.0) + std::max(t - 400 - standFor, 0.0)); }
};

TEST_P(RideRaceTest, TheRaceCountsTheTimeStoodAndRacesNoPath) {
  const std::map<std::string, int> runs = rideTheEarlierRides();
  const std::map<std::string, Earlier> earlier = {{"best", {speed(6), 300}},
                                                  {"median", {speed(5), 900}},
                                                  {"worst", {speed(4), 900}},
                                                  {"competitor", {speed(5), 900}}};
  struct Case {
    double standFor;
    bool stopDetection;
  };
  // In the middle of the ride (moving on at 520 s until 600 s), and to its end at 600 s.
  for (const Case& c : {Case{120, false}, Case{200, true}}) {
    SCOPED_TRACE(testing::Message() << "stand " << c.standFor << " s, stop detection " << c.stopDetection);
    sqlExec(db_, c.stopDetection ? "UPDATE settings SET stopDetection=1" : "UPDATE settings SET stopDetection=0");
    const Rider rider{speed(5.5), c.standFor};
    const std::string track =
        write("stand.gpx",
              Track({{400, rider.speed}, {int(c.standFor), 0}, {int(200 - c.standFor), rider.speed}}, true, 0.6));
    const Result r = kelvo("ride --gpx " + track + " --route 1 --every 20s --json --discard", Stderr::Drop);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<ns::Value> steps = List(Member(Document(r.out), "updates"));
    ASSERT_GE(steps.size(), 30u) << r.out;
    for (const ns::Value& step : steps) {
      SCOPED_TRACE(Text(step));
      const double t = Field(step, "t"), runTime = Field(step, "runTime"), distance = Field(step, "distance");
      const double place = rider.along(t);
      const bool standing = t > 403 && t < 400 + c.standFor;
      std::map<std::string, int> raced;
      for (const ns::Value& entry : List(Member(step, "compare"))) {
        const std::string kind = Member(entry, "kind").stringValue();
        ++raced[kind];
        if (Field(entry, "runID") != runs.at(kind)) {
          ADD_FAILURE() << "raced run " << Field(entry, "runID") << " as the " << kind << " (run 5 is the path)";
          continue;
        }
        const Earlier& other = earlier.at(kind);
        // Past its end an earlier ride says what it did at its end.
        if (place >= other.distanceAt(other.seconds) || runTime >= other.seconds) continue;
        // In motion the race is taken at the last point kept, up to some 20 s back, and a gap then differs
        // from now's by as much as the gap moves in that time.
        const double lag = standing ? 0 : 22;
        EXPECT_NEAR(Field(entry, "time") - runTime, other.timeFor(place) - runTime,
                    1.2 + lag * std::fabs(rider.speed / other.speed - 1))
            << kind;
        EXPECT_NEAR(distance - Field(entry, "distance"), place - other.distanceAt(runTime),
                    1.2 * other.speed + lag * std::fabs(rider.speed - other.speed))
            << kind;
      }
      EXPECT_EQ(raced, (std::map<std::string, int>{{"best", 1}, {"median", 1}, {"worst", 1}, {"competitor", 1}}));
    }
  }
}

// The race spoken every minute: best, median and worst, and the competitor, in time and distance. Standing
// at 2,200 m from 400 s, at 8:00 the ride is behind the median (which passed there at 7:20) by 40 s and
// 0.12 mi, and what it says changes every minute it stands.
TEST_F(RideRaceSpokenTest, WhatIsSaidEveryMinuteCountsTheTimeStood) {
  rideTheEarlierRides();
  sqlExec(db_, "UPDATE announcements SET timeIntervalID=1, itemList='11,12,13,14,15,16,21,22'");
  const std::string track = write("stand.gpx", Track({{400, 5.5}, {120, 0}, {80, 5.5}}));
  const Result r = kelvo("ride --gpx " + track + " --route 1 --every 0 --discard", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> said;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("said at run time ", 0) == 0) said.push_back(line);
  ASSERT_GE(said.size(), 9u) << r.out;
  // Standing from 6:40 to 8:40.
  const auto words = [&](std::size_t i) { return said[i].substr(said[i].find(": ") + 2); };
  EXPECT_NE(words(7), words(6));
  EXPECT_NE(words(8), words(7));
  const std::string& eight = said[7];
  ASSERT_EQ(eight.rfind("said at run time 8:00: ", 0), 0u) << eight;
  EXPECT_TRUE(has(eight, " raceBehindMedianM 40 timeSeconds ") || has(eight, " raceBehindMedianM 30 9 timeSeconds "))
      << eight;
  EXPECT_TRUE(has(eight, " raceBehindMedianM 0 decimalSeparator 1M 2 majorDistanceMilesPlu ")) << eight;
  // The competitor's ride is the median's twin; the path is not raced.
  EXPECT_TRUE(has(eight, " raceBehindCompetitor 40 timeSeconds ") ||
              has(eight, " raceBehindCompetitor 30 9 timeSeconds "))
      << eight;
  EXPECT_EQ(count(eight, "Competitor"), 2u) << eight;
}

// Moving on from a stand, a walker keeps no point past it for half a minute, a cyclist at the same pace for
// over two: culling holds the fixes after it. Until one is kept, the earlier rides are raced from the newest
// place reached, at the run time the rider was there, and the average is taken there: every 5 s after a stand
// of 5 min, alone (the fixes standing all alike, so stop detection finds no stop) or with a gap of fixes
// inside it, just before it, across its end or hiding it whole, stop detection off (due north: it finds no
// stop) and on (north-east, jittered: it finds one); and what is said a minute after a stand of 30 s.
struct StandCase {
  const char* name;
  int standFor;
  int gapFrom, gapFor;  // no fixes from gapFrom s for gapFor s
  bool stopDetection;
};

const StandCase kStandCases[] = {
    {"Alone", 300, 0, 0, false},
    {"GapInside", 300, 400, 150, false},
    {"GapInsideStopDetection", 300, 400, 150, true},
    {"GapInMotionThenStand", 120, 240, 60, false},
    {"FixesOnlyOnceMovingOn", 300, 500, 150, false},
    {"HiddenInAGap", 300, 280, 340, false},
    {"HiddenInAGapStopDetection", 300, 280, 340, true},
};

constexpr double kStandSpeed = 0.7;

// A home of the route's three earlier rides (best, median, worst): ridden once per run for each edition, and
// each case starts from a copy of it.
class StandRaceHome : protected RaceHome {
 protected:
  explicit StandRaceHome(Edition edition) : RaceHome(edition) {}
  void makeStandHome() {
    const std::string made = madeOncePerRun(std::string("race-after-the-stand-") + edition_.name,
                                            [this](const std::string& folder) { return rideTheEarlierRides(folder); });
    std::error_code ec;
    if (!made.empty()) std::filesystem::copy(made + "/home", home_, std::filesystem::copy_options::recursive, ec);
    if (made.empty() || ec) {
      std::filesystem::remove_all(home_, ec);
      ASSERT_TRUE(rideTheEarlierRides(dir_.path()));
    }
  }

 private:
  bool rideTheEarlierRides(const std::string& folder) {
    const std::string home = folder + "/home";
    const auto ride = [&](const std::string& args) {
      return runKelvo("--home " + home + " --edition " + edition_.name + " --locale en_US " + args).status == 0;
    };
    if (!ride("db info")) return false;
    sqlExec(home + "/Documents/Kelvo.db",
            "INSERT INTO route (name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, officialEnabled, "
            "officialDistance, officialTime, useOfficialDistance) VALUES ('Lakeside', 1, 1, 1, 1, 1, 0, 0, 0)");
    for (const double metres : {0.8, 0.6, 0.5}) {
      const std::string track = folder + "/earlier.gpx";
      std::ofstream(track) << Track({{900, metres}});
      if (!ride("ride --gpx " + track + " --route 1 --every 0")) return false;
    }
    return true;
  }
};

class RideRaceAfterTheStandTest : public ::testing::TestWithParam<std::tuple<Edition, StandCase>>,
                                  protected StandRaceHome {
 protected:
  RideRaceAfterTheStandTest() : StandRaceHome(std::get<0>(GetParam())) {}
  void SetUp() override { makeStandHome(); }
};

class RideRaceAfterAShortStandTest : public ::testing::TestWithParam<Edition>, protected StandRaceHome {
 protected:
  RideRaceAfterAShortStandTest() : StandRaceHome(GetParam()) {}
  void SetUp() override { makeStandHome(); }
};

TEST_P(RideRaceAfterTheStandTest, TheTimeStoodCountsOnceMovingAgain) {
  const std::map<std::string, double> earlier = {{"best", 0.8}, {"median", 0.6}, {"worst", 0.5}};
  constexpr double kSpeed = kStandSpeed, kStandAt = 300, kAfter = 240;
  const StandCase& c = std::get<1>(GetParam());
  sqlExec(db_, c.stopDetection ? "UPDATE settings SET stopDetection=1" : "UPDATE settings SET stopDetection=0");
  const double standEnd = kStandAt + c.standFor, gapEnd = c.gapFrom + c.gapFor;
  const auto place = [&](double t) { return kSpeed * (std::min(t, kStandAt) + std::max(t - standEnd, 0.0)); };
  // The rider is last seen standing a second before the stand's end, or, where fixes come again only once it
  // has moved on, when they do: until then it is unseen, raced as in motion.
  const double seenFrom = standEnd - 1 >= c.gapFrom && standEnd - 1 < gapEnd ? gapEnd : standEnd - 1;
  const std::string track =
      write("stand.gpx", Track({{int(kStandAt), kSpeed}, {c.standFor, 0}, {int(kAfter), kSpeed}}, true,
                               c.stopDetection ? 0.6 : 0, c.gapFrom, c.gapFor, c.stopDetection));
  const Result r = kelvo("ride --gpx " + track + " --route 1 --every 1s --json --discard", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  // The run time at every second since the rider was last seen standing (the stopwatch's: stop detection
  // leaves out what it finds): the race is taken at one of those moments, with the place then, and its gaps
  // lie between those of that moment and now's.
  std::vector<std::pair<double, double>> runTimes;
  // Moving on at 0.7 m/s, the rider falls behind the best and gains on the median and the worst: with the run
  // time the clock's, a gap never moves the other way by more than a second's step of the place taken, at the
  // handover to a point kept past the stand least of all (that would step back to an earlier moment).
  std::map<std::string, std::pair<double, double>> lastGaps;
  int checked = 0;
  for (const ns::Value& step : List(Member(Document(r.out), "updates"))) {
    const double t = Field(step, "t"), runTime = Field(step, "runTime");
    if (t >= seenFrom) runTimes.emplace_back(t, runTime);
    for (const ns::Value& entry : List(Member(step, "compare"))) {
      if (t <= seenFrom + 1 || c.stopDetection) break;
      const std::string kind = Member(entry, "kind").stringValue();
      const double sign = earlier.at(kind) > kSpeed ? -1 : 1;
      const std::pair<double, double> gaps{Field(entry, "time") - runTime,
                                           Field(step, "distance") - Field(entry, "distance")};
      if (lastGaps.count(kind)) {
        EXPECT_GT(sign * (gaps.first - lastGaps[kind].first), -1.1) << kind << " at " << t << " s";
        EXPECT_GT(sign * (gaps.second - lastGaps[kind].second), -0.8) << kind << " at " << t << " s";
      }
      lastGaps[kind] = gaps;
    }
    if (!(t >= std::max(standEnd, seenFrom) && t < standEnd + kAfter) || std::fmod(t - standEnd, 5) != 0) continue;
    SCOPED_TRACE(Text(step));
    ++checked;
    const auto within = [&](double value, const std::function<double(double, double)>& at, double slack) {
      double lo = HUGE_VAL, hi = -HUGE_VAL;
      for (const auto& [then, runTimeThen] : runTimes) {
        lo = std::min(lo, at(then, runTimeThen));
        hi = std::max(hi, at(then, runTimeThen));
      }
      return value > lo - slack && value < hi + slack;
    };
    for (const ns::Value& entry : List(Member(step, "compare"))) {
      const std::string kind = Member(entry, "kind").stringValue();
      const double v = earlier.at(kind);
      EXPECT_TRUE(within(
          Field(entry, "time") - runTime, [&](double then, double rt) { return place(then) / v - rt; }, 2))
          << kind;
      EXPECT_TRUE(within(
          Field(step, "distance") - Field(entry, "distance"),
          [&](double then, double rt) { return place(then) - v * rt; }, 1.6))
          << kind;
    }
    EXPECT_TRUE(within(
        Field(step, "averageSpeed"), [&](double then, double rt) { return place(then) / rt; }, 0.005));
  }
  EXPECT_EQ(checked, int(std::ceil((standEnd + kAfter - std::max(standEnd, seenFrom)) / 5)));
}

// A minute after a stand of 30 s at 5:00: 231 m at 6:00, 71 s behind the best, an average of 0.64 m/s.
TEST_P(RideRaceAfterAShortStandTest, WhatIsSaidAMinuteLater) {
  constexpr double kSpeed = kStandSpeed;
  sqlExec(db_, "UPDATE settings SET stopDetection=0");
  sqlExec(db_, "UPDATE announcements SET timeIntervalID=1, itemList='11,6'");
  const std::string shortStand = write("short.gpx", Track({{300, kSpeed}, {30, 0}, {40, kSpeed}}));
  const Result spoken = kelvo("ride --gpx " + shortStand + " --route 1 --every 0 --discard", Stderr::Drop);
  ASSERT_EQ(spoken.status, 0) << spoken.out;
  const std::size_t at = spoken.out.find("said at run time 6:00: ");
  ASSERT_NE(at, std::string::npos) << spoken.out;
  const std::string six = spoken.out.substr(at, spoken.out.find('\n', at) - at);
  EXPECT_TRUE(has(six, " raceBehindBestM 1 timeMinute 1")) << six;
  EXPECT_TRUE(has(six, std::string(edition_.name) == "Amblewise"
                           ? " titleAverage 40 1 timeMinutes "
                           : " titleAverage 1 decimalSeparator 4 3 majorSpeedMilesPlu"))
      << six;
}

// The cases of each edition; stop detection has a cyclist at a walking pace stopped throughout: no run time
// to race.
std::vector<std::tuple<Edition, StandCase>> standCases() {
  std::vector<std::tuple<Edition, StandCase>> all;
  for (const Edition edition : {Edition{"Amblewise", 1}, Edition{"Pedaltrace", 1}})
    for (const StandCase& c : kStandCases)
      if (!(c.stopDetection && std::string(edition.name) == "Pedaltrace")) all.emplace_back(edition, c);
  return all;
}

INSTANTIATE_TEST_SUITE_P(Editions, RideRaceAfterTheStandTest, ::testing::ValuesIn(standCases()),
                         [](const ::testing::TestParamInfo<std::tuple<Edition, StandCase>>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Editions, RideRaceAfterAShortStandTest,
                         ::testing::Values(Edition{"Amblewise", 1}, Edition{"Pedaltrace", 1}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Editions, RideRaceTest,
                         ::testing::Values(Edition{"Pedaltrace", 1}, Edition{"Stridelo", 0.5},
                                           Edition{"Amblewise", 0.25}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
