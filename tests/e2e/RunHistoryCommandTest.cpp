// A stored ride's screens from outside: a home with rides on a ranking route,
// a route that does not rank, one ride given to a competitor and one kept as a
// path (both in SQL), listed by `kelvo runs`, shown by `kelvo run` and
// `kelvo splits`, and edited, added and deleted through `kelvo script`, each
// write read back from the database.
#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;
namespace fs = std::filesystem;

const std::string kSmall = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
const std::string kDemo = std::string(KELVO_SOURCE_DIR) + "/resources/demo/demo-ride.gpx";

// Runs: 1 the demo ride (4.70 mi, no route); 2, 3 and 4 on the ranking route
// "Dam loop" (4 given to the competitor "Ann Rider"); 5 on "Canyon", which
// does not rank; 6 a path. Run N > 1 starts on May N, 2011.
class RunHistoryHome : public ::testing::Test {
 protected:
  // The rides, made once per run and copied for each test.
  static bool makeHome(const std::string& home) {
    auto kelvo = [&](const std::string& now, const std::string& args) {
      return runKelvo("--home " + home + " --now " + now + " " + args, Stderr::Drop);
    };
    if (kelvo("2011-05-01T08:00:00Z", "ride --gpx " + kDemo + " --every 0 --done").status != 0) return false;
    sqlExec(home + "/Documents/Kelvo.db",
            "INSERT INTO route (routeID, name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, "
            "officialEnabled, officialDistance, officialTime, useOfficialDistance) VALUES "
            "(1, 'Dam loop', 1, 1, 1, 1, 0, 0, 0, 0), (2, 'Canyon', 0, 0, 1, 1, 0, 0, 0, 0);"
            "INSERT INTO competitor VALUES (1, 3, 'Ann Rider', 'AR', 1)");
    const char* routes[] = {"1", "1", "1", "2", "0"};
    for (int i = 0; i < 5; ++i) {
      const Result r =
          kelvo("2011-05-01T08:00:00Z", "ride --gpx " + kSmall + " --every 0 --route " + routes[i] + " --done");
      EXPECT_EQ(r.status, 0) << r.out;
      if (r.status != 0) return false;
    }
    sqlExec(home + "/Documents/Kelvo.db",
            "UPDATE run SET competitorID=1 WHERE runID=4; UPDATE run SET pathOnly=1 WHERE runID=6;"
            "UPDATE run SET startTime='2011-05-0' || runID || ' 08:00:00.000' WHERE runID>1");
    return !::testing::Test::HasFailure();
  }
  static void SetUpTestSuite() {
    templateDir_ = new ScratchDir("kelvo-runs-template");
    templateHome_ = madeOncePerRun("runs-home", [](const std::string& dir) { return makeHome(dir + "/home"); });
    if (templateHome_.empty()) {
      ASSERT_TRUE(makeHome(templateDir_->path() + "/home"));
      templateHome_ = templateDir_->path();
    }
    templateHome_ += "/home";
  }
  static void TearDownTestSuite() {
    delete templateDir_;
    templateDir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    fs::copy(templateHome_, home(), fs::copy_options::recursive);
  }

  std::string home() const { return dir_ + "/home"; }
  std::string db() const { return home() + "/Documents/Kelvo.db"; }
  Result kelvo(const std::string& args, Stderr err = Stderr::Drop) {
    return runKelvo("--home " + home() + " --now 2011-06-01T08:00:00Z " + args, err);
  }
  Result script(const std::string& steps) {
    const std::string path = dir_ + "/steps-" + std::to_string(++scripts_) + ".script";
    std::ofstream(path) << steps;
    return kelvo("script " + path, Stderr::Merge);
  }
  int flags(int runID) {
    return sqlInt(db(), ("SELECT runEditFlags FROM run WHERE runID=" + std::to_string(runID)).c_str());
  }
  // A column of a run, to three decimals (-1 without the run).
  int value(const std::string& column, int runID, double scale = 1000) {
    return sqlInt(db(), ("SELECT round(" + column + "*" + std::to_string(scale) +
                         ") FROM run WHERE runID=" + std::to_string(runID))
                            .c_str());
  }
  // The all-own-runs list lists 1, 5, 3, 2: the script opens row `row`'s screen.
  static std::string openOwnRun(int row) {
    return "launch\ntab 3\nrow 0 0\nrow 0 0\nrow 0 " + std::to_string(row) + "\n";
  }

