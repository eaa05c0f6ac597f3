// The GPX writer and the run's own XML block: the document's shape line by
// line, one track segment per moving stretch, the block's summary and tables,
// and user text that would break the XML.

#include <algorithm>

#include "ExportTestSupport.h"
#include "foundation/Helpers.h"
#include "transfer/ExportFile.h"
#include "transfer/RunGPX.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Builds rides in the test database through the shared fixture, has the GPX writer turn each into
// text, and checks that text in two ways. Exact lines and their order are compared as strings,
// because a parser would hide them; names, notes and nesting are read back through an XML parser.
// The two plain tests ahead of the fixture's own check the escaping and time functions on their
// own, without a ride. The helpers here return empty results after recording a failure, so callers
// assert on sizes before they index.
class RunGPXTest : public ExportTest {
 protected:
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A null writer
  // therefore records a failure and gives an empty string, and the caller's own checks run on that
  // instead of on a null pointer.
  static std::string gpx(std::int32_t runID, bool tavix) {
    auto writer = RunGPX::initWithRunID_includeTavixXML(runID, tavix);
    EXPECT_TRUE(writer);
    return writer ? textOf(writer->data()) : std::string();
  }
  // The lines between the block's opening and closing table lines.
  static std::vector<std::string> table(const std::string& text, const std::string& name) {
    // Both tags are compared with whole lines, so a table is found only if each tag stands alone
    // on its line. A tag sharing its line with a row counts as missing.
    std::vector<std::string> lines = splitLines(text), rows;
    auto open = std::find(lines.begin(), lines.end(), "<tavix:" + name + ">");
    auto close = std::find(lines.begin(), lines.end(), "</tavix:" + name + ">");
    EXPECT_TRUE(open != lines.end() && close != lines.end() && open < close) << name;
    // The condition is tested again because EXPECT does not stop the function, and assigning from
    // a range whose end comes before its start is undefined.
    if (open != lines.end() && close != lines.end() && open < close) rows.assign(open + 1, close);
    return rows;
  }
};

// Each text has three expected forms. The sequence ]]> would end a CDATA section early, so it is
// cut between the brackets and the angle bracket: for a]]>b the first section holds a]] and the
// second >b, which a parser joins again. Two terminators in a row need three sections.
TEST(ExportTextTest, EscapesTextAndSplitsCDATA) {
  struct Case {
    const char* text;
    const char* characterData;
    const char* attribute;
    const char* cdata;
  } cases[] = {
      {"plain", "plain", "plain", "<![CDATA[plain]]>"},
      {"Tom & Jerry <\"fast\"> 'x'", "Tom &amp; Jerry &lt;\"fast\"&gt; 'x'",
       "Tom &amp; Jerry &lt;&quot;fast&quot;&gt; &apos;x&apos;", "<![CDATA[Tom & Jerry <\"fast\"> 'x']]>"},
      {"a]]>b", "a]]&gt;b", "a]]&gt;b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"]]>]]>", "]]&gt;]]&gt;", "]]&gt;]]&gt;", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
      {"caf\xC3\xA9 \xF0\x9F\x9A\xB4", "caf\xC3\xA9 \xF0\x9F\x9A\xB4", "caf\xC3\xA9 \xF0\x9F\x9A\xB4",
       "<![CDATA[caf\xC3\xA9 \xF0\x9F\x9A\xB4]]>"},
      // Controls XML cannot carry go; a byte that is not UTF-8 becomes U+FFFD.
      {"a\x01"
       "b\x1F"
       "c\xFF"
       "d",
       "abc\xEF\xBF\xBD"
       "d",
       "abc\xEF\xBF\xBD"
       "d",
       "<![CDATA[abc\xEF\xBF\xBD"
       "d]]>"},
      {"line\nbreak\ttab", "line\nbreak\ttab", "line&#10;break&#9;tab", "<![CDATA[line\nbreak\ttab]]>"},
      {"", "", "", "<![CDATA[]]>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XMLEscapedString(c.text, false), c.characterData) << c.text;
    // The attribute form also escapes both kinds of quote and writes newline and tab as character
    // references. A parser turns a raw newline or tab in an attribute into a space, so the text
    // would not come back as it went in.
    EXPECT_EQ(XMLEscapedString(c.text, true), c.attribute) << c.text;
    EXPECT_EQ(XMLCDATAString(c.text), c.cdata) << c.text;
    // A reader gets the (cleaned) text back from each form.
    XMLDocument doc = parseXML(std::string("<r a=\"") + XMLEscapedString(c.text, true) + "\"><e>" +
                               XMLEscapedString(c.text, false) + "</e><c>" + XMLCDATAString(c.text) + "</c></r>");
    // Stops here on a malformed document, since the next check takes the first element without
    // looking whether there is one.
    ASSERT_TRUE(doc.wellFormed) << c.text << ": " << doc.error;
    EXPECT_EQ(doc.elements[0].attributes["a"], doc.text("e").value_or("")) << c.text;
    // Both sides are optionals, so this also requires that the two elements are either both
    // present or both absent, the empty text included.
    EXPECT_EQ(doc.text("e"), doc.text("c")) << c.text;
  }
}

