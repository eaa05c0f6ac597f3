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

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kFixtures = KELVO_TEST_FIXTURES;

// Gives each test a scratch directory of its own, which serves both as kelvo's home and as the
// place for the files the tests write.
class SensorFileCommandTest : public ::testing::Test {
 protected:
  // With an empty path the tests would write to names such as /cut.fit at the root of the file
  // system. A fatal failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  // Merge puts the error text into Result::out, for tests that look for a message there. Tests
  // that compare standard output exactly pass Drop.
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home_ + " " + args, err);
  }
  // Declared before home_, which is initialized from it: members are initialized in the order of
  // their declaration.
  ScratchDir dir_{"kelvo-sensorfiles"};
  const std::string home_ = dir_.path();
};

TEST_F(SensorFileCommandTest, FitPrintsEveryProfileMessageAndAnEndWithAGoodCrc) {
  const Result r = kelvo("fit " + kFixtures + "/fit/activity.fit", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, readAll(kFixtures + "/fit/activity.txt"));
}

TEST_F(SensorFileCommandTest, FitReadsChainedFilesAndFailsForAnythingButACorrectEnd) {
  using kelvo::test::FitWriter;
  const std::vector<std::uint8_t> good = kelvo::test::fitActivityFixture();
  // The cut takes the two CRC bytes and eight bytes of data before them, so the last message can
  // no longer be read whole while the twelve before it still print.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 10);
  // The high four bits hold the major protocol version and the low four the minor, so 0x20 is the
  // 2.0 named in the expected error.
  std::vector<std::uint8_t> newer = FitWriter([] {
                                      FitWriter::Options o;
                                      o.protocolVersion = 0x20;
                                      return o;
                                    }())
                                        .finish();
  FitWriter one;
  // Local type 0 stands for global message 20, a record, with two fields: timestamp (field 253,
  // four bytes, uint32) and heart rate (field 3, one byte, uint8).
  one.define(0, 20, {{253, 4, 0x86}, {3, 1, 0x02}});
  one.data(0, {kelvo::test::kFitRideStart, 140});
  // The writer is finished here and again once more records are added, so finish has to leave it
  // usable and the second result has to begin with the same record.
  const std::vector<std::uint8_t> oneRecord = one.finish();
  auto join = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Flipping a bit of the last byte damages the CRC and leaves the record intact, so the record is
  // still printed and the failure comes at the end.
  std::vector<std::uint8_t> damaged = oneRecord;
  damaged.back() ^= 0x01;
  // A data record of local type 9, never defined, after the first record.
  one.raw({0x09});
  // A reader that carried on past the undefined record would print this one too, with
  // heart_rate=141, and the expected output would not match.
  one.data(0, {kelvo::test::kFitRideStart + 1, 141});
  // A chained file starts right where the first one ends, so the size of the first is the byte
  // offset the errors name.
  const std::string at = std::to_string(good.size());
  const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
      {"cut.fit", cut},
      {"newer.fit", newer},
      {"chained.fit", join(good, oneRecord)},
      {"chained-damaged.fit", join(good, damaged)},
      {"trailing.fit", join(good, {0, 0, 0})},
      {"undefined.fit", one.finish()},
  };
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(FitWriter::writeFile(home_ + "/" + name, bytes));
  }

  // What `kelvo fit` prints of the activity: 13 messages, then the end.
  const std::string activity = readAll(kFixtures + "/fit/activity.txt");
  // Messages are printed before the CRC at the end is checked, so a file with a bad CRC still
  // yields all of them and lacks just the end line.
  const std::string messages13 = activity.substr(0, activity.rfind("end of file"));
  // Relies on user_profile being the last message of the fixture; searching from the back removes
  // that one message.
  const std::string messages12 = messages13.substr(0, messages13.rfind("user_profile"));
  // Fields the definition leaves out print as invalid. The timestamp is in seconds of FIT time:
  // 673171200 + 631065600 = 1304236800 in Unix time, which is 2011-05-01T08:00:00Z.
  const std::string oneLine =
      "record timestamp=673171200 position_lat=invalid position_long=invalid distance=invalid "
      "compressed_speed_distance=invalid heart_rate=140 altitude=invalid speed=invalid power=invalid grade=invalid "
      "cadence=invalid resistance=invalid cycle_length=invalid temperature=invalid\n";
  struct Case {
    std::string args;
    int status;
    std::string out;
    std::string err;
  };
  // Status 0 needs a correct end, 1 means the file failed and 2 that the argument is missing. What
  // was decoded before a failure stays on standard output. The undefined type's offset is the size
  // of oneRecord less 2, because byte 0x09 stands where that file's two CRC bytes began.
  const Case cases[] = {
      {"fit " + kFixtures + "/fit/activity-bad-crc.fit", 1, messages13,
       "kelvo fit: wrong CRC, or the data ended inside a record (after 13 messages)\n"},
      {"fit " + home_ + "/cut.fit", 1, messages12,
       "kelvo fit: the file is cut before the end of its data and CRC (after 12 messages)\n"},
      {"fit " + home_ + "/newer.fit", 1, "", "kelvo fit: protocol version 2.0 is newer than this decoder reads\n"},
      {"fit " + home_ + "/missing.fit", 1, "",
       "kelvo fit: cannot read " + home_ + "/missing.fit: No such file or directory\n"},
      {"fit", 2, "", "kelvo fit: needs a FIT file\nusage: kelvo fit FILE\n"},
      {"fit " + kFixtures + "/ride-small.gpx", 1, "",
       "kelvo fit: the file is not a FIT file: it does not begin with a FIT file header\n"},
      {"fit " + home_ + "/chained.fit", 0, activity + oneLine + "end of file, CRC correct: 1 message\n", ""},
      {"fit " + home_ + "/chained-damaged.fit", 1, activity + oneLine,
       "kelvo fit: in the FIT file chained at byte offset " + at +
           ": wrong CRC, or the data ended inside a record (after 1 message)\n"},
      {"fit " + home_ + "/trailing.fit", 1, activity,
       "kelvo fit: the 3 bytes from byte offset " + at + ", after the end of the FIT file, are not a FIT file\n"},
      {"fit " + home_ + "/undefined.fit", 1, oneLine,
       "kelvo fit: local message type 9 is used before its definition, at byte offset " +
           std::to_string(oneRecord.size() - 2) + " (after 1 message)\n"},
  };
  // Standard error goes to a file so that both streams can be compared exactly. The shell's
  // redirection empties it for each case.
  const std::string errPath = home_ + "/stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // print_suppressions=0 keeps LeakSanitizer's list of matched suppressions out of the error
    // text, which would otherwise differ from the expected one. It is appended to options already
    // set in the environment.
    const Result r = runShell("LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " + std::string(KELVO_EXE) +
                              " --home " + home_ + " " + c.args + " 2>" + errPath);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(readAll(errPath), c.err);
  }
}

