// The import of GPX and KML files: a corpus of small files in one table
// (their runs, totals and state rows), hostile documents that must leave no
// run and nothing from outside the document, the own block read back from the
// writers' exports, the own links, and strict number reading.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExportTestSupport.h"
#include "TestPaths.h"
#include "foundation/Identity.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "platform/Environment.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "support/Moments.h"
#include "transfer/Import.h"
#include "transfer/ImportGPX.h"
#include "transfer/ImportKML.h"
#include "transfer/ImportSettingsVC.h"
#include "transfer/ImportVC.h"
#include "transfer/RunCSV.h"
#include "transfer/RunGPX.h"
#include "transfer/RunKML.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// The source directory is a string literal joined in at compile time, so the tests find their
// fixtures from any working directory. The closing slash lets a bare file name be appended.
const std::string kFixtures = KELVO_SOURCE_DIR "/tests/fixtures/import/";

// What one import left behind, copied out of the importer, which lives no longer than the call to
// importPath. The tests then look up the stored rows themselves by runID.
struct Outcome {
  std::string type;  // "GPX", "KML" or "" (no importer)
  // Stays -1 when neither importer takes the file. A refused file is expected to give -1 as well,
  // so a positive value means that a run was stored.
  std::int32_t runID = -1;
  // Empty on success. The tests write `ASSERT_FALSE(o.error) << *o.error`, which is sound because
  // the message is evaluated only when the assertion fails, and then the optional holds a text.
  std::optional<std::string> error;
  // Names the file asks for but which do not exist yet, such as a route to create, under the
  // kImportDictKey constants. They wait here until the import is confirmed.
  std::map<std::string, std::string> dict;
  // Remarks for the user about what was changed on the way in: texts cut to their bound, and also
  // points that were given a time or left out.
  std::vector<std::string> shortened;
};

// The first column of the first row as text, or "-" when the query gives no row, so that a missing
// run shows up as a mismatch. The 100 is SQLITE_ROW.
std::string one(const std::string& sql) {
  SQLStatement s(sql.c_str());
  return s.step() == 100 ? s.columnNSString() : std::string("-");
}

// The first column of every row, in the order of the query. Queries that need several columns put
// them together with SQLite's printf, so that a whole row is compared as one string.
std::vector<std::string> rows(const std::string& sql) {
  std::vector<std::string> out;
  SQLStatement s(sql.c_str());
  while (s.step() == 100) out.push_back(s.columnNSString());
  return out;
}

// The setup shared by the import tests. It builds on the export fixture, because the round trips
// write a stored ride out with the real writers and read it back.
class ImportTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // The weight and the time zone switch are process-wide, so each test sets them first and does
    // not depend on the tests run before it.
    gWeight = 70;
    gGPXImportUseLocalTimeZone = false;
  }
  // Put back here and not at the end of the test that sets it: a failed ASSERT returns from the
  // test body at once, but TearDown still runs.
  void TearDown() override {
    gGPXImportUseLocalTimeZone = false;
    ExportTest::TearDown();
  }

  // What ImportGlobals does with a local file: GPX first, then KML.
  static Outcome importPath(const std::string& path) {
    Outcome o;
    const ns::URL url = ns::URL::fileURLWithPath(path);
    ImportGPX gpx;
    // The first importer that accepts the file ends the search, so the KML importer is asked only
    // about files the GPX importer declined. If both decline, the type stays "" and the other
    // fields keep their defaults.
    if (gpx.canImportFileURL_url_mimeType(url, std::nullopt, std::nullopt)) {
      o.type = "GPX";
      gpx.importFileURL(url);
      // The results are read straight after importFileURL, because the importer is a local object
      // and the import has finished, or been refused, when that call returns.
      o.runID = gpx.runID();
      o.error = gpx.errorStr();
      o.dict = gpx.importDict();
      o.shortened = gpx.shortenedTexts();
      return o;
    }
    ImportKML kml;
    if (kml.canImportFileURL_url_mimeType(url, std::nullopt, std::nullopt)) {
      o.type = "KML";
      kml.importFileURL(url);
      o.runID = kml.runID();
      o.error = kml.errorStr();
      o.dict = kml.importDict();
      o.shortened = kml.shortenedTexts();
    }
    return o;
  }
  // `column` goes into the SQL as it stands, so it may be an expression such as printf('%.1f',
  // runTime). Its percent signs are written once, because it is an argument here and not part of
  // the format string.
  static std::string runColumn(std::int32_t runID, const char* column) {
    return one(ns::format("SELECT %s FROM run WHERE runID=%d", column, runID));
  }
  // The run's states as "offset:state" joined by blanks, in the order they were inserted, or ""
  // for a run without any. "0:1 1800:2 2400:1 3600:2" is a ride that moves from 0 s, stands from
  // 1800 s, moves again from 2400 s and ends at 3600 s. The percent signs are doubled because
  // ns::format reads the string before SQLite does.
  static std::string states(std::int32_t runID) {
    std::string s;
    for (const auto& r : rows(ns::format(
             "SELECT printf('%%.0f:%%d', timeOffset, runState) FROM runState WHERE runID=%d ORDER BY rowid", runID)))
      s += (s.empty() ? "" : " ") + r;
    return s;
  }
  // The stop detection rows in the same form, ordered by their own sequence number. Here 0 marks
  // the start of a stretch and 1 its end, so the states "0:1 120:2" go with the actions "0:0
  // 120:1".
  static std::string actions(std::int32_t runID) {
    std::string s;
    for (const auto& r : rows(ns::format(
             "SELECT printf('%%.0f:%%d', timeOffset, action) FROM stopDetection WHERE runID=%d ORDER BY sequenceID",
             runID)))
      s += (s.empty() ? "" : " ") + r;
    return s;
  }
};

