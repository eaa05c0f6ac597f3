// What an announcement says for a value: one table per language of the clips
// read, and the texts the speech-engine builder writes for the same values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "announcements/AnnouncementAudioFiles.h"
#include "announcements/AnnouncementText.h"
#include "announcements/AudioListFiles.h"
#include "audio/AudioFileIO.h"
#include "foundation/Globals.h"
#include "ns/Bundle.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Step = std::function<void(Announcement&)>;

// One table row: a label for failure messages, the step that fills a fresh announcement, and the
// clip names expected, in order and joined by single spaces.
struct Case {
  const char* what;
  Step step;
  const char* said;
};

// Joins the item names in playing order, so a missing, extra or swapped clip shows up as a
// different string. An announcement without items gives "".
std::string clipsSaid(Announcement& a) {
  std::string line;
  for (const std::string& n : a.audioList()->itemNames()) line += (line.empty() ? "" : " ") + n;
  return line;
}

// Always passes gender 0. Rows that need the feminine form, such as German "1F", call the builder
// with gender 1 in their own lambda.
Step integer(std::int64_t n) {
  // Captured by value, since the step runs after this function has returned.
  return [n](Announcement& a) { a.appendInteger_gender(n, 0); };
}
// The places are an upper limit rather than a fixed width: 12.50 with 2 places reads one decimal,
// and -12.0 with 1 place reads none.
Step number(double v, int places) {
  return [v, places](Announcement& a) { a.appendDouble_precision_gender(v, places, 0); };
}
// The flag picks the unit of a zero time: 0 s reads "0 timeSeconds" without it and "0 timeMinutes"
// with it.
Step timeInterval(double s, bool zeroMinutes) {
  return [s, zeroMinutes](Announcement& a) { a.appendTimeInterval_zeroMinutes(s, zeroMinutes); };
}
// Takes the hour on the 24-hour clock. The fixture's 12-hour setting turns 21 into 9 and 0 into
// 12.
Step clock(int h, int m) {
  return [h, m](Announcement& a) { a.appendClockTime_hour_minute(h, m); };
}

class AnnouncementBuilderTest : public ::testing::Test {
 protected:
  // The 12-hour choice comes after the reset, so the reset cannot replace it. The clock rows of
  // every language rely on it.
  void SetUp() override {
    resetGlobalsToDefaults();
    gUse24HourTime = false;
  }
  // The language is chosen by type alone. A Builder must be default-constructible and convert to
  // Announcement&, which is what the steps take.
  template <class Builder>
  static void expectClips(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A new builder for each row, because appended clips add up and would otherwise run on into
      // the next row.
      Builder b;
      c.step(b);
      // EXPECT rather than ASSERT, so one wrong row does not hide the results of those after it.
      EXPECT_EQ(clipsSaid(b), c.said);
    }
  }
  TestHost host_;
};

