// `kelvo export` checked by readers that are not ours: xmllint against the
// GPX 1.1 schema, gpsbabel, and Debian's python with gpxpy and csv. Rides come
// from `kelvo ride`: the demo ride, a ride stopped and resumed, one without
// altitude, and rides whose names and notes hold text that breaks XML and CSV.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// The paths below are pasted into shell lines without quotes, so a fixtures folder whose path
// holds a blank would be split into two arguments.
const std::string kFixtures = KELVO_TEST_FIXTURES;
// Several tests expect fixed values of this track (its first and last point, its distance of
// 7562.9), so a change to the resource changes what they must expect.
const std::string kDemoRide = kFixtures + "/../../resources/demo/demo-ride.gpx";
const std::string kSmallRide = kFixtures + "/ride-small.gpx";
const std::string kSchema = kFixtures + "/gpx11.xsd";
// An absolute path, so that another python earlier on PATH, with other modules, is not picked up.
const std::string kPython = "/usr/bin/python3";
// "&", "<", a double quote, "]]>", an apostrophe, accented letters and an emoji.
const std::string kHostile = "Tom & Jerry's <\"fast\"> ]]> caf\xC3\xA9 \xF0\x9F\x9A\xB4";

// False for a missing file too, so the helpers can use it to ask whether a tool is installed.
bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// Quotes mean nothing here, so it suits gpsbabel's plain columns and the hex lines of csv(), not
// an exported CSV with quoted fields.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The value of attribute `name` in a start tag's line.
std::string attribute(const std::string& line, const std::string& name) {
  // The leading blank keeps "lat" from matching the tail of a longer attribute name. The 3 added
  // below counts the blank, the equals sign and the opening quote: for "lat", 3 + 3 = 6 characters
  // are passed before the value starts.
  std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 3;
  return line.substr(at, line.find('"', at) - at);
}

// Gives "" when `open` is absent, which is how a point without an elevation ends up with an empty
// `ele`. Only the first occurrence in the line is taken, and entities such as &amp; stay as they
// are written.
std::string between(const std::string& line, const std::string& open, const std::string& close) {
  std::size_t at = line.find(open);
  if (at == std::string::npos) return "";
  at += open.size();
  return line.substr(at, line.find(close, at) - at);
}

// What the file says of each track point: lat, lon, ele ("" without), time.
struct Point {
  // Kept as the file's own text, not as numbers, so that comparing two points also compares how
  // many decimals were written.
  std::string lat, lon, ele, time;
};

// Reads by line, not as XML: a point counts only when its line starts with "<trkpt " and holds its
// elevation and time as well. An indented or wrapped point would be passed over silently, so check
// the number of points wherever the result serves as the expected value.
std::vector<Point> trackPoints(const std::string& gpx) {
  std::vector<Point> points;
  for (const std::string& line : lines(gpx)) {
    if (line.rfind("<trkpt ", 0) != 0) continue;
    points.push_back({attribute(line, "lat"), attribute(line, "lon"), between(line, "<ele>", "</ele>"),
                      between(line, "<time>", "</time>")});
  }
  return points;
}

// A stored coordinate row.
struct Row {
  // `timeOffset` is in seconds and may have a fraction; the end-of-ride test adds it to the ride's
  // start to get a point's time.
  double timeOffset, latitude, longitude;
};

// Brings a stored double into the form the GPX writes, so both can be compared as strings:
// -118.490339 becomes "-118.4903390".
std::string sevenDecimals(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7f", v);
  return text;
}

// "YYYY-MM-DDTHH:MM:SSZ" (or with a blank for the "T" and no "Z") to seconds since 1970.
std::time_t utcSeconds(const std::string& text) {
  // Fields are taken by position and the separators are not looked at, which is why both forms
  // work. "2016-02-02T16:58:58Z" gives tm_year 116 and tm_mon 1, as a tm counts years from 1900
  // and months from 0.
  std::tm tm{};
  tm.tm_year = std::atoi(text.substr(0, 4).c_str()) - 1900;
  tm.tm_mon = std::atoi(text.substr(5, 2).c_str()) - 1;
  tm.tm_mday = std::atoi(text.substr(8, 2).c_str());
  tm.tm_hour = std::atoi(text.substr(11, 2).c_str());
  tm.tm_min = std::atoi(text.substr(14, 2).c_str());
  tm.tm_sec = std::atoi(text.substr(17, 2).c_str());
  // timegm reads the fields as UTC; mktime would shift them by the time zone of the machine
  // running the test.
  return ::timegm(&tm);
}

