// The shipped demo track through `kelvo ride` on the fake clock, as text and as
// JSON, compared byte for byte with the checked-in output: a change in any
// figure the recorder produces shows here and in review.
//
// After a change that is meant to move the figures, write the new expectation
// with KELVO_UPDATE_GOLDEN=1 (ctest -R GoldenReplay) and review its diff.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kTrack = std::string(KELVO_SOURCE_DIR) + "/resources/demo/demo-ride.gpx";
const std::string kGolden = std::string(KELVO_TEST_FIXTURES) + "/golden/";

// The first line where `actual` leaves `expected`, both shown.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream e(expected), a(actual);
  std::string el, al;
  for (int line = 1;; ++line) {
    const bool moreE = static_cast<bool>(std::getline(e, el)), moreA = static_cast<bool>(std::getline(a, al));
    if (!moreE && !moreA) return "the same lines, different line ends";
    if (!moreE || !moreA || el != al) {
      return "line " + std::to_string(line) + "\n  expected: " + (moreE ? el : "(end)") +
             "\n  actual:   " + (moreA ? al : "(end)");
    }
  }
}

class GoldenReplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenReplayTest, DemoRideMatchesTheCheckedInOutput) {
  ScratchDir home("kelvo-golden");
  ASSERT_FALSE(home.path().empty());
  const std::string format = GetParam();
  // Every setting that reaches the output is given, so the machine's own do not.
  ::setenv("KELVO_RANDOM_SEED", "1", 1);
  const Result r = runKelvo("--home " + home.path() +
                                " --now 2016-02-02T16:58:00Z --locale en_US --tz America/Los_Angeles --lang en"
                                " ride --gpx " +
                                kTrack + " --every 60s" + (format == "json" ? " --json" : ""),
                            Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string path = kGolden + "demo-ride." + format;
  if (const char* update = std::getenv("KELVO_UPDATE_GOLDEN"); update && *update) {
    std::ofstream file(path, std::ios::binary);
    ASSERT_TRUE(file << r.out && file.flush()) << "cannot write " << path;
    GTEST_SKIP() << "wrote " << path;
  }
  const std::string expected = readAll(path);
  ASSERT_FALSE(expected.empty()) << "no expectation at " << path << " (KELVO_UPDATE_GOLDEN=1 writes it)";
  EXPECT_TRUE(r.out == expected) << path << " differs at " << firstDifference(expected, r.out);
}

INSTANTIATE_TEST_SUITE_P(Formats, GoldenReplayTest, ::testing::Values("txt", "json"));

}  // namespace KELVO_FILE_NS
