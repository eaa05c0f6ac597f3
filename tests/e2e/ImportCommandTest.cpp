// `kelvo import` through the open-URL path: the shipped demo ride (checked
// against Debian's python with gpxpy), the writers' exports with and without
// the own block, Cancel, hostile files and links served by a loopback server.
// Every failure and every Cancel leaves no unconfirmed run.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "support/HttpTestServer.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;
using kelvo::test::HttpTestServer;

const std::string kFixtures = KELVO_TEST_FIXTURES;
const std::string kDemoRide = kFixtures + "/../../resources/demo/demo-ride.gpx";
const std::string kImports = kFixtures + "/import/";

std::string lineStarting(const std::string& out, const std::string& start) {
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

// What the shell command printed (standard error too) and its status.
Result shell(const std::string& command) { return runShell(command + " 2>&1"); }

std::string decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", v);
  return text;
}

// The rows of a query's first column as text.
std::vector<std::string> sqlTexts(const std::string& db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(handle);
  return out;
}

// Nine hours of track, a point every two seconds: a file of about 1.5 MB.
void writeLongTrack(const std::string& path) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk><name>Day</name>"
         "<trkseg>\n";
  char line[160];
  for (int i = 0; i < 16000; ++i) {
    const int t = 2 * i;
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele><time>2011-04-30T%02d:%02d:%02dZ</time></trkpt>\n",
                  45.0 + i * 1e-5, 7.0 + (i % 100) * 1e-5, 400 + i % 50, t / 3600 % 24, t / 60 % 60, t % 60);
    out << line;
  }
  out << "</trkseg></trk></gpx>\n";
}

struct ExportCase;

class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  Result kelvo(const std::string& args) {
    return runKelvo("--home " + dir_.path() + " --now 2011-05-01T08:00:00Z " + args);
  }
  std::string db() const { return dir_.path() + "/Documents/Kelvo.db"; }
  int count(const std::string& sql) { return sqlInt(db(), sql.c_str()); }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  void exportAndImportAgain(const std::vector<ExportCase>& cases);

  ScratchDir dir_{"kelvo-import"};
};

// The demo ride, and a short track whose every point carries its own <extensions>: the importer reads
// past them as gpxpy does.
TEST_F(ImportCommandTest, TracksImportAsOneSegmentMatchingGpxpy) {
  struct Case {
    std::string file;
    int points;
    std::string times;
  };
  const Case cases[] = {
      {kDemoRide, 850, "run time: 1338.000 s, stopped time: 0.000 s"},
      {kImports + "point-extensions.gpx", 24, "run time: 115.000 s, stopped time: 0.000 s"},
  };
  for (const Case& c : cases) {
    const std::string& file = c.file;
    SCOPED_TRACE(file);
    Result r = kelvo("import " + file + " --confirm");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "type: GPX\n")) << r.out;
    EXPECT_TRUE(has(r.out, "points: " + std::to_string(c.points) + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, c.times)) << r.out;
    const std::string id = lineStarting(r.out, "run ID: ").substr(8);
    ASSERT_FALSE(id.empty()) << r.out;
    EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM coordinate WHERE runID=" + id), c.points);
    EXPECT_EQ(count("SELECT COUNT(*) FROM runState WHERE runID=" + id), 2);
    // The distance within 0.5 % of gpxpy's 2D length of the same file.
    FILE* pipe = ::popen(
        ("/usr/bin/python3 -c \"import gpxpy; print(gpxpy.parse(open('" + file + "')).length_2d())\" 2>&1").c_str(),
        "r");
    ASSERT_TRUE(pipe);
    char buffer[256] = {};
    std::string pyOut = std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
    ASSERT_EQ(::pclose(pipe), 0) << "Debian's python3-gpxpy is required: " << pyOut;
    const double gpxpyLength = std::stod(pyOut);
    const int metres = count("SELECT CAST(distance AS INTEGER) FROM run WHERE runID=" + id);
    EXPECT_NEAR(metres, gpxpyLength, gpxpyLength * 0.005) << gpxpyLength;
  }
}