// The reverse of utcSeconds, in the form a GPX point's time has, so that computed times can be
// compared with the file's as text.
std::string isoTime(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// GoogleTest makes a new fixture object for each test, so each starts with an empty home in a
// scratch directory of its own and its first ride is run 1. A test stores rides with ride(),
// rideAll() or an import, may change rows with sqlExec, writes files with exportFile() and hands
// them to the readers below. Exported files and the python script lie in the home itself, beside
// the program's own folders, and go with it when the object is destroyed.
class ExportCommandTest : public ::testing::Test {
 protected:
  // The home is "" when no scratch directory could be made. A fatal failure here keeps the test
  // body from running, which would otherwise build paths from the root, such as
  // "/Documents/Kelvo.db".
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  // `args` is shell text, so callers quote what needs it. Error output is merged into the result,
  // which lets a test look for messages in `out`; tests that compare the exact bytes of standard
  // output call runKelvo with Stderr::Drop instead.
  Result kelvo(const std::string& args, const std::string& locale = "en_US") {
    return runKelvo("--home " + home_ + " --locale " + locale + " " + args);
  }
  std::string path(const std::string& name) const { return home_ + "/" + name; }
  std::string db() const { return home_ + "/Documents/Kelvo.db"; }

  // The run's coordinate rows in sequence order.
  std::vector<Row> storedRows(int runID) const {
    // An empty list stands for a database that could not be opened, a query that failed and a run
    // without rows alike, so a caller has to check the size before it trusts the result.
    std::vector<Row> rows;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it has to be closed as
      // well.
      sqlite3_close(handle);
      return rows;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle,
                       "SELECT timeOffset, latitude, longitude FROM coordinate WHERE runID=? ORDER BY sequenceID", -1,
                       &statement, nullptr);
    sqlite3_bind_int(statement, 1, runID);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows.push_back({sqlite3_column_double(statement, 0), sqlite3_column_double(statement, 1),
                      sqlite3_column_double(statement, 2)});
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
  }

  // Exports and returns the written file's text (failing the test when it is not written).
  std::string exportFile(const std::string& args, const std::string& name, const std::string& locale = "en_US") {
    // The checks are EXPECT because GoogleTest's fatal assertions need a function that returns
    // void. After a failed export the test therefore goes on, with "" or whatever could be read.
    Result r = kelvo("export " + args + " --out " + path(name), locale);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, path(name) + "\n")) << "prints the path: " << r.out;
    return readAll(path(name));
  }

  // Rides straight into this test's home on top of what is there, so a second call makes run 2. It
  // serves rides with options of their own and tracks the test has written itself, which rideAll's
  // shared copies do not cover.
  void ride(const std::string& track, const std::string& extra = "") {
    Result r = kelvo("ride --gpx " + track + " --every 100h " + extra);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  // The rides of `tracks` into a new home, one after another with no other option: made once per run and copied.
  void rideAll(const std::vector<std::string>& tracks) {
    // The key lists the file stems in order, for instance "export-rides-demo-ride-ride-small",
    // because the order decides which track becomes run 1. Two tracks with the same file name in
    // different folders would get the same key and so share one home.
    std::string key = "export-rides";
    for (const std::string& t : tracks) key += "-" + std::filesystem::path(t).stem().string();
    // Call this once, before anything else fills the home: the copy does not overwrite, so a file
    // that is already there makes it fail.
    ASSERT_TRUE(homeMadeOncePerRun(key, home_, [&tracks](const std::string& home) {
      for (const std::string& t : tracks) {
        // Uses the `home` it is given and never home_, since the folder being filled may be the
        // shared one that other tests copy. The options are those of ride() without extras, so a
        // change to one belongs in the other too.
        if (runKelvo("--home " + home + " --locale en_US ride --gpx " + t + " --every 100h ").status != 0) return false;
      }
      return true;
    }));
  }

  // Runs Debian's python on a script kept in the scratch directory.
  Result python(const std::string& script, const std::string& args) {
    // The stream is a temporary that ends with its statement, so the script is flushed and closed
    // before python opens it. Each call overwrites the script of the one before.
    const std::string file = path("reader.py");
    std::ofstream(file) << script;
    return runShell(kPython + " " + file + " " + args, Stderr::Merge);
  }
  // Hides the namespace's runShell inside the fixture, hence the qualified call below. Error
  // output is dropped by default so that parsed output holds nothing but the tool's rows. The
  // redirection is added at the end of the line, so in a pipeline it applies to the last command
  // only.
  static Result runShell(const std::string& command, Stderr err = Stderr::Drop) {
    return kelvo::e2e::runShell(command + (err == Stderr::Merge ? " 2>&1" : " 2>/dev/null"));
  }

  // A missing xmllint fails the test, while gpsbabel and gpxpy may be absent and only lead to a
  // skip.
  void expectSchemaValid(const std::string& file) {
    ASSERT_TRUE(executable("/usr/bin/xmllint")) << "xmllint is required (package libxml2-utils)";
    Result r = runShell("/usr/bin/xmllint --noout --schema " + kSchema + " " + file, Stderr::Merge);
    EXPECT_EQ(r.status, 0) << r.out;
  }
  // For KML files, which are checked for XML syntax alone and not against a schema.
  void expectWellFormed(const std::string& file) {
    ASSERT_TRUE(executable("/usr/bin/xmllint")) << "xmllint is required (package libxml2-utils)";
    Result r = runShell("/usr/bin/xmllint --noout " + file, Stderr::Merge);
    EXPECT_EQ(r.status, 0) << r.out;
  }

  // gpsbabel reads back every point of the file: coordinates to 1e-6, elevation and time.
  void expectGpsbabelReadsBack(const std::string& file, const std::vector<Point>& points) {
    // GTEST_SKIP marks the test as skipped but returns from this helper only; the caller goes on
    // with its remaining checks.
    if (!executable("/usr/bin/gpsbabel")) GTEST_SKIP() << "gpsbabel not installed (package gpsbabel)";
    Result r = runShell("/usr/bin/gpsbabel -t -i gpx -f " + file + " -o unicsv -F -");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> rows = lines(r.out);
    // One line more than there are points, for the header. Being fatal, the check also keeps the
    // loop below from reading past the last row.
    ASSERT_EQ(rows.size(), points.size() + 1) << r.out.substr(0, 400);
    std::vector<std::string> header = split(rows[0], ',');
    // The first point decides for the whole file: gpsbabel is expected to write an altitude
    // column, giving six columns, or none, giving five.
    const bool withEle = !points.empty() && !points[0].ele.empty();
    ASSERT_EQ(header.size(), withEle ? 6u : 5u) << rows[0];
    for (std::size_t i = 0; i < points.size(); ++i) {
      std::vector<std::string> f = split(rows[i + 1], ',');
      ASSERT_EQ(f.size(), header.size()) << rows[i + 1];
      EXPECT_NEAR(std::atof(f[1].c_str()), std::atof(points[i].lat.c_str()), 1e-6) << i;
      EXPECT_NEAR(std::atof(f[2].c_str()), std::atof(points[i].lon.c_str()), 1e-6) << i;
      // Column of the date, with the time right after it: 4 and 5 behind an altitude, 3 and 4
      // without one.
      std::size_t d = withEle ? 4 : 3;
      if (withEle) {
        EXPECT_NEAR(std::atof(f[3].c_str()), std::atof(points[i].ele.c_str()), 0.05) << i;
      }
      // gpsbabel may write the date with slashes: "2016/02/02" and "16:58:58" are joined to
      // "2016-02-02T16:58:58Z", the text of the GPX.
      std::string date = f[d];
      for (char& c : date)
        if (c == '/') c = '-';
      EXPECT_EQ(date + "T" + f[d + 1] + "Z", points[i].time) << i;
    }
  }

  // Compares the number of points and their coordinates only. The row needs at least three
  // columns, and whatever follows the longitude is left unchecked.
  void expectGpsbabelReadsKML(const std::string& file, const std::vector<Point>& points) {
    if (!executable("/usr/bin/gpsbabel")) GTEST_SKIP() << "gpsbabel not installed (package gpsbabel)";
    Result r = runShell("/usr/bin/gpsbabel -t -i kml -f " + file + " -o unicsv -F -");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), points.size() + 1) << r.out.substr(0, 400);
    for (std::size_t i = 0; i < points.size(); ++i) {
      std::vector<std::string> f = split(rows[i + 1], ',');
      ASSERT_GE(f.size(), 3u) << rows[i + 1];
      EXPECT_NEAR(std::atof(f[1].c_str()), std::atof(points[i].lat.c_str()), 1e-6) << i;
      EXPECT_NEAR(std::atof(f[2].c_str()), std::atof(points[i].lon.c_str()), 1e-6) << i;
    }
  }

  // gpxpy reads the same segments and points: "segment N" lines, then
  // "lat lon ele time" per point with seven decimals and elevations to 0.1 m.
  Result gpxpy(const std::string& file) {
    // The "name", "track" and "segment" prefixes let expectGpxpyReadsBack tell these lines from
    // the points. A point without a time makes strftime raise, so python ends with an error status
    // instead of printing a partial line.
    return python(
        "import sys, gpxpy\n"
        "g = gpxpy.parse(open(sys.argv[1], encoding='utf-8'))\n"
        "print('name', g.name)\n"
        "for t in g.tracks:\n"
        "  print('track', t.name)\n"
        "  for s in t.segments:\n"
        "    print('segment', len(s.points))\n"
        "    for p in s.points:\n"
        "      e = 'none' if p.elevation is None else '%.1f' % p.elevation\n"
        "      print('%.7f %.7f %s %s' % (p.latitude, p.longitude, e, p.time.strftime('%Y-%m-%dT%H:%M:%SZ')))\n",
        file);
  }
  void expectGpxpyReadsBack(const std::string& file, const std::vector<Point>& points, std::size_t segments) {
    if (!executable(kPython)) GTEST_SKIP() << "no " << kPython << " (package python3)";
    Result r = gpxpy(file);
    // Has to come before the status check: a missing module also ends python with an error, and
    // the test would then fail instead of being skipped. The message is found because python()
    // merges the error output.
    if (has(r.out, "No module named 'gpxpy'")) GTEST_SKIP() << "gpxpy not installed (package python3-gpxpy)";
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> read;
    std::size_t segmentLines = 0;
    for (const std::string& line : lines(r.out)) {
      if (line.rfind("segment ", 0) == 0) {
        ++segmentLines;
      } else if (line.rfind("name ", 0) != 0 && line.rfind("track ", 0) != 0) {
        // Whatever is not a name, track or segment line counts as a point, so an unexpected line
        // of output shows up as a wrong count below.
        read.push_back(line);
      }
    }
    EXPECT_EQ(segmentLines, segments) << r.out.substr(0, 400);
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      // Compared as text, which holds only while the export writes seven decimals for coordinates
      // and one for elevations, as the script prints them.
      EXPECT_EQ(read[i], p.lat + " " + p.lon + " " + (p.ele.empty() ? "none" : p.ele) + " " + p.time) << i;
    }
  }

  // python's csv reads the file; one line per row, each field's UTF-8 bytes in hex, so that any character
  // comes through.
  std::vector<std::vector<std::string>> csv(const std::string& file, char delimiter) {
    // Without python this is a failure, not a skip. ADD_FAILURE is used because a function that
    // returns a value cannot hold a fatal assertion.
    if (!executable(kPython)) {
      ADD_FAILURE() << "no " << kPython << " (package python3)";
      return {};
    }
    // newline='' leaves line ends inside quoted fields to the csv module, and strict=True turns
    // malformed quoting into an error, seen as a bad status. Hex digits never contain a comma or a
    // line end, so the printed lines split cleanly. The delimiter goes in single quotes because a
    // bare ";" would end the shell command.
    Result r = python(
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "  for row in csv.reader(f, delimiter=sys.argv[2], strict=True):\n"
        "    print(','.join(field.encode('utf-8').hex() for field in row))\n",
        file + " '" + std::string(1, delimiter) + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines(r.out)) {
      std::vector<std::string> row;
      for (const std::string& hex : split(line, ',')) {
        std::string field;
        // Two hex digits make one byte: "c3a9" becomes the bytes C3 and A9. An empty field prints
        // as nothing and comes back as an empty string.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
          field += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        row.push_back(field);
      }
      rows.push_back(row);
    }
    return rows;
  }

  void expectDemoGpxReadBack(const char* flag);
  void expectCsvFilesUnderLocale(const char* name, char delimiter);
  void rideHostileNames();

  // Must stay declared before home_: members are initialised in the order of declaration, and
  // home_ copies its path.
  ScratchDir dir_{"kelvo-export"};
  const std::string home_ = dir_.path();
};

