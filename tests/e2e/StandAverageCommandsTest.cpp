// A ride with stop detection on, slowing or crawling into and out of stands of 10 s to 2 minutes, at 0.2 to 5 fixes a
// second, in every edition: the average `kelvo ride` prints on each live line, the stored ride's, each line of
// its `kelvo replay` and its `kelvo demo`, and each row of its exported files never shows a speed above the
// fastest the rider had gone by then.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "foundation/codec/SBJsonParser.h"
#include "ns/Value.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180;
constexpr double kMphPerMetreASecond = 3600 / 1609.344;

// A leg: seconds, and metres a second at its start and at its end (0 stands).
struct Leg {
  double seconds, from, to;
};

struct Track {
  std::vector<Leg> legs;
  double speedAt(double t) const {
    for (const Leg& leg : legs) {
      if (t < leg.seconds) return leg.from + (leg.to - leg.from) * t / leg.seconds;
      t -= leg.seconds;
    }
    return legs.back().to;
  }
  // The fastest the rider has gone by t: the legs change speed evenly, so their ends and t itself are enough.
  double fastestBy(double t) const {
    double fastest = speedAt(t), start = 0;
    for (const Leg& leg : legs) {
      if (start > t) break;
      fastest = std::max(fastest, leg.from);
      if (start + leg.seconds <= t) fastest = std::max(fastest, leg.to);
      start += leg.seconds;
    }
    return fastest;
  }
  double end() const {
    double s = 0;
    for (const Leg& leg : legs) s += leg.seconds;
    return s;
  }
  double metresAt(double t) const {
    double metres = 0;
    for (const Leg& leg : legs) {
      const double in = std::min(t, leg.seconds);
      metres += leg.from * in + (leg.to - leg.from) * in * in / (2 * leg.seconds);
      if ((t -= leg.seconds) <= 0) break;
    }
    return metres;
  }
  // The stands, as the spans of time the rider was within `metres` of where it stood.
  std::vector<std::pair<double, double>> stands(double metres) const {
    std::vector<std::pair<double, double>> spans;
    double start = 0;
    for (const Leg& leg : legs) {
      if (leg.from == 0 && leg.to == 0) {
        const double at = metresAt(start);
        double from = start, to = start + leg.seconds;
        while (from > 0 && at - metresAt(from - 0.01) < metres) from -= 0.01;
        while (to < end() && metresAt(to + 0.01) - at < metres) to += 0.01;
        spans.emplace_back(from, to);
      }
      start += leg.seconds;
    }
    return spans;
  }
};

// Up from a walking pace c to v, then for each stand: slowing to it (crawling: slowing to c and crawling 20 s),
// standing, back up to v (crawling: a minute at half c first, a way out of the box slower than the stop
// detection's window), and riding half a minute.
Track Stands(double v, double c, bool crawling) {
  Track track{{{10, c, v}, {50, v, v}}};
  for (const double stand : {10.0, 45.0, 120.0}) {
    if (crawling)
      track.legs.insert(track.legs.end(),
                        {{4, v, c}, {20, c, c}, {stand, 0, 0}, {60, c / 2, c / 2}, {4, c / 2, v}, {30, v, v}});
    else
      track.legs.insert(track.legs.end(), {{12, v, 0}, {stand, 0, 0}, {12, 0, v}, {30, v, v}});
  }
  return track;
}