// Out-of-range values differ by kind: an integer of 10^12, a time of 100 hours (360,000 s) and a
// major speed of 1,200 fall to 0, while distances stop at their largest value, 999.99 major and
// 99,999 minor. 93,600 s is 26 hours, hence one day and two hours.
TEST_F(AnnouncementBuilderTest, EnglishClips) {
  expectClips<AnnouncementAudioFiles>({
      {"21", integer(21), "20 1"},
      {"1,234", integer(1234), "1 thousand 200 30 4"},
      {"0", integer(0), "0"},
      {"past the limit", integer(1000000000000LL), "0"},
      {"negative", integer(-17), "minus 17"},
      {"2 billion and 5", integer(2000000005LL), "2 billion 5"},
      {"12.50 reads no trailing zero", number(12.50, 2), "12 decimalSeparator 5"},
      {"12.05", number(12.05, 2), "12 decimalSeparator 0 5"},
      // A negative value is its sign, then its size read as a positive one is: with its fraction, and a size
      // below 1 too.
      {"-3.5", number(-3.5, 1), "minus 3 decimalSeparator 5"},
      {"-12.7", number(-12.7, 1), "minus 12 decimalSeparator 7"},
      {"-1.5", number(-1.5, 1), "minus 1 decimalSeparator 5"},
      {"-0.4", number(-0.4, 1), "minus 0 decimalSeparator 4"},
      {"-0.5", number(-0.5, 1), "minus 0 decimalSeparator 5"},
      {"0.4", number(0.4, 1), "0 decimalSeparator 4"},
      {"-12.0", number(-12.0, 1), "minus 12"},
      {"-12.05", number(-12.05, 2), "minus 12 decimalSeparator 0 5"},
      {"-0.04 rounds to 0, unsigned", number(-0.04, 1), "0"},
      {"0 s as run time", timeInterval(0, false), "0 timeSeconds"},
      {"0 s as pace", timeInterval(0, true), "0 timeMinutes"},
      {"3,661 s", timeInterval(3661, false), "1 timeHour 1 timeMinute 1 timeSecond"},
      {"past 99:59:59", timeInterval(360000, false), "0 timeSeconds"},
      {"a day and two hours", timeInterval(93600, false), "1 timeDay 2 timeHours"},
      {"9:05, 12-hour", clock(9, 5), "titleClockTime 9 oh 5"},
      {"21:00, 12-hour", clock(21, 0), "titleClockTime 9 oclock"},
      {"0:30, 12-hour", clock(0, 30), "titleClockTime 12 30"},
      {"major distance 1,500.3 capped", [](Announcement& a) { a.appendDistanceMajor_distanceMeasure(1500.3, 2); },
       "900 90 9 decimalSeparator 9 9 majorDistanceKilometersPlu"},
      {"one mile", [](Announcement& a) { a.appendDistanceMajor_distanceMeasure(1.0, 1); }, "1 majorDistanceMilesSng"},
      {"major speed 1,200 zeroed", [](Announcement& a) { a.appendSpeedMajor_distanceMeasure(1200, 2); },
       "0 majorSpeedKilometersPlu"},
      {"minor distance capped", [](Announcement& a) { a.appendDistanceMinor_distanceMeasure(123456, 3); },
       "90 9 thousand 900 90 9 minorDistanceNauticalMilesPlu"},
      {"pace 0", [](Announcement& a) { a.appendPaceMajor_distanceMeasure(0, 2); }, "0 timeMinutes majorPaceKilometers"},
      {"shortened speed",
       [](Announcement& a) {
         // Must precede the append, which words the speed according to the flag. Here the unit
         // clip is dropped and only the number remains.
         a.setShorten(true);
         a.appendSpeedMajor_distanceMeasure(12.3, 1);
       },
       "12 decimalSeparator 3"},
  });
}

// Units come before tens, also within a thousands group: 45,000 is 5 and 40, then thousand. Only
// the 1 has gendered clips, and million has a plural.
TEST_F(AnnouncementBuilderTest, GermanClips) {
  expectClips<AnnouncementAudioFilesDE>({
      {"21", integer(21), "1M and 20"},
      {"1", integer(1), "1M"},
      {"a feminine 1", [](Announcement& a) { a.appendInteger_gender(1, 1); }, "1F"},
      {"1,000,000", integer(1000000), "1M million"},
      {"3,000,000", integer(3000000), "3 millions"},
      {"45,000", integer(45000), "5 and 40 thousand"},
      {"clock 21:00", clock(21, 0), "titleClockTime 9 oclock 0"},
  });
}

// 71 and 91 are built as 60 + 11 and 4 x 20 + 11, with "and" in the first but not the second. A
// count of 1 is left out before thousand and million, and gender reaches the decimal digit too.
TEST_F(AnnouncementBuilderTest, FrenchClips) {
  expectClips<AnnouncementAudioFilesFR>({
      {"21", integer(21), "20 and 1M"},
      {"71", integer(71), "60 and 11"},
      {"80", integer(80), "4 20"},
      {"91", integer(91), "4 20 11"},
      {"61", integer(61), "60 and 1M"},
      {"21,000", integer(21000), "20 and 1M thousand"},
      {"1,000", integer(1000), "thousand"},
      {"2,000,000", integer(2000000), "2 millions"},
      {"1,000,000", integer(1000000), "million"},
      {"a feminine 1 in a fraction", [](Announcement& a) { a.appendDouble_precision_gender(2.1, 1, 1); },
       "2 decimalSeparator 1F"},
      {"a negative feminine 1 in a fraction", [](Announcement& a) { a.appendDouble_precision_gender(-2.1, 1, 1); },
       "minus 2 decimalSeparator 1F"},
      {"clock 9:05", clock(9, 5), "titleClockTime 9 oclock 5"},
  });
}

// Large numbers are grouped by ten thousand. 1,230,000 is 123 of them, and the closing 3 merges
// with the unit into the clip 30000. Where the count ends in a single clip such as 20 or 15,
// tenThousand follows it instead. Speeds put the "per" clip before the number.
TEST_F(AnnouncementBuilderTest, JapaneseClips) {
  expectClips<AnnouncementAudioFilesJA>({
      {"10,000", integer(10000), "10000"},
      {"100,000,000", integer(100000000), "100000000"},
      {"1,230,000", integer(1230000), "100 20 30000"},
      {"250,000", integer(250000), "20 50000"},
      {"200,000", integer(200000), "20 tenThousand"},
      {"150,000", integer(150000), "15 tenThousand"},
      {"0", integer(0), "0"},
      {"12,345", integer(12345), "10000 2000 300 40 5"},
      {"-0.5", number(-0.5, 1), "minus 0 decimalSeparator 5"},
      {"speed", [](Announcement& a) { a.appendSpeedMajor_distanceMeasure(12.5, 2); },
       "speedHour 12 decimalSeparator 5 majorDistanceKilometersSng"},
      {"climb speed", [](Announcement& a) { a.appendSpeedMinor_distanceMeasure(12, 1); },
       "speedMinute 12 minorDistanceMilesSng"},
      {"clock 9:05", clock(9, 5), "titleClockTime 9 oclock 5 timeMinute"},
  });
}