TEST_F(ImportTest, CorpusTable) {
  // One row per fixture file. The times of a row hang together: in two-segments.gpx the stretches
  // 0 to 1800 s and 2400 to 3600 s make 1800 + 1200 = 3000 s of run time, and the gap between them
  // 600 s of stopped time. In metadata-earlier.gpx the ride starts 600 s before its first point,
  // and that lead counts neither as run time nor as stopped time.
  struct Case {
    const char* file;
    const char* type;
    int points;  // coordinate rows, -1: no run
    const char* runTime;
    const char* stoppedTime;
    const char* pathOnly;
    const char* start;  // startTime column, "" = not checked
    const char* states;
    // The name expected under the route key of the import's dictionary, "" when the file offers
    // none.
    const char* routeToCreate;
  } cases[] = {
      {"two-segments.gpx", "GPX", 7, "3000.0", "600.0", "0", "2010-05-01 10:00:00.000", "0:1 1800:2 2400:1 3600:2",
       "Lake loop"},
      {"gpsbabel-1.0.gpx", "GPX", 7, "3000.0", "600.0", "0", "2010-05-01 10:00:00.000", "0:1 1800:2 2400:1 3600:2",
       "Lake loop"},
      {"gpsbabel-1.1.gpx", "GPX", 7, "3000.0", "600.0", "0", "2010-05-01 10:00:00.000", "0:1 1800:2 2400:1 3600:2",
       "Lake loop"},
      {"metadata-earlier.gpx", "GPX", 3, "1200.0", "0.0", "0", "2010-05-01 09:50:00.000", "600:1 1800:2", "Early"},
      // When the file was written, not when the ride began.
      {"metadata-year-before.gpx", "GPX", 3, "1200.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 1200:2", "Year"},
      {"no-times.gpx", "GPX", 5, "0.0", "0.0", "1", "", "", "Path"},
      {"route-points.gpx", "GPX", 4, "0.0", "0.0", "1", "", "", "Planned"},
      // Only route points carry times: each route is a stretch, as a track segment is.
      {"routes-timed.gpx", "GPX", 5, "735.0", "110.0", "0", "2010-05-01 10:00:00.000", "0:1 490:2 600:1 845:2",
       "Planned loop"},
      // Segments without a timed point (empty, untimed, self-closing) make no stretch and no stop; the untimed
      // point has no time to stand at and is left out.
      {"empty-segments.gpx", "GPX", 5, "180.0", "180.0", "0", "2010-05-01 10:00:00.000", "0:1 120:2 300:1 360:2",
       "Gaps"},
      // The planned route beside the recorded track is no part of the ride.
      {"route-beside-track.gpx", "GPX", 3, "120.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 120:2", "Planned"},
      {"name-in-trkpt.gpx", "GPX", 2, "60.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 60:2", "Track name"},
      // Every dateTime form, zone offsets and fractions of any length among them.
      {"time-forms.gpx", "GPX", 12, "131.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 131:2", ""},
      {"missing-lat-lon.gpx", "GPX", 3, "120.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 120:2", ""},
      {"upper-case.gpx", "GPX", 2, "60.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 60:2", "Loud"},
      {"latin1.gpx", "GPX", 2, "60.0", "0.0", "0", "2010-05-01 10:00:00.000", "0:1 60:2", "Caf\xC3\xA9 M\xC3\xBCller"},
      {"paths.kml", "KML", 4, "0.0", "0.0", "1", "", "", ""},
      {"not-a-track.txt", "", -1, "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = importPath(kFixtures + c.file);
    EXPECT_EQ(o.type, c.type);
    // A file that no importer takes has no run to look up. All that is checked is that no import
    // is waiting, which holds only because the cases before it removed theirs.
    if (c.points < 0) {
      EXPECT_EQ(Import::count(), 0);
      continue;
    }
    ASSERT_FALSE(o.error) << *o.error;
    ASSERT_GT(o.runID, 0);
    // The flag marks a run that waits for confirmation. Confirming clears it, and deleteImports
    // removes the runs that still carry it.
    EXPECT_EQ(runColumn(o.runID, "import"), "1");
    EXPECT_EQ(one(ns::format("SELECT COUNT(*) FROM coordinate WHERE runID=%d", o.runID)), std::to_string(c.points));
    EXPECT_EQ(runColumn(o.runID, "printf('%.1f', runTime)"), c.runTime);
    EXPECT_EQ(runColumn(o.runID, "printf('%.1f', stoppedTime)"), c.stoppedTime);
    EXPECT_EQ(runColumn(o.runID, "pathOnly"), c.pathOnly);
    // The paths without times leave this column unchecked, as their files give no start to compare
    // with.
    if (*c.start) {
      EXPECT_EQ(runColumn(o.runID, "startTime"), c.start);
    }
    EXPECT_EQ(states(o.runID), c.states);
    // Looked up with find, so that an absent key reads as "" without being added to the
    // dictionary.
    auto route = o.dict.find(kImportDictKeyCreateRouteName);
    EXPECT_EQ(route == o.dict.end() ? "" : route->second, c.routeToCreate);
    // Nothing that is not a finite number reached the database.
    EXPECT_EQ(one(ns::format("SELECT COUNT(*) FROM coordinate WHERE runID=%d AND (latitude != latitude OR "
                             "abs(latitude) > 1e300 OR abs(longitude) > 1e300)",
                             o.runID)),
              "0");
    // Removes this case's run before the next file, which keeps the count for the last case at
    // zero.
    Import::deleteImports();
  }
}

// The ride's route is named after the metadata, a route or a track itself (its own name, in that order),
// never after a point, a link or a person; without any such name the description names it. The type is
// likewise the route's or the track's own.
TEST(ImportGPXAnalyzeTest, NamesAndTypesAreTheFilesRoutesAndTracksOwn) {
  // Every point gets the same position and time, since this test looks at names and types alone.
  // `inner` takes the child elements that must not be mistaken for those of the route or the
  // track.
  auto pt = [](const char* tag, const char* inner) {
    return ns::format("<%s lat=\"45\" lon=\"7\"><time>2010-05-01T10:00:00Z</time>%s</%s>", tag, inner, tag);
  };
  const std::string named3 = pt("trkpt", "<name>TP1</name>") + pt("trkpt", "<name>TP299</name>");
  const std::string routed3 = pt("rtept", "<name>R1</name>") + pt("rtept", "<name>R119</name>");
  // Every body puts the name that should win beside others that should lose, such as those of
  // points, an author or a link.
  struct Case {
    const char* what;
    std::string body;  // inside gpx
    const char* name;  // "" = none
    const char* notes;
    const char* type;
  } cases[] = {
      {"named route points", "<rte><name>Ridge</name>" + routed3 + "</rte>", "Ridge", "", ""},
      {"named track points", "<trk><name>Morning</name><trkseg>" + named3 + "</trkseg></trk>", "Morning", "", ""},
      {"an author beside the metadata's name",
       "<metadata><name>Outing</name><author><name>Ann Rider</name></author></metadata><trk><trkseg>" + named3 +
           "</trkseg></trk>",
       "Outing", "", ""},
      {"an author and no metadata name",
       "<metadata><author><name>Ann Rider</name><link href=\"http://x.invalid\"><text>Home</text></link></author>"
       "</metadata><trk><name>Morning</name><trkseg>" +
           named3 + "</trkseg></trk>",
       "Morning", "", ""},
      {"a route beside a track",
       "<rte><name>Planned</name>" + routed3 + "</rte><trk><name>Recorded</name><trkseg>" + named3 + "</trkseg></trk>",
       "Planned", "", ""},
      {"a route without a name beside a track",
       "<rte>" + routed3 + "</rte><trk><name>Recorded</name><trkseg>" + named3 + "</trkseg></trk>", "Recorded", "", ""},
      {"the metadata's name first",
       "<metadata><name>Outing</name><desc>Sunny</desc></metadata><trk><name>Morning</name><desc>Cold</desc><trkseg>" +
           named3 + "</trkseg></trk>",
       "Outing", "Sunny", ""},
      {"link texts and types",
       "<trk><link href=\"http://x.invalid\"><text>Link text</text><type>text/html</type></link><type>Running</type>"
       "<trkseg>" +
           pt("trkpt", "<type>Waypoint</type><link href=\"http://x.invalid\"><text>Point link</text></link>") +
           "</trkseg></trk>",
       "", "", "Running"},
      {"only named points and a description", "<trk><desc>Evening spin</desc><trkseg>" + named3 + "</trkseg></trk>",
       "Evening spin", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">" +
        c.body + "</gpx>";
    // The analysis is run by itself with an empty dictionary and the bytes in memory, so no file
    // is written and no run is made.
    const Import::ImportDict dict;
    ImportGPXAnalyze analyze(dict);
    ASSERT_TRUE(analyze.analyzeData(ns::Data(text.begin(), text.end())));
    // An absent text and an empty one both compare as "" here, so the table does not tell the two
    // apart.
    EXPECT_EQ(analyze.gpxRouteName().value_or(""), c.name);
    EXPECT_EQ(analyze.gpxNotes().value_or(""), c.notes);
    EXPECT_EQ(analyze.gpxType().value_or(""), c.type);
  }
}

// A long track in every time form a GPX file may carry: whole seconds,
// milliseconds, zone offsets, no zone, points without a time or an elevation,
// three segments and a route; made the same on every run.
std::string longSyntheticTrack() {
  // The metadata time lies a little before the first track point, which comes at 07:00:01 at the
  // earliest. The timed route point at 06:00 stands beside a recorded track and so should not
  // count as part of the ride.
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">\n"
      "<metadata><name>Long synthetic</name><time>2016-02-02T06:59:59.500Z</time></metadata>\n"
      "<rte><name>Planned</name><rtept lat=\"45.5\" lon=\"6.5\"><time>2016-02-02T06:00:00Z</time></rtept></rte>\n"
      "<trk><type>Cycling</type>\n";
  // A small generator with a fixed seed. Unsigned arithmetic wraps modulo 2^32 by the rules of the
  // language, so the numbers are the same with every compiler and library, which the stored
  // comparison rows depend on.
  std::uint32_t state = 73;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    // Drops the low eight bits, which repeat after short periods in a generator of this kind, and
    // gives a number from 0 to 999.
    return (state >> 8) % 1000;
  };
  // Seconds of the day, from 07:00. With 750 steps of at most 3 s and two gaps of 300 s before the
  // last segment, the last point comes no later than 07:47:30. The clock therefore stays within
  // the day, even when written two hours east or one hour west.
  double t = 7 * 3600;
  for (int segment = 0; segment < 3; ++segment) {
    gpx += "<trkseg>\n";
    for (int i = 0; i < 250; ++i) {
      // Steps of 1 to 3 s. As a step is at least one second and the fraction added below is less
      // than one, the times never go backwards whichever form they take.
      t += 1 + next() % 3;
      const int whole = static_cast<int>(t);
      // Drawn for every point, even when its form has no fraction. The draws form one sequence, so
      // adding, removing or moving a single one changes all later points and with them the stored
      // rows.
      const auto ms = next();
      // The wall clock `hours` east of UTC.
      auto clockAt = [whole](int hours) {
        const int wall = whole + hours * 3600;
        return ns::format("2016-02-02T%02d:%02d:%02d", wall / 3600, wall / 60 % 60, wall % 60);
      };
      const std::string clock = clockAt(0);
      std::string time;
      // Half of the numbers fall to the default form. The offset forms shift the clock and name
      // the shift, so they mean the same instant: 07:00:05 UTC is written as 09:00:05+02:00 or as
      // 06:00:05 with a fraction and -01:00. Case 4 gives the point no time, and case 5 wraps the
      // text in white space.
      switch (next() % 10) {
        case 0: time = clock + ns::format(".%03dZ", ms); break;
        case 1: time = clock + ns::format(".%03d", ms); break;
        case 2: time = clockAt(2) + "+02:00"; break;
        case 3: time = clockAt(-1) + ns::format(".%03d-01:00", ms); break;
        case 4: time = ""; break;
        case 5: time = " " + clock + "Z\n"; break;
        default: time = clock + "Z"; break;
      }
      // The latitude grows by 0.00013° a point with a jitter of less than a tenth of that, so the
      // track runs steadily north. Each format call draws at most one number, because the order in
      // which arguments are evaluated is not fixed.
      gpx += ns::format("<trkpt lat=\"%.7f\" lon=\"%.7f\">", 45.9 + (segment * 250 + i) * 1.3e-4 + next() * 1e-8,
                        6.1 + i * 0.7e-4);
      // About one point in seven has no elevation. The others lie between 400.0 and 499.9 m.
      if (next() % 7) gpx += ns::format("<ele>%.1f</ele>", 400 + next() / 10.0);
      if (!time.empty()) gpx += "<time>" + time + "</time>";
      gpx += "</trkpt>\n";
    }
    gpx += "</trkseg>\n";
    // Five minutes between segments, so that the import has stops to store.
    t += 300;
  }
  return gpx + "</trk>\n</gpx>\n";
}

// Every stored row of a run, reals written exactly.
std::string runRows(std::int32_t runID) {
  // One line per row with its values closed by "|", table by table. SELECT * takes in every
  // column, so a change to one of these tables shows up here as well as a change to the import.
  std::string out;
  for (const char* table : {"run", "coordinate", "altitude", "runState", "stopDetection"}) {
    out += std::string(table) + "\n";
    SQLStatement s(ns::format("SELECT * FROM %s WHERE runID=%d ORDER BY rowid", table, runID).c_str());
    // The raw statement is used because the stored type matters: an integer 1 and a real 1.0, or
    // NULL and an empty text, must not look alike where they can be told apart by column type.
    sqlite3_stmt* stmt = s.sqlite3Stmt();
    while (s.step() == SQLITE_ROW) {
      out += " ";
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL: out += "NULL"; break;
          case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(stmt, c)); break;
          // Seventeen significant digits are enough to tell any two doubles apart, so even a
          // change in the last bit of a stored number is seen.
          case SQLITE_FLOAT: out += ns::format("%.17g", sqlite3_column_double(stmt, c)); break;
          default: out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)); break;
        }
        out += "|";
      }
      out += "\n";
    }
  }
  return out;
}

// The rows an import stores stay as they were: the demo ride and the long
// track compared with their rows in tests/fixtures/import/ (KELVO_UPDATE_GOLDEN=1
// rewrites them).
TEST_F(ImportTest, StoredRowsOfLongTracksStayTheSame) {
  const std::string longTrack = ns::FileManager::temporaryDirectory() + "long-synthetic.gpx";
  {
    // The block ends the stream's life, which flushes and closes the file before the import opens
    // it.
    std::ofstream out(longTrack, std::ios::binary);
    out << longSyntheticTrack();
  }
  // The first run is still stored when the second file is imported, and the rows contain the
  // runID, so the order of the two files is part of what is compared.
  for (const auto& [file, rowsFile] :
       {std::pair<std::string, std::string>{KELVO_SOURCE_DIR "/resources/demo/demo-ride.gpx", "rows-demo-ride.txt"},
        {longTrack, "rows-long-synthetic.txt"}}) {
    SCOPED_TRACE(rowsFile);
    Outcome o = importPath(file);
    ASSERT_FALSE(o.error) << *o.error;
    ASSERT_GT(o.runID, 0);
    const std::string stored = runRows(o.runID);
    const std::string golden = kFixtures + rowsFile;
    // With the variable set the file is written and the comparison skipped, so such a run proves
    // nothing. The new rows have to be looked at before they are kept.
    if (std::getenv("KELVO_UPDATE_GOLDEN")) {
      std::ofstream(golden, std::ios::binary) << stored;
      continue;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden;
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared line by line so that a failure names the first line that differs and not two whole
    // files. The loop follows the expected text, which catches stored rows that end early; rows
    // left over at the end are caught by the comparison of the whole texts below.
    std::istringstream a(stored), b(expected);
    std::string lineA, lineB;
    for (int line = 1; std::getline(b, lineB); ++line) {
      ASSERT_TRUE(std::getline(a, lineA)) << "ends before line " << line;
      ASSERT_EQ(lineA, lineB) << "line " << line;
    }
    EXPECT_EQ(stored, expected);
  }
}

TEST_F(ImportTest, ARouteBesideATrackAddsNeitherDistanceNorClimb) {
  Outcome o = importPath(kFixtures + "route-beside-track.gpx");
  ASSERT_GT(o.runID, 0);
  // Three track points 0.001° of latitude apart make two steps of about 111.2 m. Any way along the
  // planned route would come on top of that.
  EXPECT_NEAR(std::stod(runColumn(o.runID, "distance")), 2 * 111.2, 1.0);
  EXPECT_EQ(runColumn(o.runID, "printf('%.1f/%.1f', ascent, descent)"), "3.0/0.0");
  // One altitude row for each of the three track points, so the route's points left no heights
  // behind either.
  EXPECT_EQ(one(ns::format("SELECT COUNT(*) FROM altitude WHERE runID=%d", o.runID)), "3");
  EXPECT_EQ(actions(o.runID), "0:0 120:1");
}

TEST_F(ImportTest, TwoSegmentsMakeStretchesAndNothingBridgesTheGap) {
  Outcome o = importPath(kFixtures + "two-segments.gpx");
  ASSERT_GT(o.runID, 0);
  EXPECT_EQ(actions(o.runID), "0:0 1800:1 2400:0 3600:1");
  // Four points 0.001° apart, then three: 5 steps of ~111 m, no step across the gap.
  const double distance = std::stod(runColumn(o.runID, "distance"));
  EXPECT_NEAR(distance, 5 * 111.2, 2.0);
  EXPECT_EQ(runColumn(o.runID, "printf('%.1f/%.1f', ascent, descent)"), "3.0/0.0");
  // The type "Cycling" picked the first cycling activity.
  std::int32_t cycling = 0;
  for (const auto& a : Activity::activities())
    if (a->activityTypeID() == 3 && cycling == 0) cycling = a->activityID();
  // Without an activity of that type among the stored ones, the comparison below would have
  // nothing to say.
  ASSERT_NE(cycling, 0);
  EXPECT_EQ(runColumn(o.runID, "activityID"), std::to_string(cycling));
  // The competitor -1 and the route -2 stand for not chosen yet. The confirmation screen fills
  // them in, and a run left with route -2 can be recognised later as an import that was never
  // finished.
  EXPECT_EQ(runColumn(o.runID, "competitorID"), "-1");
  EXPECT_EQ(runColumn(o.runID, "routeID"), "-2");
}

// Each point at the instant its text names, whatever the form; "+0200" is no dateTime, so the point takes
// its time from the points around it.
TEST_F(ImportTest, PointTimesOfEveryDateTimeFormStandWhereTheyAre) {
  Outcome o = importPath(kFixtures + "time-forms.gpx");
  ASSERT_FALSE(o.error) << *o.error;
  // Printed to the microsecond, so that a fraction such as .123456 is seen to be kept whole and
  // not cut to milliseconds.
  EXPECT_EQ(rows(ns::format("SELECT printf('%%.6f', timeOffset) FROM coordinate WHERE runID=%d ORDER BY sequenceID",
                            o.runID)),
            (std::vector<std::string>{"0.000000", "10.250000", "20.000000", "30.500000", "40.123456", "50.000000",
                                      "55.000000", "60.000000", "70.000000", "80.000000", "120.000000", "131.000000"}));
}

// Times with "Z" or no zone are the device's; a time with an offset says where it was taken.
TEST_F(ImportTest, LocalTimeSettingReadsPointTimesInTheDeviceZone) {
  // In May this zone is two hours ahead of UTC, so "10:00:00Z" read as the device's own time is
  // 08:00:00 in UTC, which is how the start is stored.
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("Europe/Berlin"));
  gGPXImportUseLocalTimeZone = true;
  Outcome o = importPath(kFixtures + "two-segments.gpx");
  ASSERT_GT(o.runID, 0);
  EXPECT_EQ(runColumn(o.runID, "startTime"), "2010-05-01 08:00:00.000");
  Import::deleteImports();
  const std::string path = ns::FileManager::temporaryDirectory() + "zones.gpx";
  // Four points in four forms, ten minutes apart once read. 10:00Z and 10:10 count as local time,
  // which makes them 08:00 and 08:10 UTC. 08:20+00:00 and 10:30:00.5+02:00 keep their own offsets
  // and give 08:20 and 08:30:00.5 UTC, hence the offsets 0, 600, 1200 and 1800.5.
  std::ofstream(path) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
                         "<trkpt lat=\"45\" lon=\"7\"><time>2010-05-01T10:00:00Z</time></trkpt>"
                         "<trkpt lat=\"45.001\" lon=\"7\"><time>2010-05-01T10:10:00</time></trkpt>"
                         "<trkpt lat=\"45.002\" lon=\"7\"><time>2010-05-01T08:20:00+00:00</time></trkpt>"
                         "<trkpt lat=\"45.003\" lon=\"7\"><time>2010-05-01T10:30:00.5+02:00</time></trkpt>"
                         "</trkseg></trk></gpx>";
  o = importPath(path);
  // Set back before the checks on this import, since a failed ASSERT among them would leave the
  // zone in place for later tests.
  ns::TimeZone::resetDefaultTimeZone();
  ASSERT_FALSE(o.error) << *o.error;
  EXPECT_EQ(runColumn(o.runID, "startTime"), "2010-05-01 08:00:00.000");
  EXPECT_EQ(rows(ns::format("SELECT printf('%%.1f', timeOffset) FROM coordinate WHERE runID=%d ORDER BY sequenceID",
                            o.runID)),
            (std::vector<std::string>{"0.0", "600.0", "1200.0", "1800.5"}));
}

