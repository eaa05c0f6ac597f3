// The checked-in FIT fixtures are what the test writer makes: a change to
// either shows here. KELVO_UPDATE_FIXTURES=1 rewrites them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "TestPaths.h"
#include "fit/FitConvert.h"
#include "support/FitWriter.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Compares the writer's bytes with the files on disk in full, then decodes the writer's output in
// memory to its end. A file that cannot be opened reads as empty and fails the comparison.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FitFixtureTest, CheckedInFilesMatchTheWriter) {
  std::vector<std::uint8_t> badCrc = fitActivityFixture();
  // Flips one bit in the last byte, which belongs to the CRC, so the records stay the same as in
  // the good file.
  badCrc.back() ^= 0x01;
  const std::pair<std::string, std::vector<std::uint8_t>> fixtures[] = {
      {"activity.fit", fitActivityFixture()},
      {"activity-bad-crc.fit", badCrc},
  };
  const bool update = std::getenv("KELVO_UPDATE_FIXTURES") != nullptr;
  for (const auto& [name, bytes] : fixtures) {
    SCOPED_TRACE(name);
    const std::string path = std::string(KELVO_TEST_FIXTURES) + "/fit/" + name;
    if (update) {
      ASSERT_TRUE(FitWriter::writeFile(path, bytes));
    }
    // Also runs after an update, which checks that the written file reads back unchanged.
    EXPECT_EQ(readFile(path), bytes);
  }
}

TEST(FitFixtureTest, TheActivityAndALongRideDecodeToTheEnd) {
  for (const auto& file : {fitActivityFixture(), fitRide(600)}) {
    // Needed for each file, since a finished converter keeps returning its end result.
    sl::FitConvert_Init(true);
    int messages = 0;
    int r;
    while ((r = sl::FitConvert_Read(file.data(), file.size())) == sl::kFitConvertMessage) ++messages;
    EXPECT_EQ(r, sl::kFitConvertEndOfFile);
    EXPECT_GT(messages, 5);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