  static ScratchDir* templateDir_;
  static std::string templateHome_;
  ScratchDir scratch_{"kelvo-runs"};
  const std::string dir_ = scratch_.path();
  int scripts_ = 0;
};

ScratchDir* RunHistoryHome::templateDir_ = nullptr;
std::string RunHistoryHome::templateHome_;

// Three suites on the one home, so that each stays short: the lists and record, the edits, the actions.
class RunHistoryCommandTest : public RunHistoryHome {};
class RunEditCommandTest : public RunHistoryHome {};
class RunActionsCommandTest : public RunHistoryHome {};

// The first base64 part of a mail, decoded.
std::string base64Body(const std::string& mail) {
  const std::size_t start =
      mail.find("base64\r\n\r\n") != std::string::npos ? mail.find("base64\r\n\r\n") + 10 : mail.find("base64\n\n") + 8;
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = start; i < mail.size() && mail[i] != '-' && mail[i] != '='; ++i) {
    const std::size_t v = kAlphabet.find(mail[i]);
    if (v == std::string::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

TEST_F(RunHistoryCommandTest, TheListsWithTheirIconsAndHeaders) {
  // All own runs, newest first: no paths, no competitor's runs, route icons by rank; runs
  // without a route or on a route that does not rank have none.
  Result r = kelvo("runs");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "All");
  std::string ids;
  for (std::size_t at = r.out.find('\n') + 1; at < r.out.size(); at = r.out.find('\n', at) + 1)
    ids +=
        r.out.substr(at, r.out.find('\t', at) - at) + ":" +
        r.out.substr(r.out.find('\t', at) + 1, r.out.find('\t', r.out.find('\t', at) + 1) - r.out.find('\t', at) - 1) +
        " ";
  EXPECT_EQ(ids, "1:- 5:- 3:worst 2:best ") << r.out;
  EXPECT_TRUE(has(r.out, "\tDam loop\n")) << r.out;

  r = kelvo("runs --route 1");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Dam loop");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
}

TEST_F(RunHistoryCommandTest, TheListsWithTheirIconsAndHeadersOfCompetitorsAndPaths) {
  // Every competitor's runs: the competitor's one run, with its drawn pin, and no header.
  Result r = kelvo("runs --competitor -2");
  EXPECT_EQ(r.out.rfind("\n4\tdrawn\t", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_EQ(kelvo("runs --competitor 1").out.rfind("Ann Rider\n4\t", 0), 0u);
  r = kelvo("runs --paths");
  EXPECT_EQ(r.out.rfind("\n6\t-\t0.56 mi\t", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_EQ(kelvo("runs --route x").status, 2);
}

// A damaged database with a route named in a megabyte and 20 MB of notes: the lists
// end as they do for short texts, their rows showing the first 1,024 characters.
// The rows of a scrolled table stay inside it: the strip above the navigation bar of the demo ride's Info
// screen is drawn the same before and after the table has scrolled down to its action rows.
TEST_F(RunHistoryCommandTest, AScrolledTableDrawsInsideItsBounds) {
  const std::string top = dir_ + "/top.png", scrolled = dir_ + "/scrolled.png";
  const Result r = script(openOwnRun(0) + "png " + top + "\nrow 1 2\nback\ndump\npng " + scrolled + "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(has(r.out.substr(r.out.rfind("> dump")), "sections=4 offset=0,")) << "no scrolled table: " << r.out;
  // The 20-point strip's pixels, rows 0 to 19 of a PNG drawn at scale 1.
  auto strip = [](const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::string pixels;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_height(surface) >= 20) {
      const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface));
      pixels.assign(data, static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * 20);
    }
    cairo_surface_destroy(surface);
    return pixels;
  };
  const std::string before = strip(top), after = strip(scrolled);
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == after) << "the strip above the navigation bar changed as the table scrolled";
}

// A route name of 50 characters on the Info screen's route row shrinks to fit no further than a readable
// size, 60 % of its 16 points, and is cut at its end beyond that, in the three editions.
TEST_F(RunHistoryCommandTest, ALongRouteNameStaysReadable) {
  const std::string name = std::string("Up the canyon road past the dam and back by the lake shore").substr(0, 50);
  sqlExec(db(), ("UPDATE route SET name='" + name + "' WHERE routeID=1").c_str());
  for (const char* edition : {"Pedaltrace", "Stridelo", "Amblewise"}) {
    SCOPED_TRACE(edition);
    const std::string png = dir_ + "/" + edition + ".png";
    std::ofstream(dir_ + "/info.script") << openOwnRun(2) << "dump\npng " << png << "\n";
    const Result r = kelvo(std::string("--edition ") + edition + " script " + dir_ + "/info.script", Stderr::Merge);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::size_t label = r.out.find("text=\"" + name + "\"");
    ASSERT_NE(label, std::string::npos) << r.out;
    const std::string line = r.out.substr(label, r.out.find('\n', label) - label);
    const std::size_t shrunk = line.find("shrunk=");
    ASSERT_NE(shrunk, std::string::npos) << line;
    EXPECT_GE(std::stod(line.substr(shrunk + 7)), 16 * 0.6) << line;
    EXPECT_TRUE(fs::exists(png));
  }
}

// A route or competitor that is not stored is said so, in the words every command uses, and fails
// (the list of all competitors' runs, -2, is a list and is shown above).
TEST_F(RunHistoryCommandTest, RecordsThatAreNotStoredAreSaidSo) {
  struct Case {
    const char* args;
    int status;
    const char* said;
  } cases[] = {
      {"runs --route 99", 1, "kelvo runs: there is no route 99\n"},
      {"runs --competitor 99", 1, "kelvo runs: there is no competitor 99\n"},
      {"runs --competitor -1", 1, "kelvo runs: there is no competitor -1\n"},
      {"leaderboard 99", 1, "kelvo leaderboard: there is no route 99\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args, Stderr::Merge);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
  }
}

TEST_F(RunHistoryCommandTest, HugeNamesAndNotesShowTheirStart) {
  sqlExec(db(),
          "UPDATE route SET name=replace(hex(zeroblob(524288)), '0', 'n') WHERE routeID=1;"
          "UPDATE run SET notes=replace(hex(zeroblob(10485760)), '0', 'w') WHERE runID=4");
  Result r = kelvo("runs");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 200);
  EXPECT_TRUE(has(r.out, "\t" + std::string(1024, 'n') + "\n")) << r.out.substr(0, 200);
  r = kelvo("runs --competitor 1");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 200);
  EXPECT_TRUE(has(r.out, "\t" + std::string(1024, 'w') + "\n")) << r.out.substr(0, 200);
}

TEST_F(RunHistoryCommandTest, TheRecordAndTheSplits) {
  Result r = kelvo("run 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "ride time\t22:18\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Distance\t4.70 mi\naverage\t12.64 mph\nfastest\t24.05 mph\n")) << r.out;
  EXPECT_TRUE(has(r.out, "route\tNew Route\nactivity\tCycle\ncompetitor\tMe\nstop det.\tOff\nofficial\tNo\n"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 15 + 4) << r.out;
  EXPECT_TRUE(has(r.out, "action\tE-mail Export\naction\tShare\naction\tSplits\naction\tCopy to Calendar\n"));
  // A path: eight record rows and the one export action. A short ride: no splits action.
  r = kelvo("run 6");
  EXPECT_EQ(r.out,
            "Started\tMay 6, 2011, 8:00 AM\nDistance\t0.56 mi\nascent\t59 ft\ndescent\t0 ft\nroute\tNew Route\n"
            "activity\tCycle\nofficial\tNo\nnotes\t\naction\tE-mail Export\n");
  EXPECT_FALSE(has(kelvo("run 2").out, "Splits"));
  EXPECT_EQ(kelvo("run 99").status, 1);
}

TEST_F(RunHistoryCommandTest, TheRecordAndTheSplitsOfAShortAndALongRide) {
  // A short ride has no splits; the demo ride's last one ends at its whole distance.
  EXPECT_EQ(kelvo("splits 2").out, "split\tride time\tavg speed\tfastest\tascent\tdescent\tcalories\n");
  Result r = kelvo("splits 1");
  EXPECT_TRUE(has(r.out, "\n1.00 mi\t5:57\t10.08 mph\t21.41 mph\t0 ft\t0 ft\t50\n")) << r.out;
  EXPECT_TRUE(has(r.out, "\n4.70 mi\t22:18\t")) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6) << r.out;
}

TEST_F(RunHistoryCommandTest, TheRecordAndTheSplitsInTheActivitysUnits) {
  // Kilometres for the ride's activity, feet still for the application: distances and rates follow the
  // activity, climb the application; an activity type without calories has six lines.
  sqlExec(db(), "UPDATE activity SET distanceMeasure=2 WHERE activityID=4");
  Result r = kelvo("splits 1");
  EXPECT_TRUE(has(r.out, "\n1.00 km\t")) << r.out;
  EXPECT_TRUE(has(r.out, " km/h\t")) << r.out;
  EXPECT_TRUE(has(r.out, " ft\t")) << r.out;
  EXPECT_FALSE(has(r.out, " m\t")) << r.out;
  sqlExec(db(), "UPDATE run SET activityID=6 WHERE runID=1");
  r = kelvo("splits 1");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "split\tski time\tavg pace\tfastest\tascent\tdescent");
}

// Each accepted edit is in the run's row at once; changes under the thresholds are dropped.
TEST_F(RunEditCommandTest, EditsAreWrittenAtOnceWithTheirFlags) {
  // A known energy and a stored short-link hash; 900 m shows as 0.56 mi (901.2 m).
  sqlExec(db(), "UPDATE run SET calories=1, userHash='abc' WHERE runID=2");
  const std::string edit = openOwnRun(3) + "tap Edit\n";
  const int start = sqlInt(db(), "SELECT strftime('%s', startTime) FROM run WHERE runID=2");
  Result r = script(edit + "row 0 0\nspin-date 0.4\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(flags(2), 0);
  EXPECT_EQ(sqlInt(db(), "SELECT userHash='abc' FROM run WHERE runID=2"), 1);
  r = script(edit + "row 0 0\nspin-date 60\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(flags(2), 1);
  EXPECT_EQ(sqlInt(db(), "SELECT strftime('%s', startTime) FROM run WHERE runID=2"), start + 60);
  EXPECT_EQ(sqlInt(db(), "SELECT userHash='' FROM run WHERE runID=2"), 1);
}

// The edits after a start time edit (flag 1), its flag set in the row as that edit leaves it.
TEST_F(RunEditCommandTest, EditsAreWrittenAtOnceWithTheirFlagsForDistanceAndEnergy) {
  sqlExec(db(), "UPDATE run SET calories=1, runEditFlags=1 WHERE runID=2");
  const std::string edit = openOwnRun(3) + "tap Edit\n";
  // The distance picker closed untouched changes nothing, though its wheels round 900 m to 901.2 m; a
  // hundredth more is a change that recomputes the energy.
  Result r = script(edit + "row 0 3\nback\n");
  EXPECT_EQ(flags(2), 1);
  EXPECT_EQ(value("distance", 2), 900001);
  EXPECT_EQ(value("calories", 2), 1000);
  r = script(edit + "row 0 3\nspin 4 7\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(flags(2), 1 | 8);
  EXPECT_EQ(value("distance", 2), 917326);
  EXPECT_GT(value("calories", 2), 10000);
  // With the energy edited by hand (32) it stays.
  sqlExec(db(), "UPDATE run SET calories=1, runEditFlags=runEditFlags|32 WHERE runID=2");
  r = script(edit + "row 0 3\nspin 4 8\nback\n");
  EXPECT_EQ(value("distance", 2), 933420);
  EXPECT_EQ(value("calories", 2), 1000);
  // An energy of 0 clears 32.
  r = script(edit + "row 0 8\nspin 0 0\nspin 1 0\nspin 2 0\nspin 3 0\nspin 4 0\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(value("calories", 2), 0);
  EXPECT_EQ(flags(2), 1 | 8);
}

// The edits after those of the start time and distance (flags 1 and 8), set in the row as they leave it.
TEST_F(RunEditCommandTest, EditsAreWrittenAtOnceWithTheirFlagsForSpeedAndKilojoules) {
  sqlExec(db(), "UPDATE run SET runEditFlags=9 WHERE runID=2");
  const std::string edit = openOwnRun(3) + "tap Edit\n";
  // The fastest speed picker closed untouched writes nothing and sets no flag (its wheels show 11.18 mph);
  // a turn of its last wheel writes 11.19 mph and sets 64.
  sqlExec(db(), "UPDATE run SET maxSpeed=5 WHERE runID=2");
  Result r = script(edit + "row 0 5\nback\n");
  EXPECT_EQ(flags(2), 1 | 8);
  EXPECT_EQ(value("maxSpeed", 2), 5000);
  r = script(edit + "row 0 5\nspin 4 509\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(flags(2), 1 | 8 | 64);
  EXPECT_EQ(value("round(maxSpeed * 3600 / 1609.344, 2)", 2, 100), 1119);

  // Kilojoules: the picker shows 419 kJ for 100 kcal and 1000 kJ is stored as kilocalories.
  sqlExec(db(), "UPDATE settings SET appUseCalories=0; UPDATE run SET calories=100 WHERE runID=2");
  r = script(edit + "row 0 8\ndump\nspin 0 0\nspin 1 1\nspin 2 0\nspin 3 0\nspin 4 0\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Energy Burn")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"419\"")) << r.out;
  EXPECT_EQ(value("calories", 2), 238846);
  EXPECT_EQ(flags(2), 1 | 8 | 32 | 64);
}

TEST_F(RunEditCommandTest, StopDetectionAndRoute) {
  // Without stop detection data "On" is refused; with data the times are recomputed and their flags go.
  sqlExec(db(), "DELETE FROM stopDetection WHERE runID=2; UPDATE run SET runEditFlags=6, runTime=1 WHERE runID=3");
  Result r = script(openOwnRun(3) + "tap Edit\nrow 0 12\nrow 0 0\ndump\nalert 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "No Stop Detection Data")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT stopDetection FROM run WHERE runID=2"), 0);
  r = script(openOwnRun(2) + "tap Edit\nrow 0 12\nrow 0 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT stopDetection FROM run WHERE runID=3"), 1);
  EXPECT_EQ(flags(3), 0);
  EXPECT_GT(value("runTime", 3), 1000);
  // "On" chosen again, or the list left with Back, changes nothing: a run time edited by hand (2) stays.
  sqlExec(db(), "UPDATE run SET runEditFlags=2, runTime=1 WHERE runID=3");
  r = script(openOwnRun(2) + "tap Edit\nrow 0 12\nrow 0 0\nrow 0 12\nback\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(flags(3), 2);
  EXPECT_EQ(value("runTime", 3), 1000);
  // The route picker: rows New Route, Canyon, Dam loop.
  r = script(openOwnRun(3) + "tap Edit\nrow 0 9\nrow 0 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT routeID FROM run WHERE runID=2"), 2);
  EXPECT_TRUE(has(r.out.substr(r.out.rfind("> dump")), "text=\"Canyon\"")) << r.out;
}

// The add form: on a ranking route it starts from the best run's distance and climb, Save inserts
// one run with the flags gathered, Cancel writes nothing; from all runs it starts from zeros.
TEST_F(RunEditCommandTest, TheAddForm) {
  const int runs = sqlInt(db(), "SELECT count(*) FROM run");
  const std::string addOnRoute = "launch\ntab 3\nrow 0 2\nrow 0 1\ntap Add/Edit\nrow 0 0\n";
  Result r = script(addOnRoute + "dump\ntap Cancel\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Add Cycle\"")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"0.56 mi\"")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM run"), runs);
  r = script(addOnRoute + "row 0 3\nspin 4 9\nback\nrow 0 13\nrow 0 0\ntap Save\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM run"), runs + 1);
  const int added = sqlInt(db(), "SELECT max(runID) FROM run");
  EXPECT_EQ(sqlInt(db(), ("SELECT routeID FROM run WHERE runID=" + std::to_string(added)).c_str()), 1);
  EXPECT_EQ(flags(added), 8);
  EXPECT_EQ(value("distance", added), 949513);
  EXPECT_EQ(value("ascent", added), value("ascent", 2));
  EXPECT_EQ(sqlInt(db(), ("SELECT official FROM run WHERE runID=" + std::to_string(added)).c_str()), 0);

  // Every picker of the form opened and left with Back: the run is saved with no edited flag.
  std::string visits;
  for (const int row : {0, 1, 2, 3, 5, 6, 7, 8}) visits += "row 0 " + std::to_string(row) + "\nback\n";
  r = script("launch\ntab 3\nrow 0 0\nrow 0 0\ntap Add/Edit\nrow 0 0\ndump\n" + visits + "tap Save\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const int zero = sqlInt(db(), "SELECT max(runID) FROM run");
  EXPECT_EQ(zero, added + 1);
  EXPECT_EQ(value("distance", zero), 0);
  EXPECT_EQ(value("maxSpeed", zero), 0);
  EXPECT_EQ(flags(zero), 0);
}

TEST_F(RunEditCommandTest, DeleteConfirmsRemovesAndPops) {
  const std::string del = openOwnRun(3) + "tap Edit\nrow 1 0\n";
  Result r = script(del + "alert 0\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM run WHERE runID=2"), 1);
  r = script(del + "dump\nalert 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "This ride and all its data will be deleted.")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM run WHERE runID=2"), 0);
  EXPECT_EQ(sqlInt(db(), "SELECT count(*) FROM coordinate WHERE runID=2"), 0);
  EXPECT_GT(sqlInt(db(), "SELECT count(*) FROM coordinate WHERE runID=3"), 0);
  // Back on the list, which no longer holds it.
  const std::string after = r.out.substr(r.out.rfind("> dump"));
  EXPECT_TRUE(has(after, "title=\"Add/Edit\"")) << after;
}

