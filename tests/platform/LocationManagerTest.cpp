// The platform location manager over the scripted source, and the track readers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Environment.h"
#include "loc/CsvFileSource.h"
#include "loc/GpxFileSource.h"
#include "loc/LocationManager.h"
#include "loc/ScriptedSource.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"

namespace KELVO_FILE_NS {

// Queues fixes in the shared scripted source and checks what a location manager hands its delegate
// as a fake clock moves, then checks the GPX and CSV track readers. Clock, run loop, environment
// and source are shared by the process, so the fixture resets them before a test begins. A replay
// test sets a delegate, starts updates and runs the main loop to a chosen second; the recorder's
// log then shows which fixes came and when. Reader tests compare points, error texts and the
// length of the queue, which a refused file must leave empty.
constexpr ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);  // 2011-05-01 08:00 UTC

struct Recorder : loc::LocationManagerDelegate {
  struct Event {
    double at;       // seconds after kStart when told
    // Differs from the time of telling when a fix is overdue: one stamped 1 and delivered at 5 has
    // fixTime 1 and at 5.
    double fixTime;  // the fix's own time, seconds after kStart; -1 for an error
    bool hadOld;
    // 0 for a fix, the error's own code for a failure, -100 for a failure told without an error
    // object.
    int code;
  };
  std::vector<Event> events;
  // One-shot: the first fix stops this manager from inside its own callback, then the pointer is
  // cleared and later fixes are just recorded.
  loc::LocationManager* stopOnFirst = nullptr;
  void locationManager_didUpdateToLocation_fromLocation(loc::LocationManager*, const loc::Location& l,
                                                        const std::optional<loc::Location>& old) override {
    events.push_back({now(), l.timestamp().timeIntervalSinceDate(kStart), old.has_value(), 0});
    if (stopOnFirst) {
      stopOnFirst->stopUpdatingLocation();
      stopOnFirst = nullptr;
    }
  }
  void locationManager_didFailWithError(loc::LocationManager*, const ns::Error* e) override {
    events.push_back({now(), -1, false, e ? e->code : -100});
  }
  static double now() { return ns::Clock::now().timeIntervalSinceDate(kStart); }
};

// Fixes made here differ in time and latitude alone, so the latitude can tell apart fixes of the
// same second.
loc::Location fixAt(double seconds, double lat = 47.0) {
  return loc::Location({lat, 8.0}, 400, 5, 8, kStart.dateByAddingTimeInterval(seconds));
}

class LocationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::RunLoop::resetMainForTesting();
    // With the clock at kStart, the seconds written in the tests are also seconds on the clock.
    ns::Clock::setFake(kStart);
    platform::Environment::reset();
    // A fix left queued by an earlier test would fall due in this one too, since the fixture's
    // tests all start at kStart.
    loc::ScriptedSource::resetShared();
  }
  void TearDown() override {
    loc::ScriptedSource::resetShared();
    ns::RunLoop::resetMainForTesting();
    // Tests outside the fixture share the process and must not find the clock still faked.
    ns::Clock::setReal();
  }
  // Takes a moment counted from kStart, not a duration: runUntil(5) and then runUntil(10) moves on
  // by five seconds.
  static void runUntil(double seconds) { ns::RunLoop::main().runUntil(kStart.dateByAddingTimeInterval(seconds)); }
};