// The demo ride's GPX, with or without the extensions, as xmllint, gpxpy and gpsbabel read it.
void ExportCommandTest::expectDemoGpxReadBack(const char* flag) {
  // A fatal failure inside rideAll returns from rideAll alone; the macro makes this function stop
  // too, instead of exporting from an empty home.
  ASSERT_NO_FATAL_FAILURE(rideAll({kDemoRide}));
  SCOPED_TRACE(flag);
  // `flag` is glued straight onto "gpx", so it has to be empty or begin with a blank.
  const std::string gpx = exportFile(std::string("1 --format gpx") + flag, "demo.gpx");
  // *flag is the terminating zero only for "", so the table has to be there exactly when an option
  // was passed.
  EXPECT_EQ(has(gpx, "<tavix:coordinateTable>"), *flag != 0);
  std::vector<Point> points = trackPoints(gpx);
  ASSERT_GT(points.size(), 100u);
  EXPECT_EQ(points.front().lat, "34.0328220");
  EXPECT_EQ(points.front().time, "2016-02-02T16:58:58Z") << "the ride's own time";
  expectSchemaValid(path("demo.gpx"));
  expectGpxpyReadsBack(path("demo.gpx"), points, 1);
  expectGpsbabelReadsBack(path("demo.gpx"), points);
}

