// The end-to-end entries run `kelvo` with the leak checker and the global-overflow checks of the sanitizer
// builds switched off (tests/CMakeLists.txt): they were half of each process's time, thousands of times over.
// These sweeps run each command once with both switched back on, so what only the command line reaches
// (the commands' own code, the host's launch and shutdown) is still checked for leaks and overflows.
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kTrack = std::string(KELVO_SOURCE_DIR) + "/resources/demo/demo-ride.gpx";
const std::string kFixtures = KELVO_TEST_FIXTURES;

struct Sweep {
  const char* name;
  bool needsRide;                     // a stored ride 1 first (made with the checks off)
  bool needsVoice;                    // a kit voice "Enu" in DIR/voices
  std::vector<std::string> commands;  // kelvo's arguments after --home; DIR is the scratch folder
};

std::string replaced(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
    text.replace(at, 3, dir);
  return text;
}

class LeakSweepTest : public ::testing::TestWithParam<Sweep> {};

TEST_P(LeakSweepTest, EachCommandEndsWithoutASanitizerReport) {
  ScratchDir dir("kelvo-leak-sweep");
  ASSERT_FALSE(dir.path().empty());
  const std::string home = "--home " + dir.path() + "/home ";
  if (GetParam().needsRide) {
    ASSERT_EQ(runKelvo(home + "ride --gpx " + kTrack + " --every 100h").status, 0);
  }
  if (GetParam().needsVoice) {
    ASSERT_EQ(makeTestVoice(dir.path() + "/voices/Enu", "--name Enu --diphone 1 --language-id enu"), 0);
  }
  // The suppressions (font libraries' leaks) stay; the summary of them is not a report.
  const std::string checked =
      "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=1:report_globals=1:abort_on_error=1\" "
      "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" ";
  for (const std::string& command : GetParam().commands) {
    const std::string args = replaced(command, dir.path());
    SCOPED_TRACE(args);
    const Result r = runShell(checked + std::string(KELVO_EXE) + " " + home + args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Sanitizer")) << r.out;
  }
}

const Sweep kSweeps[] = {
    {"Recording",
     false,
     false,
     {"launch", "ride --gpx " + kTrack + " --every 600s --json", "replay --run 1",
      "demo --run 1 --ratio 0.01 --every 600s"}},
    {"History",
     true,
     false,
     {"runs", "run 1", "splits 1", "routes", "calendar 2011-05", "messages --run 1 --transport email --type done",
      "uploads", "log -n 5", "db info", "version"}},
    {"Files",
     true,
     false,
     {"export 1 --format gpx --out DIR/r.gpx", "export 1 --format kml --out DIR/r.kml",
      "export 1 --format csv --csv splits --out DIR/r.csv", "import DIR/r.gpx --confirm",
      "fit " + kFixtures + "/fit/activity.fit", "hex " + kFixtures + "/hex/image.hex"}},
    {"Screens",
     true,
     false,
     {"render run --run 1 --out DIR/run.png", "render map --run 1 --out DIR/map.png",
      "render graphs --run 1 --out DIR/graphs.png", "render routes --out DIR/routes.png"}},
    {"Speech",
     true,
     true,
     {"announce --run 1 --what stop --out DIR/a.wav", "voices --voices-dir DIR/voices",
      "speak --voice Enu --voices-dir DIR/voices --out DIR/s.aiff --events -- 'mama 12:30, 3.5'"}},
};

INSTANTIATE_TEST_SUITE_P(Commands, LeakSweepTest, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<Sweep>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