TEST_F(SensorFileCommandTest, HexPrintsTheImageAndRefusesADamagedOne) {
  Result r = kelvo("hex " + kFixtures + "/hex/image.hex", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, readAll(kFixtures + "/hex/image.txt"));

  // Standard error is merged here, since the refusal is looked for in r.out.
  r = kelvo("hex " + kFixtures + "/hex/image-cut.hex");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "is not a firmware image: line 3: shorter than its 16 data bytes and checksum")) << r.out;
  EXPECT_FALSE(has(r.out, "completion checksum")) << r.out;
  EXPECT_EQ(kelvo("hex").status, 2);

  // A megabyte of records that follow on, each odd line joining the next, is refused where the
  // joined line first outgrows a firmware data frame, not after joining the whole file.
  std::string run = ";00380000010203\n";
  char record[32];
  // Each record starts where the last one ended: one byte at 0001, then two bytes at 0002, 0004
  // and so on. The mask keeps the address to four hex digits when it passes FFFF, and 16 is the
  // length of a two-byte record with its line break.
  for (std::uint32_t address = 1, n = 1; run.size() + 16 <= (1u << 20); address += n, n = 2) {
    std::snprintf(record, sizeof record, ":%02X%04X00%s00\n", n, address & 0xFFFF, n == 1 ? "AA" : "AAAA");
    run += record;
  }
  const std::string path = dir_.path() + "/run.hex";
  {
    // Binary mode writes the line breaks unchanged, and closing the file flushes it before kelvo
    // reads it.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(run.data(), 1, run.size(), f);
    std::fclose(f);
  }
  r = kelvo("hex " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, "is not a firmware image: the program line at 0001 joins records past the 252 bytes"))
      << r.out;
}