// A track another program wrote with zone offsets and fractions of every length (valid against the GPX 1.1
// schema, its metadata time half a year before the ride) imports each point at the instant gpxpy reads, and
// the ride's length gpxpy measures; gpsbabel's copy of it in UTC comes in as the same ride.
TEST_F(ImportCommandTest, TimesWithOffsetsAndFractionsReadAsGpxpyReadsThem) {
  const std::string file = kImports + "offsets-fractions.gpx";
  ASSERT_EQ(::access("/usr/bin/xmllint", X_OK), 0) << "xmllint is required (package libxml2-utils)";
  Result valid = shell("/usr/bin/xmllint --noout --schema " + kFixtures + "/gpx11.xsd " + file);
  ASSERT_EQ(valid.status, 0) << valid.out;
  // Each point's seconds from the first, and the 2D length.
  Result py = shell(
      "/usr/bin/python3 -c \"import gpxpy\n"
      "g = gpxpy.parse(open('" +
      file +
      "'))\n"
      "p = g.tracks[0].segments[0].points\n"
      "for q in p: print('%.6f' % (q.time - p[0].time).total_seconds())\n"
      "print(p[0].time.astimezone(__import__('datetime').timezone.utc).strftime('%Y-%m-%d %H:%M:%S'))\n"
      "print(g.length_2d())\"");
  ASSERT_EQ(py.status, 0) << "Debian's python3-gpxpy is required: " << py.out;
  std::vector<std::string> offsets = lines(py.out);
  ASSERT_EQ(offsets.size(), 42u) << py.out;
  const double gpxpyLength = std::stod(offsets.back());
  offsets.pop_back();
  const std::string start = offsets.back();
  offsets.pop_back();

  std::vector<std::string> copies = {file};
  if (::access("/usr/bin/gpsbabel", X_OK) == 0) {
    Result babel = shell("/usr/bin/gpsbabel -t -i gpx -f " + file + " -o gpx -F " + path("babel.gpx"));
    ASSERT_EQ(babel.status, 0) << babel.out;
    copies.push_back(path("babel.gpx"));
  }
  for (const std::string& copy : copies) {
    SCOPED_TRACE(copy);
    Result r = kelvo("import " + copy + " --route 0 --confirm");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "start: " + start + ".000 (")) << r.out;
    EXPECT_TRUE(has(r.out, "run time: " + offsets.back().substr(0, offsets.back().size() - 3) + " s")) << r.out;
    EXPECT_TRUE(has(r.out, "points: 40\n")) << r.out;
    const std::string id = lineStarting(r.out, "run ID: ").substr(8);
    ASSERT_FALSE(id.empty()) << r.out;
    // gpsbabel writes milliseconds: its copy's offsets within half of one.
    const std::vector<std::string> stored =
        sqlTexts(db(), "SELECT printf('%.6f', timeOffset) FROM coordinate WHERE runID=" + id + " ORDER BY sequenceID");
    ASSERT_EQ(stored.size(), offsets.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
      EXPECT_NEAR(std::stod(stored[i]), std::stod(offsets[i]), copy == file ? 1e-6 : 5.1e-4) << "point " << i;
    const int metres = count("SELECT CAST(distance AS INTEGER) FROM run WHERE runID=" + id);
    EXPECT_NEAR(metres, gpxpyLength, gpxpyLength * 0.005) << gpxpyLength;
  }
}

// A file that names no route is confirmed with the route chosen on the command line, as `kelvo ride`
// takes one; without one the refusal names the option.
TEST_F(ImportCommandTest, TheRouteOfAnImportIsChosenWithTheRouteOption) {
  const std::string noName = kImports + "time-forms.gpx";
  Result asked = kelvo("import " + noName + " --confirm");
  EXPECT_EQ(asked.status, 1) << asked.out;
  EXPECT_TRUE(has(asked.out,
                  "Please choose a route for this import. Choose one with --route ID (0 for no named "
                  "route)."))
      << asked.out;
  // The unconfirmed import waits, and the next launch takes it away.
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=0"), 0);

  Result none = kelvo("import " + noName + " --route 0 --confirm");
  ASSERT_EQ(none.status, 0) << none.out;
  EXPECT_TRUE(has(none.out, "route: New Route\n")) << none.out;
  EXPECT_EQ(count("SELECT routeID FROM run WHERE import=0"), 0);

  // A file's own route name gives way to the chosen route. The start is said on the clock of the zone it
  // names (10:00 UTC).
  Result named = kelvo("--tz America/New_York import " + kImports + "two-segments.gpx --confirm");
  ASSERT_EQ(named.status, 0) << named.out;
  EXPECT_TRUE(has(named.out, "start: 2010-05-01 06:00:00.000 (America/New_York)\n")) << named.out;
  const int lake = count("SELECT routeID FROM route WHERE name='Lake loop'");
  ASSERT_GT(lake, 0);
  Result chosen = kelvo("import " + kImports + "metadata-earlier.gpx --route " + std::to_string(lake) + " --confirm");
  ASSERT_EQ(chosen.status, 0) << chosen.out;
  EXPECT_TRUE(has(chosen.out, "route: Lake loop\n")) << chosen.out;
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE routeID=" + std::to_string(lake)), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM route WHERE name='Early'"), 0);

  // A route that is not there, or no number: said before anything is imported.
  Result missing = kelvo("import " + noName + " --route 99 --confirm");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_TRUE(has(missing.out, "kelvo import: there is no route 99\n")) << missing.out;
  for (const char* bad : {"--route -2", "--route x", "--route"}) {
    SCOPED_TRACE(bad);
    Result r = kelvo("import " + noName + " --confirm " + bad);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "usage: kelvo import FILE|URL [--route ID] [--confirm|--cancel]")) << r.out;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM run"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=1"), 0);
}