// The formatter is the reference: the expected text is whatever it gives, so a change to either
// function alone shows up here.
TEST(GPXTimeTest, PointTimesMatchTheDateFormatter) {
  TestHost host;
  // Fractions and times before 1970 are where cutting toward zero and rounding down part ways:
  // -0.5 becomes 0 one way and -1 the other. Other entries sit on both sides of a midnight, as
  // 951782399.5 and 951782400, which is 11016 times 86400.
  const double cases[] = {0,
                          0.999,
                          -0.5,
                          951782399.5,
                          951782400,
                          978307199,
                          1304236800.25,
                          1330473600,
                          4102444800 - 1,
                          253402300799.0,
                          253402300800.0,
                          -12212553600.0,
                          -12212553601.0,
                          -30610224000.0,
                          -86400.0 * 365 * 100 - 0.25};
  for (double t : cases) {
    ns::Date date = ns::Date::dateWithTimeIntervalSince1970(t);
    EXPECT_EQ(GPXTimeStringFromDate(date), ISO8601StringFromDate(date)) << ns::format("%.3f", t);
  }
  // The step is about 37.3 days plus 1234.5 seconds, so the time of day shifts from one date to
  // the next and half seconds come up as well. The loop makes roughly 3100 dates; ASSERT ends it
  // at the first mismatch instead of printing thousands.
  for (double t = -5e9; t < 5e9; t += 86400 * 37.3 + 1234.5) {
    ns::Date date = ns::Date::dateWithTimeIntervalSince1970(t);
    ASSERT_EQ(GPXTimeStringFromDate(date), ISO8601StringFromDate(date)) << ns::format("%.3f", t);
  }
}

// A point's time is the ride's start plus its offset, in the second it falls in: a start whose milliseconds a
// double holds just below, moved by an offset to a whole second, is that second.
TEST_F(RunGPXTest, PointTimesFallInTheirSecondFrom1940To2060) {
  std::int32_t runID = 0;
  for (const std::string& moment : storedMoments(40)) {
    SCOPED_TRACE(moment);
    // Every moment gets a run of its own, and the returned value is the base from which the later
    // points' expected times are counted.
    const std::int64_t second = addRideFromTheSecondAfter(++runID, moment);
    std::vector<std::string> times;
    for (const std::string& line : splitLines(gpx(runID, false))) {
      // Six is the length of the opening time tag and 20 that of a time such as
      // 2011-05-01T08:00:00Z. Searching within the line works because a point is written on one
      // line.
      if (line.rfind("<trkpt ", 0) == 0) times.push_back(line.substr(line.find("<time>") + 6, 20));
    }
    ASSERT_EQ(times.size(), 3u);
    for (std::int32_t i = 0; i < 3; ++i) {
      // A stretch begins when the ride began moving: its first point takes the start's own time.
      const std::string expected = i == 0 ? moment.substr(0, 19) : momentText(second + i * 10000).substr(0, 19);
      EXPECT_EQ(times[i], isoMoment(expected)) << "point " << i;
    }
  }
}