// The image with every line ended by another line break reads as the checked-in one; a record
// with another one glued on is refused, naming its line, with nothing printed as read.
TEST_F(SensorFileCommandTest, HexSplitsAtEveryLineBreakAndRefusesAGluedRecord) {
  const std::string image = readAll(kFixtures + "/hex/image.hex");
  const std::string expected = readAll(kFixtures + "/hex/image.txt");
  struct Case {
    const char* name;
    std::string separator;
    int status;
    std::string says;  // in the output, when refused
  };
  const Case cases[] = {
      {"CR", "\r", 0, ""},
      {"CR LF", "\r\n", 0, ""},
      {"form feed", "\f", 0, ""},
      {"vertical tab", "\v", 0, ""},
      {"NEL", "\xC2\x85", 0, ""},
      {"U+2028", "\xE2\x80\xA8", 0, ""},
      {"U+2029", "\xE2\x80\xA9", 0, ""},
      {"a lone 0x85 byte", "\x85", 0, ""},
      {"a record separator, no line break", "\x1E", 1, "line 2: longer than its 2 data bytes and checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const char ch : image) text += ch == '\n' ? c.separator : std::string(1, ch);
    // The version line stays on a line of its own: a glued record is refused where it holds one.
    if (c.status) text = ";0038000001020C\n" + text.substr(text.find(':'));
    const std::string path = dir_.path() + "/image.hex";
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    // A refused image is judged by its error message, so standard error is merged; an accepted one
    // is compared exactly, so it is dropped.
    const Result r = kelvo("hex " + path, c.status ? Stderr::Merge : Stderr::Drop);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(r.out, expected);
    } else {
      EXPECT_TRUE(has(r.out, c.says)) << r.out;
      EXPECT_FALSE(has(r.out, "program:")) << r.out;
    }
  }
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
    // Lines of other messages, the end line and records whose position is invalid match fewer than
    // three numbers and are passed over.
    if (std::sscanf(line.c_str(), "record timestamp=%lld position_lat=%lld position_long=%lld", &time, &lat, &lon) !=
        3) {
      continue;
    }
    // FIT positions are in semicircles, 2^31 of them to 180 degrees: 1073741824 becomes 90.
    const double scale = 180.0 / 2147483648.0;
    // FIT time counts from 1989-12-31T00:00:00Z.
    ours.push_back({static_cast<double>(lat) * scale, static_cast<double>(lon) * scale, time + 631065600});
  }

  std::vector<Point> theirs;
  const std::string text = readAll(gpx);
  for (std::size_t at = text.find("<trkpt "); at != std::string::npos; at = text.find("<trkpt ", at + 1)) {
    double lat, lon;
    std::tm tm{};
    // Searching from the point onward passes over a time that stands earlier in the file, such as
    // one in the metadata.
    const std::size_t time = text.find("<time>", at);
    if (std::sscanf(text.c_str() + at, "<trkpt lat=\"%lf\" lon=\"%lf\"", &lat, &lon) != 2 ||
        time == std::string::npos ||
        std::sscanf(text.c_str() + time, "<time>%d-%d-%dT%d:%d:%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6) {
      continue;
    }
    // std::tm counts years from 1900 and months from 0, so May 2011 is stored as 111 and 4. timegm
    // then reads the fields as UTC, whatever the machine's time zone.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    theirs.push_back({lat, lon, static_cast<long long>(timegm(&tm))});
  }

  // The fixed count keeps two empty lists from passing as equal, and the size check has to come
  // before the loop that indexes both.
  ASSERT_EQ(ours.size(), 30u);
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    // One semicircle is about 8.4e-8 degrees, so this tolerance does not let a position differ by
    // even one unit.
    EXPECT_NEAR(theirs[i].lat, ours[i].lat, 1e-8);
    EXPECT_NEAR(theirs[i].lon, ours[i].lon, 1e-8);
    EXPECT_EQ(theirs[i].time, ours[i].time);
  }
}

}  // namespace KELVO_FILE_NS