TEST_F(ExportCommandTest, DemoRideAsGpxValidatesAndReadsBackPointForPoint) { expectDemoGpxReadBack(""); }

TEST_F(ExportCommandTest, DemoRideAsGpxValidatesAndReadsBackPointForPointWithTavix) {
  expectDemoGpxReadBack(" --tavix");
}

TEST_F(ExportCommandTest, DemoRideAsGpxValidatesAndReadsBackPointForPointUnderAGermanLocaleAndAsKml) {
  ASSERT_NO_FATAL_FAILURE(rideAll({kDemoRide}));
  // Written under en_US as the measure for both the German file and the KML below.
  exportFile("1 --format gpx --tavix", "demo.gpx");
  // A German locale changes nothing in a GPX: its numbers are the schema's.
  const std::string german = exportFile("1 --format gpx --tavix", "demo-de.gpx", "de_DE");
  expectSchemaValid(path("demo-de.gpx"));
  EXPECT_EQ(trackPoints(german).size(), trackPoints(readAll(path("demo.gpx"))).size());
  // A number formatted for de_DE would read "7562,9", which the schema's decimals do not allow.
  EXPECT_TRUE(has(german, "<tavix:distance>7562.9</tavix:distance>"))
      << german.substr(german.find("<extensions>"), 900);

  // The KML's path holds the same points, which gpsbabel reads as a track.
  const std::string kml = exportFile("1 --format kml --tavix", "demo.kml");
  expectWellFormed(path("demo.kml"));
  EXPECT_TRUE(has(kml, "<ExtendedData>\n<tavix:xmlVersion>1</tavix:xmlVersion>"));
  expectGpsbabelReadsKML(path("demo.kml"), trackPoints(readAll(path("demo.gpx"))));
}

TEST_F(ExportCommandTest, DemoRideAsGpxValidatesAndReadsBackPointForPointOnStandardOutput) {
  ASSERT_NO_FATAL_FAILURE(rideAll({kDemoRide}));
  exportFile("1 --format gpx --tavix", "demo.gpx");
  // Without --out the bytes go to standard output.
  Result r = runKelvo("--home " + home_ + " export 1 --format gpx", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  // The closing tags at the very end show that the output was not cut short.
  EXPECT_TRUE(has(r.out, "</trk>\n</gpx>\n"));
  EXPECT_EQ(trackPoints(r.out).size(), trackPoints(readAll(path("demo.gpx"))).size());
  // The copy it wrote on the way is gone, also when the reader stops early (the process then ends by SIGPIPE).
  EXPECT_TRUE(std::filesystem::is_empty(home_ + "/tmp"));
  // head leaves after two lines. The redirection inside the line is for kelvo, as the one runShell
  // adds reaches head alone, and the status is head's, so only the output and the emptied folder
  // are checked.
  r = runShell(std::string(KELVO_EXE) + " --home " + home_ + " export 1 --format gpx 2>/dev/null | head -2");
  EXPECT_TRUE(has(r.out, "<gpx")) << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(home_ + "/tmp"));
}