TEST_F(LocationManagerTest, FixesArriveAtTheirTimesAndSurviveStopAndStartWithoutReplay) {
  auto manager = loc::LocationManager::create();
  Recorder rec;
  manager->setDelegate(&rec);
  loc::ScriptedSource& source = loc::ScriptedSource::shared();
  // Added out of time order; the source has to hand them on as 1, 2, 3, 20, 30.
  source.addLocations({fixAt(3), fixAt(1), fixAt(2), fixAt(20), fixAt(30)});
  // Seconds 1 to 3 pass with no manager updating, and their fixes must stay queued instead of
  // being dropped.
  runUntil(5);
  EXPECT_TRUE(rec.events.empty()) << "nothing before updates start";

  manager->startUpdatingLocation();
  runUntil(10);
  // The three overdue fixes come at once, in time order; the first has no previous fix.
  ASSERT_EQ(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[0].fixTime, 1);
  EXPECT_FALSE(rec.events[0].hadOld);
  EXPECT_EQ(rec.events[2].fixTime, 3);
  EXPECT_TRUE(rec.events[2].hadOld);
  // Stamped 3 but told at 5, the moment updates began.
  EXPECT_EQ(rec.events[2].at, 5);

  // A watchdog-style restart at the same instant loses nothing and repeats nothing.
  manager->stopUpdatingLocation();
  manager->startUpdatingLocation();
  runUntil(25);
  // Four, not seven: the three fixes already told have left the queue, so the restart does not
  // bring them again.
  ASSERT_EQ(rec.events.size(), 4u);
  EXPECT_EQ(rec.events[3].fixTime, 20);
  EXPECT_EQ(rec.events[3].at, 20);
  ASSERT_TRUE(manager->location());
  EXPECT_EQ(manager->location()->timestamp(), kStart.dateByAddingTimeInterval(20));

  manager->stopUpdatingLocation();
  // The fix at 30 falls due while updates are stopped and has to stay pending.
  runUntil(40);
  EXPECT_EQ(rec.events.size(), 4u);
  EXPECT_EQ(source.pendingCount(), 1u);
  manager->startUpdatingLocation();
  // The restart at 40 finds that fix overdue; running on to 41 gives the loop its turn to deliver
  // it.
  runUntil(41);
  ASSERT_EQ(rec.events.size(), 5u);
  EXPECT_EQ(rec.events[4].fixTime, 30);
  EXPECT_EQ(source.pendingCount(), 0u);
}

TEST_F(LocationManagerTest, DelegateStoppingUpdatesInItsCallbackStopsFurtherFixes) {
  auto manager = loc::LocationManager::create();
  Recorder rec;
  rec.stopOnFirst = manager.get();
  manager->setDelegate(&rec);
  // Two fixes share second 1, so the stop must take effect between fixes due together, not just
  // before the next second. One of the three is told, which leaves two pending.
  loc::ScriptedSource::shared().addLocations({fixAt(1), fixAt(1), fixAt(2)});
  manager->startUpdatingLocation();
  runUntil(10);
  EXPECT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(loc::ScriptedSource::shared().pendingCount(), 2u);
}

TEST_F(LocationManagerTest, InjectedErrorsReachOnlyUpdatingManagers) {
  auto manager = loc::LocationManager::create();
  Recorder rec;
  manager->setDelegate(&rec);
  // No manager is updating yet, so this error is lost, not held back for the start below.
  loc::ScriptedSource::shared().failWithError(loc::kErrorDomain, loc::kErrorDenied);
  EXPECT_TRUE(rec.events.empty());
  manager->startUpdatingLocation();
  loc::ScriptedSource::shared().failWithError(loc::kErrorDomain, loc::kErrorDenied);
  // The error arrives inside the call, with no run of the loop in between. A second event here
  // would be the earlier error, kept and told late.
  ASSERT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0].code, loc::kErrorDenied);
}

TEST_F(LocationManagerTest, WithoutGpsTheManagerIsTheNullOneAndNeverDelivers) {
  // Must come before create(), which picks the kind of manager from the environment.
  platform::Environment::current().gpsAvailable = false;
  auto manager = loc::LocationManager::create();
  ASSERT_TRUE(manager);
  // Without GPS callers still get an object that takes the same calls and stays silent, not a null
  // pointer.
  EXPECT_NE(dynamic_cast<loc::NullLocationManager*>(manager.get()), nullptr);
  Recorder rec;
  manager->setDelegate(&rec);
  manager->startUpdatingLocation();
  loc::ScriptedSource::shared().addLocation(fixAt(1));
  loc::ScriptedSource::shared().failWithError(loc::kErrorDomain, loc::kErrorDenied);
  runUntil(5);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(manager->location());
}

TEST_F(LocationManagerTest, DestroyedManagerIsForgottenBySource) {
  // Outlives the manager below, so a fix passed on after the manager's end would still have a
  // delegate to show up in.
  Recorder rec;
  {
    auto manager = loc::LocationManager::create();
    manager->setDelegate(&rec);
    manager->startUpdatingLocation();
  }
  // The manager was destroyed while updating, with no stop call first. A source that still held
  // its pointer would call into freed memory once this fix falls due.
  loc::ScriptedSource::shared().addLocation(fixAt(1));
  runUntil(5);
  EXPECT_TRUE(rec.events.empty());
}