struct ExportCase {
  const char* args;
  const char* file;
  bool same;
};

// The small ride exported in each way and imported again: the same ride when `same`, a ride of its points
// otherwise.
void ImportCommandTest::exportAndImportAgain(const std::vector<ExportCase>& cases) {
  Result ride = kelvo("ride --gpx " + kFixtures + "/ride-small.gpx --every 100h");
  ASSERT_EQ(ride.status, 0) << ride.out;
  const char* summary =
      "SELECT printf('%.3f %.3f %.1f %.1f %.1f %s %s', runTime, stoppedTime, distance, ascent, descent, startTime, "
      "startTimeZone) FROM run WHERE runID=";
  auto text = [&](const std::string& sql) {
    sqlite3* handle = nullptr;
    std::string value;
    if (sqlite3_open_v2(db().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return value;
  };
  const std::string original = text(std::string(summary) + "1");
  ASSERT_FALSE(original.empty());
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.args);
    Result e = kelvo(std::string("export 1 ") + c.args + " --out " + path(c.file));
    ASSERT_EQ(e.status, 0) << e.out;
    Result r = kelvo("import " + path(c.file) + " --confirm");
    if (std::string(c.file) == "b.kml") {
      // A plain KML path names no route, and the confirmation asks for one.
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(has(r.out, "points: ")) << r.out;
      EXPECT_TRUE(has(r.out, "Please choose a route for this import. Choose one with --route ID")) << r.out;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string id = lineStarting(r.out, "run ID: ").substr(8);
    ASSERT_FALSE(id.empty()) << r.out;
    EXPECT_EQ(count("SELECT import FROM run WHERE runID=" + id), 0);
    if (c.same) {
      EXPECT_EQ(text(std::string(summary) + id), original);
    } else {
      EXPECT_EQ(count("SELECT COUNT(*) FROM coordinate WHERE runID=" + id) > 0, true);
    }
  }
}

TEST_F(ImportCommandTest, ExportsComeBackAsTheSameRide) {
  exportAndImportAgain({{"--format gpx --tavix", "a.gpx", true}, {"--format kml --tavix", "a.kml", true}});
}

TEST_F(ImportCommandTest, ExportsComeBackAsTheSameRideOrItsPointsWithoutTheirExtensions) {
  exportAndImportAgain({{"--format kml", "b.kml", false}, {"--format gpx", "b.gpx", false}});
  // The unconfirmed KML import went at the next launch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=1"), 0);
}

TEST_F(ImportCommandTest, CancelAndHostileFilesLeaveNoRun) {
  // Shown and not answered: nothing is stored, and the command says so and how to store it.
  const Result shown = kelvo("import " + kImports + "two-segments.gpx");
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_TRUE(has(shown.out, "route: Lake loop (to create)\n")) << shown.out;
  EXPECT_TRUE(has(shown.out, "\nnothing was stored: --confirm stores the ride\n")) << shown.out;
  // What waits for an answer is no stored ride: the next launch drops it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=0"), 0);
  Result r = kelvo("import " + kImports + "two-segments.gpx --cancel");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "cancelled")) << r.out;
  EXPECT_FALSE(has(r.out, "nothing was stored")) << r.out;
  EXPECT_TRUE(has(r.out, "route: Lake loop (to create)")) << r.out;
  EXPECT_EQ(count("SELECT COUNT(*) FROM run"), 0);
  for (const char* file : {"not-xml.gpx", "truncated.gpx", "billion-laughs.gpx", "not-a-track.txt"}) {
    SCOPED_TRACE(file);
    Result bad = kelvo(std::string("import ") + kImports + file + " --confirm");
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_TRUE(has(bad.out, "Import Failed")) << bad.out;
    EXPECT_EQ(count("SELECT COUNT(*) FROM run"), 0);
  }
  // The handed-over copies are gone from the Inbox after Cancel and confirmation alike.
  Result ok = kelvo("import " + kImports + "upper-case.gpx --confirm");
  ASSERT_EQ(ok.status, 0) << ok.out;
  std::string listing;
  FILE* ls = ::popen(("ls " + dir_.path() + "/Documents/Inbox 2>/dev/null").c_str(), "r");
  char buffer[256];
  while (ls && std::fgets(buffer, sizeof buffer, ls)) listing += buffer;
  if (ls) ::pclose(ls);
  EXPECT_EQ(listing, "");
}

// A file the user put in the home's Inbox is read where it stands and stays there, whatever path names it;
// imported, cancelled or refused, the file is as it was.
struct InboxCase {
  const char* name;
  const char* param;
  const char* given;  // the path given to import, from the scratch folder
  bool absolute;      // given with the scratch folder before it
  bool good;          // the inbox file is a good track, or a cut one
  const char* answer;
  int status;
  int runs;
};