// The bound of a ride's span holds over its points: a metadata time beyond it is the file's own time and
// starts nothing, while one within it stays the start.
TEST_F(ImportTest, AMetadataTimeFarFromThePointsIsNotTheRidesStart) {
  // The week is counted from the start that would be taken to the last point. From April 30 10:00
  // to May 7 22:00 is seven and a half days, so that metadata time is dropped; to May 7 09:00 is
  // an hour under seven days, and it stays. The run time of 514800 s is then that of the points
  // alone, without the day before them.
  struct Case {
    const char* what;
    const char* metadata;
    const char* points;  // the points' times, the first one first
    const char* start;
    const char* runTime;
  } cases[] = {
      {"a year before", "2009-05-01T10:00:00Z", "2010-05-01T10:00:00Z 2010-05-01T11:00:00Z", "2010-05-01 10:00:00.000",
       "3600.0"},
      // Six and a half days of points: a start a day before them would make the ride more than a week.
      {"a day before a long track", "2010-04-30T10:00:00Z", "2010-05-01T10:00:00Z 2010-05-07T22:00:00Z",
       "2010-05-01 10:00:00.000", "561600.0"},
      {"within a week of every point", "2010-04-30T10:00:00Z", "2010-05-01T10:00:00Z 2010-05-07T09:00:00Z",
       "2010-04-30 10:00:00.000", "514800.0"},
      {"years after route points", "2020-01-01T00:00:00+01:00", "2010-05-01T10:00:00Z 2010-05-01T10:30:00Z", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case is built from route points when its label contains the word "route", so the label of
    // a track case must not contain it.
    const bool route = std::string(c.what).find("route") != std::string::npos;
    std::string points;
    std::istringstream times(c.points);
    // Points 0.001° apart, one for each of the times separated by blanks.
    double lat = 45;
    for (std::string t; times >> t; lat += 0.001)
      points += ns::format("<%s lat=\"%.3f\" lon=\"7\"><time>%@</time></%s>", route ? "rtept" : "trkpt", lat, t,
                           route ? "rtept" : "trkpt");
    const std::string path = ns::FileManager::temporaryDirectory() + "metadata.gpx";
    std::ofstream(path) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><metadata><name>M</name><time>" << c.metadata
                        << "</time></metadata>"
                        << (route ? "<rte>" + points + "</rte>" : "<trk><trkseg>" + points + "</trkseg></trk>")
                        << "</gpx>";
    Outcome o = importPath(path);
    ASSERT_FALSE(o.error) << *o.error;
    // The start and run time in the table are empty for this case and are not read; its
    // expectations stand here. The metadata time lies years after the points and so cannot be
    // their start.
    if (route) {
      // The first route point starts the ride.
      EXPECT_EQ(runColumn(o.runID, "startTime"), "2010-05-01 10:00:00.000");
      EXPECT_EQ(rows(ns::format("SELECT printf('%%.0f', timeOffset) FROM coordinate WHERE runID=%d ORDER BY "
                                "sequenceID",
                                o.runID)),
                (std::vector<std::string>{"0", "1800"}));
    } else {
      EXPECT_EQ(runColumn(o.runID, "startTime"), c.start);
      EXPECT_EQ(runColumn(o.runID, "printf('%.1f', runTime)"), c.runTime);
    }
    Import::deleteImports();
  }
}

TEST_F(ImportTest, PathWithoutTimesHasAltitudeDistanceDeltas) {
  Outcome o = importPath(kFixtures + "no-times.gpx");
  ASSERT_GT(o.runID, 0);
  // Without times every altitude has the offset 0, so its place along the path is told by the
  // distance from the one before it.
  EXPECT_EQ(runColumn(o.runID, "altitudeHasDistanceDelta"), "1");
  EXPECT_EQ(one(ns::format("SELECT COUNT(*) FROM altitude WHERE runID=%d AND timeOffset=0", o.runID)), "5");
  // Five points have four steps between them, each of about 111 m. The first point has no step
  // that leads to it.
  EXPECT_EQ(one(ns::format("SELECT COUNT(*) FROM altitude WHERE runID=%d AND distanceDelta > 100", o.runID)), "4");
  EXPECT_EQ(states(o.runID), "");
}

// Only the placemark in the ride's own style counts; a line's every tuple is a point, a two-character
// fragment none.
TEST_F(ImportTest, KMLTakesOnlyTheRidePath) {
  Outcome o = importPath(kFixtures + "paths.kml");
  ASSERT_GT(o.runID, 0);
  // KML writes the longitude first. The query gives the latitude first, so a mix-up of the two
  // would show in these pairs.
  EXPECT_EQ(rows(ns::format("SELECT printf('%%.3f,%%.3f', latitude, longitude) FROM coordinate WHERE runID=%d ORDER "
                            "BY sequenceID",
                            o.runID)),
            (std::vector<std::string>{"45.000,7.000", "45.001,7.000", "45.001,7.001", "45.002,7.002"}));
}

// A plain KML path whose coordinates text is `text`, the text beginning on line 2.
std::string kmlPath(const std::string& name, const std::string& text) {
  const std::string path = ns::FileManager::temporaryDirectory() + name;
  // Opened in binary so that the CR and LF characters in the test texts reach the file unchanged.
  // The stream is a temporary and is closed at the end of the statement, before the path is handed
  // back.
  std::ofstream(path, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
         "<Placemark><styleUrl>#currentPathStyle</styleUrl><LineString><coordinates>"
      << text << "</coordinates></LineString></Placemark></Document></kml>\n";
  return path;
}

// The ways tools write a path's tuples all give the same three points.
TEST_F(ImportTest, KMLTupleFormsReadTheirRealPositions) {
  // The forms differ in where blanks, tabs, line ends and commas stand. A blank on its own ends a
  // tuple, but a blank beside a comma belongs to the tuple, and a comma that closes a line adds no
  // empty field.
  const std::pair<const char*, const char*> forms[] = {
      {"lon,lat", "10.000,48.000\n10.000,48.001\n10.001,48.001\n"},
      {"lon,lat,alt", "10.000,48.000,500\n10.000,48.001,501.5\n10.001,48.001,-2\n"},
      {"lon, lat", "10.000, 48.000\n10.000, 48.001\n10.001, 48.001\n"},
      {"lon ,lat", "10.000 ,48.000\n10.000 ,48.001\n10.001 ,48.001\n"},
      {"lon , lat , alt", "10.000 , 48.000 , 500\n10.000 ,  48.001 ,\t501\n10.001\t,\t48.001 , 502\n"},
      {"one line, blanks", "10.000,48.000 10.000,48.001  10.001,48.001"},
      {"one line, tabs", "10.000,48.000\t10.000,48.001\t10.001,48.001"},
      {"indented lines", "\n          10.000,48.000,0\n          10.000,48.001,0\n          10.001,48.001,0\n        "},
      {"a comma closing each tuple", "10.000,48.000,0,\n10.000,48.001,0,\n10.001,48.001,0,\n"},
      {"a comma closing each tuple, blanks", "10.000, 48.000, 0,\r\n10.000, 48.001,\n10.001,48.001,0, \n"},
      {"CRLF", "\r\n10.000,48.000\r\n10.000,48.001\r\n10.001,48.001\r\n"},
      {"CRLF, blanks after commas", "10.000, 48.000, 1\r\n10.000, 48.001, 2\r\n10.001, 48.001, 3"},
  };
  for (const auto& [form, text] : forms) {
    SCOPED_TRACE(form);
    Outcome o = importPath(kmlPath("form.kml", text));
    ASSERT_FALSE(o.error) << *o.error;
    ASSERT_GT(o.runID, 0);
    EXPECT_EQ(rows(ns::format("SELECT printf('%%.3f,%%.3f', latitude, longitude) FROM coordinate WHERE runID=%d "
                              "ORDER BY sequenceID",
                              o.runID)),
              (std::vector<std::string>{"48.000,10.000", "48.001,10.000", "48.001,10.001"}));
    // 0.001° north, then 0.001° east at 48°.
    EXPECT_NEAR(std::stod(runColumn(o.runID, "distance")), 111.2 + 74.5, 1.0);
    // Clears the run so that each form is imported into the same state.
    Import::deleteImports();
  }
}

// A tuple that is no point refuses the file, naming its line; nothing is read as 0.
TEST_F(ImportTest, KMLTuplesThatAreNoPointsAreRefusedWithTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"\n10.000,48.000\n10.000,abc\n", "\"10.000,abc\" hold \"abc\", which is not a number (line 4)"},
      {"\n10.000,48.000\n\n10.000,\n", "coordinates \"10.000,\" have no latitude (line 5)"},
      {"\n10.000,48.000,0,5\n",
       "\"10.000,48.000,0,5\" hold 4 fields, more than a longitude, a latitude and an "
       "altitude (line 3)"},
      {"\n10.000,48.000,0,\n10.001,48.001,0,,\n",
       "\"10.001,48.001,0,,\" hold 4 fields, more than a longitude, a latitude and an altitude (line 4)"},
      // On one line, blanks after a comma join: tuples closed by commas must each end their line.
      {"\n10.000,48.000,0, 10.000,48.001,0,\n",
       "hold 6 fields, more than a longitude, a latitude and an altitude (line 3)"},
      // A line end ends the tuple though a comma closes the line.
      {"\n10.000,\n48.000\n", "coordinates \"10.000,\" have no latitude (line 3)"},
      {"10.000,,48.000", "\"10.000,,48.000\" hold \"\", which is not a number (line 2)"},
      {"\n10.000,48.000,high\n", "hold \"high\", which is not a number (line 3)"},
      {"\n0x10,48.000\n", "hold \"0x10\", which is not a number (line 3)"},
      {"\r\n10.000,48.000\r\n10.000 48.001\r\n", "coordinates \"10.000\" have no latitude (line 4)"},
      {"\n10.000,48.000 10.000,95.000\n",
       "latitude \"95.000\", longitude \"10.000\" is no position (latitudes run "
       "from -90 to 90, longitudes from -180 to 180) (line 3)"},
      {"\n10.000,1e999\n", "latitude \"1e999\""},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    Outcome o = importPath(kmlPath("refused.kml", text));
    EXPECT_EQ(o.type, "KML");
    ASSERT_TRUE(o.error);
    // Only a part is looked for, so the wording around it can change while the quoted tuple, the
    // cause and the line stay fixed.
    EXPECT_NE(o.error->find(reason), std::string::npos) << *o.error;
    EXPECT_EQ(o.runID, -1);
    // Both tables are counted whole. Good points that came before the bad tuple must be gone too,
    // and coordinates without a run would not show in the count of runs.
    EXPECT_EQ(one("SELECT COUNT(*) FROM run"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM coordinate"), "0");
  }
  // A tuple of a megabyte is quoted by its start.
  Outcome o = importPath(kmlPath("long-tuple.kml", "10.000," + std::string(1000000, 'x')));
  ASSERT_TRUE(o.error);
  // The whole message has to stay short although the tuple holds a million characters, so the
  // error text cannot grow with the file.
  EXPECT_LT(o.error->size(), 400u);
}

TEST_F(ImportTest, HostileDocumentsFailCleanlyAndReadNothingOutside) {
  // A text that is no XML, a document that breaks off, and one whose entities are built from each
  // other so that they would expand to an enormous text. They share the same expectations: a
  // reason, and empty tables.
  for (const char* file : {"not-xml.gpx", "truncated.gpx", "billion-laughs.gpx"}) {
    SCOPED_TRACE(file);
    Outcome o = importPath(kFixtures + file);
    // The extension makes it GPX; the parse fails, with a reason, and no run stays.
    EXPECT_EQ(o.type, "GPX");
    ASSERT_TRUE(o.error);
    EXPECT_FALSE(o.error->empty());
    EXPECT_EQ(o.runID, -1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM run"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM coordinate"), "0");
  }
  // Entities from outside the document are never loaded: their references read as nothing (and after a
  // parameter entity from outside, the declarations that follow it are not taken either).
  const std::pair<const char*, const char*> skipped[] = {{"external-entity.gpx", "xy"}, {"parameter-entity.gpx", "pq"}};
  for (const auto& [file, name] : skipped) {
    SCOPED_TRACE(file);
    Outcome o = importPath(kFixtures + file);
    ASSERT_FALSE(o.error) << *o.error;
    // The expected names are what remains when the reference reads as nothing. Indexing the
    // dictionary yields "" for a missing name, which then fails the comparison in the ordinary
    // way.
    EXPECT_EQ(o.dict[kImportDictKeyCreateRouteName], name);
    Import::deleteImports();
  }
}

TEST_F(ImportTest, WhatCannotBeARideIsRefusedWithItsReason) {
  // Each file is paired with a piece of the reason it must be given. The pieces quote the value as
  // the file wrote it, such as "NaN" or "1e15", so a value that was converted and then printed
  // again would not match.
  const std::pair<const char*, const char*> cases[] = {
      {"refuse-thousand-years.gpx", "spans more than a ride can last"},
      {"refuse-backwards.gpx", "go backwards within a segment"},
      {"refuse-nan-position.gpx", "latitude \"NaN\""},
      {"refuse-far-position.gpx", "longitude \"1e308\""},
      {"refuse-own-huge-runtime.gpx", "runTime 1e308 s is more than a ride can last"},
      {"refuse-own-nan-runtime.gpx", "runTime \"NaN\" is not a finite number"},
      {"refuse-own-negative-distance.gpx", "distance -500 is negative"},
      {"refuse-own-far-offset.gpx", "runState table has the time offset \"1e15\""},
      {"refuse-own-inf-latitude.gpx", "coordinate table has a latitude \"inf\""},
      {"refuse-own-table-twice.gpx", "holds its coordinate table twice"},
      {"refuse-segments-out-of-order.gpx",
       "segments are out of time order: one begins at 2010-05-01T10:00:00Z, before the one before it ends at "
       "2010-05-04T10:30:00Z (line 9)"},
      {"refuse-route-backwards.gpx", "the route's times go backwards, from 2010-05-01T10:10:00Z"},
      // Files in which no point of a ride is found: an empty ride is no import.
      {"waypoints-only.gpx",
       "it holds no track or route point to make a ride of (its 2 waypoints mark single "
       "places, not a path)"},
      {"foreign-style.kml",
       "only the placemarks of this recorder's own ride path (style \"#currentPathStyle\") are "
       "read from a KML file, and it holds none with a point (its 1 placemark is of another style or none)"},
      // Pages served under a track's name, well-formed or not.
      {"html-page.gpx", "it is an HTML page, which holds no GPX track"},
      {"html-broken.gpx", "it is an HTML page, which holds no GPX track"},
      {"html-page.kml", "it is an HTML page, which holds no KML path"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file);
    Outcome o = importPath(kFixtures + file);
    ASSERT_TRUE(o.error);
    EXPECT_TRUE(o.error->find(reason) != std::string::npos) << *o.error;
    EXPECT_EQ(o.runID, -1);
    // The tables are counted one by one, because points or states left behind without their run
    // would not appear in the number of runs.
    EXPECT_EQ(one("SELECT COUNT(*) FROM run"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM coordinate"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM runState"), "0");
  }
}

TEST_F(ImportTest, AWeekLongTrackWithAGapBetweenSegmentsIsStillARide) {
  const std::string path = ns::FileManager::temporaryDirectory() + "week.gpx";
  // From May 1 10:00 to May 8 10:00 is exactly seven days, so the bound takes in a ride of exactly
  // a week. The two segments of 600 s give 1200 s of run time, and the other 604800 - 1200 =
  // 603600 s are stopped time.
  std::ofstream(path) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
                         "<trkpt lat=\"45\" lon=\"7\"><time>2010-05-01T10:00:00Z</time></trkpt>"
                         "<trkpt lat=\"45.001\" lon=\"7\"><time>2010-05-01T10:10:00Z</time></trkpt>"
                         "</trkseg><trkseg>"
                         "<trkpt lat=\"45.002\" lon=\"7\"><time>2010-05-08T09:50:00Z</time></trkpt>"
                         "<trkpt lat=\"45.003\" lon=\"7\"><time>2010-05-08T10:00:00Z</time></trkpt>"
                         "</trkseg></trk></gpx>";
  Outcome o = importPath(path);
  ASSERT_FALSE(o.error) << *o.error;
  EXPECT_EQ(runColumn(o.runID, "printf('%.1f', runTime)"), "1200.0");
  EXPECT_EQ(runColumn(o.runID, "printf('%.1f', stoppedTime)"), "603600.0");
}

TEST_F(ImportTest, ALaunchRemovesWhatAnInterruptedImportLeft) {
  // A run still without its route that never became an import, and the Inbox copies.
  const std::int32_t orphan = Run::
      addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
          -2, Activity::selectedActivityID(), ns::Clock::now(), 0, 0, 0, 0, 0, 0, 70, false, 0, false, false);
  // Route 0 and not -2: this is an ordinary stored ride, which the cleaning up must leave alone.
  const std::int32_t kept = Run::
      addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
          0, Activity::selectedActivityID(), ns::Clock::now(), 60, 0, 100, 0, 0, 0, 70, false, 0, false, false);
  const std::string inbox = ns::FileManager::documentsDirectory() + "/Inbox";
  std::filesystem::create_directories(inbox);
  std::ofstream(inbox + "/left.gpx") << "x";
  std::ofstream(inbox + "/handed.gpx") << "y";
  // The argument names a file that must outlive the cleaning up. Everything else this test put in
  // the Inbox goes, and of the two runs only the one without its route.
  Import::deleteUnfinishedImports(inbox + "/handed.gpx");
  EXPECT_FALSE(Run::exists(orphan));
  EXPECT_TRUE(Run::exists(kept));
  EXPECT_FALSE(std::filesystem::exists(inbox + "/left.gpx"));
  EXPECT_TRUE(std::filesystem::exists(inbox + "/handed.gpx"));
}

