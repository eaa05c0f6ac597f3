// The KML writer: split styles and points by distance, the route's official
// path, path-only runs, segment numbering, a live ride read from the Model,
// the run's own block on request, a coordinate series with no visible point,
// and the note that calls the ride by its activity's word.

#include <sys/stat.h>

#include <map>
#include <string>

#include "ExportTestSupport.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "platform/Environment.h"
#include "storage/LiveRun.h"
#include "storage/RunCoords.h"
#include "support/FakeServices.h"
#include "transfer/RunGPX.h"
#include "transfer/RunKML.h"
#include "transfer/UploadFile.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunKMLTest : public ExportTest {
 protected:
  static std::string kml(std::int32_t runID, bool tavix = false) {
    auto writer = RunKML::initWithRunID_includeTavixXML(runID, tavix);
    EXPECT_TRUE(writer);
    std::string text = writer ? textOf(writer->data()) : std::string();
    XMLDocument doc = parseXML(text);
    EXPECT_TRUE(doc.wellFormed) << doc.error << "\n" << text;
    return text;
  }
  static std::int32_t addRoute(const std::string& name) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, true, true, true, true, true, 0, 0, false);
  }
  // Placemark names of the folder with that name, in order, with their visibility.
  static std::vector<std::pair<std::string, std::string>> folder(const std::string& text, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> marks;
    XMLDocument doc = parseXML(text);
    bool inside = false;
    std::string pending;
    for (const XMLElement& e : doc.elements) {
      if (e.name == "Folder") inside = false;
      if (e.name == "name" && e.text == name) inside = true;
      if (!inside) continue;
      if (e.name == "name" && e.text != name) pending = e.text;
      if (e.name == "visibility") marks.emplace_back(pending, e.text);
    }
    return marks;
  }
  // A ride of `segments` stretches, each two points 100 m apart, with stops between.
  static void addSegmentedRide(std::int32_t runID, std::int32_t segments) {
    addRun(runID);
    std::int32_t seq = 0;
    for (std::int32_t s = 0; s < segments; ++s) {
      const double t = s * 100.0;
      addState(runID, t, 1);
      addState(runID, t + 50, 2);
      for (int k = 0; k < 2; ++k, ++seq) addCoord(runID, seq, t + k * 40, 45.0 + seq * 0.001, 7.0, seq ? 100 : 0, 2.5);
    }
  }
};

TEST_F(RunKMLTest, SplitsByWholeUnitsOfTheRunsDistance) {
  struct Case {
    std::int32_t points;  // 100 m apart
    std::size_t splits;
  } cases[] = {{10, 0}, {11, 0}, {24, 2}};  // 0.9, 1.0 and 2.3 km
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    addStraightRide(runID, c.points, 100);
    const std::string text = kml(runID);
    EXPECT_EQ(countOf(text, "<Style id=\"kilometer"), c.splits) << runID;
    auto splits = folder(text, "Splits");
    ASSERT_EQ(splits.size(), c.splits) << text;
    for (std::size_t i = 0; i < c.splits; ++i) {
      EXPECT_EQ(splits[i].first, ns::format("Kilometer %ld - 1:40 min/km", static_cast<long>(i + 1)));
      EXPECT_NE(text.find(ns::format("<styleUrl>#kilometer%ldIconStyle</styleUrl>", static_cast<long>(i + 1))),
                std::string::npos);
    }
    EXPECT_EQ(countOf(text, "officialPathStyle</styleUrl>"), 0u) << "no route, no route folder";
    ++runID;
  }
}

TEST_F(RunKMLTest, OfficialRunOfTheRouteIsDrawnWithDoubledFirstLocations) {
  std::int32_t route = addRoute("Loop");
  addRideWithStop();
  setRunColumn(1, "routeID=" + std::to_string(route) + ", official=1");
  Route::loadRoutes();
  const std::string text = kml(1);
  EXPECT_NE(text.find("<name><![CDATA[Route: Loop]]></name>"), std::string::npos) << text;
  // The route folder comes first; both its segments begin with a doubled point.
  std::size_t official = text.find("#officialPathStyle</styleUrl>");
  ASSERT_NE(official, std::string::npos);
  std::size_t runPath = text.find("#currentPathStyle</styleUrl>");
  ASSERT_NE(runPath, std::string::npos);
  std::vector<std::string> lines = splitLines(text.substr(0, runPath));
  std::size_t doubled = 0;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] == "<coordinates>" && lines[i + 1] == lines[i + 2]) ++doubled;
  }
  EXPECT_EQ(doubled, 2u) << text;
  lines = splitLines(text.substr(runPath));
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] == "<coordinates>") {
      EXPECT_NE(lines[i + 1], lines[i + 2]) << "the run's own path is not doubled";
    }
  }
  EXPECT_NE(text.find("7.0000000,45.0000000,100.0\n"), std::string::npos) << "altitude with each location";
}