class ImportInboxTest : public ImportCommandTest, public ::testing::WithParamInterface<InboxCase> {};

TEST_P(ImportInboxTest, AFileInTheInboxIsReadWhereItStandsAndKept) {
  const InboxCase& c = GetParam();
  const std::string inbox = dir_.path() + "/Documents/Inbox";
  const std::string bytes = readAll(kImports + (c.good ? "two-segments.gpx" : "truncated.gpx"));
  const std::string given = c.absolute ? dir_.path() + "/" + c.given : c.given;
  SCOPED_TRACE(c.name);
  std::filesystem::remove_all(dir_.path());
  ASSERT_EQ(kelvo("db info").status, 0);
  std::filesystem::create_directories(inbox);
  std::filesystem::create_directories(dir_.path() + "/other");
  std::ofstream(inbox + "/mine.gpx", std::ios::binary) << bytes;
  std::filesystem::create_symlink(inbox + "/mine.gpx", dir_.path() + "/link.gpx");
  std::filesystem::create_hard_link(inbox + "/mine.gpx", dir_.path() + "/second.gpx");
  std::filesystem::create_hard_link(inbox + "/mine.gpx", dir_.path() + "/other/mine.gpx");
  const Result r = shell("cd " + dir_.path() + " && " + KELVO_EXE + " --home . --now 2011-05-01T08:00:00Z import " +
                         given + c.answer);
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_FALSE(has(r.out, "No such file")) << r.out;
  EXPECT_EQ(readAll(inbox + "/mine.gpx"), bytes) << "the file the import read is gone or changed";
  EXPECT_EQ(count("SELECT COUNT(*) FROM run"), c.runs);
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=1"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ImportInboxTest,
    ::testing::Values(
        InboxCase{"absolute path", "AbsolutePath", "Documents/Inbox/mine.gpx", true, true, " --confirm", 0, 1},
        InboxCase{"relative path", "RelativePath", "Documents/Inbox/mine.gpx", false, true, " --confirm", 0, 1},
        InboxCase{"symbolic link outside", "SymbolicLinkOutside", "link.gpx", true, true, " --confirm", 0, 1},
        InboxCase{"second name outside", "SecondNameOutside", "second.gpx", true, true, " --confirm", 0, 1},
        InboxCase{"second name of the same name", "SecondNameOfTheSameName", "other/mine.gpx", true, true, " --confirm",
                  0, 1},
        InboxCase{"cancelled", "Cancelled", "Documents/Inbox/mine.gpx", true, true, " --cancel", 0, 0},
        InboxCase{"refused", "Refused", "Documents/Inbox/mine.gpx", true, false, " --confirm", 1, 0}),
    [](const ::testing::TestParamInfo<InboxCase>& info) { return std::string(info.param.param); });