// The track is the stored path: every row at its own time (the first at the
// ride's start), the last one included, a row the stop's flush repeats once.
TEST_F(ExportCommandTest, DemoRideExportsEndWithTheLastStoredFix) {
  ASSERT_NO_FATAL_FAILURE(rideAll({kDemoRide}));
  // The expected points are worked out from the database, not from another export, so a point the
  // exporter loses cannot go missing on both sides.
  const std::vector<Row> rows = storedRows(1);
  ASSERT_GT(rows.size(), 100u);
  const Row& last = rows.back();
  EXPECT_EQ(sevenDecimals(last.latitude), "34.0151120");
  EXPECT_EQ(sevenDecimals(last.longitude), "-118.4903390");

  const std::vector<Point> points = trackPoints(exportFile("1 --format gpx", "end.gpx"));
  ASSERT_FALSE(points.empty());
  const std::time_t start = utcSeconds(points.front().time);
  std::vector<Point> expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    // Only a row equal to its predecessor in time and in both coordinates is passed over; standing
    // still at one place with the time moving on still gives points.
    if (i > 0 && r.timeOffset == rows[i - 1].timeOffset && r.latitude == rows[i - 1].latitude &&
        r.longitude == rows[i - 1].longitude) {
      continue;
    }
    // The first point takes the ride's start whatever its own offset, and later offsets lose their
    // fraction: 1338.9 would count as 1338 seconds.
    const std::string time = isoTime(start + static_cast<std::time_t>(i == 0 ? 0 : r.timeOffset));
    expected.push_back({sevenDecimals(r.latitude), sevenDecimals(r.longitude), "", time});
  }
  EXPECT_EQ(expected.size(), rows.size() - 1) << "the stop repeats the last row once";
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The coordinate rows carry no height, so it is taken from the file. Position and time are
    // thus checked against the database, the height only between the file and its readers.
    expected[i].ele = points[i].ele;
    EXPECT_EQ(points[i].lat + " " + points[i].lon + " " + points[i].time,
              expected[i].lat + " " + expected[i].lon + " " + expected[i].time)
        << i;
  }
  // 22 minutes 18 seconds after the first point at 16:58:58, so the last stored offset is 1338
  // whole seconds.
  EXPECT_EQ(points.back().time, "2016-02-02T17:21:16Z");
  expectGpxpyReadsBack(path("end.gpx"), expected, 1);
  expectGpsbabelReadsBack(path("end.gpx"), expected);

  exportFile("1 --format kml", "end.kml");
  expectGpsbabelReadsKML(path("end.kml"), expected);

  // The CSV writes every row, the repeated one too.
  exportFile("1 --format csv --csv locations", "end.csv");
  const std::vector<std::vector<std::string>> table = csv(path("end.csv"), ',');
  ASSERT_EQ(table.size(), rows.size() + 1);
  // Counted from the end, since both lists finish with the same stored row; the header in front of
  // the table then needs no correction.
  for (std::size_t back = 1; back <= 3; ++back) {
    const std::vector<std::string>& row = table[table.size() - back];
    const Row& stored = rows[rows.size() - back];
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(row[5] + " " + row[6], sevenDecimals(stored.latitude) + " " + sevenDecimals(stored.longitude)) << back;
    // Only differences from the first data row are compared, so the time zone in which the CSV
    // writes its date-times cancels out. Each offset is cut to whole seconds before subtracting,
    // as the written times have no fraction, and a negative first offset counts as 0.
    EXPECT_EQ(utcSeconds(row[0]) - utcSeconds(table[1][0]),
              static_cast<std::time_t>(stored.timeOffset) - static_cast<std::time_t>(std::max(0.0, rows[0].timeOffset)))
        << back;
  }
}

TEST_F(ExportCommandTest, StoppedAndResumedRideHasTwoSegmentsAndNoAltitudeNoEle) {
  // Resuming 30 seconds after the stop has to begin a new segment, hence the 2 expected from
  // gpxpy.
  ride(kSmallRide, "--stop-at 60s --resume-at 90s");
  std::string gpx = exportFile("1 --format gpx", "stopped.gpx");
  std::vector<Point> points = trackPoints(gpx);
  expectSchemaValid(path("stopped.gpx"));
  expectGpxpyReadsBack(path("stopped.gpx"), points, 2);

  // The same track without elevations.
  std::string track = readAll(kSmallRide), flat;
  for (const std::string& line : lines(track)) {
    std::string l = line;
    std::size_t at = l.find("<ele>");
    // The 6 is the length of "</ele>". With "<ele>12.0</ele>" at position 40 the closing tag
    // stands at 49, and 49 + 6 - 40 = 15 characters go, the whole element.
    if (at != std::string::npos) l.erase(at, l.find("</ele>") + 6 - at);
    flat += l + "\n";
  }
  std::ofstream(path("flat.gpx")) << flat;
  // Goes into the same home as the stopped ride, so it is run 2.
  ride(path("flat.gpx"));
  gpx = exportFile("2 --format gpx --tavix", "flat-out.gpx");
  EXPECT_FALSE(has(gpx, "<ele>"));
  points = trackPoints(gpx);
  expectSchemaValid(path("flat-out.gpx"));
  expectGpxpyReadsBack(path("flat-out.gpx"), points, 1);
  expectGpsbabelReadsBack(path("flat-out.gpx"), points);
}