// An offset is taken off to reach UTC: 10:00 at +02:00 is 08:00Z. A text without a zone reads as
// UTC, and a space may stand for the T. Seconds are required, a decimal point needs a digit after
// it, and nothing may follow the zone.
TEST(ISO8601Test, Dates) {
  struct Case {
    const char* text;
    // Works as a mark because no well-formed case here lies before 1970.
    double epoch;  // -1: malformed
  } cases[] = {
      {"2011-05-01T08:00:00Z", 1304236800.0},
      {"2011-05-01T08:00:00.5Z", 1304236800.5},
      {"2011-05-01T10:00:00+02:00", 1304236800.0},
      {"2011-05-01 08:00:00", 1304236800.0},
      {"2000-02-29T00:00:00Z", 951782400.0},
      {"2011-13-01T08:00:00Z", -1},
      {"2011-05-01T08:00", -1},
      {"2011-05-01T08:00:00Zjunk", -1},
      {"", -1},
      {"2011-05-01T08:00:00.Z", -1},
  };
  for (const Case& c : cases) {
    auto d = loc::dateFromISO8601(c.text);
    if (c.epoch < 0) {
      EXPECT_FALSE(d) << c.text;
    } else {
      ASSERT_TRUE(d) << c.text;
      EXPECT_DOUBLE_EQ(d->timeIntervalSince1970(), c.epoch) << c.text;
    }
  }
}

TEST_F(LocationManagerTest, GpxTrackIsQueuedShiftedToTheStart) {
  const char* gpx = R"(<?xml version="1.0"?>
<gpx version="1.1"><wpt lat="1" lon="1"><time>2010-01-01T00:00:00Z</time></wpt>
<trk><trkseg>
<trkpt lat="47.1" lon="8.5"><ele>410.5</ele><time>2010-06-01T10:00:00Z</time></trkpt>
<trkpt lat="47.2" lon="8.6"><time>2010-06-01T10:00:07Z</time></trkpt>
</trkseg></trk></gpx>)";
  std::string error;
  auto points = loc::GpxFileSource::parse(gpx, &error);
  ASSERT_TRUE(points) << error;
  ASSERT_EQ(points->size(), 2u) << "waypoints are left out when there is a track";
  EXPECT_DOUBLE_EQ((*points)[0].altitude(), 410.5);
  // The sign of the vertical accuracy tells whether the altitude is valid, so a missing elevation
  // is not mistaken for sea level.
  EXPECT_GT((*points)[0].verticalAccuracy(), 0);
  EXPECT_LT((*points)[1].verticalAccuracy(), 0) << "no ele, no valid altitude";

  std::string path = ::testing::TempDir() + "/track.gpx";
  std::ofstream(path) << gpx;
  loc::ScriptedSource& source = loc::ScriptedSource::shared();
  // Returns the number of points queued. The first point moves to second 100 and the rest keep
  // their distance from it: 10:00:07 is seven seconds after 10:00:00, so it lands on 107.
  EXPECT_EQ(loc::GpxFileSource::loadFile(path, source, kStart.dateByAddingTimeInterval(100), &error), 2);
  ASSERT_EQ(source.pendingCount(), 2u);
  EXPECT_EQ(*source.nextFixDate(), kStart.dateByAddingTimeInterval(100));
  auto manager = loc::LocationManager::create();
  Recorder rec;
  manager->setDelegate(&rec);
  manager->startUpdatingLocation();
  runUntil(200);
  ASSERT_EQ(rec.events.size(), 2u);
  EXPECT_EQ(rec.events[1].at, 107);
  std::remove(path.c_str());
}

