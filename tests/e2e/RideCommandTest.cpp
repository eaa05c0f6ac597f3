// `kelvo ride`, `kelvo replay` and `kelvo demo` on a small fixture track: what
// they print, the run row's totals, and that malformed input records nothing.
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"
#include "foundation/codec/SBJsonParser.h"
#include "foundation/codec/SBJsonWriter.h"
#include "ns/Format.h"
#include "ns/Value.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;
using kelvo::SBJsonParser;
using kelvo::SBJsonWriter;

// The JSON document a --json command printed (notes on stderr may come before it).
ns::Value document(const std::string& out) {
  const std::size_t start = out.find('{'), end = out.rfind('}');
  if (start == std::string::npos || end == std::string::npos || end < start) return ns::Value();
  SBJsonParser parser;
  return parser.objectWithString(std::string_view(out).substr(start, end - start + 1)).value_or(ns::Value());
}

// `key` of a JSON object as a number, NaN when it is missing or not a number.
double field(const ns::Value& object, const std::string& key) {
  const ns::Dict* dict = object.asDict();
  if (!dict) return NAN;
  const auto it = dict->find(key);
  if (it == dict->end() || it->second.isNull()) return NAN;
  return it->second.doubleValue();
}

// `key` of the document's run object.
double runField(const std::string& out, const std::string& key) {
  const ns::Value doc = document(out);
  const ns::Dict* dict = doc.asDict();
  if (!dict || !dict->count("run")) return -1e9;
  const double v = field(dict->at("run"), key);
  return std::isnan(v) ? -1e9 : v;
}

// The object under `key` of the document.
ns::Value member(const ns::Value& object, const std::string& key) {
  const ns::Dict* dict = object.asDict();
  if (!dict || !dict->count(key)) return ns::Value();
  return dict->at(key);
}

// The update objects of a --json ride.
std::vector<ns::Value> updates(const std::string& out) {
  const ns::Value list = member(document(out), "updates");
  return list.asArray() ? *list.asArray() : std::vector<ns::Value>{};
}

// The entries of an update's "compare" array.
std::vector<ns::Value> compareEntries(const ns::Value& update) {
  const ns::Value list = member(update, "compare");
  return list.asArray() ? *list.asArray() : std::vector<ns::Value>{};
}

std::string text(const ns::Value& v) { return SBJsonWriter().stringWithFragment(v).value_or("?"); }

// The lines of `text` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> list;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) list.push_back(line);
  }
  return list;
}

// The fixture's track with the time from its first point stretched by
// `factor`: the same way, uniformly slower.
std::string stretchedTrack(const std::string& path, double factor) {
  std::string text = readAll(path);
  const std::string open = "<time>2011-05-01T08:", close = "Z</time>";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t start = at + open.size(), end = text.find(close, start);
    const int minutes = std::atoi(text.substr(start, 2).c_str());
    const double seconds = (minutes * 60 + std::atof(text.substr(start + 3, end - start - 3).c_str())) * factor;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%06.3f", static_cast<int>(seconds / 60),
                  seconds - 60 * std::floor(seconds / 60));
    text.replace(start, end - start, stamp);
  }
  return text;
}

class RideCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  Result kelvo(const std::string& args) { return runKelvo("--home " + home_ + " --locale de_DE " + args); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = home_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  // The support screen's demo switches as stored: on, ride, ratio in thousandths.
  std::vector<int> demoSwitches() const {
    const std::string db = home_ + "/Documents/Kelvo.db";
    return {sqlInt(db, "SELECT demo FROM support WHERE key=1"), sqlInt(db, "SELECT demoRunID FROM support WHERE key=1"),
            sqlInt(db, "SELECT CAST(demoTimeRatio * 1000 AS INTEGER) FROM support WHERE key=1")};
  }

  ScratchDir dir_{"kelvo-ride"};
  const std::string home_ = dir_.path();
  const std::string track_ = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
};