TEST_F(RunKMLTest, PathOnlyRunHasPlainFinishAndSplits) {
  addStraightRide(1, 24, 100);
  setRunColumn(1, "pathOnly=1, runTime=230, distance=2300");
  const std::string text = kml(1);
  XMLDocument doc = parseXML(text);
  bool finish = false;
  for (const XMLElement& e : doc.elements) {
    if (e.name == "name" && e.text == "Finish") finish = true;
  }
  EXPECT_TRUE(finish) << text;
  EXPECT_NE(text.find("<description>2.30 km</description>"), std::string::npos) << "no time, no average";
  auto splits = folder(text, "Splits");
  ASSERT_EQ(splits.size(), 2u);
  EXPECT_EQ(splits[0].first, "Kilometer 1");
}

TEST_F(RunKMLTest, SegmentNumbersArePaddedToTheCountsDigits) {
  struct Case {
    std::int32_t segments;
    const char* first;
    const char* last;
  } cases[] = {{9, "Segment 1", "Segment 9"}, {12, "Segment 01", "Segment 12"}};
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    addSegmentedRide(runID, c.segments);
    const std::string text = kml(runID);
    std::vector<std::string> names;
    XMLDocument doc = parseXML(text);
    for (const XMLElement* e : doc.all("name"))
      if (e->text.rfind("Segment ", 0) == 0) names.push_back(e->text);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(c.segments)) << text;
    EXPECT_EQ(names.front(), c.first);
    EXPECT_EQ(names.back(), c.last);
    ++runID;
  }
}

TEST_F(RunKMLTest, LiveRideShowsItsCurrentPointAndEveryLeaderboardEntry) {
  std::int32_t route = addRoute("Loop");
  addStraightRide(1, 30, 100);
  addStraightRide(2, 40, 100);
  addStraightRide(3, 20, 100);
  for (std::int32_t id : {1, 2, 3})
    setRunColumn(id, "routeID=" + std::to_string(route) + ", runTime=400, distance=3000");
  Route::loadRoutes();

  // Stored: only the run itself is visible on the leaderboard, and it has a finish point.
  std::string text = kml(3);
  auto board = folder(text, "Leaderboard");
  ASSERT_EQ(board.size(), 3u) << text;
  std::size_t visible = 0;
  for (const auto& [name, visibility] : board) visible += visibility == "1";
  EXPECT_EQ(visible, 1u);
  EXPECT_NE(text.find("#finishIconStyle</styleUrl>"), std::string::npos);

  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 3;
  live.currentTimeOffset = 150;
  live.runTime = 150;
  live.currentLocation =
      loc::Location({45.05, 7.0}, 100, 5, 5, 10, 0, TestHost::kDefaultStart.dateByAddingTimeInterval(150));
  LiveRun::setTestDouble(&live);
  text = kml(3);
  board = folder(text, "Leaderboard");
  ASSERT_EQ(board.size(), 3u) << text;
  for (const auto& [name, visibility] : board) EXPECT_EQ(visibility, "1") << name;
  EXPECT_EQ(text.find("#finishIconStyle</styleUrl>"), std::string::npos);
  EXPECT_NE(text.find("<name>Now "), std::string::npos) << text;
  EXPECT_NE(text.find("<coordinates>7.0000000,45.0500000</coordinates>"), std::string::npos) << "where the rider is";
}