// A KML path written with blanks beside its commas, or several tuples to a line, imports the positions
// gpsbabel reads from the same path written strictly (one "lon,lat,alt" a line; gpsbabel itself takes no
// blanks in a tuple), and the distance gpxpy measures along it.
TEST_F(ImportCommandTest, KMLTupleFormsImportWhatGpsbabelReads) {
  if (::access("/usr/bin/gpsbabel", X_OK) != 0) GTEST_SKIP() << "gpsbabel not installed (package gpsbabel)";
  const double points[][3] = {{10.0, 48.0, 500},       {10.0004, 48.0011, 502}, {10.0013, 48.0019, 507},
                              {10.0027, 48.0021, 511}, {10.0031, 48.0035, 509}, {10.0042, 48.0041, 503}};
  auto kml = [&](const std::string& name, const std::string& sep, const std::string& between) {
    std::string text;
    for (const auto& p : points)
      text += (text.empty() ? "" : between) + decimal(p[0]) + sep + decimal(p[1]) + sep + decimal(p[2]);
    std::ofstream(path(name), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
           "<Placemark><name>Path</name><styleUrl>#currentPathStyle</styleUrl><LineString><coordinates>\n"
        << text << "\n</coordinates></LineString></Placemark>\n</Document></kml>\n";
    return path(name);
  };
  const std::string strict = kml("strict.kml", ",", "\n");
  Result babel = shell("/usr/bin/gpsbabel -t -i kml -f " + strict + " -o unicsv -F -");
  ASSERT_EQ(babel.status, 0) << babel.out;
  std::vector<std::string> expected;
  for (const std::string& row : lines(babel.out)) {
    double lat = 0, lon = 0;
    int no = 0;
    if (std::sscanf(row.c_str(), "%d,%lf,%lf", &no, &lat, &lon) == 3) {
      char text[64];
      std::snprintf(text, sizeof text, "%.6f,%.6f", lat, lon);
      expected.push_back(text);
    }
  }
  ASSERT_EQ(expected.size(), 6u) << babel.out;
  Result gpx = shell("/usr/bin/gpsbabel -i kml -f " + strict + " -o gpx -F " + path("strict.gpx"));
  ASSERT_EQ(gpx.status, 0) << gpx.out;
  Result py =
      shell("/usr/bin/python3 -c \"import gpxpy; print(gpxpy.parse(open('" + path("strict.gpx") + "')).length_2d())\"");
  ASSERT_EQ(py.status, 0) << "Debian's python3-gpxpy is required: " << py.out;
  const double gpxpyLength = std::stod(py.out);

  const std::pair<std::string, std::string> forms[] = {
      {kml("blank-after-comma.kml", ", ", "\n"), "lon, lat, alt"},
      {kml("blank-before-comma.kml", " ,", "\n"), "lon ,lat ,alt"},
      {kml("crlf.kml", ", ", "\r\n"), "lon, lat, alt with CRLF"},
      {kml("one-line.kml", ",", " "), "one line"},
      {kml("tabs.kml", " , ", "\t"), "tabs between"},
  };
  for (const auto& [file, form] : forms) {
    SCOPED_TRACE(form);
    Result r = kelvo("import " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "type: KML\n")) << r.out;
    EXPECT_TRUE(has(r.out, "points: 6 (path only)\n")) << r.out;
    EXPECT_EQ(sqlTexts(db(),
                       "SELECT printf('%.6f,%.6f', latitude, longitude) FROM coordinate WHERE runID=(SELECT "
                       "runID FROM run WHERE import=1) ORDER BY sequenceID"),
              expected);
    const std::vector<std::string> distance = sqlTexts(db(), "SELECT distance FROM run WHERE import=1");
    ASSERT_EQ(distance.size(), 1u);
    EXPECT_NEAR(std::stod(distance[0]), gpxpyLength, gpxpyLength * 0.005);
  }
  // A field that is not a number is refused, its line named.
  std::ofstream(path("bad.kml")) << "<?xml version=\"1.0\"?>\n<kml><Placemark><styleUrl>#currentPathStyle</styleUrl>"
                                    "<LineString><coordinates>\n10.0, 48.0\n10.0, x48.1\n</coordinates></LineString>"
                                    "</Placemark></kml>\n";
  Result bad = kelvo("import " + path("bad.kml"));
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_TRUE(has(bad.out, "\"x48.1\", which is not a number (line 4)")) << bad.out;
  EXPECT_EQ(count("SELECT COUNT(*) FROM run"), 0);
}

// A track going north whose fixes include a leap second (23:59:60 and a fix half-way through it), or a fix
// without a time, is stored in the file's order; the GPX, CSV and KML exports keep that order (GPX as xmllint,
// gpxpy and gpsbabel read it), and the GPX read back gives the distance stored.
struct TimesCase {
  const char* name;
  std::vector<std::string> times;  // of the fixes, 25 m apart; "" for none
};

class ImportTimesTest : public ImportCommandTest, public ::testing::WithParamInterface<TimesCase> {};