// A track whose points share seconds, with a segment of one point between two, goes out of the stored
// ride point for point, each with its own height, and comes back in as the same ride.
TEST_F(ExportCommandTest, PointsSharingASecondAndOnePointSegmentsGoOutAndComeBack) {
  const std::string source = kFixtures + "/import/shared-seconds.gpx";
  Result in = kelvo("import " + source + " --confirm");
  ASSERT_EQ(in.status, 0) << in.out;
  // The source is read by the same line reader as the export, so the fixture must keep each point
  // on one line; the count of 81 would show a point that was passed over.
  const std::vector<Point> points = trackPoints(readAll(source));
  ASSERT_EQ(points.size(), 81u);

  const std::vector<Point> out = trackPoints(exportFile("1 --format gpx", "shared.gpx"));
  expectSchemaValid(path("shared.gpx"));
  ASSERT_EQ(out.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(out[i].lat + " " + out[i].lon + " " + out[i].ele + " " + out[i].time,
              points[i].lat + " " + points[i].lon + " " + points[i].ele + " " + points[i].time)
        << i;
  }

  // Imports the exported file into the same home, where it becomes run 2 beside the original run
  // 1.
  Result back = kelvo("import " + path("shared.gpx") + " --confirm");
  ASSERT_EQ(back.status, 0) << back.out;
  // One line of text per ride, with rounded times, distance, ascent and descent and then the
  // numbers of coordinate and altitude rows, so that two rides can be compared at once. It stays
  // "" when the query fails.
  auto totals = [&](int runID) {
    std::string text;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      const std::string sql =
          "SELECT printf('%.3f %.3f %.2f %.2f %.2f', runTime, stoppedTime, distance, ascent, descent) || ' ' || "
          "(SELECT COUNT(*) FROM coordinate WHERE runID=r.runID) || ' ' || "
          "(SELECT COUNT(*) FROM altitude WHERE runID=r.runID) FROM run r WHERE runID=" +
          std::to_string(runID);
      // The column's text belongs to the statement, so it is copied into `text` before the
      // statement is finalized.
      if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return text;
  };
  EXPECT_EQ(totals(2), totals(1));
  // Also rules out that the comparison above held merely because both texts were empty.
  EXPECT_TRUE(has(totals(1), " 81 81")) << totals(1);
  expectGpxpyReadsBack(path("shared.gpx"), points, 3);
}

// The demo ride's three CSV files under one locale, as python's csv reads them.
void ExportCommandTest::expectCsvFilesUnderLocale(const char* name, char delimiter) {
  // Ride 1 is the one exported; the small ride is there as well, so its rows could show up if the
  // export did not keep to the ride named.
  ASSERT_NO_FATAL_FAILURE(rideAll({kDemoRide, kSmallRide}));
  for (const char* kind : {"locations", "splits", "run"}) {
    SCOPED_TRACE(std::string(name) + " " + kind);
    const std::string file = std::string(name) + "-" + kind + ".csv";
    const std::string text = exportFile(std::string("1 --format csv --csv ") + kind, file, name);
    std::vector<std::vector<std::string>> rows = csv(path(file), delimiter);
    // The run file needs its header and one row, the other two a header and at least two rows.
    ASSERT_GE(rows.size(), std::string(kind) == "run" ? 2u : 3u) << text.substr(0, 400);
    for (const auto& row : rows) EXPECT_EQ(row.size(), 18u) << text.substr(0, 400);
    // Date-times stand in quotes; the file's decimals follow the locale.
    std::vector<std::string> raw = lines(text);
    // The date-time is column 2 in the run file and column 0 in the others. Its 19 characters are
    // those of "YYYY-MM-DD HH:MM:SS".
    const std::size_t dateField = std::string(kind) == "run" ? 2 : 0;
    EXPECT_EQ(rows[1][dateField].size(), 19u) << rows[1][dateField];
    // python has already taken the quotes off, so they are looked for in the raw line.
    EXPECT_TRUE(has(raw[1], "\"" + rows[1][dateField] + "\"")) << raw[1];
    // Distance is column 7 in the run file and 8 in the others. With a decimal comma the fields
    // are separated by ";", so the delimiter tells which decimal sign to expect.
    const std::string& distance = rows[1][std::string(kind) == "run" ? 7 : 8];
    EXPECT_TRUE(has(distance, delimiter == ';' ? "," : ".")) << distance;
    if (std::string(kind) != "run") {
      EXPECT_TRUE(has(rows[1][5], delimiter == ';' ? "," : ".")) << rows[1][5];
    }
  }
}

TEST_F(ExportCommandTest, CsvFilesReadByPythonUnderBothLocalesUnitedStates) { expectCsvFilesUnderLocale("en_US", ','); }

TEST_F(ExportCommandTest, CsvFilesReadByPythonUnderBothLocalesGerman) { expectCsvFilesUnderLocale("de_DE", ';'); }