// The track as GPX, `hz` fixes a second north-east from 45 N 7 E; standing fixes lie up to 0.3 m from their place
// on both axes, as a receiver gives them, so that stop detection finds the stand.
std::string Gpx(const Track& track, double hz) {
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<trk><name>Stands</name><trkseg>\n";
  const double dt = 1 / hz, step = dt / 20;
  double metres = 0;
  int standing = 0;
  for (int i = 0; i * dt <= track.end() + 1e-9; ++i) {
    const double t = i * dt;
    double north = 0, east = 0;
    if (track.speedAt(t) == 0) {
      north = 0.15 * ((standing % 5) - 2), east = 0.1 * ((standing * 3 % 7) - 3);
      ++standing;
    }
    const double lat = 45 + (metres * M_SQRT1_2 + north) / kMetresPerDegree;
    const double lon = 7 + (metres * M_SQRT1_2 + east) / (kMetresPerDegree * std::cos(lat * M_PI / 180));
    const int ms = static_cast<int>(std::lround(t * 1000));
    char line[200];
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2011-05-01T%02d:%02d:%02d.%03dZ</time></trkpt>\n", lat, lon,
                  8 + ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    gpx += line;
    for (double s = t; s < t + dt - step / 2; s += step) metres += track.speedAt(s + step / 2) * step;
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

ns::Value Json(const std::string& out) {
  const std::size_t start = out.find('{'), end = out.rfind('}');
  if (start == std::string::npos || end == std::string::npos || end < start) return ns::Value();
  return kelvo::SBJsonParser()
      .objectWithString(std::string_view(out).substr(start, end - start + 1))
      .value_or(ns::Value());
}

// The fields of a CSV line; quoted fields may hold commas.
std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

double Number(const std::string& text) { return text.empty() ? NAN : std::atof(text.c_str()); }

// The text between the first `<tag>` and its end.
double Element(const std::string& xml, const std::string& tag) {
  const std::size_t at = xml.find("<" + tag + ">");
  return at == std::string::npos ? NAN : std::atof(xml.c_str() + at + tag.size() + 2);
}

struct Case {
  const char* edition;
  double v, c;  // metres a second, riding and crawling
  double hz;
  bool crawling;
};

class StandAverageCommandsTest : public ::testing::TestWithParam<Case> {
 protected:
  Result kelvo(const std::string& args) {
    return runKelvo("--home " + home_ + " --edition " + GetParam().edition + " --locale en_US " + args, Stderr::Drop);
  }

  // Every live line of a `--json` command that has an average: not above the fastest by its moment. The lines
  // checked.
  int expectLines(const std::string& what, const std::string& out) {
    const ns::Value document = Json(out);
    const ns::Dict* dict = document.asDict();
    if (!dict || !dict->count("updates") || !dict->at("updates").asArray()) {
      ADD_FAILURE() << what << ": no live lines in\n" << out.substr(0, 2000);
      return 0;
    }
    int checked = 0;
    for (const ns::Value& line : *dict->at("updates").asArray()) {
      const ns::Dict* fields = line.asDict();
      if (!fields || !fields->count("averageSpeed") || !fields->at("averageSpeed").isNumber()) continue;
      const double t = fields->at("t").doubleValue(), average = fields->at("averageSpeed").doubleValue();
      EXPECT_LE(average, track_.fastestBy(t) * 1.002 + 0.001) << what << " at " << t << " s";
      ++checked;
    }
    return checked;
  }

  // The ride stored, with its live lines when `every` asks for them: what `kelvo ride` printed.
  Result ride(const std::string& every, const std::string& more = "") {
    EXPECT_EQ(kelvo("db info").status, 0);
    sqlExec(db(), "UPDATE settings SET stopDetection=1");
    const std::string gpx = dir_.path() + "/stands.gpx";
    std::ofstream(gpx) << Gpx(track_, GetParam().hz);
    return kelvo("ride --gpx " + gpx + " --json --every " + every + " --done" + more);
  }

  std::string db() const { return home_ + "/Documents/Kelvo.db"; }

  // The stop log's rows of the run: time offset and action.
  std::vector<std::pair<double, int>> stopRows(const std::string& id) const {
    std::vector<std::pair<double, int>> rows;
    sqlite3* handle = nullptr;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT timeOffset, action FROM stopDetection WHERE runID=" + id + " ORDER BY timeOffset";
    if (sqlite3_open_v2(db().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_double(stmt, 0), sqlite3_column_int(stmt, 1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return rows;
  }

  ScratchDir dir_{"kelvo-stand-average"};
  const std::string home_ = dir_.path() + "/home";
  const Track track_ = Stands(GetParam().v, GetParam().c, GetParam().crawling);
};

// The rider presses stop moving off from the last stand, still inside the box the stop was found in: the ride
// ends there. Its stored stopped time is the time stood, the slow ways out of the box and the way from the last
// stand to the press being riding, with their distance.
TEST_P(StandAverageCommandsTest, NoAverageAboveTheFastestLiveStoredOrExported) {
  const std::vector<std::pair<double, double>> stands = track_.stands(0), near = track_.stands(1.5);
  const double pressed = stands.back().second + 8, end = pressed, fastest = track_.fastestBy(end);
  const Result live = ride("1s", " --stop-at " + std::to_string(static_cast<int>(pressed)) + "s");
  ASSERT_EQ(live.status, 0) << live.out.substr(0, 2000);
  EXPECT_GT(expectLines("ride", live.out), end * 0.8);
  const ns::Value document = Json(live.out);
  const ns::Dict* run =
      document.asDict() && document.asDict()->count("run") ? document.asDict()->at("run").asDict() : nullptr;
  ASSERT_TRUE(run);
  const std::string id = std::to_string(static_cast<int>(run->at("runID").doubleValue()));
  const double storedRunTime = run->at("runTime").doubleValue(), stoppedTime = run->at("stoppedTime").doubleValue();
  EXPECT_NEAR(storedRunTime + stoppedTime, pressed, 0.01);
  EXPECT_LE(run->at("distance").doubleValue() / storedRunTime, fastest * 1.002) << "stored";

  // Stands shorter than the window are riding; the longer two are stops from where the rider came within a
  // metre or so of the place to where it left it, each end within a fix interval.
  const double dt = 1 / GetParam().hz;
  const std::vector<std::pair<double, int>> stops = stopRows(id);
  std::string log;
  for (const auto& [offset, action] : stops) log += " " + std::to_string(offset) + ":" + std::to_string(action);
  ASSERT_GE(stops.size(), 2u);
  EXPECT_EQ(stops.back().second, 1) << log;
  EXPECT_NEAR(stops.back().first, pressed, 0.01) << log;
  const double left = stops[stops.size() - 2].first;
  EXPECT_EQ(stops[stops.size() - 2].second, 2) << "the stop is left before the press:" << log;
  EXPECT_GE(left, stands.back().second - dt - 0.01) << log;
  EXPECT_LE(left, near.back().second + dt + 0.01) << "the way from the last stand is riding:" << log;
  double stood = 0, nearby = 0;
  for (std::size_t i = 0; i < stands.size(); ++i) {
    if (stands[i].second - stands[i].first > 30) stood += stands[i].second - stands[i].first - 2 * dt;
    nearby += near[i].second - near[i].first + 2 * dt;
  }
  EXPECT_GE(stoppedTime, stood) << log;
  EXPECT_LE(stoppedTime, nearby + 2) << log;

  // Each row of the locations file: its moment is its run time and stopped time together (the ride has no pause).
  const Result csv = kelvo("export " + id + " --format csv");
  ASSERT_EQ(csv.status, 0) << csv.out.substr(0, 2000);
  int rows = 0;
  for (const std::string& line : lines(csv.out)) {
    const std::vector<std::string> f = CsvFields(line);
    if (f.size() < 13 || std::isnan(Number(f[2])) || std::isnan(Number(f[12])) || !(Number(f[2]) > 0)) continue;
    const double t = Number(f[2]) + Number(f[4]);
    EXPECT_LE(Number(f[12]), track_.fastestBy(t) * kMphPerMetreASecond * 1.002 + 0.01) << "CSV row at " << t << " s";
    ++rows;
  }
  EXPECT_GT(rows, 5);
  const Result gpxOut = kelvo("export " + id + " --format gpx --tavix");
  ASSERT_EQ(gpxOut.status, 0) << gpxOut.out.substr(0, 2000);
  const double runTime = Element(gpxOut.out, "tavix:runTime"), distance = Element(gpxOut.out, "tavix:distance");
  ASSERT_GT(runTime, 0) << gpxOut.out.substr(0, 2000);
  EXPECT_LE(distance / runTime, fastest * 1.002 + 0.001) << "GPX";
}

TEST_P(StandAverageCommandsTest, NoAverageAboveTheFastestReplayed) {
  const double end = track_.end();
  const Result stored = ride("0");
  ASSERT_EQ(stored.status, 0) << stored.out.substr(0, 2000);
  const ns::Value document = Json(stored.out);
  ASSERT_TRUE(document.asDict() && document.asDict()->count("runID")) << stored.out.substr(0, 2000);
  const std::string id = std::to_string(static_cast<int>(document.asDict()->at("runID").doubleValue()));
  const Result replay = kelvo("replay --run " + id + " --json --every 1s --discard");
  ASSERT_EQ(replay.status, 0) << replay.out.substr(0, 2000);
  EXPECT_GT(expectLines("replay", replay.out), end * 0.8);
  const Result demo = kelvo("demo --run " + id + " --every 1s --json");
  ASSERT_EQ(demo.status, 0) << demo.out.substr(0, 2000);
  EXPECT_GT(expectLines("demo", demo.out), end * 0.8);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Case& edition :
       {Case{"Pedaltrace", 6, 1, 0, false}, Case{"Stridelo", 3, 1, 0, false}, Case{"Amblewise", 1.4, 0.6, 0, false}})
    for (const double hz : {0.2, 1.0, 5.0})
      for (const bool crawling : {false, true}) cases.push_back({edition.edition, edition.v, edition.c, hz, crawling});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Editions, StandAverageCommandsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.edition) + "At" +
                                  std::to_string(static_cast<int>(info.param.hz * 10)) + "Decihertz" +
                                  (info.param.crawling ? "Crawling" : "Slowing");
                         });

}  // namespace KELVO_FILE_NS