TEST_F(LocationManagerTest, BadTrackFilesQueueNothing) {
  // The second text also breaks off before its closing tags; the third is well-formed, but its
  // latitude of 95 is past the limit of 90.
  const char* bad[] = {
      "<gpx><trk><trkseg><trkpt lat=\"47\" lon=\"8\"></trkpt></trkseg></trk></gpx>",     // no time
      "<gpx><trk><trkseg><trkpt lat=\"x\" lon=\"8\"><time>2010-06-01T10:00:00Z</time>",  // not well-formed
      "<gpx><trk><trkseg><trkpt lat=\"95\" lon=\"8\"><time>2010-06-01T10:00:00Z</time></trkpt></trkseg></trk></gpx>",
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(loc::GpxFileSource::parse(text, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // A result of -1 sets failure apart from a count of queued points.
  EXPECT_EQ(loc::GpxFileSource::loadFile("/nonexistent/x.gpx", loc::ScriptedSource::shared(), std::nullopt, &error),
            -1);
  EXPECT_EQ(loc::ScriptedSource::shared().pendingCount(), 0u);
}

// Coordinates and elevations read as the C library's strtod reads them, to the
// bit, and the same texts are refused: a fast path must not move a stored point.
TEST(GpxNumbersTest, ReadToTheBitAsStrtodReadsThem) {
  // The reference reading: surrounding whitespace is dropped, then strtod must use up the whole
  // text and give a finite value. So "5.5.5" is refused at its second point, while "0x1p3" reads
  // as 8.
  auto strtodReads = [](const std::string& text, double* out) {
    std::string t = text;
    t.erase(0, t.find_first_not_of(" \t\r\n"));
    // For blank text the line above has erased everything, and npos + 1 wraps to 0, so this erases
    // from the start of an empty string.
    t.erase(t.find_last_not_of(" \t\r\n") + 1);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The finite check refuses "1e400", "nan" and "inf", which strtod itself accepts. "1e-400"
    // underflows to a finite value and passes.
    if (t.empty() || end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
  };
  const char* texts[] = {"45.0000298",
                         "7.0000476",
                         "267.2",
                         "-12.5",
                         "+7.5",
                         " 8.25\t",
                         ".5",
                         "5.",
                         "-0",
                         "0",
                         "1e2",
                         "1E-2",
                         "0.1000000000000000055511151231257827",
                         "4.9e-324",
                         "2.2250738585072011e-308",
                         "1e-400",
                         "89.99999999999999999999",
                         "0x1p3",
                         "1e400",
                         "nan",
                         "inf",
                         "",
                         "1.5x",
                         "1,5",
                         "--1",
                         "1e",
                         ".",
                         "123456789012345",
                         "1234567890123456",
                         "9007199254740993",
                         "0.123456789012345",
                         "0.1234567890123456",
                         "999999999999999.9",
                         "-0.0",
                         "00012.500",
                         "1.",
                         "-.5",
                         "-",
                         "5.5.5",
                         "1 2"};
  for (const char* text : texts) {
    double want = 0;
    const bool reads = strtodReads(text, &want);
    // The text under test is the elevation in all cases, but the latitude only when it reads as
    // one within 90 degrees. Otherwise the latitude is 1, so that a fault can come from the
    // elevation alone.
    const std::string gpx = ns::format(
        "<gpx><trk><trkseg><trkpt lat=\"%s\" lon=\"8\"><ele>%s</ele><time>2010-06-01T10:00:00Z</time></trkpt>"
        "</trkseg></trk></gpx>",
        reads && std::fabs(want) <= 90 ? text : "1", text);
    std::string error;
    auto points = loc::GpxFileSource::parse(gpx, &error);
    const bool empty = std::string(text).find_first_not_of(" \t") == std::string::npos;
    // A blank elevation counts as not given, which is no fault, though strtod reads no number from
    // it.
    if (!reads && !empty) {
      EXPECT_EQ(error, "GPX point 1 has a bad elevation") << text;
      continue;
    }
    ASSERT_TRUE(points) << text << ": " << error;
    const loc::Location& p = points->front();
    if (empty) {
      EXPECT_LT(p.verticalAccuracy(), 0) << "no elevation given";
      continue;
    }
    // Bits are compared because == holds 0 and -0 equal, and "-0" must keep its sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(p.altitude()), std::bit_cast<std::uint64_t>(want)) << text;
    // The same limit as above: past it the point was written with latitude 1, and there is nothing
    // to compare.
    if (std::fabs(want) <= 90) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(p.coordinate().latitude), std::bit_cast<std::uint64_t>(want)) << text;
    }
  }
}

// The file is read as it streams, in pieces: the same points and the same
// first fault as reading the text whole, whatever falls on a piece's edge.
// Many short decimals, as tracks write them, read in one file: each to the bit as strtod reads it.
TEST(GpxNumbersTest, ShortDecimalsReadAsStrtodReadsThem) {
  // With a fixed seed and plain remainders instead of library distributions, the same texts come
  // up on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  std::string gpx = "<gpx><trk><trkseg>";
  for (int i = 0; i < 4000; ++i) {
    std::string t = rng() % 4 == 0 ? "-" : "";
    // Up to 9 whole and 12 fraction digits, 21 together: more than a double can hold exactly, so
    // texts fall on both sides of what a fast path could take.
    const int whole = static_cast<int>(rng() % 10), fraction = static_cast<int>(rng() % 13);
    for (int k = 0; k < whole; ++k) t += static_cast<char>('0' + rng() % 10);
    // The point is needed before a fraction or when no whole digits came; otherwise it is there
    // half the time, giving both "123" and "123.".
    if (whole == 0 || fraction > 0 || rng() % 2) t += '.';
    for (int k = 0; k < fraction; ++k) t += static_cast<char>('0' + rng() % 10);
    // Without any digits the text would be a lone point, which is no number; it becomes ".7" or
    // "-.7".
    if (whole == 0 && fraction == 0) t += '7';
    texts.push_back(t);
    // One second per point keeps the times from running backwards: the last, i = 3999, is
    // 11:06:39.
    gpx += ns::format("<trkpt lat=\"45\" lon=\"7\"><ele>%@</ele><time>2010-06-01T%02d:%02d:%02dZ</time></trkpt>", t,
                      10 + i / 3600, i / 60 % 60, i % 60);
  }
  gpx += "</trkseg></trk></gpx>";
  std::string error;
  auto points = loc::GpxFileSource::parse(gpx, &error);
  ASSERT_TRUE(points) << error;
  ASSERT_EQ(points->size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const double want = std::strtod(texts[i].c_str(), nullptr);
    // Stops at the first difference, as one bad text is enough to name the fault.
    ASSERT_EQ(std::bit_cast<std::uint64_t>((*points)[i].altitude()), std::bit_cast<std::uint64_t>(want)) << texts[i];
  }
}

TEST_F(LocationManagerTest, StreamedGpxFileReadsLikeTheText) {
  std::string many = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>\n";
  for (int i = 0; i < 3000; ++i) {
    many +=
        ns::format("<trkpt lat=\" %.6f \" lon=\"8.5\"><ele> %d.5</ele><time>2010-06-01T10:%02d:%02dZ</time></trkpt>\n",
                   47.0 + i * 1e-5, 400 + i % 7, (i / 60) % 60, i % 60);
  }
  const std::string tail = "</trkseg></trk></gpx>\n";
  // Both readers must give exactly this error text. The case with a route point beside a track
  // reads without error though that route point has no time, because the track is what gets
  // replayed.
  struct Case {
    std::string text;
    std::string error;  // "" when it reads
  } cases[] = {
      {many + tail, ""},
      {many + "<trkpt lat=\"47\" lon=\"8\"><time>2010-06-01T09:00:00Z</time></trkpt>" + tail,
       "GPX point 3001 has a time earlier than the point before it"},
      {many + "<trkpt lat=\"47\" lon=\"8\"><ele>high</ele><time>2010-06-01T11:00:00Z</time></trkpt>" + tail,
       "GPX point 3001 has a bad elevation"},
      {many + "<trkpt lat=\"47\" lon=\"8\"></trkpt>", "GPX not well-formed at line 3003: no element found"},
      // Routes and waypoints are replayed only without a track, and counted on their own.
      {"<gpx><wpt lat=\"1\" lon=\"1\"><time>2010-01-01T00:00:00Z</time></wpt>"
       "<rtept lat=\"1\" lon=\"200\"/></gpx>",
       "GPX point 2 has no valid position"},
      {"<gpx><rtept lat=\"1\" lon=\"2\"/><trk><trkseg><trkpt lat=\"1\" lon=\"1\"><time>2010-01-01T00:00:00Z</time>"
       "</trkpt></trkseg></trk></gpx>",
       ""},
      {"", "GPX not well-formed at line 1: no element found"},
  };
  const std::string path = ::testing::TempDir() + "/streamed.gpx";
  for (const Case& c : cases) {
    // Binary mode keeps line ends as they are, so file and string hold the same bytes.
    std::ofstream(path, std::ios::binary) << c.text;
    std::string textError, fileError;
    auto fromText = loc::GpxFileSource::parse(c.text, &textError);
    auto fromFile = loc::GpxFileSource::parseFile(path, &fileError);
    EXPECT_EQ(textError, c.error);
    EXPECT_EQ(fileError, c.error);
    ASSERT_EQ(fromText.has_value(), c.error.empty());
    ASSERT_EQ(fromFile.has_value(), c.error.empty());
    // A case that expects an error ends here; the assertions above have shown that neither reader
    // returned points.
    if (!fromFile) continue;
    ASSERT_EQ(fromFile->size(), fromText->size());
    for (std::size_t i = 0; i < fromFile->size(); ++i) {
      EXPECT_EQ((*fromFile)[i].coordinate().latitude, (*fromText)[i].coordinate().latitude);
      EXPECT_EQ((*fromFile)[i].altitude(), (*fromText)[i].altitude());
      EXPECT_EQ((*fromFile)[i].timestamp(), (*fromText)[i].timestamp());
    }
  }
  // The error pointer may be null when the caller does not want the text.
  auto all = loc::GpxFileSource::parse(many + tail, nullptr);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3000u);
  // Six printed decimals lose nothing of a step of 0.00001: the last point is written as
  // 47.029990.
  EXPECT_DOUBLE_EQ((*all)[2999].coordinate().latitude, 47.0 + 2999 * 1e-5);
  // Elevations cycle through seven values; i = 6 gives 400 + 6, and the text adds the .5.
  EXPECT_DOUBLE_EQ((*all)[6].altitude(), 406.5);
  std::string error;
  EXPECT_FALSE(loc::GpxFileSource::parseFile("/nonexistent/x.gpx", &error));
  EXPECT_EQ(error, "cannot read /nonexistent/x.gpx");
  std::remove(path.c_str());
}

// Queued in one call or one by one, fixes of the same time keep the order they were added in.
TEST_F(LocationManagerTest, TracksQueuedWholeKeepTheOrderOfSingleAdds) {
  auto manager = loc::LocationManager::create();
  Recorder rec;
  manager->setDelegate(&rec);
  loc::ScriptedSource& source = loc::ScriptedSource::shared();
  // Here the latitude is a serial number, 1 to 8 in the order of adding, across single adds and
  // whole lists.
  source.addLocation(fixAt(2, 1));
  source.addLocation(fixAt(5, 2));
  source.addLocations({fixAt(5, 3), fixAt(1, 4), fixAt(2, 5), fixAt(9, 6)});
  source.addLocations(std::vector<loc::Location>{fixAt(2, 7), fixAt(5, 8)});
  EXPECT_EQ(source.pendingCount(), 8u);
  EXPECT_EQ(*source.nextFixDate(), kStart.dateByAddingTimeInterval(1));
  manager->startUpdatingLocation();
  // The last of each time to arrive tells the order within it.
  const std::pair<double, double> lastAt[] = {{1, 4}, {2, 7}, {5, 8}, {9, 6}};
  for (const auto& [t, latitude] : lastAt) {
    // Stops on the very second, fixes due then included. At 2 the order is 1, 5, 7, so the
    // manager's last location is number 7; at 5 it is 2, 3, 8, so number 8.
    runUntil(t);
    ASSERT_TRUE(manager->location());
    EXPECT_EQ(manager->location()->coordinate().latitude, latitude) << "at " << t;
  }
  std::vector<double> order;
  for (const Recorder::Event& e : rec.events) order.push_back(e.fixTime);
  // All eight must be told: a fix that replaced another of the same second would leave the last
  // locations right but this list short.
  EXPECT_EQ(order, (std::vector<double>{1, 2, 2, 2, 5, 5, 5, 9}));
  EXPECT_EQ(source.pendingCount(), 0u);
}

// A replay steps through every timer due across its track: fixes far apart, a
// span of years, or a file too large to read whole are refused before anything
// is queued, with the bound in the message.
TEST_F(LocationManagerTest, TracksBeyondTheReplayBoundsQueueNothing) {
  // Builds one track whose points differ in time alone, so a refusal can only be about time.
  auto track = [](std::vector<const char*> times) {
    std::string gpx = "<gpx><trk><trkseg>";
    for (const char* t : times) gpx += std::string("<trkpt lat=\"47\" lon=\"8\"><time>") + t + "</time></trkpt>";
    return gpx + "</trkseg></trk></gpx>";
  };
  struct Case {
    const char* name;
    std::vector<const char*> times;
    // A fragment looked for within the message, not the whole of it.
    const char* error;  // nullptr: within the bounds
  };
  // Both bounds are inclusive. A gap of 7200 s passes and 7201 s does not. In the last case no gap
  // is over 7200 s, but 24 steps of two hours make 172800 s and the final second takes the span
  // past it. The decade is 3653 days of 86400 s, or 315619200 s.
  const Case cases[] = {
      {"two hours apart", {"2010-06-01T10:00:00Z", "2010-06-01T12:00:00Z"}, nullptr},
      {"a gap of two hours and a second", {"2010-06-01T10:00:00Z", "2010-06-01T12:00:01Z"}, "at most 7200 s"},
      {"a decade apart", {"2000-01-01T00:00:00Z", "2010-01-01T00:00:00Z"}, "lie 315619200 s apart"},
      {"years 0001 to 9999", {"0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}, "apart"},
      {"two days in short steps",
       {"2010-06-01T00:00:00Z", "2010-06-01T02:00:00Z", "2010-06-01T04:00:00Z", "2010-06-01T06:00:00Z",
        "2010-06-01T08:00:00Z", "2010-06-01T10:00:00Z", "2010-06-01T12:00:00Z", "2010-06-01T14:00:00Z",
        "2010-06-01T16:00:00Z", "2010-06-01T18:00:00Z", "2010-06-01T20:00:00Z", "2010-06-01T22:00:00Z",
        "2010-06-02T00:00:00Z", "2010-06-02T02:00:00Z", "2010-06-02T04:00:00Z", "2010-06-02T06:00:00Z",
        "2010-06-02T08:00:00Z", "2010-06-02T10:00:00Z", "2010-06-02T12:00:00Z", "2010-06-02T14:00:00Z",
        "2010-06-02T16:00:00Z", "2010-06-02T18:00:00Z", "2010-06-02T20:00:00Z", "2010-06-02T22:00:00Z",
        "2010-06-03T00:00:00Z", "2010-06-03T00:00:01Z"},
       "at most 172800 s"},
  };
  const std::string path = ::testing::TempDir() + "/bounds.gpx";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load; opening it again cuts off the previous case.
    std::ofstream(path) << track(c.times);
    std::string error;
    const int queued = loc::GpxFileSource::loadFile(path, loc::ScriptedSource::shared(), std::nullopt, &error);
    if (c.error) {
      EXPECT_EQ(queued, -1);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(loc::ScriptedSource::shared().pendingCount(), 0u);
    } else {
      EXPECT_EQ(queued, static_cast<int>(c.times.size())) << error;
    }
    // Drops the points of an accepted case, or the next refusal would not find an empty queue.
    loc::ScriptedSource::resetShared();
  }
  // One byte past the cap is not read at all (a sparse file: nothing is written).
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(loc::kTrackMaxFileBytes) + 1);
  // Starts non-empty to show that a refused read does not even clear the caller's string.
  std::string text = "untouched", error;
  EXPECT_FALSE(loc::readTrackFile(path, &text, &error));
  EXPECT_NE(error.find("track files of at most 67108864 bytes"), std::string::npos) << error;
  EXPECT_EQ(text, "untouched");
  // The loader has to keep to the same cap as the plain read above.
  EXPECT_EQ(loc::GpxFileSource::loadFile(path, loc::ScriptedSource::shared(), std::nullopt, &error), -1);
  EXPECT_FALSE(loc::readTrackFile(::testing::TempDir(), &text, &error)) << "a folder is no track file";
  std::remove(path.c_str());
}

TEST_F(LocationManagerTest, CsvTracks) {
  std::string error;
  // Covers a header line, a blank line between points, an empty elevation and both time forms: ISO
  // text and seconds since 1970.
  auto points = loc::CsvFileSource::parse(
      "lat,lon,ele,time\n47.1,8.5,400,2011-05-01T08:00:00Z\n\n47.2,8.6,,1304236805\n", &error);
  ASSERT_TRUE(points) << error;
  ASSERT_EQ(points->size(), 2u);
  // 1304236805 is five seconds after kStart's 1304236800.
  EXPECT_EQ((*points)[1].timestamp(), kStart.dateByAddingTimeInterval(5));
  // An empty elevation field keeps the point and marks its altitude invalid, as in GPX.
  EXPECT_LT((*points)[1].verticalAccuracy(), 0);
  // In turn: a missing column, an elevation and a time that do not read, and a row of text below a
  // point, where it cannot pass for a header.
  for (const char* text : {"47.1,8.5,400\n", "47.1,8.5,x,1304236805\n", "47.1,8.5,1,never\n", "1,2,3,4\nfoo,1,2,3\n"}) {
    EXPECT_FALSE(loc::CsvFileSource::parse(text, &error)) << text;
  }
}

}  // namespace KELVO_FILE_NS
