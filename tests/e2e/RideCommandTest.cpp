// `kelvo ride` and `kelvo replay` on a small fixture track: what they print,
// the run row's totals, and that malformed input records nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>

namespace {

struct Result {
  int status = -1;
  std::string out;
};

Result runKelvo(const std::string& args) {
  Result r;
  const std::string command = std::string(KELVO_EXE) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// The number after `"key": ` in the JSON's run object.
double runField(const std::string& json, const std::string& key) {
  const std::size_t run = json.find("\"run\": {");
  if (run == std::string::npos) return -1e9;
  const std::size_t at = json.find("\"" + key + "\": ", run);
  if (at == std::string::npos) return -1e9;
  return std::strtod(json.c_str() + at + key.size() + 4, nullptr);
}

class RideCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelvo-ride-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  Result kelvo(const std::string& args) { return runKelvo("--home " + home_ + " --locale de_DE " + args); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = home_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::string home_;
  const std::string track_ = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
};

TEST_F(RideCommandTest, RidesTheTrackAndPrintsLiveValuesAndTotals) {
  Result r = kelvo("ride --gpx " + track_ + " --every 60s");
  ASSERT_EQ(r.status, 0) << r.out;
  // Start, three steps of 60 s (the last is the end of the track), then the stop.
  EXPECT_NE(r.out.find("ride 1 started at 2011-05-01 08:00:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1:00  running  run 1:00  stopped 0:00  distance 0,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" km  speed 18,00 km/h"), std::string::npos) << "the home's locale gives the units" << r.out;
  EXPECT_NE(r.out.find("3:00  stopped  run 3:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run 1: done"), std::string::npos) << r.out;

  r = kelvo("ride --gpx " + track_ + " --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(runField(r.out, "runID"), 2);
  EXPECT_NEAR(runField(r.out, "runTime"), 180, 1);
  EXPECT_NEAR(runField(r.out, "distance"), 900, 1);
  EXPECT_NEAR(runField(r.out, "maxSpeed"), 5, 0.05);
  EXPECT_EQ(runField(r.out, "weight"), 75) << "a home without a rider weight gets one";
  EXPECT_GT(runField(r.out, "calories"), 1);
}

TEST_F(RideCommandTest, StopResumeAndTheReplayOfTheStoredRide) {
  Result r = kelvo("ride --gpx " + track_ + " --stop-at 60s --resume-at 90s --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(runField(r.out, "runTime"), 150, 1);
  EXPECT_NEAR(runField(r.out, "stoppedTime"), 30, 1);

  EXPECT_NEAR(runField(r.out, "distance"), 750, 1) << "no distance across the pause";

  // The records keep the ride's own time line: the half minute without fixes
  // is replayed as it was, inside one stretch, so the gap's 150 m now count.
  r = kelvo("replay --run 1 --json --every 100h");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(runField(r.out, "runID"), 2);
  EXPECT_NEAR(runField(r.out, "runTime"), 180, 2);
  EXPECT_NEAR(runField(r.out, "distance"), 900, 1);

  r = kelvo("replay --run 99");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("run 99 has no location records"), std::string::npos) << r.out;
}

TEST_F(RideCommandTest, MalformedTracksRecordNothing) {
  auto gpx = [](const std::string& body) { return "<gpx><trk><trkseg>" + body + "</trkseg></trk></gpx>"; };
  struct Case {
    std::string text, message;
  } cases[] = {
      {gpx("<trkpt lat=\"4x7\" lon=\"8\"><time>2011-05-01T08:00:00Z</time></trkpt>"), "no valid position"},
      {gpx("<trkpt lat=\"47\" lon=\"8\"><ele>high</ele><time>2011-05-01T08:00:00Z</time></trkpt>"),
       "a bad elevation"},
      {gpx("<trkpt lat=\"47\" lon=\"8\"><ele>400</ele></trkpt>"), "no valid time"},
      {gpx("<trkpt lat=\"47\" lon=\"8\"><time>2011-05-01T08:00:05Z</time></trkpt>"
           "<trkpt lat=\"47.001\" lon=\"8\"><time>2011-05-01T08:00:04Z</time></trkpt>"),
       "earlier than the point before it"},
      {"", "not well-formed"},
      {"lat,lon\n47,8\n", "not well-formed"},
      {gpx(""), "no track points"},
  };
  for (const Case& c : cases) {
    const Result r = kelvo("ride --gpx " + write("bad.gpx", c.text));
    EXPECT_EQ(r.status, 1) << c.text << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.text << "\n" << r.out;
  }
  EXPECT_EQ(kelvo("ride --gpx " + home_ + "/missing.gpx").status, 1);
  EXPECT_EQ(kelvo("ride").status, 2);
  EXPECT_EQ(kelvo("ride --gpx " + track_ + " --every soon").status, 2);
  // Nothing was recorded: the next good ride is the first.
  const Result r = kelvo("ride --gpx " + track_ + " --json --every 100h");
  EXPECT_EQ(runField(r.out, "runID"), 1) << r.out;
}

}  // namespace