// The ride moves from 0 to 300 s, stands until 420 s and moves again until 600 s. The same stop
// has to appear twice: as a break between track segments and as rows of the block's state table.
TEST_F(RunGPXTest, StoppedRideWritesOneSegmentPerStretchAndTheBlock) {
  addRideWithStop();
  const std::string text = gpx(1, true);
  XMLDocument doc = parseXML(text);
  ASSERT_TRUE(doc.wellFormed) << doc.error << "\n" << text;

  std::vector<std::string> lines = splitLines(text);
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(lines[1], "<gpx");
  EXPECT_EQ(lines[2], "  version=\"1.1\"");
  EXPECT_EQ(lines[4], "  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
  // Only the start and the end of this namespace address are checked, so the host between them can
  // change without touching the test.
  EXPECT_EQ(lines[5].rfind("  xmlns:tavix=\"http://", 0), 0u) << lines[5];
  EXPECT_NE(lines[5].find("/xmlschemas/1\""), std::string::npos) << lines[5];
  EXPECT_EQ(lines[6], "  xmlns=\"http://www.topografix.com/GPX/1/1\"");
  EXPECT_EQ(lines[7].back(), '>');

  // Two stretches: before the user's stop and after the resume.
  auto segments = doc.all("trkseg");
  ASSERT_EQ(segments.size(), 2u);
  std::size_t points = 0;
  std::string lastTime;
  for (const std::string& line : lines) {
    if (line.rfind("<trkpt ", 0) != 0) continue;
    ++points;
    EXPECT_EQ(line.substr(line.size() - 8), "</trkpt>") << "one line per point: " << line;
    EXPECT_NE(line.find("<ele>"), std::string::npos) << line;
    std::string time = line.substr(line.find("<time>") + 6, 20);
    // Comparing strings gives time order because the format has fixed width with the largest unit
    // first. The empty starting value sorts before any time, and two points within one second are
    // allowed.
    EXPECT_GE(time, lastTime) << "points in time order";
    lastTime = time;
  }
  EXPECT_GE(points, 6u);
  auto trkpts = doc.all("trkpt");
  ASSERT_FALSE(trkpts.empty());
  EXPECT_EQ(trkpts.front()->attributes.at("lat"), "45.0000000");
  EXPECT_EQ(trkpts.front()->attributes.at("lon"), "7.0000000");
  EXPECT_EQ(doc.text("time").value_or(""), "2011-05-01T08:00:00Z") << "the time of export in the metadata";
  EXPECT_EQ(doc.all("copyright").size(), 1u);
  EXPECT_TRUE(doc.all("author").empty()) << "GPX 1.1 has no text-only author";

  // The block: summary lines and the four tables.
  EXPECT_NE(text.find("<extensions>\n<tavix:xmlVersion>1</tavix:xmlVersion>\n"
                      "<tavix:appInstanceID>0123456789abcdef</tavix:appInstanceID>\n<tavix:runID>1</tavix:runID>\n"
                      "<tavix:routeID>0</tavix:routeID>\n<tavix:activityName>"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("<tavix:routeName>"), std::string::npos) << "no route, no route name";
  EXPECT_NE(text.find("<tavix:notes><![CDATA[]]></tavix:notes>\n"), std::string::npos) << "NULL notes";
  // A row is an offset in seconds and the state that begins there, 1 for moving and 2 for stopped.
  // A table without rows keeps both its tags, as the stop detection table shows.
  EXPECT_NE(text.find("</tavix:altitudeHasClimbSpeed>\n<tavix:runStateTable>\n0.000,1\n300.000,2\n420.000,1\n"
                      "600.000,2\n</tavix:runStateTable>\n<tavix:stopDetectionTable>\n</tavix:stopDetectionTable>\n"),
            std::string::npos)
      << text;
  std::vector<std::string> coords = table(text, "coordinateTable");
  ASSERT_EQ(coords.size(), 7u);
  // The last field is the speed. The first point's is negative and is expected to be written as
  // -1.0, not turned into zero.
  EXPECT_EQ(coords[0], "0.000,45.0000000,7.0000000,0.0,-1.0");
  EXPECT_EQ(coords[6], "540.000,45.0060000,7.0120000,120.0,4.0");
  std::vector<std::string> altitudes = table(text, "altitudeTable");
  // Altitudes are rows of their own with their own offsets, so their number need not match the
  // seven coordinates.
  ASSERT_EQ(altitudes.size(), 5u);
  EXPECT_EQ(altitudes[1], "120.000,105.0,0.0,0.000") << "no stored deltas or climb speeds: zeros";
  EXPECT_NE(text.find("</extensions>\n</gpx>\n"), std::string::npos);
}

TEST_F(RunGPXTest, WithoutTheFlagOrAltitudeThoseLinesAreLeftOut) {
  addStraightRide(1, 5, 100, 10, /*withAltitude=*/false);
  const std::string text = gpx(1, false);
  ASSERT_TRUE(parseXML(text).wellFormed) << text;
  // The namespace declaration has to go together with the block, not just the block itself.
  EXPECT_EQ(text.find("xmlns:tavix"), std::string::npos);
  EXPECT_EQ(text.find("<extensions>"), std::string::npos);
  EXPECT_EQ(text.find("<ele>"), std::string::npos);
  EXPECT_NE(text.find("<trkpt lat=\"45.0000000\" lon=\"7.0000000\"><time>2011-05-01T08:00:00Z</time></trkpt>\n"),
            std::string::npos)
      << text;
}

TEST_F(RunGPXTest, NoCoordinatesNoWriterAndNoFile) {
  addRun(1);
  addState(1, 0, 1);
  // The listing is compared before and after, so files already there do not matter, while a
  // temporary file left behind by a refused writer would show.
  std::vector<std::string> before = tmpFiles();
  EXPECT_FALSE(RunGPX::initWithRunID_includeTavixXML(1, true));
  EXPECT_EQ(tmpFiles(), before);
  EXPECT_FALSE(RunGPX::initWithRunID_includeTavixXML(99, true)) << "no such run";
}

// Which competitor line a run's block carries, and the speeds of a run whose
// coordinates have none stored.
TEST_F(RunGPXTest, BlockCompetitorLinesAndStoredSpeeds) {
  // The last argument selects what may be shared: in the cases below 0 yields the name, 1 the
  // initials and 2 no line at all.
  std::int32_t shareName = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Ann Lee", "AL", 0);
  std::int32_t shareInitials = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(2, "Bo Rin", "BR", 1);
  std::int32_t shareNothing = Competitor::addCompetitorWithCompetitorIconID_name_initials_share(3, "Cy Dee", "CD", 2);
  struct Case {
    std::int32_t competitorID;
    bool pathOnly;
    bool hasSpeed;
    const char* line;  // the competitor line, or "" for none
  } cases[] = {
      {shareName, false, true, "<tavix:competitorName><![CDATA[Ann Lee]]></tavix:competitorName>"},
      {shareInitials, false, true, "<tavix:competitorInitials><![CDATA[BR]]></tavix:competitorInitials>"},
      {shareNothing, false, true, ""},
      {shareName, true, false, ""},
  };
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    addStraightRide(runID, 3, 50);
    // The text is a list of column assignments. The two flags become 1 or 0, since to_string takes
    // a bool as an int.
    setRunColumn(runID, "competitorID=" + std::to_string(c.competitorID) + ", pathOnly=" + std::to_string(c.pathOnly) +
                            ", coordinateHasSpeed=" + std::to_string(c.hasSpeed));
    const std::string text = gpx(runID, true);
    // The search text stops before the end of the tag name, so it counts name and initials lines
    // alike but no closing tags. One match therefore also proves that the two forms are not
    // written together.
    EXPECT_EQ(countOf(text, "<tavix:competitor"), *c.line ? 1u : 0u) << runID;
    if (*c.line) {
      EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
    EXPECT_NE(text.find(ns::format("<tavix:pathOnly>%d</tavix:pathOnly>", c.pathOnly ? 1 : 0)), std::string::npos);
    std::vector<std::string> coords = table(text, "coordinateTable");
    ASSERT_EQ(coords.size(), 3u);
    // The comma is kept in the comparison so that a value such as 15.0 cannot pass for 5.0.
    EXPECT_EQ(coords[2].substr(coords[2].rfind(',')), c.hasSpeed ? ",5.0" : ",0.0") << coords[2];
    ++runID;
  }
}

TEST_F(RunGPXTest, HostileNamesAndNotesComeBackWhole) {
  // Combines markup characters, the CDATA terminator and UTF-8 characters of two and four bytes,
  // so one text exercises both the escaped elements and the CDATA ones.
  const std::string hostile = "Tom & Jerry <\"fast\"> ]]> caf\xC3\xA9 \xF0\x9F\x9A\xB4";
  std::int32_t routeID = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          hostile, true, true, true, true, true, 0, 0, false);
  std::int32_t activityID = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
      3, hostile, true, 2, false);
  addStraightRide(1, 4, 100, 10, true, activityID);
  setRunColumn(1, "routeID=" + std::to_string(routeID));
  // The added terminator puts ]]> at the very end of the notes as well as in the middle, where the
  // split leaves just one character for the last section.
  Run::setNotes_forRun(hostile + " ]]>", 1);

  const std::string text = gpx(1, true);
  XMLDocument doc = parseXML(text);
  ASSERT_TRUE(doc.wellFormed) << doc.error << "\n" << text;
  auto names = doc.all("name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1]->text, hostile) << "the track's name";
  ASSERT_EQ(doc.all("type").size(), 2u);
  EXPECT_EQ(doc.all("type")[1]->text, hostile) << "the track's activity";
  // The parser's result is an optional, so a missing element fails the comparison just as a
  // damaged text does.
  EXPECT_EQ(doc.text("tavix:routeName"), hostile);
  EXPECT_EQ(doc.text("tavix:activityName"), hostile);
  EXPECT_EQ(doc.text("tavix:notes"), hostile + " ]]>");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
