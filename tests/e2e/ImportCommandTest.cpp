// `kelvo import` through the open-URL path: the shipped demo ride (checked
// against Debian's python with gpxpy), the writers' exports with and without
// the own block, Cancel, hostile files and links served by a loopback server.
// Every failure and every Cancel leaves no unconfirmed run.

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "support/HttpTestServer.h"

namespace {

using namespace kelvo::e2e;
using kelvo::test::HttpTestServer;

const std::string kFixtures = KELVO_TEST_FIXTURES;
const std::string kDemoRide = kFixtures + "/../../resources/demo/demo-ride.gpx";
const std::string kImports = kFixtures + "/import/";

std::string line(const std::string& out, const std::string& start) {
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  Result kelvo(const std::string& args) {
    return runKelvo("--home " + dir_.path() + " --now 2011-05-01T08:00:00Z " + args);
  }
  std::string db() const { return dir_.path() + "/Documents/Kelvo.db"; }
  int count(const std::string& sql) { return sqlInt(db(), sql.c_str()); }
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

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
    const std::string id = line(r.out, "run ID: ").substr(8);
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

TEST_F(ImportCommandTest, ExportsComeBackAsTheSameRide) {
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
  struct Case {
    const char* args;
    const char* file;
    bool same;
  } cases[] = {{"--format gpx --tavix", "a.gpx", true},
               {"--format kml --tavix", "a.kml", true},
               {"--format kml", "b.kml", false},
               {"--format gpx", "b.gpx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result e = kelvo(std::string("export 1 ") + c.args + " --out " + path(c.file));
    ASSERT_EQ(e.status, 0) << e.out;
    Result r = kelvo("import " + path(c.file) + " --confirm");
    if (std::string(c.file) == "b.kml") {
      // A plain KML path names no route, and the confirmation asks for one.
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(has(r.out, "points: ")) << r.out;
      EXPECT_TRUE(has(r.out, "Please choose a route")) << r.out;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string id = line(r.out, "run ID: ").substr(8);
    ASSERT_FALSE(id.empty()) << r.out;
    EXPECT_EQ(count("SELECT import FROM run WHERE runID=" + id), 0);
    if (c.same) {
      EXPECT_EQ(text(std::string(summary) + id), original);
    } else {
      EXPECT_EQ(count("SELECT COUNT(*) FROM coordinate WHERE runID=" + id) > 0, true);
    }
  }
  // The unconfirmed KML import went at the next launch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM run WHERE import=1"), 0);
}

TEST_F(ImportCommandTest, CancelAndHostileFilesLeaveNoRun) {
  Result r = kelvo("import " + kImports + "two-segments.gpx --cancel");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "cancelled")) << r.out;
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

}  // namespace