// Counts pieces and not bytes: a two-byte letter repeated 30000 times is 30000 characters in 60000
// bytes. The memory is reserved once for the whole text.
std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ImportBoundedTextTest, CutsAtACharacterBoundary) {
  // `max` and `characters` count code points, and `characters` is the length of the whole text
  // before the cut: "abcdef" with a bound of 3 gives "abc" and 6. A cut that would split a
  // grapheme moves back to its beginning, so "nöl" written with a combining mark and a bound of 2
  // keeps just "n".
  struct Case {
    std::string text;
    std::size_t max;
    std::string kept;
    std::size_t characters;
  } cases[] = {
      {"", 0, "", 0},
      {"abc", 3, "abc", 3},
      {"abcdef", 3, "abc", 6},
      {"x", 0, "", 1},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9", 3},  // é é é
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a\xF0\x9F\x98\x80", 3},                         // a, a four-byte emoji, b
      {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC", 2},  // € €
      // A flag is two characters and one grapheme: kept whole or not at all.
      {"a\U0001F1EB\U0001F1F7", 2, "a", 3},
      {"a\U0001F1EB\U0001F1F7", 3, "a\U0001F1EB\U0001F1F7", 3},
      {"no\u0308l", 2, "n", 4},  // o with a combining diaeresis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ImportBounded b = ImportBoundedText(c.text, c.max);
    EXPECT_EQ(b.text, c.kept);
    EXPECT_EQ(b.characters, c.characters);
    // The flag says whether anything was dropped, so a text that exactly fills its bound does not
    // count as cut.
    EXPECT_EQ(b.cut, c.kept != c.text);
  }
}

// Names and notes from a file are held to their bounds, cut whole characters, and the import says so.
TEST_F(ImportTest, LongTextsFromAFileAreShortenedWithANote) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  const std::string plain = ns::FileManager::temporaryDirectory() + "long-name.gpx";
  // A name of 30000 characters against a bound of 1000 and a description of 150000 against 100000.
  // The name is made of two-byte letters, so a bound counted in bytes would keep half as many.
  std::ofstream(plain) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><metadata><name>" << repeated(e, 30000)
                       << "</name><desc>" << repeated("d", 150000)
                       << "</desc></metadata><trk><trkseg><trkpt lat=\"45\" lon=\"7\"><time>2010-05-01T10:00:00Z"
                          "</time></trkpt></trkseg></trk></gpx>";
  Outcome o = importPath(plain);
  ASSERT_FALSE(o.error) << *o.error;
  // The name waits in the dictionary for the route to be made at the confirmation, while the notes
  // are stored with the run at once. Both have to be held to their bounds.
  EXPECT_EQ(o.dict[kImportDictKeyCreateRouteName], repeated(e, 1000));
  EXPECT_EQ(Run::getNotesForRun(o.runID), repeated("d", 100000));
  EXPECT_EQ(o.shortened, (std::vector<std::string>{"shortened the route name from 30000 to 1000 characters",
                                                   "shortened the notes from 150000 to 100000 characters"}));
  Import::deleteImports();

  const std::string own = ns::FileManager::temporaryDirectory() + "long-own.gpx";
  // The same bounds for the texts of the own block. The activity name and the notes are one
  // character too long, the competitor's name far too long, and the initials have exactly 1000
  // characters. The initials and the short route name therefore must be kept whole and cause no
  // remark.
  std::ofstream(own) << "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns:tavix=\"http://example.org/x\">"
                        "<trk><trkseg><trkpt lat=\"45\" lon=\"7\"/></trkseg></trk><extensions>"
                        "<tavix:activityName>"
                     << repeated("a", 1001)
                     << "</tavix:activityName><tavix:activityTypeID>99</tavix:activityTypeID>"
                        "<tavix:activitySpeedBased>1</tavix:activitySpeedBased><tavix:notes>"
                     << repeated(e, 100001) << "</tavix:notes><tavix:competitorName>" << repeated("c", 5000)
                     << "</tavix:competitorName><tavix:competitorInitials>" << repeated("i", 1000)
                     << "</tavix:competitorInitials><tavix:routeName>Short</tavix:routeName></extensions></gpx>";
  o = importPath(own);
  ASSERT_FALSE(o.error) << *o.error;
  EXPECT_EQ(o.dict[kImportDictKeyCreateActivityName], repeated("a", 1000));
  EXPECT_EQ(o.dict[kImportDictKeyCreateCompetitorName], repeated("c", 1000));
  EXPECT_EQ(o.dict[kImportDictKeyCreateCompetitorInitials], repeated("i", 1000));
  EXPECT_EQ(o.dict[kImportDictKeyCreateRouteName], "Short");
  EXPECT_EQ(Run::getNotesForRun(o.runID), repeated(e, 100000));
  EXPECT_EQ(o.shortened, (std::vector<std::string>{"shortened the activity name from 1001 to 1000 characters",
                                                   "shortened the notes from 100001 to 100000 characters",
                                                   "shortened the competitor's name from 5000 to 1000 characters"}));
  Import::deleteImports();

  // Flags after a letter: the bound falls in the 500th flag, which is left out whole.
  const std::string flags = ns::FileManager::temporaryDirectory() + "flags.gpx";
  // One letter and 600 flags of two code points each make 1201 characters.
  std::ofstream(flags) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><name>a"
                       << repeated("\U0001F1EB\U0001F1F7", 600)
                       << "</name><trkseg><trkpt lat=\"45\" lon=\"7\"/></trkseg></trk></gpx>";
  o = importPath(flags);
  ASSERT_FALSE(o.error) << *o.error;
  // The letter and 499 flags come to 1 + 998 = 999 characters; the next flag would end at 1001.
  // The remark names the 999 that were really kept and not the bound of 1000.
  EXPECT_EQ(o.dict[kImportDictKeyCreateRouteName], "a" + repeated("\U0001F1EB\U0001F1F7", 499));
  EXPECT_EQ(o.shortened, std::vector<std::string>{"shortened the route name from 1201 to 999 characters"});
}