TEST_P(ImportTimesTest, FixesKeepTheirPlaceOutAndBack) {
  ASSERT_EQ(::access("/usr/bin/xmllint", X_OK), 0) << "xmllint is required (package libxml2-utils)";
  const bool babel = ::access("/usr/bin/gpsbabel", X_OK) == 0;
  if (!babel) std::fprintf(stderr, "gpsbabel not installed (package gpsbabel): its reading is not checked\n");
  const std::vector<std::string>& times = GetParam().times;
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>North</name><trkseg>\n";
  for (std::size_t i = 0; i < times.size(); ++i)
    gpx += "<trkpt lat=\"" + decimal(45.0 + 0.000225 * static_cast<double>(i)) + "\" lon=\"7.0000\">" +
           (times[i].empty() ? "" : "<time>" + times[i] + "</time>") + "</trkpt>\n";
  std::ofstream(path("track.gpx")) << gpx << "</trkseg></trk></gpx>\n";
  Result r = kelvo("import " + path("track.gpx") + " --confirm");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string id = lineStarting(r.out, "run ID: ").substr(8);
  ASSERT_FALSE(id.empty()) << r.out;
  const std::string stored = sqlTexts(db(), "SELECT printf('%.1f', distance) FROM run WHERE runID=" + id).at(0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM coordinate WHERE runID=" + id), static_cast<int>(times.size()));
  // gpsbabel's reading of a GPX file: the latitudes of its track points, in order.
  auto babelLatitudes = [&](const std::string& file) {
    std::vector<double> read;
    Result b = shell("/usr/bin/gpsbabel -t -i gpx -f " + file + " -o unicsv -F -");
    EXPECT_EQ(b.status, 0) << b.out;
    for (const std::string& row : lines(b.out)) {
      double lat = 0, lon = 0;
      int no = 0;
      if (std::sscanf(row.c_str(), "%d,%lf,%lf", &no, &lat, &lon) == 3) read.push_back(lat);
    }
    return read;
  };
  auto inOrder = [&](const std::vector<double>& latitudes, const std::string& what) {
    EXPECT_EQ(latitudes.size(), times.size()) << what << ": every fix goes out";
    EXPECT_TRUE(std::is_sorted(latitudes.begin(), latitudes.end())) << what << ": in the file's order";
  };

  ASSERT_EQ(kelvo("export " + id + " --format gpx --out " + path("out.gpx")).status, 0);
  Result valid = shell("/usr/bin/xmllint --noout --schema " + kFixtures + "/gpx11.xsd " + path("out.gpx"));
  EXPECT_EQ(valid.status, 0) << valid.out;
  Result py = shell("/usr/bin/python3 -c \"import gpxpy; g = gpxpy.parse(open('" + path("out.gpx") +
                    "')); ps = [p for t in g.tracks for s in t.segments for p in s.points]; print(g.length_2d()); "
                    "print(all(a.time <= b.time for a, b in zip(ps, ps[1:]))); [print(p.latitude) for p in ps]\"");
  ASSERT_EQ(py.status, 0) << "Debian's python3-gpxpy is required: " << py.out;
  const std::vector<std::string> said = lines(py.out);
  ASSERT_GE(said.size(), 2u) << py.out;
  EXPECT_NEAR(std::stod(said[0]), std::stod(stored), std::stod(stored) * 0.005);
  EXPECT_EQ(said[1], "True") << "times in the order of the points";
  std::vector<double> latitudes;
  for (std::size_t i = 2; i < said.size(); ++i) latitudes.push_back(std::stod(said[i]));
  inOrder(latitudes, "GPX as gpxpy reads it");
  if (babel) inOrder(babelLatitudes(path("out.gpx")), "GPX as gpsbabel reads it");

  // CSV: a row per fix, its ride time never going back.
  ASSERT_EQ(kelvo("export " + id + " --format csv --out " + path("out.csv")).status, 0);
  latitudes.clear();
  double rideTime = 0;
  for (const std::string& row : lines(readAll(path("out.csv")))) {
    std::vector<std::string> fields;
    std::stringstream in(row);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    if (fields.size() < 6 || fields[0] == "Date Time") continue;
    latitudes.push_back(std::stod(fields[5]));
    EXPECT_GE(std::stod(fields[2]), rideTime) << row;
    rideTime = std::stod(fields[2]);
  }
  inOrder(latitudes, "CSV");

  // KML: the ride's own path (beside it, the route's official one), a "lon,lat,alt" line a fix.
  ASSERT_EQ(kelvo("export " + id + " --format kml --out " + path("out.kml")).status, 0);
  const std::string kml = readAll(path("out.kml"));
  const std::size_t style = kml.find("<styleUrl>#currentPathStyle</styleUrl>");
  ASSERT_NE(style, std::string::npos) << kml;
  const std::size_t from = kml.find("<coordinates>", style), to = kml.find("</coordinates>", style);
  ASSERT_LT(from, to) << kml;
  latitudes.clear();
  for (const std::string& line : lines(kml.substr(from + 13, to - from - 13))) {
    double lon = 0, lat = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf", &lon, &lat) == 2) latitudes.push_back(lat);
  }
  inOrder(latitudes, "KML");

  Result back = kelvo("import " + path("out.gpx") + " --confirm --route 0");
  ASSERT_EQ(back.status, 0) << back.out;
  const std::string backID = lineStarting(back.out, "run ID: ").substr(8);
  EXPECT_EQ(sqlTexts(db(), "SELECT printf('%.1f', distance) FROM run WHERE runID=" + backID).at(0), stored);
}

std::vector<std::string> fixTimes(const char* form, int count, int step, int untimed) {
  std::vector<std::string> times;
  for (int i = 0; i < count; ++i) {
    char t[40];
    std::snprintf(t, sizeof t, form, i * step / 60, i * step % 60);
    times.push_back(i == untimed ? "" : t);
  }
  return times;
}

// Every 5 s from 23:59:00, then the leap second's fixes, on into the next year.
std::vector<std::string> leapSecondTimes() {
  std::vector<std::string> times;
  for (int s = 0; s < 60; s += 5) {
    char t[32];
    std::snprintf(t, sizeof t, "2016-12-31T23:59:%02dZ", s);
    times.push_back(t);
  }
  for (const char* t : {"2016-12-31T23:59:59Z", "2016-12-31T23:59:60Z", "2016-12-31T23:59:60.5Z",
                        "2017-01-01T00:00:00Z", "2017-01-01T00:00:05Z", "2017-01-01T00:00:10Z"})
    times.push_back(t);
  return times;
}

INSTANTIATE_TEST_SUITE_P(Times, ImportTimesTest,
                         ::testing::Values(TimesCase{"leapSecond", leapSecondTimes()},
                                           TimesCase{"oneUntimed", fixTimes("2011-04-30T10:%02d:%02dZ", 24, 5, 12)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file in which no ride is found stores nothing and says why: gpsbabel's KML of a track (its placemarks are
// not this recorder's own path) and a GPX of waypoints alone. Route points that carry times ride as a track's
// segments do: the run time and stopped time their times span, the length gpxpy measures along them.
TEST_F(ImportCommandTest, WhatHoldsNoRideIsRefusedAndTimedRoutesRide) {
  if (::access("/usr/bin/gpsbabel", X_OK) != 0) GTEST_SKIP() << "gpsbabel not installed (package gpsbabel)";
  Result babel = shell("/usr/bin/gpsbabel -i gpx -f " + kImports + "two-segments.gpx -o kml -F " + path("babel.kml"));
  ASSERT_EQ(babel.status, 0) << babel.out;
  const std::pair<std::string, std::string> refused[] = {
      {path("babel.kml"), "only the placemarks of this recorder's own ride path"},
      {kImports + "waypoints-only.gpx", "it holds no track or route point to make a ride of (its 2 waypoints"},
  };
  for (const auto& [file, why] : refused) {
    SCOPED_TRACE(file);
    Result r = kelvo("import " + file + " --route 0 --confirm");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "Import Failed: The file could not be read: " + why)) << r.out;
    EXPECT_FALSE(has(r.out, "run ID:")) << r.out;
    EXPECT_EQ(count("SELECT COUNT(*) FROM run"), 0);
  }

  const std::string routes = kImports + "routes-timed.gpx";
  Result r = kelvo("import " + routes + " --confirm");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "run time: 735.000 s, stopped time: 110.000 s, ")) << r.out;
  EXPECT_TRUE(has(r.out, "points: 5\n")) << r.out;
  Result py = shell("/usr/bin/python3 -c \"import gpxpy; g = gpxpy.parse(open('" + routes +
                    "')); print(sum(r.length() for r in g.routes), sum((r.points[-1].time - r.points[0].time)"
                    ".total_seconds() for r in g.routes))\"");
  ASSERT_EQ(py.status, 0) << "Debian's python3-gpxpy is required: " << py.out;
  double length = 0, span = 0;
  ASSERT_EQ(std::sscanf(py.out.c_str(), "%lf %lf", &length, &span), 2) << py.out;
  EXPECT_EQ(span, 735);
  const std::vector<std::string> stored = sqlTexts(db(), "SELECT distance FROM run WHERE import=0");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NEAR(std::stod(stored[0]), length, length * 0.005);
}