// The ride named, and no other: its own row, a competitor's ride too, and no totals row.
TEST_F(ExportCommandTest, CsvFilesReadByPythonUnderBothLocalesHoldTheNamedRideAlone) {
  ASSERT_NO_FATAL_FAILURE(rideAll({kDemoRide, kSmallRide}));
  sqlExec(db(),
          "INSERT INTO competitor (competitorIconID, name, initials, share) VALUES (1, 'Ann', 'A', 0);"
          "UPDATE run SET competitorID=(SELECT MAX(competitorID) FROM competitor) WHERE runID=1");
  for (const std::string run : {"1", "2"}) {
    SCOPED_TRACE(run);
    exportFile(run + " --format csv --csv run", "one.csv");
    const std::vector<std::vector<std::string>> rows = csv(path("one.csv"), ',');
    ASSERT_EQ(rows.size(), 2u);
    // The file gives whole seconds, so the stored time is rounded in SQL before it is compared.
    // sqlInt gives -1 without a row, which no ride's time matches.
    const std::string runTime = "SELECT CAST(ROUND(runTime) AS INTEGER) FROM run WHERE runID=" + run;
    EXPECT_EQ(rows[1][4], std::to_string(sqlInt(db(), runTime.c_str())));
  }
}

// Two rides, the second a competitor's, whose route, notes, competitor and activity are named in hostile text.
void ExportCommandTest::rideHostileNames() {
  ASSERT_NO_FATAL_FAILURE(rideAll({kSmallRide, kSmallRide}));
  std::string sqlText = kHostile;
  // Doubles each apostrophe for SQL, "Jerry's" becoming "Jerry''s". The search resumes two
  // characters on, past the pair; one on, it would find the second apostrophe again and never end.
  for (std::size_t at = sqlText.find('\''); at != std::string::npos; at = sqlText.find('\'', at + 2))
    sqlText.insert(at, "'");
  const std::string q = "'" + sqlText + "'";
  // The first update of `run` has no WHERE, so both rides get the route and the notes, while the
  // competitor goes to run 2 alone. MAX picks the row inserted just before, as the home is new and
  // ids grow.
  sqlExec(db(), ("INSERT INTO route (name, bmwEnabled, competitorsEnabled, officialEnabled, showMapIcons, "
                 "showGraphsIcons, officialDistance, officialTime, useOfficialDistance) VALUES (" +
                 q +
                 ", 1, 1, 1, 1, 1, 0, 0, 0);"
                 "INSERT INTO competitor (competitorIconID, name, initials, share) VALUES (1, " +
                 q +
                 ", '<&', 0);"
                 "UPDATE run SET routeID=(SELECT MAX(routeID) FROM route), notes=" +
                 q +
                 ";"
                 "UPDATE run SET competitorID=(SELECT MAX(competitorID) FROM competitor) WHERE runID=2;"
                 "UPDATE activity SET name=" +
                 q +
                 ", nameIsDefaultName=0 WHERE activityID=(SELECT activityID "
                 "FROM run WHERE runID=1);")
                    .c_str());
}

TEST_F(ExportCommandTest, HostileNamesMakeWellFormedFilesGpx) {
  rideHostileNames();
  for (const char* run : {"1", "2"}) {
    SCOPED_TRACE(run);
    const std::string name = std::string("hostile-") + run + ".gpx";
    const std::string gpx = exportFile(std::string(run) + " --format gpx --tavix", name);
    expectSchemaValid(path(name));
    // gpxpy is an extra here: without it the schema check still stands and the test is not
    // skipped.
    if (executable(kPython)) {
      Result r = gpxpy(path(name));
      if (!has(r.out, "No module named 'gpxpy'")) {
        // The parsed name has to equal the original text, which shows that it was escaped once and
        // not twice.
        EXPECT_TRUE(has(r.out, "track " + kHostile + "\n")) << r.out;
      }
    }
  }
  EXPECT_TRUE(has(readAll(path("hostile-2.gpx")), "<tavix:competitorName>")) << "run 2 is the competitor's";
}

TEST_F(ExportCommandTest, HostileNamesMakeWellFormedFilesKml) {
  rideHostileNames();
  for (const char* run : {"1", "2"}) {
    const std::string name = std::string("hostile-") + run + ".kml";
    const std::string kml = exportFile(std::string(run) + " --format kml --tavix", name);
    expectWellFormed(path(name));
    // In element text "&", "<" and ">" are expected as entities, while the apostrophe and the
    // double quotes stand as they are. The expected text stops at "caf", before the accented
    // letter.
    EXPECT_TRUE(has(kml, "<Folder>\n<name>Tom &amp; Jerry's &lt;\"fast\"&gt; ]]&gt; caf")) << kml.substr(0, 3000);
  }
}

TEST_F(ExportCommandTest, HostileNamesMakeWellFormedFilesCsv) {
  rideHostileNames();
  exportFile("1 --format csv --csv run", "hostile.csv");
  std::vector<std::vector<std::string>> rows = csv(path("hostile.csv"), ',');
  ASSERT_EQ(rows.size(), 2u) << "ride 1's row alone";
  // Columns 0, 1 and 17 are the route, the activity and the notes. python has undone the CSV
  // quoting, so the plain text must come back.
  EXPECT_EQ(rows[1][0], kHostile);
  EXPECT_EQ(rows[1][1], kHostile);
  EXPECT_EQ(rows[1][17], kHostile);
}