TEST_F(ImportTest, OwnBlockOddLinesAreSkipped) {
  Outcome o = importPath(kFixtures + "own-block-odd-lines.gpx");
  ASSERT_GT(o.runID, 0) << o.error.value_or("");
  // Blank and short lines are skipped, missing fields read as 0, "nan" reads as 0.
  EXPECT_EQ(states(o.runID), "0:1 120:2");
  // A damaged row is kept with zeros in the fields that could not be read, as in the second row
  // with its longitude 0.0, so the points keep their number and order.
  EXPECT_EQ(rows(ns::format("SELECT printf('%%.0f,%%.4f,%%.1f,%%.1f,%%.1f', timeOffset, latitude, longitude, "
                            "distanceDelta, speed) FROM coordinate WHERE runID=%d ORDER BY sequenceID",
                            o.runID)),
            (std::vector<std::string>{"0,45.0000,7.0,0.0,0.0", "60,45.0020,0.0,0.0,0.0", "120,45.0045,7.0,250.0,0.0"}));
  // Not the -2 that a track without the block gets: this ride comes in with its route already
  // settled.
  EXPECT_EQ(runColumn(o.runID, "routeID"), "0");
  EXPECT_EQ(runColumn(o.runID, "printf('%.1f', runTime)"), "120.0");
  EXPECT_EQ(runColumn(o.runID, "startTime"), "2010-05-01 10:00:00.000");
  EXPECT_EQ(runColumn(o.runID, "startTimeZone"), "Europe/Zurich");
}

// The own block rebuilds the ride as it was stored: a start it cannot take is said, never replaced by the
// time of the import.
TEST_F(ImportTest, AnOwnBlockWhoseStartCannotBeTakenIsRefused) {
  // Every case leaves the track beside the block complete, with a readable time of its own. A
  // refusal therefore shows that the import does not quietly fall back to the track. "2011-02-29"
  // has the right form but names no day, since 2011 is no leap year.
  struct Case {
    const char* what;
    const char* start;  // the elements, as written
    // The part of the error that must appear. It quotes the start or the zone when there is one to
    // quote, and says that there is no start time when either of the two elements is missing.
    const char* said;
  };
  const Case cases[] = {
      {"a start in another form",
       "<tavix:startTime>2004-08-12T11:30:24.251Z</tavix:startTime>"
       "<tavix:startTimeZone>UTC</tavix:startTimeZone>",
       "the start time \"2004-08-12T11:30:24.251Z\""},
      {"no moment",
       "<tavix:startTime>2011-02-29 08:00:00.000</tavix:startTime>"
       "<tavix:startTimeZone>UTC</tavix:startTimeZone>",
       "the start time \"2011-02-29 08:00:00.000\""},
      {"an empty start", "<tavix:startTime></tavix:startTime><tavix:startTimeZone>UTC</tavix:startTimeZone>",
       "the start time \"\""},
      {"an unknown zone",
       "<tavix:startTime>2010-05-01 10:00:00.000</tavix:startTime>"
       "<tavix:startTimeZone>Mars/Olympus</tavix:startTimeZone>",
       "the start's time zone \"Mars/Olympus\""},
      {"no zone", "<tavix:startTime>2010-05-01 10:00:00.000</tavix:startTime>", "no start time"},
      {"no start", "<tavix:startTimeZone>UTC</tavix:startTimeZone>", "no start time"},
      {"neither", "", "no start time"},
  };
  // Counted beforehand and compared after each case, so that a run stored by a refused import is
  // noticed.
  const std::int64_t runsBefore = queryInt64("SELECT COUNT(*) FROM run");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = ns::FileManager::temporaryDirectory() + "start.gpx";
    std::ofstream(path)
        << "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns:tavix=\"http://example.org/xmlschemas/1\">"
           "<trk><trkseg><trkpt lat=\"45\" lon=\"7\"><time>2010-05-01T10:00:00Z</time></trkpt>"
           "</trkseg></trk><extensions><tavix:routeID>0</tavix:routeID>"
        << c.start
        << "<tavix:runTime>60</tavix:runTime><tavix:runStateTable>\n0.000,1\n60.000,2\n"
           "</tavix:runStateTable><tavix:coordinateTable>\n0.000,45.0,7.0,0.0,0.0\n"
           "</tavix:coordinateTable></extensions></gpx>";
    const Outcome o = importPath(path);
    EXPECT_EQ(o.runID, -1);
    ASSERT_TRUE(o.error);
    EXPECT_NE(o.error->find(c.said), std::string::npos) << *o.error;
    EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM run"), runsBefore) << "nothing stored";
  }
}

// A ride exported with its own block and imported again starts when it started, to the millisecond, in any
// year; so does a ride made from a GPX track whose first time carries milliseconds.
TEST_F(ImportTest, StartTimesComeBackToTheMillisecond) {
  // Stores the ride that is exported below; it is run 1 throughout this test. Only its start time
  // is changed from one moment to the next.
  addRideWithStop();
  setRunColumn(1, "startTimeZone='America/Denver', pathOnly=0");
  const std::vector<std::string> moments = storedMoments(42);
  for (std::size_t i = 0; i < moments.size(); ++i) {
    const std::string& moment = moments[i];
    SCOPED_TRACE(moment);
    setRunColumn(1, "startTime='" + moment + "'");
    // KML for every fourth, which costs as much again.
    for (const char* format : {"gpx", "kml"}) {
      if (std::string(format) == "kml" && i % 4 != 0) continue;
      std::optional<ns::Data> bytes;
      // The writers return something empty when they cannot be made. `bytes` then stays empty too,
      // and the ASSERT below names the format that failed.
      if (std::string(format) == "gpx") {
        if (auto w = RunGPX::initWithRunID_includeTavixXML(1, true)) bytes = w->data();
      } else if (auto w = RunKML::initWithRunID_includeTavixXML(1, true)) {
        bytes = w->data();
      }
      ASSERT_TRUE(bytes) << format;
      const std::string path = ns::FileManager::temporaryDirectory() + "again." + format;
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      const Outcome o = importPath(path);
      // Greater than 1, because run 1 is the source and is still stored. Comparing run 1 with
      // itself would prove nothing.
      ASSERT_GT(o.runID, 1) << format << ": " << o.error.value_or("");
      EXPECT_EQ(runColumn(o.runID, "startTime"), moment) << format;
      EXPECT_EQ(runColumn(o.runID, "startTimeZone"), "America/Denver") << format;
      Import::deleteImports();
    }
    const std::string path = ns::FileManager::temporaryDirectory() + "track.gpx";
    // The same moment as the first time of a plain track, with a second point 60 s later. The
    // second time is worked out in milliseconds and turned back into text, so it is right across
    // the end of a day or a year too.
    std::ofstream(path) << "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"45\" lon=\"7\"><time>"
                        << isoMoment(moment) << "</time></trkpt><trkpt lat=\"45.001\" lon=\"7\"><time>"
                        << isoMoment(momentText(momentMilliseconds(moment) + 60000)) << "</time></trkpt>"
                        << "</trkseg></trk></gpx>";
    const Outcome o = importPath(path);
    ASSERT_GT(o.runID, 1) << o.error.value_or("");
    EXPECT_EQ(runColumn(o.runID, "startTime"), moment) << "from the track";
    // With both points written to the millisecond, the run time comes out as exactly one minute; a
    // start rounded to the second would show here.
    EXPECT_EQ(runColumn(o.runID, "printf('%.3f', runTime)"), "60.000");
    Import::deleteImports();
  }
}

TEST_F(ImportTest, RoundTripWithTheOwnBlockCopiesTheRide) {
  addRideWithStop();
  // Values that are easily lost on the way: "]]>" ends a CDATA section and may not stand plainly
  // in XML text, and the numbers have decimals that a rounding to whole units would drop.
  setRunColumn(1,
               "notes='a ]]> b', calories=123.456, ascent=12.3, descent=4.5, startTimeZone='Europe/Berlin', "
               "pathOnly=0");
  const char* formats[] = {"gpx", "kml"};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    std::optional<ns::Data> bytes;
    if (std::string(format) == "gpx") {
      if (auto w = RunGPX::initWithRunID_includeTavixXML(1, true)) bytes = w->data();
    } else if (auto w = RunKML::initWithRunID_includeTavixXML(1, true)) {
      bytes = w->data();
    }
    ASSERT_TRUE(bytes);
    const std::string path = ns::FileManager::temporaryDirectory() + "export." + format;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    Outcome o = importPath(path);
    ASSERT_GT(o.runID, 1) << o.error.value_or("");
    // The imported run is compared with run 1 column by column, each to the decimals printed. The
    // start, its zone and the notes must match exactly.
    for (const char* column : {"printf('%.3f', runTime)", "printf('%.3f', stoppedTime)", "printf('%.1f', distance)",
                               "printf('%.1f', ascent)", "printf('%.1f', descent)", "printf('%.3f', calories)",
                               "startTime", "startTimeZone", "notes", "pathOnly", "stopDetection"})
      EXPECT_EQ(runColumn(o.runID, column), runColumn(1, column)) << column;
    // The query is itself the format string and takes the runID, which is why its other percent
    // signs are doubled. The same text is used for both runs, so the comparison cannot drift
    // apart.
    auto table = [](const char* sql, std::int32_t runID) { return rows(ns::format(sql, runID)); };
    // Four queries. The two literals in parentheses are one query split over two lines, not two
    // entries of the array.
    const char* sqls[] = {
        "SELECT printf('%%.3f,%%d', timeOffset, runState) FROM runState WHERE runID=%d ORDER BY timeOffset",
        "SELECT printf('%%.3f,%%d', timeOffset, action) FROM stopDetection WHERE runID=%d ORDER BY sequenceID",
        ("SELECT printf('%%.3f,%%.7f,%%.7f,%%.1f', timeOffset, latitude, longitude, distanceDelta) FROM coordinate "
         "WHERE runID=%d ORDER BY sequenceID"),
        "SELECT printf('%%.3f,%%.1f', timeOffset, altitude) FROM altitude WHERE runID=%d ORDER BY sequenceID"};
    for (const char* sql : sqls) EXPECT_EQ(table(sql, o.runID), table(sql, 1)) << sql;
    // Removes the copy and leaves run 1, which carries no import flag, for the next format.
    Import::deleteImports();
  }
}