TEST_F(RunKMLTest, BlockOnlyOnRequestAndHostileNamesEscaped) {
  const std::string hostile = "A&B <\"c\"> ]]> \xC3\xA9";
  std::int32_t activityID = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
      3, hostile, true, 2, false);
  std::int32_t route = addRoute(hostile);
  addStraightRide(1, 12, 100, 10, true, activityID);
  addStraightRide(2, 12, 100, 10, true, activityID);
  std::int32_t rival = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(4, hostile, "<&>", 0);
  setRunColumn(1, "routeID=" + std::to_string(route) + ", official=1");
  setRunColumn(2, "routeID=" + std::to_string(route) + ", competitorID=" + std::to_string(rival));
  Route::loadRoutes();

  std::string text = kml(1, false);
  EXPECT_EQ(text.find("xmlns:tavix"), std::string::npos);
  EXPECT_EQ(text.find("<ExtendedData>"), std::string::npos);
  XMLDocument doc = parseXML(text);
  bool runFolder = false, rivalPoint = false;
  for (const XMLElement& e : doc.elements) {
    if (e.name == "name" && e.text.rfind(hostile + " on ", 0) == 0) runFolder = true;
    if (e.name == "name" && e.text.rfind(hostile + " - ", 0) == 0) rivalPoint = true;
  }
  EXPECT_TRUE(runFolder) << text;
  EXPECT_TRUE(rivalPoint) << "the competitor's name on the leaderboard";
  EXPECT_NE(text.find("#competitor4IconStyle</styleUrl>"), std::string::npos);

  text = kml(1, true);
  EXPECT_NE(text.find("<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:tavix=\"http://"), std::string::npos);
  doc = parseXML(text);
  EXPECT_EQ(doc.text("tavix:routeName"), hostile);
  EXPECT_NE(text.find("</ExtendedData>\n</Document>\n</kml>\n"), std::string::npos);
}

TEST_F(RunKMLTest, SeriesWithoutVisiblePointsWritesNoPoints) {
  // Moving from 0 s, first fix at 60 s: a run-time limit of 30 s shows no point.
  addRun(1);
  addState(1, 0, 1);
  for (int i = 0; i < 3; ++i) addCoord(1, i, 60 + i * 10, 45.0 + i * 0.001, 7.0, i ? 100 : 0, 10);
  auto coords = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(coords);
  coords->setRunTimeOffsetLimit(30);
  ASSERT_EQ(coords->count(), 0);
  EXPECT_FALSE(KMLRun::initWithRunID_speedBased_runTimeOffset_distanceOffset(1, false, -1, -1)) << "no place to put it";
  if (auto gpx = RunGPX::initWithRunID_includeTavixXML(1, true)) {
    const std::string text = textOf(gpx->data());
    EXPECT_TRUE(parseXML(text).wellFormed) << text;
    EXPECT_EQ(text.find("<trkpt"), std::string::npos);
  }
  auto writer = RunKML::initWithRunID_includeTavixXML(1, true);
  ASSERT_TRUE(writer) << "written, without the points that would read entries";
  const std::string text = textOf(writer->data());
  EXPECT_TRUE(parseXML(text).wellFormed) << text;
  EXPECT_EQ(text.find("<Point>"), std::string::npos) << text;
}

// The note that opens the file in the application calls its ride by its own activity's word.
TEST_F(RunKMLTest, TheImportNoteSaysTheRidesWord) {
  struct Case {
    const char* edition;
    std::int32_t activityID;  // 1 running, 2 walking, 4 cycling
    const char* note;
  } cases[] = {{"Pedaltrace", 4, "Open this file in Pedaltrace to import the ride"},
               {"Stridelo", 1, "Open this file in Stridelo to import the run"},
               {"Amblewise", 2, "Open this file in Amblewise to import the walk"}};
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    addStraightRide(runID, 3, 100, 10, true, c.activityID);
    const std::string text = kml(runID++);
    const std::string note = c.note;
    const std::size_t at = text.find(note);
    ASSERT_NE(at, std::string::npos) << text;
    const char after = text.at(at + note.size());
    EXPECT_TRUE(after == '<' || after == ']') << "the note ends there: " << text.substr(at, 80);
  }
}

TEST_F(RunKMLTest, TheFileGoesWithTheWriter) {
  addStraightRide(1, 3, 100);
  std::vector<std::string> before = tmpFiles();
  {
    auto writer = RunKML::initWithRunID_includeTavixXML(1, false);
    ASSERT_TRUE(writer);
    EXPECT_EQ(tmpFiles().size(), before.size() + 1);
  }
  EXPECT_EQ(tmpFiles(), before);
  addRun(2);
  EXPECT_FALSE(RunKML::initWithRunID_includeTavixXML(2, false)) << "no coordinates";
}