// The actions of a stored ride's screen, in view mode.
TEST_F(RunActionsCommandTest, ExportFormsShareCalendarAndReview) {
  sqlExec(db(), "UPDATE run SET userHash='abc' WHERE runID=2; UPDATE settings SET appOffline=1");
  const std::string view = openOwnRun(3);
  Result r = script(view + "row 1 0\ndump\n");
  EXPECT_FALSE(has(r.out, "GPX File Attachment")) << r.out;
  sqlExec(db(), "UPDATE settings SET appOffline=0");
  // Cancel (button 7) shows no indicator; then the seven forms, each into the outbox.
  std::string steps = view + "row 1 0\nalert 7\ndump\n";
  for (int form = 0; form < 7; ++form) steps += "row 1 0\nalert " + std::to_string(form) + "\nwait 1s\n";
  r = script(steps);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string cancelled = r.out.substr(r.out.find("> dump"), r.out.find("> row", r.out.find("> dump")));
  EXPECT_FALSE(has(cancelled, "Generating")) << cancelled;
  for (int n = 1; n <= 7; ++n)
    EXPECT_TRUE(fs::exists(home() + "/Outbox/000" + std::to_string(n) + ".eml")) << n << r.out;
  auto mail = [&](int n) { return readAll(home() + "/Outbox/000" + std::to_string(n) + ".eml"); };
  // Attached: GPX (2), KML (4), CSV (6); linked: the map (1), GPX (3), KML (5), CSV (7), each file queued.
  EXPECT_TRUE(has(mail(2), "filename=") && has(mail(2), ".gpx")) << mail(2);
  EXPECT_TRUE(has(mail(4), "filename=") && has(mail(4), ".kml")) << mail(4);
  EXPECT_TRUE(has(mail(6), "filename=") && has(mail(6), ".csv")) << mail(6);
  // The map link with the stored short link: no request was needed.
  EXPECT_TRUE(has(base64Body(mail(1)), "Short map link: http://k.kelvo.invalid/abc\n")) << mail(1);
  for (int n : {1, 3, 5, 7}) EXPECT_FALSE(has(mail(n), "filename=")) << mail(n);
  std::string queued;
  for (const auto& entry : fs::directory_iterator(home() + "/Documents"))
    if (entry.path().extension() == ".upload2") queued += readAll(entry.path().string());
  EXPECT_TRUE(has(queued, ".gpx")) << queued;
  EXPECT_TRUE(has(queued, ".kml")) << queued;
  EXPECT_TRUE(has(queued, ".csv")) << queued;

  // Share with no service set up: its alert. The calendar copy without map-link items writes at once.
  sqlExec(db(), "UPDATE emailUpdates SET emailUpdatesEnabled=0");
  r = script(view + "row 1 1\ndump\nalert 0\nrow 1 2\nalert 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Cannot Share")) << r.out;
  EXPECT_TRUE(has(readAll(home() + "/Calendars/Calendar-0.ics"), "BEGIN:VEVENT"));

  // Review: ready, the map tab with the ride; while recording, refused.
  r = script(view + "row 0 0\ndump\nalert 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Review Ride")) << r.out;
  EXPECT_TRUE(has(r.out.substr(r.out.rfind("> dump")), "title=\"Run\" selected")) << r.out;
  r = script("launch\ntab 0\ntap Reset\nstart\ntab 3\nrow 0 0\nrow 0 0\nrow 0 3\nrow 2 0\ndump\nalert 0\n");
  ASSERT_TRUE(has(r.out, "run state: 1")) << r.out;
  EXPECT_TRUE(has(r.out, "cannot show a stored recording while one is being recorded")) << r.out;
}