TEST_F(ImportTest, RoundTripWithoutTheBlockRebuildsStretches) {
  addRideWithStop();
  // The false leaves the own block out, so the import has nothing but the track's points, heights
  // and times to rebuild the ride from.
  auto w = RunGPX::initWithRunID_includeTavixXML(1, false);
  ASSERT_TRUE(w);
  const std::string path = ns::FileManager::temporaryDirectory() + "plain.gpx";
  auto bytes = w->data();
  ASSERT_TRUE(bytes);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The exported text is also read by the tests' own parser, so the expected values come from the
  // file and not from the importer being tested.
  XMLDocument doc = parseXML(std::string(bytes->begin(), bytes->end()));
  Outcome o = importPath(path);
  ASSERT_GT(o.runID, 1) << o.error.value_or("");
  // Every track point, to 1e-7 degrees and 0.1 m, in order.
  std::vector<std::string> points, elevations;
  // The attributes are printed again with seven decimals, so that a different way of writing the
  // same number is no difference.
  for (const XMLElement* pt : doc.all("trkpt"))
    points.push_back(ns::format("%.7f,%.7f", std::stod(pt->attributes.at("lat")), std::stod(pt->attributes.at("lon"))));
  for (const XMLElement* e : doc.all("ele")) elevations.push_back(ns::format("%.1f", std::stod(e->text)));
  EXPECT_EQ(rows(ns::format("SELECT printf('%%.7f,%%.7f', latitude, longitude) FROM coordinate WHERE runID=%d ORDER "
                            "BY sequenceID",
                            o.runID)),
            points);
  EXPECT_EQ(
      rows(ns::format("SELECT printf('%%.1f', altitude) FROM altitude WHERE runID=%d ORDER BY sequenceID", o.runID)),
      elevations);
  // The two moving stretches (0-300 s, 420-600 s) and the gap between them.
  EXPECT_EQ(doc.all("trkseg").size(), 2u);
  // The two stretches make 300 + 180 = 480 s of run time and the gap from 300 to 420 s makes 120 s
  // of stopped time. Both are found again from the segments alone.
  EXPECT_EQ(runColumn(o.runID, "printf('%.1f/%.1f', runTime, stoppedTime)"), "480.0/120.0");
  EXPECT_EQ(states(o.runID), "0:1 300:2 420:1 600:2");
  EXPECT_EQ(runColumn(o.runID, "startTime"), runColumn(1, "startTime"));
}

// A ride imported from a track whose points share seconds, or with a segment of one point, goes out to GPX
// and comes back with the same points, heights, times, stretches, distance and climb.
TEST_F(ImportTest, PlainRoundTripKeepsPointsSharingASecondAndOnePointSegments) {
  // Seconds from the start of the ride, metres north of 45° and the height in metres.
  struct Point {
    double seconds, metres, elevation;
  };
  using Segment = std::vector<Point>;
  // `count` points, `perSecond` of them stamped with each whole second from `from`, 2.5 m apart; heights
  // jump 4 m up and back between points of one second, so a point given its neighbour's height shows.
  auto points = [](double from, double metres, int count, int perSecond) {
    Segment out;
    // The whole-number division makes points share a second: with two per second the offsets run
    // 0, 0, 1, 1, 2 and so on, while every point still lies 2.5 m beyond the last.
    for (int j = 0; j < count; ++j)
      out.push_back({from + j / perSecond, metres + 2.5 * j, 100.0 + 0.1 * j + (j % 2 ? 4.0 : 0.0)});
    return out;
  };
  // The segments of a case must follow each other in time, since a track out of order is refused.
  // In the third case they cover 0 to 59 s, the single point at 100 s, and 200 to 259 s.
  struct Case {
    const char* what;
    std::vector<Segment> segments;
  } cases[] = {
      {"pairs sharing a second", {points(0, 0, 200, 2)}},
      {"10 Hz in whole seconds", {points(0, 0, 300, 10)}},
      {"a one-point segment between two", {points(0, 0, 60, 1), {{100, 300, 130}}, points(200, 400, 60, 1)}},
      {"one-point segments first and last", {{{0, 0, 90}}, points(60, 100, 40, 2), {{200, 300, 95}}}},
  };
  auto gpxOf = [](const std::vector<Segment>& segments) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
        "<trk><name>Shared seconds</name>\n";
    const ns::Date start = ns::Date::dateWithTimeIntervalSince1970(1272708000);  // 2010-05-01 10:00 UTC
    for (const Segment& segment : segments) {
      text += "<trkseg>\n";
      for (const Point& p : segment) {
        // One degree of latitude on a sphere of radius 6371000 m is 6371000 * π / 180 = 111194.93
        // m. Seven decimals of a degree are about a centimetre, fine enough for steps of 2.5 m.
        text += ns::format("<trkpt lat=\"%.7f\" lon=\"7.0000000\"><ele>%.1f</ele><time>%@</time></trkpt>\n",
                           45.0 + p.metres / 111194.93, p.elevation,
                           GPXTimeStringFromDate(start.dateByAddingTimeInterval(p.seconds)));
      }
      text += "</trkseg>\n";
    }
    return text + "</trk></gpx>\n";
  };
  // The first query must stay the one on the coordinates, because it is also used to count the
  // points.
  const char* rowSqls[] = {
      ("SELECT printf('%%.3f,%%.7f,%%.7f', timeOffset, latitude, longitude) FROM coordinate WHERE runID=%d ORDER BY "
       "sequenceID"),
      "SELECT printf('%%.3f,%%.1f', timeOffset, altitude) FROM altitude WHERE runID=%d ORDER BY sequenceID",
      "SELECT printf('%%.3f,%%d', timeOffset, runState) FROM runState WHERE runID=%d ORDER BY timeOffset",
      "SELECT printf('%%.3f,%%d', timeOffset, action) FROM stopDetection WHERE runID=%d ORDER BY sequenceID"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t count = 0;
    for (const Segment& segment : c.segments) count += segment.size();
    const std::string source = ns::FileManager::temporaryDirectory() + "source.gpx";
    std::ofstream(source, std::ios::binary) << gpxOf(c.segments);
    Outcome first = importPath(source);
    ASSERT_GT(first.runID, 0) << first.error.value_or("");
    // One stored row for every point in the file, so none was merged with a neighbour of the same
    // second. Without this check the round trip could agree on two runs that had both lost points.
    ASSERT_EQ(rows(ns::format(rowSqls[0], first.runID)).size(), count);

    auto w = RunGPX::initWithRunID_includeTavixXML(first.runID, false);
    ASSERT_TRUE(w);
    const std::string exported = ns::FileManager::temporaryDirectory() + "exported.gpx";
    std::ofstream(exported, std::ios::binary) << textOf(w->data());
    // A segment of one point must be written as a segment too, or the stretch it stands for would
    // be gone after the second import.
    EXPECT_EQ(parseXML(textOf(w->data())).all("trkseg").size(), c.segments.size());
    Outcome back = importPath(exported);
    // Both runs stay stored until the end of the case, because the second is compared with the
    // first.
    ASSERT_GT(back.runID, first.runID) << back.error.value_or("");
    for (const char* sql : rowSqls)
      EXPECT_EQ(rows(ns::format(sql, back.runID)), rows(ns::format(sql, first.runID))) << sql;
    const char* totals = "printf('%.3f %.3f %.1f %.1f %.1f', runTime, stoppedTime, distance, ascent, descent)";
    EXPECT_EQ(runColumn(back.runID, totals), runColumn(first.runID, totals));
    Import::deleteImports();
  }
}

// A point whose time is missing, unreadable or a leap second keeps its place in the ride: a time between the
// timed points around it (in proportion to the way along them), or, with none on one side in its segment,
// left out with a note; every time unreadable makes a path. The GPX, KML and CSV exports then hold the
// points in the file's order, and GPX and KML read back give the distance stored.
TEST_F(ImportTest, APointWithoutAReadableTimeKeepsItsPlace) {
  // Every point lies on one meridian, so the way between two points is simply the difference of
  // their `north` values.
  struct Point {
    double north;      // metres north of the first point
    const char* time;  // the <time> text; nullptr: none
  };
  using Segment = std::vector<Point>;
  // A case gives the segments as written and what must be stored of them. A point left out is
  // missing from `stored`, and `notes` holds the complete list of remarks, so an unexpected one
  // fails as well.
  struct Case {
    const char* what;
    std::vector<Segment> segments;
    std::vector<std::string> stored;  // "offset@north" of the stored points, in order
    std::vector<std::string> notes;
    bool pathOnly = false;
  };
  const std::string placedOne = "gave 1 point without a readable time its time from the timed points around it";
  // In the uneven case 40 s pass over 100 m, so the points at 10, 20 and 70 m get 4, 8 and 28 s.
  // Where all points lie on one spot there is no way to measure, and the two between 0 and 30 s
  // are spread evenly at 10 and 20 s. The leap second and the half second after it are both read
  // as the second that follows, so three points share the offset 2.
  const Case cases[] = {
      {"a leap second and a fix within it",
       {{{0, "2016-12-31T23:59:58Z"},
         {10, "2016-12-31T23:59:59Z"},
         {20, "2016-12-31T23:59:60Z"},
         {30, "2016-12-31T23:59:60.5Z"},
         {40, "2017-01-01T00:00:00Z"},
         {50, "2017-01-01T00:00:01Z"}}},
       {"0.000@0", "1.000@10", "2.000@20", "2.000@30", "2.000@40", "3.000@50"},
       {}},
      {"one point without a time",
       {{{0, "2010-05-01T10:00:00Z"}, {100, "2010-05-01T10:00:10Z"}, {200, nullptr}, {300, "2010-05-01T10:00:30Z"}}},
       {"0.000@0", "10.000@100", "20.000@200", "30.000@300"},
       {placedOne}},
      {"a time that cannot be read",
       {{{0, "2010-05-01T10:00:00Z"},
         {100, "2010-05-01T10:00:10Z"},
         {200, "yesterday"},
         {300, "2010-05-01T10:00:30Z"}}},
       {"0.000@0", "10.000@100", "20.000@200", "30.000@300"},
       {placedOne}},
      {"three in a row, unevenly apart",
       {{{0, "2010-05-01T10:00:00Z"},
         {10, nullptr},
         {20, ""},
         {70, "2010-05-01T10:00:60+01:00"},
         {100, "2010-05-01T10:00:40Z"}}},
       {"0.000@0", "4.000@10", "8.000@20", "28.000@70", "40.000@100"},
       {"gave 3 points without a readable time their times from the timed points around them"}},
      {"on one spot between two times",
       {{{0, "2010-05-01T10:00:00Z"},
         {0, nullptr},
         {0, nullptr},
         {0, "2010-05-01T10:00:30Z"},
         {30, "2010-05-01T10:00:40Z"}}},
       {"0.000@0", "10.000@0", "20.000@0", "30.000@0", "40.000@30"},
       {"gave 2 points without a readable time their times from the timed points around them"}},
      {"the first and the last",
       {{{0, nullptr}, {100, "2010-05-01T10:00:10Z"}, {200, "2010-05-01T10:00:20Z"}, {300, "not a time"}}},
       {"0.000@100", "10.000@200"},
       {"left out 2 points without a readable time and with no timed point on one side of them in their segment"}},
      {"the end of a segment and the start of the next",
       {{{0, "2010-05-01T10:00:00Z"}, {100, "2010-05-01T10:00:10Z"}, {150, nullptr}},
        {{400, nullptr}, {500, "2010-05-01T10:01:00Z"}, {600, "2010-05-01T10:01:10Z"}}},
       {"0.000@0", "10.000@100", "60.000@500", "70.000@600"},
       {"left out 2 points without a readable time and with no timed point on one side of them in their segment"}},
      {"a time only in another segment",
       {{{0, nullptr}, {100, nullptr}}, {{400, "2010-05-01T10:01:00Z"}, {500, "2010-05-01T10:01:10Z"}}},
       {"0.000@400", "10.000@500"},
       {"left out 2 points without a readable time and with no timed point on one side of them in their segment"}},
      {"no time can be read",
       {{{0, "yesterday"}, {100, "2010-05-01T10:00:61Z"}, {200, nullptr}}},
       {"0.000@0", "0.000@100", "0.000@200"},
       {},
       true},
  };
  // Degrees of latitude for one metre on a sphere of radius 6371000 m, about 0.000009. It turns
  // metres into latitudes when the file is written and back again when stored points are read.
  const double degreesPerMetre = 180.0 / M_PI / 6371000.0;
  auto gpxOf = [&](const std::vector<Segment>& segments) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
        "<trk><name>Untimed</name>\n";
    for (const Segment& segment : segments) {
      text += "<trkseg>\n";
      // A null time leaves the element out, while an empty string writes an empty element. Both
      // are points without a readable time, but they reach the importer differently. Nine decimals
      // keep the position to about a tenth of a millimetre.
      for (const Point& p : segment)
        text +=
            ns::format("<trkpt lat=\"%.9f\" lon=\"7.0\"><ele>100</ele>%@</trkpt>\n", 45.0 + p.north * degreesPerMetre,
                       p.time ? ns::format("<time>%s</time>", p.time) : std::string());
      text += "</trkseg>\n";
    }
    return text + "</trk></gpx>\n";
  };
  auto storedOf = [&](std::int32_t runID) {
    std::vector<std::string> out;
    SQLStatement q("SELECT timeOffset, latitude FROM coordinate WHERE runID=? ORDER BY sequenceID");
    q.bindInt(runID);
    while (q.step() == 100) {
      // Each read moves on to the next column, so the offset is taken into a variable first. As
      // two arguments of one call the reads could happen in either order and swap the values.
      const double offset = q.columnDouble();
      out.push_back(ns::format("%.3f@%.0f", offset, (q.columnDouble() - 45.0) / degreesPerMetre));
    }
    return out;
  };
  const char* distance = "printf('%.1f', distance)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = ns::FileManager::temporaryDirectory() + "untimed.gpx";
    std::ofstream(source, std::ios::binary) << gpxOf(c.segments);
    Outcome o = importPath(source);
    ASSERT_GT(o.runID, 0) << o.error.value_or("");
    EXPECT_EQ(storedOf(o.runID), c.stored);
    EXPECT_EQ(o.shortened, c.notes);
    EXPECT_EQ(runColumn(o.runID, "pathOnly"), c.pathOnly ? "1" : "0");
    // Each point was written with a height of 100 m, so the sum tells how many have one: six
    // points stored must give 600.0. A height kept for a point that was left out would raise it.
    EXPECT_EQ(runColumn(o.runID, "printf('%.1f', (SELECT SUM(altitude) FROM altitude WHERE runID=run.runID))"),
              ns::format("%.1f", 100.0 * static_cast<double>(c.stored.size())))
        << "a height for each point kept";
    // The distance along the kept points, nothing across a gap between segments.
    double along = 0;
    // The point kept last in the present segment, or nothing. Resetting it for each segment is
    // what keeps the gaps out of the sum.
    std::optional<double> last;
    for (const Segment& segment : c.segments) {
      last.reset();
      for (const Point& p : segment) {
        // The "@" belongs to the comparison: without it the point at 0 m would also match
        // "0.000@100". Points of one case that share a position must all be kept or all be left
        // out, as they cannot be told apart here.
        const std::string at = ns::format("@%.0f", p.north);
        bool kept = false;
        for (const std::string& s : c.stored) kept = kept || s.ends_with(at);
        if (!kept) continue;
        if (last) along += std::fabs(p.north - *last);
        last = p.north;
      }
    }
    EXPECT_NEAR(std::stod(runColumn(o.runID, "distance")), along, 0.01);

    // Out and back in: the exports hold the points in the stored order.
    auto csv = RunCSV::initWithRunID(o.runID);
    ASSERT_TRUE(csv);
    // The first line is the header, so stored point i stands in row i + 1. Field 5 is the
    // latitude, which is turned back into metres and compared with the part of the expected text
    // from the "@" on.
    const auto csvLines = csvRows(textOf(csv->data()), ',');
    ASSERT_EQ(csvLines.size(), c.stored.size() + 1);
    for (std::size_t i = 0; i < c.stored.size(); ++i)
      EXPECT_EQ(ns::format("@%.0f", (std::stod(csvLines[i + 1][5]) - 45.0) / degreesPerMetre),
                c.stored[i].substr(c.stored[i].find('@')))
          << "CSV row " << i + 1;
    auto gpx = RunGPX::initWithRunID_includeTavixXML(o.runID, false);
    auto kml = RunKML::initWithRunID_includeTavixXML(o.runID, false);
    ASSERT_TRUE(gpx && kml);
    for (const auto& [name, text] :
         {std::pair<std::string, std::string>{"back.gpx", textOf(gpx->data())}, {"back.kml", textOf(kml->data())}}) {
      SCOPED_TRACE(name);
      const std::string file = ns::FileManager::temporaryDirectory() + name;
      std::ofstream(file, std::ios::binary) << text;
      Outcome back = importPath(file);
      ASSERT_GT(back.runID, o.runID) << back.error.value_or("");
      // The offsets are compared for the GPX copy alone, since the path in the KML file gives
      // positions and heights but no times.
      if (name == "back.gpx") {
        EXPECT_EQ(storedOf(back.runID), c.stored);
      }
      // A KML path bridges the gap between segments: the stretches' own distance is the GPX copy's to keep.
      if (name == "back.gpx" || c.segments.size() == 1 || c.stored.size() == 2) {
        EXPECT_EQ(runColumn(back.runID, distance), runColumn(o.runID, distance));
      }
      // The export holds the times the points were given, so the second import has nothing left to
      // remark on. The message reads the first remark only when the check fails, and then there is
      // one.
      EXPECT_TRUE(back.shortened.empty()) << back.shortened.front();
    }
    Import::deleteImports();
  }
}

