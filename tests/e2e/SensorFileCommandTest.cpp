// `kelvo fit` and `kelvo hex` on checked-in fixtures, their output compared
// with checked-in expectations, and the FIT positions and times checked
// against gpsbabel's own FIT reader where it is installed.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "support/FitWriter.h"

namespace {

using namespace kelvo::e2e;

const std::string kFixtures = KELVO_TEST_FIXTURES;

class SensorFileCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home_ + " " + args, err);
  }
  ScratchDir dir_{"kelvo-sensorfiles"};
  const std::string home_ = dir_.path();
};

TEST_F(SensorFileCommandTest, FitPrintsEveryProfileMessageAndAnEndWithAGoodCrc) {
  const Result r = kelvo("fit " + kFixtures + "/fit/activity.fit", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, readAll(kFixtures + "/fit/activity.txt"));
}

TEST_F(SensorFileCommandTest, FitFailsForAnythingButACorrectEnd) {
  const std::vector<std::uint8_t> good = kelvo::test::fitActivityFixture();
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 10);
  std::vector<std::uint8_t> newer = kelvo::test::FitWriter([] {
                                      kelvo::test::FitWriter::Options o;
                                      o.protocolVersion = 0x20;
                                      return o;
                                    }())
                                        .finish();
  ASSERT_TRUE(kelvo::test::FitWriter::writeFile(home_ + "/cut.fit", cut));
  ASSERT_TRUE(kelvo::test::FitWriter::writeFile(home_ + "/newer.fit", newer));
  struct Case {
    std::string args;
    int status;
    std::string last;
  };
  const Case cases[] = {
      {"fit " + kFixtures + "/fit/activity-bad-crc.fit", 1,
       "error: wrong CRC, or the data ended inside a record (after 13 messages)\n"},
      {"fit " + home_ + "/cut.fit", 1, "error: the file ends before its data and CRC (after 12 messages)\n"},
      {"fit " + home_ + "/newer.fit", 1, "error: protocol version 2.0 is newer than this decoder reads\n"},
      {"fit " + home_ + "/missing.fit", 1, "kelvo fit: cannot read " + home_ + "/missing.fit\n"},
      {"fit", 2, "usage: kelvo fit FILE\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args);
    EXPECT_EQ(r.status, c.status);
    ASSERT_GE(r.out.size(), c.last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.last.size()), c.last) << r.out;
  }
}

TEST_F(SensorFileCommandTest, HexPrintsTheImageAndRefusesADamagedOne) {
  Result r = kelvo("hex " + kFixtures + "/hex/image.hex", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, readAll(kFixtures + "/hex/image.txt"));

  r = kelvo("hex " + kFixtures + "/hex/image-cut.hex");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "is not a firmware image: line 3: shorter than its 16 data bytes and checksum")) << r.out;
  EXPECT_FALSE(has(r.out, "completion checksum")) << r.out;
  EXPECT_EQ(kelvo("hex").status, 2);
}

// gpsbabel's FIT reader sees the same positions and times as `kelvo fit`.
TEST_F(SensorFileCommandTest, GpsbabelReadsTheSameTrack) {
  if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) GTEST_SKIP() << "gpsbabel is not installed";
  const std::string fit = home_ + "/ride.fit";
  const std::string gpx = home_ + "/ride.gpx";
  ASSERT_TRUE(kelvo::test::FitWriter::writeFile(fit, kelvo::test::fitRide(30)));
  ASSERT_EQ(std::system(("gpsbabel -i garmin_fit -f " + fit + " -o gpx -F " + gpx + " >/dev/null 2>&1").c_str()), 0);

  struct Point {
    double lat, lon;
    long long time;
  };
  std::vector<Point> ours;
  const Result r = kelvo("fit " + fit, Stderr::Drop);
  ASSERT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    long long time, lat, lon;
    if (std::sscanf(line.c_str(), "record timestamp=%lld position_lat=%lld position_long=%lld", &time, &lat, &lon) !=
        3) {
      continue;
    }
    const double scale = 180.0 / 2147483648.0;
    // FIT time counts from 1989-12-31T00:00:00Z.
    ours.push_back({static_cast<double>(lat) * scale, static_cast<double>(lon) * scale, time + 631065600});
  }

  std::vector<Point> theirs;
  const std::string text = readAll(gpx);
  for (std::size_t at = text.find("<trkpt "); at != std::string::npos; at = text.find("<trkpt ", at + 1)) {
    double lat, lon;
    std::tm tm{};
    const std::size_t time = text.find("<time>", at);
    if (std::sscanf(text.c_str() + at, "<trkpt lat=\"%lf\" lon=\"%lf\"", &lat, &lon) != 2 ||
        time == std::string::npos ||
        std::sscanf(text.c_str() + time, "<time>%d-%d-%dT%d:%d:%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6) {
      continue;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    theirs.push_back({lat, lon, static_cast<long long>(timegm(&tm))});
  }

  ASSERT_EQ(ours.size(), 30u);
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(theirs[i].lat, ours[i].lat, 1e-8);
    EXPECT_NEAR(theirs[i].lon, ours[i].lon, 1e-8);
    EXPECT_EQ(theirs[i].time, ours[i].time);
  }
}

}  // namespace