TEST_F(AnnouncementBuilderTest, TextsForTheSameValues) {
  // Makes the distance row read in miles. It is set before the loop, since the steps run only
  // there.
  gAppDistanceMeasure = 1;
  struct TextCase {
    const char* what;
    Step step;
    const char* text;
  };
  const TextCase cases[] = {
      {"the test run time and distance",
       [](Announcement& a) {
         // Test mode supplies sample figures, so the row needs no ride time or distance from this
         // test.
         a.setTest(true);
         a.appendRunTime();
         a.appendSeparator();
         a.appendDistance();
       },
       "Run time, 17 minutes 20 seconds, Distance, 3.4 miles"},
      {"0 s", timeInterval(0, false), "0 seconds"},
      {"61 s", timeInterval(61, false), "1 minute 1 second"},
      {"12.05", number(12.05, 2), "12.05"},
      {"12.50", number(12.5, 2), "12.5"},
      {"-12.7", number(-12.7, 1), "-12.7"},
      {"-0.4", number(-0.4, 1), "-0.4"},
      {"-3", number(-3.0, 1), "-3"},
      {"a grade not yet available", [](Announcement& a) { a.appendGradePercent(); }, "Grade, not yet available"},
      {"9:05, 12-hour", clock(9, 5), "Time, 9 oh 5"},
      {"21:00, 12-hour", clock(21, 0), "Time, 9 o'clock"},
      {"10:30", clock(10, 30), "Time, 10 30"},
      {"the test competitor",
       [](Announcement& a) {
         a.setTest(true);
         a.appendFromCompetitorsTime();
       },
       "ahead of competitor, 3 minutes 15 seconds"},
      {"the test's nearest comparison, ahead of best",
       [](Announcement& a) {
         a.setTest(true);
         a.appendFromAnyBMW(17);
       },
       "behind best 34 seconds"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    AnnouncementText t;
    c.step(t);
    // The text can be read before appendEnd(), so the rows need no closing call.
    EXPECT_EQ(t.text(), c.text);
  }
  // The text goes to the list as one item at the end, after the clips of the framing.
  AnnouncementText t;
  t.appendText("Run time");
  t.appendEnd();
  // A spoken text appears in the list under its own words in double quotes, which tells it apart
  // from a clip name.
  EXPECT_EQ(clipsSaid(t), "\"Run time\"");
  // Japanese wording of the clock and the speed.
  AnnouncementTextJA ja;
  ja.appendClockTime_hour_minute(9, 5);
  ja.appendSeparator();
  // The measure is passed here, so kilometers are read although the global set above selects
  // miles.
  ja.appendSpeedMajor_distanceMeasure(12.5, 2);
  EXPECT_EQ(ja.text(), "Time, 9 o'clock 5 minute, per hour, 12.5 kilometer");
}

TEST_F(AnnouncementBuilderTest, EveryClipOfTheTableIsThereInOneFormat) {
  std::vector<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < kAudioListFileCount; ++i) {
    const std::string name = kAudioListFileNames[i];
    SCOPED_TRACE(name);
    // Cuts a four-character suffix, because the lookup takes the extension separately. Table names
    // must therefore end in a dot and three letters.
    const auto path = ns::Bundle::main().pathForResource_ofType(name.substr(0, name.size() - 4), "caf");
    // ASSERT, because the path is dereferenced below. A failure ends the whole test, leaving later
    // names unchecked.
    ASSERT_TRUE(path);
    audio::PcmAudio clip;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(*path, &clip, &error)) << error;
    EXPECT_EQ(clip.fileType, audio::kAudioFileCAFType);
    EXPECT_EQ(clip.format.mSampleRate, 8000);
    EXPECT_EQ(clip.format.mChannelsPerFrame, 1u);
    EXPECT_EQ(clip.format.mBitsPerChannel, 16u);
    EXPECT_GT(clip.frameCount(), 0u);
    // Each sounds its own way (the two silences differ in length).
    for (const auto& other : seen) EXPECT_NE(other, clip.bytes);
    // Added only after the comparison, or the clip would be found equal to itself.
    seen.push_back(clip.bytes);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