// A ride replayed as one transaction asks for its map file at each message that links it: the file is owed
// once, whatever the number of asks (one note, no copy of the ride per ask), and made at the commit from the
// ride as stored; a rollback owes nothing.
TEST_F(RunKMLTest, TheMapFileAskedForAgainInATransactionIsOwedOnceAndMadeAtTheCommit) {
  addStraightRide(1, 10, 50);
  const std::string docs = ns::FileManager::documentsDirectory();
  const auto notes = [&] {
    std::size_t n = 0;
    for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(docs))
      n += name.size() > 5 && name.compare(name.size() - 5, 5, ".owed") == 0;
    return n;
  };
  const std::string kml = docs + "/" + Run::filenameForRun_fileType_runFileType(1, RunKML::fileType(), 0);
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    ns::FileManager::defaultManager().removeItemAtPath(kml);
    SQLStatement::beginTransaction();
    for (int ask = 0; ask < 40; ++ask) Run::uploadKMLFileForRun(1);
    EXPECT_EQ(notes(), 1u) << "one note of the work owed";
    EXPECT_TRUE(readFileBytes(kml).empty()) << "nothing made before the commit";
    setRunColumn(1, std::string("notes='") + (commit ? "stored at the commit" : "rolled back") + "'");
    if (commit) {
      SQLStatement::commit();
      EXPECT_NE(readFileBytes(kml).find("stored at the commit"), std::string::npos) << readFileBytes(kml);
      ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !UploadFile::passInProgress(); }, 10));
    } else {
      SQLStatement::rollback();
      EXPECT_TRUE(readFileBytes(kml).empty());
    }
    EXPECT_EQ(notes(), 0u);
  }
}

// The map file asked for again while its first upload is on its way: the request on its way already sends those
// bytes, so nothing more is queued and the server gets the map once.
TEST_F(RunKMLTest, TheMapFileAskedForWhileItsUploadIsOnItsWayIsSentOnce) {
  addStraightRide(1, 10, 50);
  FakeServices fake;
  fake.server().setFault("/upload-3/", {.stall = true, .times = 1});
  const std::string name = Run::filenameForRun_fileType_runFileType(1, RunKML::fileType(), 0);
  const auto requests = [&name] {
    std::size_t n = 0;
    for (const std::string& file :
         ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory()))
      if (UploadFile::isUploadFileName(file)) n += UploadFile::loadUploadFile(file)["Input"] == name;
    return n;
  };
  Run::uploadKMLFileForRun(1);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() >= 1; }, 10));
  Run::uploadKMLFileForRun(1);
  EXPECT_EQ(requests(), 1u);
  fake.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !UploadFile::passInProgress(); }, 20));
  std::size_t maps = 0;
  for (const auto& accepted : fake.accepted()) maps += accepted.path == "/upload-3/" && accepted.fileName == name;
  EXPECT_EQ(maps, 1u);
  EXPECT_EQ(requests(), 0u);
}

// Each ride's map file queued writes its own request's body; the bodies of the requests queued before it stay
// as they are, so a bulk sync of thousands of rides writes each body once.
TEST_F(RunKMLTest, AQueuedMapFileWritesItsOwnBodyOnly) {
  // A day apart: map files of their own names.
  for (int runID : {1, 2, 3}) {
    addStraightRide(runID, 10, 50);
    setRunColumn(runID, "startTime='2011-05-0" + std::to_string(runID) + " 08:00:00.000', startTimeZone='UTC'");
  }
  FakeServices fake;
  fake.server().setFault("/upload-3/", {.stall = true, .times = 1});
  // The body files by name, each with the file it is (a body written again is a new file put in its place).
  const auto bodies = [] {
    std::map<std::string, ino_t> found;
    const std::string docs = ns::FileManager::documentsDirectory();
    for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(docs)) {
      struct stat st {};
      if (name.find(".postBody") != std::string::npos && ::stat((docs + "/" + name).c_str(), &st) == 0)
        found[name] = st.st_ino;
    }
    return found;
  };
  Run::uploadKMLFileForRun(1);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() >= 1; }, 10));
  Run::uploadKMLFileForRun(2);
  const std::map<std::string, ino_t> before = bodies();
  Run::uploadKMLFileForRun(3);
  const std::map<std::string, ino_t> after = bodies();
  EXPECT_EQ(after.size(), before.size() + 1);
  for (const auto& [name, inode] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after.at(name), inode) << name << " written again";
  }
  fake.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !UploadFile::passInProgress(); }, 20));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