// Names and notes past their bounds are cut, and the output says so.
TEST_F(ImportCommandTest, ALongNameIsShortenedWithANote) {
  std::ofstream(path("long.gpx")) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><name>"
                                  << std::string(30000, 'n') << "</name><desc>" << std::string(200000, 'd')
                                  << "</desc><trkseg><trkpt lat=\"45\" lon=\"7\"><time>2010-05-01T10:00:00Z</time>"
                                     "</trkpt></trkseg></trk></gpx>";
  Result r = kelvo("import " + path("long.gpx") + " --confirm");
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(has(r.out, "note: shortened the route name from 30000 to 1000 characters\n")) << r.out.substr(0, 2000);
  EXPECT_TRUE(has(r.out, "note: shortened the notes from 200000 to 100000 characters\n")) << r.out.substr(0, 2000);
  EXPECT_EQ(count("SELECT length(name) FROM route WHERE routeID=(SELECT routeID FROM run)"), 1000);
  EXPECT_EQ(count("SELECT length(notes) FROM run"), 100000);
}

// A copy into the Inbox that fails leaves nothing there, and a full disk is named: a file size limit, then a
// home on a small file system of its own that the copy fills, or that answers an I/O error with no room left.
TEST_F(ImportCommandTest, AFailedCopyLeavesNothingInTheInbox) {
  const std::string track = path("long.gpx");
  writeLongTrack(track);
  const std::string home = path("home");
  const std::string kelvoExe = KELVO_EXE;
  // Files of at most 1 MB: room for the database, not for the track.
  Result r = shell("trap '' XFSZ; exec /usr/bin/prlimit --fsize=1000000 " + kelvoExe + " --home " + home + " import " +
                   track + " --confirm");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "cannot copy " + track + ": ")) << r.out;
  EXPECT_FALSE(has(r.out, "disk is full")) << r.out;
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(home + "/Documents/Inbox", ec) || ec) << "a partial copy was left";
  EXPECT_EQ(sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run"), 0);

  // A 1 MB file system of its own for the home, in a mount namespace of the shell's.
  const std::string small = path("small");
  std::filesystem::create_directories(small);
  const std::string inSmall = kelvoExe + " --home " + small + " ";
  const std::string script = "mount -t tmpfs -o size=1m tmpfs " + small + " || exit 77; echo [full]; " + inSmall +
                             "import " + track + " --confirm; echo [status $?]; ls " + small +
                             "/Documents/Inbox; echo [io]; KELVO_DISK_FAULT=io:0:Inbox " + inSmall + "import " + track +
                             "; echo [runs]; " + inSmall + "runs; echo [status $?]";
  Result ns = shell("/usr/bin/unshare -Urm /bin/sh -c '" + script + "'");
  if (!has(ns.out, "[full]")) GTEST_SKIP() << "no file system of its own for the home here: " << ns.out;
  const std::string full = ns.out.substr(0, ns.out.find("[io]"));
  // The file system layer's copy answers a short write as an I/O error: the room left tells.
  EXPECT_TRUE(has(full, "cannot copy " + track + ": the disk is full (")) << ns.out;
  EXPECT_TRUE(has(full, "[status 1]\n")) << ns.out;
  EXPECT_FALSE(has(full, "long.gpx\n")) << "a partial copy was left: " << ns.out;
  const std::string io = ns.out.substr(ns.out.find("[io]"), ns.out.find("[runs]") - ns.out.find("[io]"));
  EXPECT_TRUE(has(io, "the disk is full (Input/output error")) << ns.out;
  // With the copy gone the home serves the commands that follow.
  EXPECT_TRUE(has(ns.out.substr(ns.out.find("[runs]")), "[status 0]")) << ns.out;
}