TEST_F(RideCommandTest, RidesTheTrackAndPrintsLiveValuesAndTotals) {
  Result r = kelvo("ride --gpx " + track_ + " --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  // Start, three steps of 60 s (the last is the end of the track), then the stop.
  EXPECT_NE(r.out.find("ride 1 started at 2011-05-01 08:00:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1:00  running  run 1:00  stopped 0:00  distance 0,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" km  speed 18,00 km/h"), std::string::npos) << "the home's locale gives the units" << r.out;
  EXPECT_NE(r.out.find("3:00  stopped  run 3:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run 1: done"), std::string::npos) << r.out;
  // The ride ran in the launched application: its Done prompt came up from the tab bar.
  const std::string log = kelvo("log -n 1000").out;
  EXPECT_TRUE(has(log, "KelvoAppDelegate didFinishLaunchingWithOptions")) << log;
  EXPECT_FALSE(has(log, "no tab bar to show from")) << log;

  r = kelvo("ride --gpx " + track_ + " --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(runField(r.out, "runID"), 2);
  EXPECT_NEAR(runField(r.out, "runTime"), 180, 1);
  EXPECT_NEAR(runField(r.out, "distance"), 900, 1);
  EXPECT_NEAR(runField(r.out, "maxSpeed"), 5, 0.05);
  EXPECT_EQ(runField(r.out, "weight"), 75) << "a home without a rider weight gets one";
  EXPECT_GT(runField(r.out, "calories"), 1);

  // A ride sends nothing and needs no cipher: with uploads queued by now and
  // only loopback allowed, neither libcurl nor libcrypto is loaded.
  ::setenv("LD_DEBUG", "files", 1);
  r = kelvo("ride --gpx " + track_ + " --every 100h");
  ::unsetenv("LD_DEBUG");
  ASSERT_EQ(r.status, 0) << r.out;
  // (libc: SQLite itself may be linked in.)
  EXPECT_TRUE(has(r.out, "file=libc.so")) << "the loader's report is read";
  EXPECT_FALSE(has(r.out, "file=libcurl")) << r.out;
  EXPECT_FALSE(has(r.out, "file=libcrypto")) << r.out;
}

TEST_F(RideCommandTest, StopResumeAndTheReplayOfTheStoredRide) {
  Result r = kelvo("ride --gpx " + track_ + " --stop-at 60s --resume-at 90s --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(runField(r.out, "runTime"), 150, 1);
  EXPECT_NEAR(runField(r.out, "stoppedTime"), 30, 1);

  EXPECT_NEAR(runField(r.out, "distance"), 750, 1) << "no distance across the pause";

  // The records keep the ride's own time line: the half minute without fixes
  // is replayed as it was, inside one stretch, so the gap's 150 m now count.
  r = kelvo("replay --run 1 --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(runField(r.out, "runID"), 2);
  EXPECT_NEAR(runField(r.out, "runTime"), 180, 2);
  EXPECT_NEAR(runField(r.out, "distance"), 900, 1);

  r = kelvo("replay --run 99");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("kelvo replay: there is no run 99\n"), std::string::npos) << r.out;
}

TEST_F(RideCommandTest, DemoPlaysTheStoredRideFasterAndWritesNothing) {
  Result r = kelvo("ride --gpx " + track_ + " --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  const double storedRunTime = runField(r.out, "runTime"), storedDistance = runField(r.out, "distance");
  const std::string db = home_ + "/Documents/Kelvo.db";
  const int stateRows = sqlInt(db, "SELECT COUNT(*) FROM runState");
  ASSERT_GT(stateRows, 0) << db;
  // The rider leaves the finished ride first, as the run screen does before a new start.
  sqlExec(db, "UPDATE kelvo SET runState=0, currentRunID=-1 WHERE key=1");
  const int demoSwitch = sqlInt(db, "SELECT demo FROM support WHERE key=1");
  const int demoRun = sqlInt(db, "SELECT demoRunID FROM support WHERE key=1");

  r = kelvo("demo --run 1 --ratio 0.5 --every 30s --json");
  ASSERT_EQ(r.status, 0) << r.out;
  const ns::Value totals = member(document(r.out), "live");
  ASSERT_TRUE(totals.asDict()) << r.out;
  // Half a second of clock per second of the ride: it ends after half its time.
  EXPECT_NEAR(field(totals, "elapsed"), storedRunTime * 0.5, 2) << r.out;
  EXPECT_NEAR(field(totals, "runTime"), storedRunTime, 1) << r.out;
  EXPECT_NEAR(field(totals, "distance"), storedDistance, 3) << r.out;
  EXPECT_GE(updates(r.out).size(), 3u) << "live values every 30 s of the clock" << r.out;
  // The GPS status a live value holds is the one the run screen shows: a demo's made-up good reception.
  for (const ns::Value& update : updates(r.out)) {
    EXPECT_GE(field(update, "gpsStatus"), 3) << r.out;
    EXPECT_LE(field(update, "gpsStatus"), 5) << r.out;
  }

  // Demo mode writes no state log and leaves the recorder's row and the switches as they were.
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM runState"), stateRows);
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 1);
  EXPECT_EQ(sqlInt(db, "SELECT runState FROM kelvo WHERE key=1"), 0);
  EXPECT_EQ(sqlInt(db, "SELECT currentRunID FROM kelvo WHERE key=1"), -1);
  EXPECT_EQ(sqlInt(db, "SELECT demo FROM support WHERE key=1"), demoSwitch);
  EXPECT_EQ(sqlInt(db, "SELECT demoRunID FROM support WHERE key=1"), demoRun);

  r = kelvo("demo --run 1 --ratio 2 --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "demo of ride 1 started at")) << r.out;
  EXPECT_TRUE(has(r.out, "demo of ride 1: ended")) << r.out;

  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"demo --run 7", 1, "there is no run 7"},
      {"demo --run one", 2, "--run takes a run ID (a whole number from 1), not \"one\""},
      {"demo", 2, "usage: kelvo demo"},
      // The demo steps through its clock: a ratio past the range would not end for hours, or at all.
      {"demo --run 1 --ratio 0", 2, "from 0.001 to 10"},
      {"demo --run 1 --ratio -1", 2, "from 0.001 to 10"},
      {"demo --run 1 --ratio fast", 2, "from 0.001 to 10"},
      {"demo --run 1 --ratio 1e308 --every 0", 2, "from 0.001 to 10"},
      {"demo --run 1 --ratio 10.5", 2, "from 0.001 to 10"},
      {"demo --run 1 --ratio 0.0009", 2, "from 0.001 to 10"},
  };
  for (const Case& c : cases) {
    const Result bad = kelvo(c.args);
    EXPECT_EQ(bad.status, c.status) << c.args << "\n" << bad.out;
    EXPECT_TRUE(has(bad.out, c.message)) << c.args << "\n" << bad.out;
  }
  // A stopped ride that is not finished is never dropped by a demo.
  sqlExec(db, "UPDATE kelvo SET runState=2, currentRunID=1 WHERE key=1");
  r = kelvo("demo --run 1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "a ride is under way")) << r.out;
  EXPECT_EQ(sqlInt(db, "SELECT runState FROM kelvo WHERE key=1"), 2);
  EXPECT_EQ(sqlInt(db, "SELECT currentRunID FROM kelvo WHERE key=1"), 1);
  sqlExec(db, "UPDATE kelvo SET runState=0, currentRunID=-1 WHERE key=1");

  // A ride without coordinates cannot be played.
  sqlExec(db, "DELETE FROM coordinate WHERE runID=1");
  r = kelvo("demo --run 1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "run 1 has no coordinates")) << r.out;
  EXPECT_EQ(sqlInt(db, "SELECT demo FROM support WHERE key=1"), demoSwitch);
}

TEST_F(RideCommandTest, MalformedTracksRecordNothing) {
  auto gpx = [](const std::string& body) { return "<gpx><trk><trkseg>" + body + "</trkseg></trk></gpx>"; };
  struct Case {
    std::string text, message;
  } cases[] = {
      {gpx("<trkpt lat=\"4x7\" lon=\"8\"><time>2011-05-01T08:00:00Z</time></trkpt>"), "no valid position"},
      {gpx("<trkpt lat=\"47\" lon=\"8\"><ele>high</ele><time>2011-05-01T08:00:00Z</time></trkpt>"), "a bad elevation"},
      {gpx("<trkpt lat=\"47\" lon=\"8\"><ele>400</ele></trkpt>"), "GPX track has no point with a valid time"},
      {gpx("<trkpt lat=\"47\" lon=\"8\"><time>2011-05-01T08:00:05Z</time></trkpt>"
           "<trkpt lat=\"47.001\" lon=\"8\"><time>2011-05-01T08:00:04Z</time></trkpt>"),
       "earlier than the point before it"},
      {"", "bad.gpx: it is empty"},
      {"lat,lon\n47,8\n", "not well-formed"},
      {gpx(""), "no track points"},
  };
  for (const Case& c : cases) {
    const Result r = kelvo("ride --gpx " + write("bad.gpx", c.text));
    EXPECT_EQ(r.status, 1) << c.text << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.text << "\n" << r.out;
  }
  EXPECT_EQ(kelvo("ride --gpx " + home_ + "/missing.gpx").status, 1);
  EXPECT_EQ(kelvo("ride").status, 2);
  EXPECT_EQ(kelvo("ride --gpx " + track_ + " --every soon").status, 2);
  // Nothing was recorded: the next good ride is the first.
  const Result r = kelvo("ride --gpx " + track_ + " --json --every 100h");
  EXPECT_EQ(runField(r.out, "runID"), 1) << r.out;
}

// A ride keeps every fix of a track its import keeps, at the time the import reads, in every form of a time the
// import takes: fractions of any length, offsets either way, no zone, the end of a day as 24:00:00, a leap
// second and a fix half-way through it, a fix without a time or with one in no form (placed between the timed
// fixes around it, or left out after the last). The track zigzags, so a fix left out or misplaced changes the
// distance, and a fix read out of its order ends the ride.
TEST_F(RideCommandTest, ARideKeepsTheFixesItsImportKeepsInEveryFormOfTime) {
  const char* times[] = {"2016-12-31T23:58:50Z",          "2016-12-31T23:58:55.5Z",
                         "2017-01-01T00:58:57.250+01:00", "2016-12-31T22:58:59.123456-01:00",
                         "2016-12-31T23:59:01",           "",
                         "2016-12-31T23:59:05+0200",      "2016-12-31T23:59:10.999999999999Z",
                         "2016-12-31T23:59:59Z",          "2016-12-31T23:59:60Z",
                         "2016-12-31T23:59:60.5Z",        "2016-12-31T24:00:00Z",
                         "2017-01-01T00:00:05Z",          ""};
  std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\"><trk><trkseg>\n";
  for (std::size_t i = 0; i < std::size(times); ++i) {
    // The leap second's fixes and the end of the day are one moment: they stand at one place, as a rider
    // does (a recorder takes a move within no time for a bad fix).
    const std::size_t at = i < 10 ? i : i < 12 ? 9 : i - 2;
    gpx += ns::format("<trkpt lat=\"%.5f\" lon=\"%s\">", 45.0 + 0.00025 * static_cast<double>(at),
                      at % 2 ? "7.0003" : "7.0000");
    if (*times[i]) gpx += std::string("<time>") + times[i] + "</time>";
    gpx += "</trkpt>\n";
  }
  const std::string track = write("forms.gpx", gpx + "</trkseg></trk></gpx>\n");
  const Result ride = kelvo("ride --gpx " + track + " --route 0 --every 0");
  ASSERT_EQ(ride.status, 0) << ride.out;
  const Result import = kelvo("import " + track + " --route 0 --confirm");
  ASSERT_EQ(import.status, 0) << import.out;
  EXPECT_TRUE(has(import.out, "points: 13\n")) << import.out;
  const std::string db = home_ + "/Documents/Kelvo.db";
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 2);
  for (const char* value : {"runTime * 1000", "distance * 10"}) {
    SCOPED_TRACE(value);
    const std::string of = std::string("SELECT CAST(ROUND(") + value + ") AS INTEGER) FROM run WHERE runID=";
    EXPECT_EQ(sqlInt(db, (of + "1").c_str()), sqlInt(db, (of + "2").c_str()));
  }
  EXPECT_EQ(sqlInt(db, "SELECT CAST(ROUND(runTime) AS INTEGER) FROM run WHERE runID=1"), 75);
}

TEST_F(RideCommandTest, ASecondRideOnARouteIsComparedWithTheFirst) {
  constexpr double kFirstSpeed = 5, kFirstDistance = 900;  // the fixture: 900 m in 180 s at a constant speed
  constexpr double kStretch = 1.1;
  // The route as the route editor stores it, in the home a first launch made.
  ASSERT_EQ(kelvo("db info").status, 0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  sqlExec(db,
          "INSERT INTO route (name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, officialEnabled, "
          "officialDistance, officialTime, useOfficialDistance) VALUES ('Lakeside', 1, 1, 1, 1, 1, 0, 0, 0)");
  const std::string route = std::to_string(sqlInt(db, "SELECT MAX(routeID) FROM route"));

  Result r = kelvo("ride --gpx " + track_ + " --route " + route + " --json --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(runField(r.out, "runID"), 1);
  EXPECT_EQ(runField(r.out, "routeID"), std::stod(route));
  for (const ns::Value& u : updates(r.out)) {
    EXPECT_TRUE(compareEntries(u).empty() && member(u, "toGoDistance").isNull())
        << "nothing earlier to race: " << text(u);
  }

  // The same way 10 % slower. The live distance d trails the clock (it counts
  // what culling has passed): this ride reached it at t = d / (v / 1.1). The
  // first ride, at its constant speed v, needed d / v for it, and had covered
  // v t by then (its end, once it had ended); so this ride is t / 11 behind in
  // time and d / 10 in distance, at every step as at the end. The time shown for the first ride counts the
  // run time since t too, so that the gap is the shown time minus the run time.
  const std::string slow = write("slow.gpx", stretchedTrack(track_, kStretch));
  r = kelvo("ride --gpx " + slow + " --route " + route + " --json --every 60s --discard");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<ns::Value> steps = updates(r.out);
  ASSERT_EQ(steps.size(), 5u) << "start, 1:00, 2:00, 3:00 and the end at 3:18\n" << r.out;
  EXPECT_NEAR(field(steps.back(), "runTime"), 198, 1) << text(steps.back());
  for (const ns::Value& u : steps) {
    SCOPED_TRACE(text(u));
    const double runTime = field(u, "runTime"), distance = field(u, "distance");
    const double reached = distance * kStretch / kFirstSpeed;
    ASSERT_LE(reached, runTime + 0.3);
    const std::vector<ns::Value> compare = compareEntries(u);
    ASSERT_EQ(compare.size(), 1u) << "the first ride is the best and only one; no median or worst";
    EXPECT_EQ(member(compare[0], "kind").stringValue(), "best");
    EXPECT_EQ(field(compare[0], "runID"), 1);
    const double time = field(compare[0], "time"), other = field(compare[0], "distance");
    EXPECT_NEAR(time - runTime, -reached / 11, 0.3);
    EXPECT_NEAR(other, std::min(kFirstSpeed * reached, kFirstDistance), 1);
    if (kFirstSpeed * reached <= kFirstDistance) {
      EXPECT_NEAR(distance - other, -distance / 10, 1);
    }
    // The average is this ride's constant speed, not the trailing distance over the run time.
    if (member(u, "averageSpeed").isNull()) {
      EXPECT_LT(runTime, 1) << "an average from the activity's rate time threshold on";
    } else {
      EXPECT_NEAR(field(u, "averageSpeed"), kFirstSpeed / kStretch, 0.01);
    }
    // The route's official run is the first ride: what is left of its 900 m at this ride's average speed.
    EXPECT_NEAR(field(u, "toGoDistance"), std::max(kFirstDistance - distance, 0.0), 0.01);
    const double averageSpeed = field(u, "averageSpeed");
    if (averageSpeed > 0) {
      // The average is printed to a thousandth of a metre per second.
      const double toGoTime = field(u, "toGoDistance") / averageSpeed;
      EXPECT_NEAR(field(u, "toGoTime"), toGoTime, 0.01 + toGoTime * 0.0005 / averageSpeed);
    }
  }
  const ns::Value& end = steps.back();
  EXPECT_NEAR(field(end, "distance"), kFirstDistance, 0.01) << text(end);
  EXPECT_NEAR(field(compareEntries(end)[0], "time") - field(end, "runTime"), -18, 0.3) << text(end);
  EXPECT_NEAR(field(compareEntries(end)[0], "distance"), kFirstDistance, 0.01)
      << "the first ride had ended" << text(end);

  // The same ride as text, in the home's units: each step's lines against the values above.
  r = kelvo("ride --gpx " + slow + " --route " + route + " --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> vs = linesStartingWith(r.out, "  vs best run 1: ");
  const std::vector<std::string> toGo = linesStartingWith(r.out, "  to go ");
  ASSERT_EQ(vs.size(), steps.size()) << r.out;
  ASSERT_EQ(toGo.size(), steps.size()) << r.out;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(vs[i] + "\n" + toGo[i] + "\n" + text(steps[i]));
    const ns::Value entry = compareEntries(steps[i])[0];
    const double runTime = field(steps[i], "runTime"), distance = field(steps[i], "distance");
    const double time = field(entry, "time"), other = field(entry, "distance");
    int minutes = -1, seconds = -1, timeAhead = 0, km = -1, hundredths = -1, metresAhead = 0;
    ASSERT_EQ(std::sscanf(vs[i].c_str(), "  vs best run 1: time %d:%d (%d s), distance %d,%d km (%d m)", &minutes,
                          &seconds, &timeAhead, &km, &hundredths, &metresAhead),
              6);
    EXPECT_NEAR(minutes * 60 + seconds, time, 1);
    EXPECT_NEAR(timeAhead, time - runTime, 1);
    EXPECT_NEAR(km + hundredths / 100.0, other / 1000, 0.0051);
    EXPECT_NEAR(metresAhead, distance - other, 1);
    int toGoKm = -1, toGoHundredths = -1;
    ASSERT_EQ(std::sscanf(toGo[i].c_str(), "  to go %d,%d km", &toGoKm, &toGoHundredths), 2);
    EXPECT_NEAR(toGoKm + toGoHundredths / 100.0, field(steps[i], "toGoDistance") / 1000, 0.0051);
  }

  // The first ride once more races it level at every step.
  r = kelvo("ride --gpx " + track_ + " --route " + route + " --every 30s --discard");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> level = linesStartingWith(r.out, "  vs best run 1: ");
  ASSERT_EQ(level.size(), 8u) << r.out;
  for (const std::string& line : level) {
    EXPECT_TRUE(has(line, "(+0 s), distance ") && has(line, " (+0 m)")) << r.out;
  }
}

// A ride whose last fixes are too fast for a run (dropped) ends short of its stop: its last line races a
// ride the same as itself level too, pairing its distance with the run time it got there.
TEST_F(RideCommandTest, TheLastRaceLineOfTheSameRideIsLevel) {
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<trk><name>Fast end</name><trkseg>\n";
  double metres = 0;
  for (int i = 0; i < 300; ++i) {
    gpx += "<trkpt lat=\"" + std::to_string(45 + metres / 111194.93) +
           "\" lon=\"7\"><time>2011-05-01T08:" + (i / 60 < 10 ? "0" : "") + std::to_string(i / 60) + ":" +
           (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + "Z</time></trkpt>\n";
    metres += i < 260 ? 5.2 : 16;
  }
  const std::string track = write("fast-end.gpx", gpx + "</trkseg></trk></gpx>\n");
  const std::string runner = "--edition Stridelo ";
  ASSERT_EQ(kelvo(runner + "import " + track + " --confirm").status, 0);
  ASSERT_EQ(kelvo(runner + "ride --gpx " + track + " --route 1 --every 60s").status, 0);
  const Result r = kelvo(runner + "ride --gpx " + track + " --route 1 --every 60s --discard");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> level = linesStartingWith(r.out, "  vs best run 2: ");
  ASSERT_EQ(level.size(), 6u) << r.out;
  for (const std::string& line : level) EXPECT_TRUE(has(line, "(+0 s), distance ") && has(line, " (+0 m)")) << r.out;
}

// The running edition (stop detection on) races its own import of the track level at every step, its
// average pace the track's constant pace: each step's figures are read from one state of the ride's path.
TEST_F(RideCommandTest, TheRunningEditionRacesItsImportLevel) {
  const std::string runner = "--edition Stridelo ";
  ASSERT_EQ(kelvo(runner + "import " + track_ + " --confirm").status, 0);
  const Result r = kelvo(runner + "ride --gpx " + track_ + " --route 1 --every 10s --discard");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> level = linesStartingWith(r.out, "  vs competitor run 1: ");
  ASSERT_GE(level.size(), 18u) << r.out;
  for (const std::string& line : level) EXPECT_TRUE(has(line, "(+0 s), distance ") && has(line, " (+0 m)")) << line;
  int averages = 0;
  for (const std::string& line : linesStartingWith(r.out, "    ")) {
    const std::size_t avg = line.find("  avg 3:20 min/km  ");
    if (line.find("  running  ") == std::string::npos || line.find("  avg -  ") != std::string::npos) continue;
    EXPECT_NE(avg, std::string::npos) << line;
    ++averages;
  }
  EXPECT_GE(averages, 10) << r.out;
}

// A home left stopped (a process ended between Stop and Done) has its ride finished before a new one
// starts; one left stopped on a ride that is gone is simply made ready. Either way the rider is told
// in words, not a run ID of -1.
TEST_F(RideCommandTest, ARideLeftStoppedIsFinishedFirst) {
  ASSERT_EQ(kelvo("ride --gpx " + track_ + " --every 100h --no-done").status, 0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  ASSERT_EQ(sqlInt(db, "SELECT runState FROM kelvo WHERE key=1"), 2);
  Result r = kelvo("ride --gpx " + track_ + " --every 100h");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "ride 1 was left stopped; it is finished (Done) before this one starts")) << r.out;
  EXPECT_TRUE(has(r.out, "run 2: done")) << r.out;

  for (const char* gone : {"-1", "99"}) {
    SCOPED_TRACE(gone);
    sqlExec(db, (std::string("UPDATE kelvo SET runState=2, currentRunID=") + gone + " WHERE key=1").c_str());
    r = kelvo("ride --gpx " + track_ + " --every 100h");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "the recorder was left stopped on a ride that is no longer stored")) << r.out;
    EXPECT_FALSE(has(r.out, "ride -1")) << r.out;
  }
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 4);
}

// The live lines name the energy figure by the unit it is given in.
TEST_F(RideCommandTest, TheEnergyFigureIsLabelledWithItsUnit) {
  const std::string db = home_ + "/Documents/Kelvo.db";
  Result r = kelvo("ride --gpx " + track_ + " --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "  calories 27  gps 5")) << "a new home counts kilocalories" << r.out;
  sqlExec(db, "UPDATE settings SET appUseCalories=0");
  r = kelvo("ride --gpx " + track_ + " --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  // 26.8 kcal is 112 kJ.
  EXPECT_TRUE(has(r.out, "  kilojoules 112  gps 5")) << r.out;
  EXPECT_FALSE(has(r.out, "calories 1")) << r.out;
}

TEST_F(RideCommandTest, RouteAndActivityChoices) {
  // Bad choices record nothing: an ID that is no ID is a usage error, one that is not stored fails as
  // every command says it does; a weight the settings' picker (1 to 999 kg here) cannot set is refused.
  struct Case {
    std::string args, message;
    int status;
  } cases[] = {
      {"--route 7", "kelvo ride: there is no route 7\n", 1},
      {"--activity 99", "kelvo ride: there is no activity 99\n", 1},
      {"--route lakeside", "--route takes a route ID (a whole number, 0 for no named route), not \"lakeside\"", 2},
      {"--route -1", "--route takes a route ID", 2},
      {"--route 1.5", "--route takes a route ID", 2},
      {"--activity 0", "--activity takes an activity ID", 2},
      {"--activity", "--activity needs an activity ID", 2},
      {"--weight 1000000000",
       "kelvo ride: --weight takes kilograms from 1 to 999, the weights the settings offer (1 to 999 kg), not "
       "\"1000000000\"\nusage: kelvo ride ",
       2},
      {"--weight 0", "from 1 to 999", 2},
      {"--weight 1e9", "kelvo ride: --weight takes kilograms, not \"1e9\"\n", 2},
      {"--weight 0.3", "from 1 to 999", 2},
  };
  for (const Case& c : cases) {
    const Result r = kelvo("ride --gpx " + track_ + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << c.args << "\n" << r.out;
  }
  // The running activity shows a pace and is stored with the ride; route 0 files it under no route.
  const Result r = kelvo("ride --gpx " + track_ + " --route 0 --activity 1 --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "run 1: done")) << "the bad choices recorded nothing\n" << r.out;
  EXPECT_TRUE(has(r.out, " km  pace ")) << r.out;
  EXPECT_TRUE(has(r.out, "  activityID    1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "  routeID       0\n")) << r.out;
  EXPECT_FALSE(has(r.out, "  vs ")) << r.out;
}

// A demo ended at any moment, by a closed pipe (`| head`: SIGPIPE) or by any
// other signal, leaves the home as it found it: the support screen's demo
// switches as they were, and the next ride recorded as a ride of its own, the
// stored one untouched.
TEST_F(RideCommandTest, ADemoEndedAnyWayLeavesNothingForTheNextRide) {
  ASSERT_EQ(kelvo("ride --gpx " + track_ + " --every 100h").status, 0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  const std::vector<int> before = demoSwitches();
  const std::string out = home_ + "/demo.txt";
  for (int sig : {SIGPIPE, SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
    SCOPED_TRACE(::strsignal(sig));
    EXPECT_TRUE(endKelvoPausedAt({"--home", home_, "demo", "--run", "1", "--ratio", "10", "--every", "1s"},
                                 "demo-playing", sig, out))
        << readAll(out);
    EXPECT_EQ(demoSwitches(), before);
  }
  const Result r = kelvo("ride --gpx " + track_ + " --every 100h");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "run 2: done")) << r.out;
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 2);
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run WHERE CAST(distance AS INTEGER)=900"), 2)
      << "the stored ride untouched, the new one recorded whole";
}

// Demo mode switched on at the support screen is the user's setting: a ride
// (or a replay) says it is on instead of playing the demo's ride in place of a
// recording, and a demo of another ratio leaves the setting as it was.
TEST_F(RideCommandTest, DemoModeSetOnTheSupportScreenIsSaidAndKept) {
  ASSERT_EQ(kelvo("ride --gpx " + track_ + " --every 100h").status, 0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  sqlExec(db, "UPDATE support SET demo=1, demoRunID=1, demoTimeRatio=2 WHERE key=1");
  for (const std::string& args : {"ride --gpx " + track_, std::string("replay --run 1")}) {
    SCOPED_TRACE(args);
    const Result r = kelvo(args + " --every 100h");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "demo mode is on (the support screen's demo of ride 1)")) << r.out;
    EXPECT_FALSE(has(r.out, "ride 1 started")) << r.out;
  }
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 1);
  EXPECT_EQ(sqlInt(db, "SELECT CAST(distance AS INTEGER) FROM run WHERE runID=1"), 900);

  const Result r = kelvo("demo --run 1 --ratio 0.1 --every 100h");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "demo of ride 1: ended")) << r.out;
  EXPECT_EQ(demoSwitches(), (std::vector<int>{1, 1, 2000}));
}

// What lives outside the database (the ride's calendar event, its map file queued
// for upload) is written once the ride is committed. A ride killed between its
// Done and its commit is rolled back and leaves no event and no upload behind;
// ridden again, it has one event.
TEST_F(RideCommandTest, ARideKilledBeforeItsCommitLeavesNoCalendarEventOrUpload) {
  ASSERT_EQ(kelvo("launch").status, 0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  sqlExec(db, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  const std::string ics = home_ + "/Calendars/Calendar-0.ics";
  const auto events = [&ics] {
    const std::string text = readAll(ics);
    std::size_t n = 0;
    for (std::size_t at = text.find("BEGIN:VEVENT"); at != std::string::npos; at = text.find("BEGIN:VEVENT", at + 1))
      ++n;
    return n;
  };
  // The ride's files in Documents: its map file and any queued request that names it.
  const auto mapUploads = [this] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(home_ + "/Documents")) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".kml" || (extension == ".upload2" && has(readAll(entry.path().string()), ".kml")))
        found.push_back(entry.path().filename().string());
    }
    return found;
  };

  const std::string out = home_ + "/ride.txt";
  EXPECT_TRUE(
      endKelvoPausedAt({"--home", home_, "ride", "--gpx", track_, "--every", "100h"}, "ride-commit", SIGKILL, out))
      << readAll(out);

  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE), 0) << "the ride was rolled back";
  EXPECT_EQ(events(), 0u) << readAll(ics);
  EXPECT_EQ(mapUploads(), std::vector<std::string>{});

  const Result r = kelvo("ride --gpx " + track_ + " --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(events(), 1u) << readAll(ics);
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run WHERE calendarEventID<>''"), 1);
  EXPECT_EQ(mapUploads().size(), 2u) << "the map file and its request";
}

}  // namespace KELVO_FILE_NS
