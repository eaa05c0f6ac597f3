// `kelvo ride` prints the same live values at a moment whether it prints them every second, every 5 s, every
// minute or first at that moment, on a ride raced against earlier rides of its route that stands (stop
// detection on), loses its fixes for a minute and is paused; and `kelvo replay` of the stored ride prints them
// again. In every edition.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "foundation/codec/SBJsonParser.h"
#include "foundation/codec/SBJsonWriter.h"
#include "ns/Value.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// A leg of a track north-east: seconds, and metres a second at its start and at its end (0 stands).
struct Leg {
  int seconds;
  double from, to;
};

// A GPX track of one fix a second from 45 N 7 E. Standing fixes lie up to half a metre from their place on both
// axes, as a receiver gives them (so stop detection finds the stand); none come from `gapFrom` s for `gapFor` s.
std::string Track(const std::vector<Leg>& legs, int gapFrom = 0, int gapFor = 0) {
  constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180;
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<trk><name>Reading</name><trkseg>\n";
  double metres = 0;
  int t = 0, standing = 0;
  const auto point = [&](double north, double east) {
    if (t >= gapFrom && t < gapFrom + gapFor) return;
    char line[200];
    const double lat = 45 + (metres * M_SQRT1_2 + north) / kMetresPerDegree;
    const double lon = 7 + (metres * M_SQRT1_2 + east) / (kMetresPerDegree * std::cos(lat * M_PI / 180));
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2011-05-01T%02d:%02d:%02dZ</time></trkpt>\n", lat, lon,
                  8 + t / 3600, t / 60 % 60, t % 60);
    gpx += line;
  };
  point(0, 0);
  for (const Leg& leg : legs) {
    for (int i = 0; i < leg.seconds; ++i) {
      ++t;
      const double speed = leg.from + (leg.to - leg.from) * (i + 1) / leg.seconds;
      metres += speed;
      if (speed > 0) {
        point(0, 0);
      } else {
        point(0.5 * ((standing % 5) - 2) / 2, 0.5 * ((standing * 3 % 7) - 3) / 3);
        ++standing;
      }
    }
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

// The live lines of a `--json` ride by their moment, each as its JSON text without the fields left out.
std::map<double, std::string> Updates(const std::string& out, const std::vector<std::string>& leftOut = {}) {
  std::map<double, std::string> updates;
  const std::size_t start = out.find('{'), end = out.rfind('}');
  if (start == std::string::npos || end == std::string::npos || end < start) return updates;
  kelvo::SBJsonParser parser;
  const ns::Value document =
      parser.objectWithString(std::string_view(out).substr(start, end - start + 1)).value_or(ns::Value());
  const ns::Dict* dict = document.asDict();
  if (!dict || !dict->count("updates") || !dict->at("updates").asArray()) return updates;
  for (const ns::Value& step : *dict->at("updates").asArray()) {
    const ns::Dict* fields = step.asDict();
    if (!fields || !fields->count("t")) continue;
    ns::Dict kept = *fields;
    for (const std::string& name : leftOut) kept.erase(name);
    updates[fields->at("t").doubleValue()] = kelvo::SBJsonWriter().stringWithFragment(ns::Value(kept)).value_or("?");
  }
  return updates;
}

struct Edition {
  const char* name;
  double scale;  // of the cyclist's speeds
};

class LiveValuesReadingTest : public ::testing::TestWithParam<Edition> {
 protected:
  Result kelvo(const std::string& args) {
    return runKelvo("--home " + home_ + " --edition " + GetParam().name + " --locale en_US " + args, Stderr::Drop);
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  ScratchDir dir_{"kelvo-reading"};
  const std::string home_ = dir_.path() + "/home";
  const std::string db_ = home_ + "/Documents/Kelvo.db";
};

TEST_P(LiveValuesReadingTest, EveryIntervalAndTheReplayPrintTheSameValuesAtAMoment) {
  const double s = GetParam().scale;
  ASSERT_EQ(kelvo("db info").status, 0);
  sqlExec(db_,
          "INSERT INTO route (name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, officialEnabled, "
          "officialDistance, officialTime, useOfficialDistance) VALUES ('Lakeside', 1, 1, 1, 1, 1, 0, 0, 0)");
  for (const double speed : {4.0, 6.0}) {
    const std::string earlier = write("earlier.gpx", Track({{700, speed * s, speed * s}}));
    ASSERT_EQ(kelvo("ride --gpx " + earlier + " --route 1 --every 0").status, 0);
  }
  sqlExec(db_, "UPDATE settings SET stopDetection=1");
  // Riding from the start, standing from 2:30 for 4 minutes (the fixes lost from 5:00 for a minute), then slow to
  // fast, paused from 7:40 for 40 s: the race is handed over to points kept past the stand well after it.
  const std::string track =
      write("ride.gpx", Track({{150, 5 * s, 5 * s}, {240, 0, 0}, {30, 1 * s, 10 * s}, {180, 10 * s, 10 * s}}, 300, 60));
  const std::string ride = "ride --gpx " + track + " --route 1 --stop-at 460 --resume-at 500 --json --every ";
  std::map<std::string, std::string> out;
  std::map<std::string, std::map<double, std::string>> read;
  // Every minute last: that ride is stored, for the replay, which prints every 5 s.
  for (const char* every : {"1s", "480s", "60s"}) {
    const Result r = kelvo(ride + every + (std::string(every) == "60s" ? " --done" : " --discard"));
    ASSERT_EQ(r.status, 0) << every << "\n" << r.out;
    out[every] = r.out;
    read[every] = Updates(r.out);
  }
  ASSERT_GE(read["1s"].size(), 600u);
  ASSERT_TRUE(read["480s"].count(480));
  int compared = 0;
  for (const char* every : {"60s", "480s"}) {
    for (const auto& [t, values] : read[every]) {
      ASSERT_TRUE(read["1s"].count(t)) << every << " at " << t << " s";
      EXPECT_EQ(values, read["1s"][t]) << "every " << every << " at " << t << " s";
      ++compared;
    }
  }
  EXPECT_GE(compared, 11);

  // The stored ride, off the route, replayed on it: the same rides are raced. While paused the replay has no
  // fixes (none were stored), so its GPS status, and its speed and fastest from the resume until the meters have
  // a window of fixes again, are not the ride's.
  const int stored = sqlInt(db_, "SELECT MAX(runID) FROM run");
  sqlExec(db_, ("UPDATE run SET routeID=0 WHERE runID=" + std::to_string(stored)).c_str());
  const Result replay = kelvo("replay --run " + std::to_string(stored) +
                              " --route 1 --stop-at 460 --resume-at 500 --json --every 5s --discard");
  ASSERT_EQ(replay.status, 0) << replay.out;
  const std::map<double, std::string> replayed = Updates(replay.out, {"gpsStatus"}),
                                      ridden = Updates(out["1s"], {"gpsStatus"}),
                                      replayedPaused =
                                          Updates(replay.out, {"gpsStatus", "speed", "maxSpeed", "minPace"}),
                                      riddenPaused = Updates(out["1s"], {"gpsStatus", "speed", "maxSpeed", "minPace"});
  int replayedMoments = 0;
  for (const auto& [t, values] : replayed) {
    // The replay ends with the last fix stored, the ride at the track's end.
    if (!ridden.count(t)) continue;
    if (t >= 460 && t < 530)
      EXPECT_EQ(replayedPaused.at(t), riddenPaused.at(t)) << "the replay at " << t << " s";
    else
      EXPECT_EQ(values, ridden.at(t)) << "the replay at " << t << " s";
    ++replayedMoments;
  }
  EXPECT_GE(replayedMoments, 120);
}

INSTANTIATE_TEST_SUITE_P(Editions, LiveValuesReadingTest,
                         ::testing::Values(Edition{"Pedaltrace", 1}, Edition{"Stridelo", 0.5},
                                           Edition{"Amblewise", 0.25}),
                         [](const ::testing::TestParamInfo<Edition>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