// Stored text that is not UTF-8 (a name cut inside a character, a row changed by hand) reaches the CSV
// file as UTF-8, each stray byte as U+FFFD, as it reaches the GPX and KML files.
TEST_F(ExportCommandTest, StoredTextThatIsNotUtf8MakesAUtf8Csv) {
  ASSERT_NO_FATAL_FAILURE(rideAll({kSmallRide}));
  // A blob cast to TEXT is stored byte for byte, without SQLite checking that it is UTF-8, which
  // is how such text gets into the rows.
  sqlExec(db(),
          "INSERT INTO route (name, bmwEnabled, competitorsEnabled, officialEnabled, showMapIcons, showGraphsIcons, "
          "officialDistance, officialTime, useOfficialDistance) VALUES (CAST(X'636166C3' AS TEXT), 1, 1, 1, 1, 1, 0, "
          "0, 0);"
          "UPDATE run SET routeID=(SELECT MAX(routeID) FROM route), notes=CAST(X'FF6E6F746580' AS TEXT);"
          "UPDATE activity SET name=CAST(X'C3A9C3' AS TEXT), nameIsDefaultName=0 WHERE activityID=(SELECT "
          "activityID FROM run WHERE runID=1);");
  exportFile("1 --format csv --csv run", "stray.csv");
  const std::vector<std::vector<std::string>> rows = csv(path("stray.csv"), ',');
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].size(), 18u);
  // EF BF BD is U+FFFD in UTF-8. One stands for each stray byte, and the letters around it, the
  // two-byte one in the activity's name included, stay whole.
  EXPECT_EQ(rows[1][0], "caf\xEF\xBF\xBD");
  EXPECT_EQ(rows[1][1], "\xC3\xA9\xEF\xBF\xBD");
  EXPECT_EQ(rows[1][17], "\xEF\xBF\xBDnote\xEF\xBF\xBD");
}

// What a rider typed reaches the CSV file with every character it holds: tabs, line ends, NUL, the other
// C0 controls, DEL and the C1 controls, at the end of a field too; a quoted field carries them all.
TEST_F(ExportCommandTest, CsvKeepsEveryCharacterOfNamesAndNotes) {
  using namespace std::string_literals;
  ride(kSmallRide);
  // The "s" suffix makes a std::string with the literal's full length, so the NULs in the texts
  // below are kept; a plain literal would end at the first one.
  const std::string route =
      "R\tS\nT\x01U\xC2\x9B"
      "V"s;
  const std::string activity = "\x1b[1mBike\x7f\0"s;
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01b" would be the single character 1B, not 01 and a "b".
  const std::string notes =
      "\0a\x01"
      "b\x1f\xC2\x80\r\n\x02"s;
  // Hex keeps NULs and quotes out of the SQL, which sqlite3_exec reads as a C string ending at the
  // first NUL. The loop variable is unsigned so that byte 80 prints as "80"; a negative char would
  // widen to FFFFFF80 and be cut by the three-byte buffer.
  auto hex = [](const std::string& text) {
    std::string out = "CAST(X'";
    for (unsigned char c : text) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02X", c);
      out += byte;
    }
    return out + "' AS TEXT)";
  };
  sqlExec(db(), ("INSERT INTO route (name, bmwEnabled, competitorsEnabled, officialEnabled, showMapIcons, "
                 "showGraphsIcons, officialDistance, officialTime, useOfficialDistance) VALUES (" +
                 hex(route) + ", 1, 1, 1, 1, 1, 0, 0, 0);" +
                 "UPDATE run SET routeID=(SELECT MAX(routeID) FROM route), notes=" + hex(notes) +
                 ";UPDATE activity SET name=" + hex(activity) +
                 ", nameIsDefaultName=0 WHERE activityID=(SELECT activityID FROM run WHERE runID=1);")
                    .c_str());
  const std::string text = exportFile("1 --format csv --csv run", "controls.csv");
  const std::vector<std::vector<std::string>> rows = csv(path("controls.csv"), ',');
  ASSERT_EQ(rows.size(), 2u) << text;
  ASSERT_EQ(rows[1].size(), 18u);
  EXPECT_EQ(rows[1][0], route);
  EXPECT_EQ(rows[1][1], activity);
  EXPECT_EQ(rows[1][17], notes);
  // The same bytes on standard output.
  const Result r = runKelvo("--home " + home_ + " export 1 --format csv --csv run", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  // Compares the raw bytes, NULs included, with what the file held.
  EXPECT_EQ(r.out, text);
}

TEST_F(ExportCommandTest, UsageAndRidesWithNothingToWrite) {
  // Status 2 is for a command line that is wrong in itself, so these need no ride in the home;
  // status 1 further down is for a proper request that cannot be carried out.
  EXPECT_EQ(kelvo("export").status, 2);
  EXPECT_EQ(kelvo("export 1").status, 2);
  EXPECT_EQ(kelvo("export 1 --format pdf").status, 2);
  EXPECT_EQ(kelvo("export x --format gpx").status, 2);
  EXPECT_EQ(kelvo("export 1 --format csv --csv laps").status, 2);
  Result r = kelvo("export 7 --format gpx --out " + path("none.gpx"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "kelvo export: there is no run 7\n")) << r.out;
  // A refused export must not leave an empty file behind.
  EXPECT_FALSE(std::ifstream(path("none.gpx")).good());
  // A file that cannot be written is named, with the system's reason.
  ride(kSmallRide);
  // The ride has to exist first, or the command would stop at the missing run and never try to
  // write.
  r = kelvo("export 1 --format gpx --out /nonexistent/dir/x.gpx");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out,
                  "kelvo export: cannot write ride 1 as gpx to /nonexistent/dir/x.gpx: No such file or "
                  "directory\n"))
      << r.out;
}

}  // namespace KELVO_FILE_NS