// A path without times goes out whole in every format: GPX one segment without times, KML its line, CSV a
// row per point; GPX and KML come back in as the same path.
TEST_F(ImportTest, APathGoesOutWholeAndComesBackTheSame) {
  Outcome path = importPath(kFixtures + "no-times.gpx");
  ASSERT_GT(path.runID, 0) << path.error.value_or("");
  auto pointsOf = [](std::int32_t runID) {
    return rows(
        ns::format("SELECT printf('%%.7f,%%.7f', latitude, longitude) FROM coordinate WHERE runID=%d ORDER "
                   "BY sequenceID",
                   runID));
  };
  auto altitudesOf = [](std::int32_t runID) {
    return rows(ns::format("SELECT printf('%%.1f', altitude) FROM altitude WHERE runID=%d ORDER BY sequenceID", runID));
  };
  const std::vector<std::string> points = pointsOf(path.runID);
  // Makes sure there is a path to compare. Two empty lists would also be equal further down.
  ASSERT_EQ(points.size(), 5u);

  auto gpx = RunGPX::initWithRunID_includeTavixXML(path.runID, false);
  ASSERT_TRUE(gpx);
  const std::string gpxText = textOf(gpx->data());
  XMLDocument doc = parseXML(gpxText);
  EXPECT_EQ(doc.all("trkseg").size(), 1u) << gpxText;
  EXPECT_EQ(doc.all("trkpt").size(), 5u);
  EXPECT_EQ(doc.all("time").size(), 1u) << "the metadata's time of writing alone";
  auto kml = RunKML::initWithRunID_includeTavixXML(path.runID, false);
  ASSERT_TRUE(kml);
  const std::string kmlText = textOf(kml->data());
  // Longitude, latitude and height, in the order KML wants them, with one tuple to a line.
  EXPECT_NE(kmlText.find("<coordinates>\n7.0000000,45.0000000,100.0\n7.0000000,45.0010000,102.0\n"), std::string::npos)
      << kmlText;
  auto csv = RunCSV::initWithRunID(path.runID);
  ASSERT_TRUE(csv);
  auto csvLines = csvRows(textOf(csv->data()), ',');
  // Six lines for five points, so csvLines[5] is the last point. It lies at 45.004° with a height
  // of 108 m, after four steps of 0.001° and 2 m from 45° and 100 m.
  ASSERT_EQ(csvLines.size(), 6u) << "a header and a row per point";
  EXPECT_EQ(csvLines[5][5] + "," + csvLines[5][6], "45.0040000,7.0000000");
  EXPECT_EQ(csvLines[5][7], "108") << "the altitude along the path";
  EXPECT_EQ(csvLines[5][1], "") << "a path has no times";

  for (const auto& [name, text] : {std::pair<std::string, std::string>{"path.gpx", gpxText}, {"path.kml", kmlText}}) {
    SCOPED_TRACE(name);
    const std::string file = ns::FileManager::temporaryDirectory() + name;
    std::ofstream(file, std::ios::binary) << text;
    Outcome back = importPath(file);
    ASSERT_GT(back.runID, 0) << back.error.value_or("");
    EXPECT_EQ(pointsOf(back.runID), points);
    EXPECT_EQ(runColumn(back.runID, "pathOnly"), "1");
    EXPECT_EQ(runColumn(back.runID, "printf('%.1f', distance)"), runColumn(path.runID, "printf('%.1f', distance)"));
    // The heights are checked on the GPX copy; for the KML copy the positions, the path flag and
    // the distance are compared.
    if (name == "path.gpx") {
      EXPECT_EQ(altitudesOf(back.runID), altitudesOf(path.runID));
    }
  }
}

// The confirmation screen on real imports: the path switch, the defaults it
// shows and what Import creates.
class ImportVCTest : public ImportTest {
 protected:
  // Alerts and windows belong to the one application object, so they are cleared before the
  // fixture below takes its own things down. Otherwise the next test could find this one's alert
  // on top.
  void TearDown() override {
    ui::Application::resetForTesting();
    ImportTest::TearDown();
  }
  // Imports a fixture and opens the confirmation screen on it. The screen is given no run and
  // finds the waiting import itself, so no other should be waiting. viewWillAppear is called by
  // hand because it presets what the screen offers. EXPECT is used because ASSERT cannot stand in
  // a function that returns a value.
  std::shared_ptr<ImportVC> screen(const std::string& fixture) {
    Outcome o = importPath(kFixtures + fixture);
    EXPECT_GT(o.runID, 0) << o.error.value_or("");
    auto vc = std::make_shared<ImportVC>();
    vc->viewWillAppear(false);
    return vc;
  }
  // The text of the alert on top, or "" when there is none, which lets a missing alert fail as an
  // ordinary mismatch.
  static std::string alertMessage() {
    auto* a = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
    return a ? a->message() : "";
  }
  // Presses the first button, and does nothing when no alert is shown.
  static void answerAlert() {
    if (auto* a = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert()))
      a->userClickedButtonAtIndex(0);
  }
  // The switch between run and path stands in the title of the navigation bar, with segment 0 for
  // a run and 1 for a path. The result is null if something else stands there, so the tests check
  // it first.
  static ui::SegmentedControl* control(ImportVC& vc) {
    return dynamic_cast<ui::SegmentedControl*>(vc.navigationItem()->titleView().get());
  }
};

TEST_F(ImportVCTest, PathWithoutTimesStaysAPath) {
  auto vc = screen("no-times.gpx");
  ui::SegmentedControl* c = control(*vc);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->selectedSegmentIndex(), 1);
  // Two rows in this section for a path, three for a timed ride; the row count is how the tests
  // see that the screen follows the switch.
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 1), 2);
  // The change is refused: an alert gives the reason, the control goes back to the path and the
  // stored flag stays as it was.
  c->userSelectSegment(0);
  EXPECT_EQ(alertMessage(), "The import does not contain time information, and so may only be a path.");
  EXPECT_EQ(c->selectedSegmentIndex(), 1);
  EXPECT_TRUE(Run::getPathOnlyForRun(vc->runID()));
}

// The Run/Path control is wider than the gap between Cancel and Settings in
// the bar; it is narrowed into the gap, so both buttons show whole.
TEST_F(ImportVCTest, RunOrPathControlStaysBetweenCancelAndSettings) {
  platform::Environment& env = platform::Environment::current();
  // The app name is process-wide. It is kept here and put back after the loop.
  const std::string edition = env.appName;
  for (const char* name : {"Pedaltrace", "Stridelo", "Amblewise"}) {
    SCOPED_TRACE(name);
    env.appName = name;
    auto vc = screen("two-segments.gpx");
    ui::Window window;
    window.makeKeyAndVisible();
    auto nav = std::make_shared<ui::NavigationController>(vc);
    window.setRootViewController(nav);
    ui::NavigationBar* bar = nav->navigationBar();
    // Laid out by hand, because the frames read below exist only after the bar has placed its
    // buttons and its title.
    bar->layoutSubviews();
    ui::SegmentedControl* c = control(*vc);
    ASSERT_TRUE(c && bar->leftButton() && bar->rightButton());
    const gfx::Rect cancel = bar->leftButton()->frame(), settings = bar->rightButton()->frame(), f = c->frame();
    EXPECT_GE(f.origin.x, cancel.origin.x + cancel.size.width) << f.origin.x;
    EXPECT_LE(f.origin.x + f.size.width, settings.origin.x) << f.origin.x + f.size.width;
    // A control squeezed to almost nothing would pass the two checks above, so it must keep a
    // width that can still be used.
    EXPECT_GT(f.size.width, 100);
    // Cancelling removes the waiting import, so that the next edition's screen finds its own.
    vc->cancel();
  }
  env.appName = edition;
}