TEST_F(ImportCommandTest, LinksDownloadThroughLoopback) {
  HttpTestServer server;
  server.on("/rides/lake", HttpTestServer::text(200, readAll(kImports + "two-segments.gpx"), "application/gpx+xml"));
  server.on("/missing.gpx", HttpTestServer::text(404, "no such file"));
  const std::string base = "127.0.0.1:" + std::to_string(server.port());
  // Typed address: the type comes from the reply's Content-Type (no extension).
  Result typed = kelvo("import http://" + base + "/rides/lake --confirm");
  ASSERT_EQ(typed.status, 0) << typed.out;
  EXPECT_TRUE(has(typed.out, "run time: 3000.000 s, stopped time: 600.000 s")) << typed.out;
  // An own link from outside, in the edition it names and in another.
  Result own = kelvo("import tavix-pedaltrace-import-file-http://" + base + "/rides/lake --cancel");
  ASSERT_EQ(own.status, 0) << own.out;
  EXPECT_TRUE(has(own.out, "cancelled")) << own.out;
  Result other = kelvo("import tavix-amblewise-import-file-http://" + base + "/rides/lake");
  EXPECT_EQ(other.status, 1) << other.out;
  // The walking edition takes its own link from outside and not the running edition's.
  const std::string walking = "--home " + dir_.path() + " --edition Amblewise import ";
  Result walk = runKelvo(walking + "tavix-amblewise-import-file-http://" + base + "/rides/lake --cancel");
  EXPECT_EQ(walk.status, 0) << walk.out;
  Result run = runKelvo(walking + "tavix-stridelo-import-file-http://" + base + "/rides/lake --cancel");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_FALSE(has(run.out, "type: ")) << run.out;
  Result missing = kelvo("import http://" + base + "/missing.gpx");
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_TRUE(has(missing.out, "404")) << missing.out;
  // Offline nothing is asked of the server, and the command says why nothing came, typed or from outside.
  const std::size_t asked = server.requests().size();
  for (const std::string& link :
       {"http://" + base + "/rides/lake", "tavix-import-file-http://" + base + "/rides/lake"}) {
    Result offline = kelvo("--offline import " + link + " --confirm");
    EXPECT_EQ(offline.status, 1) << offline.out;
    EXPECT_TRUE(has(offline.out,
                    "kelvo import: offline: nothing downloaded (Pedaltrace is set offline, by --offline "
                    "or on the settings screen)"))
        << offline.out;
  }
  EXPECT_EQ(server.requests().size(), asked);
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM run"), 1);
}

TEST_F(ImportCommandTest, ScreensDrivenByScript) {
  const std::string png = path("import.png");
  std::ofstream(path("script.txt")) << "launch\n"
                                       "import "
                                    << kImports
                                    << "no-times.gpx\n"
                                       "show import\n"
                                       "dump\n"
                                       "png "
                                    << png
                                    << "\n"
                                       "row 2 0\n"
                                       "show import-settings\n"
                                       "show import-url\n"
                                       "dump\n";
  Result r = kelvo("script " + path("script.txt"));
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* e : {"UILabel", "File imported rides under my own name", "Address of a GPX or KML file", "> import ",
                        "import: GPX, unconfirmed run waiting", "Add Route", "Path", "selectedIndex=1",
                        "text=\"Started\"", "text=\"Distance\""})
    EXPECT_TRUE(has(r.out, e)) << e << "\n---\n" << r.out;
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  // Import created the route the file named and confirmed the path, with no competitor.
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=0 AND pathOnly=1 AND competitorID=-1 AND routeID=(SELECT "
                  "routeID FROM route WHERE name='Path')"),
            1);
}

}  // namespace KELVO_FILE_NS