// The splits screen mails its CSV file attached or linked (the file then queued); Cancel sends nothing.
TEST_F(RunActionsCommandTest, TheSplitsByMail) {
  const Result r = script(openOwnRun(0) + "row 1 2\ntap \"E-mail Export\"\nalert 2\nwait 1s\n" +
                          "tap \"E-mail Export\"\nalert 0\nwait 1s\ntap \"E-mail Export\"\nalert 1\nwait 1s\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string attached = readAll(home() + "/Outbox/0001.eml");
  EXPECT_TRUE(has(attached, "filename=") && has(attached, ".csv")) << attached;
  const std::string linked = readAll(home() + "/Outbox/0002.eml");
  EXPECT_FALSE(has(linked, "filename=")) << linked;
  EXPECT_FALSE(fs::exists(home() + "/Outbox/0003.eml"));
  std::string queued;
  for (const auto& entry : fs::directory_iterator(home() + "/Documents"))
    if (entry.path().extension() == ".upload2") queued += readAll(entry.path().string());
  EXPECT_TRUE(has(queued, ".csv")) << queued;
}

// A ride on the ranking route: the Done prompt shows its leaderboard over the buttons, four rows
// (best, worst, the competitor's ride and this one) of 25 points and the border's 36.
TEST_F(RunActionsCommandTest, TheDonePromptShowsTheLeaderboard) {
  sqlExec(db(), "UPDATE kelvo SET selectedRouteID=1");
  std::string steps = "launch\ntab 0\ntap Reset\ntap \"Start\"\n";
  for (int i = 0; i <= 20; ++i) steps += "fix " + std::to_string(40.0 + i * 0.0006) + " -105.0 1600\nwait 20s\n";
  const Result r = script(steps + "tap \"Stop\"\ntap \"Done\"\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "LeaderboardView {0,0,")) << r.out;
  EXPECT_TRUE(has(r.out.substr(r.out.find("LeaderboardView {0,0,")), ",136}\n")) << r.out;
}

}  // namespace KELVO_FILE_NS