TEST_F(ImportVCTest, TimedRideSwitchedToPathAndBack) {
  // Nothing is remembered from an earlier import, so the value checked at the end can only have
  // been left by this test.
  Import::setLastImportCompetitorID(-1);
  auto vc = screen("two-segments.gpx");
  ui::SegmentedControl* c = control(*vc);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->selectedSegmentIndex(), 0);
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 1), 3);
  c->userSelectSegment(1);
  // The switch writes to the stored run at once and does not wait for the confirmation.
  EXPECT_TRUE(Run::getPathOnlyForRun(vc->runID()));
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 1), 2);
  c->userSelectSegment(0);
  EXPECT_FALSE(Run::getPathOnlyForRun(vc->runID()));
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 1), 3);
  // Confirmed as a path: no competitor, and the last import's competitor stays as it was.
  c->userSelectSegment(1);
  // Taken before the confirmation, as the run is looked up by it afterwards.
  const std::int32_t runID = vc->runID();
  ASSERT_TRUE(vc->import());
  EXPECT_EQ(Run::getCompetitorIDForRun(runID), -1);
  EXPECT_EQ(Import::getLastImportCompetitorID(), -1);
  EXPECT_FALSE(Run::getImportForRun(runID));
  // The route the file named was made with every display flag on.
  EXPECT_EQ(one(ns::format("SELECT printf('%%s %%d%%d%%d%%d%%d %%.0f %%.0f', name, bmwEnabled, competitorsEnabled, "
                           "showMapIcons, showGraphsIcons, officialEnabled, officialDistance, officialTime) FROM "
                           "route WHERE routeID=%d",
                           Run::getRouteForRun(runID))),
            "Lake loop 11111 0 0");
}

TEST_F(ImportVCTest, OnlyMeStoredMakesTheDefaultCompetitor) {
  gImportCompetitorMe = false;
  Import::setLastImportCompetitorID(-1);
  // The test depends on this: with any other competitor stored, that one would be offered in place
  // of the new name.
  ASSERT_EQ(Competitor::competitors().size(), 1u);
  auto vc = screen("two-segments.gpx");
  // Only a proposal so far. The competitor of this name is created when the import is confirmed,
  // with empty initials, and is then remembered for the next import.
  EXPECT_EQ(vc->competitorText(), "Imported");
  const std::int32_t runID = vc->runID();
  ASSERT_TRUE(vc->import());
  auto competitor = Competitor::competitorWithCompetitorID(Run::getCompetitorIDForRun(runID));
  ASSERT_TRUE(competitor);
  EXPECT_EQ(competitor->name(), "Imported");
  EXPECT_EQ(competitor->initials(), "");
  EXPECT_EQ(Import::getLastImportCompetitorID(), competitor->competitorID());
}

TEST_F(ImportVCTest, FirstCompetitorAfterMeIsPreset) {
  gImportCompetitorMe = false;
  Import::setLastImportCompetitorID(-1);
  // Added out of name order on purpose, so that an order by name and an order by when they were
  // added lead to different competitors.
  const std::int32_t zoe = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Zoe", "Z", 1);
  const std::int32_t anna = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(2, "Anna", "A", 1);
  ASSERT_GT(zoe, 0);
  auto vc = screen("two-segments.gpx");
  const std::int32_t runID = vc->runID();
  const std::string preset = vc->competitorText();
  // In name order after me: Anna, though Zoe was added first.
  EXPECT_EQ(preset, "Anna");
  ASSERT_TRUE(vc->import());
  EXPECT_EQ(Run::getCompetitorIDForRun(runID), anna);
}

TEST_F(ImportVCTest, EmptyPathShowsItsSummary) {
  auto vc = screen("one-point.kml");  // one point: no distance
  ASSERT_GT(vc->runID(), 0);
  // The summary is the first cell. Its views are found by tag, and the one for the distance must
  // be missing altogether, not shown as zero.
  auto cell = vc->tableView_cellForRowAtIndexPath(vc->tableView().get(), ui::IndexPath{0, 0});
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->contentView()->viewWithTag(100));   // the start
  EXPECT_FALSE(cell->contentView()->viewWithTag(102));  // no distance to show
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 1), 2);
}

TEST_F(ImportVCTest, NoRouteNameAsksForARouteAndKeepsTheImport) {
  auto vc = screen("time-forms.gpx");  // no name anywhere
  const std::int32_t runID = vc->runID();
  EXPECT_EQ(vc->routeText(), "Unknown");
  // A refused confirmation returns false and leaves the run waiting, so the user can choose a
  // route and try again. Only cancelling removes it.
  EXPECT_FALSE(vc->import());
  EXPECT_EQ(alertMessage(), "Please choose a route for this import.");
  answerAlert();
  EXPECT_TRUE(Run::getImportForRun(runID));
  vc->cancel();
  EXPECT_FALSE(Run::exists(runID));
}

// A confirmation that made the route the file named and then stopped at a later check leaves the import
// waiting; when that import goes (Cancel, or the launch after the process ended), the route goes with it
// unless another ride uses it or it is not the one made for the file.
TEST_F(ImportVCTest, AnImportThatGoesTakesTheRouteMadeForIt) {
  gImportCompetitorMe = false;
  Import::setLastImportCompetitorID(-1);
  ASSERT_EQ(Competitor::competitors().size(), 1u);
  // What happens between the confirmation that stopped and the removal of the import: nothing,
  // another ride on the same route, or a different route chosen for the import.
  enum class Then { Nothing, AnotherRide, UserRoute };
  for (Then then : {Then::Nothing, Then::AnotherRide, Then::UserRoute}) {
    SCOPED_TRACE(static_cast<int>(then));
    Outcome o = importPath(kFixtures + "two-segments.gpx");
    ASSERT_GT(o.runID, 0);
    // Not shown, so no default competitor was offered: the confirmation stops at the competitor.
    auto vc = std::make_shared<ImportVC>();
    // The confirmation makes the route first and checks the competitor afterwards, which is why a
    // route exists although the call returns false.
    EXPECT_FALSE(vc->import());
    answerAlert();
    const std::int32_t made = Run::getRouteForRun(o.runID);
    ASSERT_GT(made, 0);
    EXPECT_EQ(Route::nameForRouteID(made), "Lake loop");
    std::int32_t routeID = made;
    if (then == Then::AnotherRide) {
      Run::
          addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
              made, Activity::selectedActivityID(), ns::Clock::now(), 60, 0, 100, 0, 0, 0, 70, false, 0, false, false);
    } else if (then == Then::UserRoute) {
      // The route made for the file is replaced by one that the import did not create. The removal
      // must go by which route was made for the file, not by which route the run has at the end.
      Route::deleteRouteID(made);
      routeID = Route::
          addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
              "Commute", true, true, true, true, true, 0, 0, false);
      Run::setRoute_forRun(routeID, o.runID);
    }
    Import::deleteImports();
    EXPECT_FALSE(Run::exists(o.runID));
    // The route is gone in the first case alone. In the other two it still has a use of its own
    // and must outlive the import.
    EXPECT_EQ(Route::nameForRouteID(routeID).has_value(), then != Then::Nothing);
    if (then != Then::Nothing) Route::deleteRouteID(routeID);  // with its ride
  }
}

TEST_F(ImportVCTest, SettingsSwitchesStoreAtOnce) {
  gImportCompetitorMe = false;
  gGPXImportUseLocalTimeZone = false;
  ImportSettingsVC settings;
  // Row 0 is the switch for filing rides under one's own name, row 1 the one for local time. The
  // change is reported with switchChanged by hand, in place of a tap.
  for (std::int32_t row : {0, 1}) {
    auto cell = settings.tableView_cellForRowAtIndexPath(settings.tableView().get(), ui::IndexPath{0, row});
    auto* control = dynamic_cast<ui::Switch*>(cell->accessoryView().get());
    ASSERT_TRUE(control);
    control->setOn(true);
    settings.switchChanged(control);
  }
  EXPECT_TRUE(gImportCompetitorMe);
  EXPECT_TRUE(gGPXImportUseLocalTimeZone);
  // The globals alone would be lost at the end of the program, so the settings row must hold both
  // values right after the switches changed, without a separate step to save them.
  EXPECT_EQ(one("SELECT printf('%d %d', importCompetitorMe, gpxImportUseLocalTimeZone) FROM settings WHERE key=1"),
            "1 1");
  // The time zone switch needs no line here, as the fixture's TearDown resets it.
  gImportCompetitorMe = false;
}

// The first switch names the rides it files by the edition's own word for them.
TEST_F(ImportVCTest, TheCompetitorSwitchSaysTheEditionsWord) {
  struct Case {
    const char* edition;
    const char* label;
  } cases[] = {{"Pedaltrace", "File imported rides under my own name"},
               {"Stridelo", "File imported runs under my own name"},
               {"Amblewise", "File imported walks under my own name"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    // A new screen for every edition, made after the name is set, so that its label is put
    // together under that name.
    ImportSettingsVC settings;
    auto cell = settings.tableView_cellForRowAtIndexPath(settings.tableView().get(), ui::IndexPath{0, 0});
    EXPECT_EQ(cell->textLabel()->text(), c.label);
  }
}

TEST(ImportLinkTest, OwnSchemesPerEdition) {
  struct Case {
    const char* link;
    // When set, links written for another edition are taken as well. Without it, the general
    // scheme and the running edition's own are the accepted ones.
    bool anyApp;
    bool accepted;
    const char* web;
  } cases[] = {
      {"tavix-import-file-https://example.org/a.gpx", false, true, "https://example.org/a.gpx"},
      {"tavix-import-file-http://example.org/a.gpx?x=1", false, true, "http://example.org/a.gpx?x=1"},
      {"tavix-pedaltrace-import-file-http://h/a.gpx", false, true, "http://h/a.gpx"},
      {"tavix-amblewise-import-file-http://h/a.gpx", false, false, ""},
      {"tavix-amblewise-import-file-https://h/a.gpx", true, true, "https://h/a.gpx"},
      {"tavix-import-file-http://h/a.gpx?u=http://other/b.gpx", false, false, ""},
      {"TAVIX-IMPORT-FILE-HTTP://h/a.gpx", false, false, ""},
      {"http://h/a.gpx", true, false, ""},
  };
  for (const Case& c : cases) {
    // Starts empty for each link, so the comparison below also shows that a refused link hands no
    // address back. The refused ones include a second address inside the first, a scheme in
    // capitals, and a plain web link, which stays refused even when any edition is allowed.
    std::string web;
    EXPECT_EQ(Import::isTavixImportURLString_anyApp_pNewURLString(c.link, c.anyApp, &web), c.accepted) << c.link;
    EXPECT_EQ(web, c.web) << c.link;
  }
}

TEST(ImportNumberTest, StrictCLocaleNumbers) {
  // Blanks around the number are dropped, and a sign and an exponent are allowed. The whole text
  // must be the number: the list below refuses trailing letters, a comma as the decimal mark,
  // hexadecimal, infinities, NaN and values too large for a double.
  EXPECT_EQ(ImportNumberFromString(" 12.5 "), 12.5);
  EXPECT_EQ(ImportNumberFromString("-3e2"), -300.0);
  EXPECT_EQ(ImportNumberFromString("+7"), 7.0);
  for (const char* bad : {"", "nan", "NaN", "inf", "-infinity", "0x10", "1,5", "1e999", "12abc", "--1", "."})
    EXPECT_FALSE(ImportNumberFromString(bad)) << bad;
  // A fraction is cut off, so 2.9 gives 2. A number beyond 32 bits gives 0 and is neither wrapped
  // round nor held at the largest value.
  EXPECT_EQ(ImportIntValue("2.9"), 2);
  EXPECT_EQ(ImportIntValue("99999999999"), 0);
  // CR LF counts as one line end, so no empty line appears between "a" and "b", and a CR or LF
  // alone ends a line too. Blanks around each line are removed.
  EXPECT_EQ(ImportTrimmedLines("a\r\nb\rc\n d "), (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
