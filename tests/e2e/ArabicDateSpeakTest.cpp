// An Arabic test voice made by tools/make-test-voice (id 0x3356, code page 1256, a date rule, no diacritizer
// resources): `kelvo voices` lists it, and `kelvo speak` reads a date through the module's date reader, every
// word of the date an event at the date's start, into a sounding AIFF file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const char kRules[] =
    "rule word = lower+\n"
    "rule date = @day '/' @month '/' @year\n"
    "list date day - - - month - - - year\n"
    "rule punct = ',' | '.' | '!' | '?'\n"
    "sub day = digit digit?\n"
    "sub month = digit digit?\n"
    "sub year = digit digit digit digit\n";

std::string dictionary() {
  return speech::kit::wordDictionary("#0#: Arabic test words", {
                                                                   {"mama", 13, "m a m a"},
                                                                   {"ma", 13, "m a"},
                                                                   {"P#DA#1STEXTRA", 39, "a"},
                                                                   {"P#DA#DAY#12", 41, "s i m a"},
                                                                   {"P#DA#2NDEXTRA", 39, "m i"},
                                                                   {"P#DA#MONTH#05", 13, "m a s"},
                                                                   {"P#DA#3RDEXTRA", 39, "i"},
                                                                   {"P#DA#YEAR#19", 41, "s i s a"},
                                                                   {"P#NU#CHIFF2P#98", 13, "s a m a"},
                                                               });
}

TEST(ArabicDateSpeak, TheVoiceIsListedAndReadsADate) {
  ScratchDir dir("kelvo-arabic-date");
  ASSERT_FALSE(dir.path().empty());
  const std::string work = dir.path() + "/work", voices = dir.path() + "/voices";
  std::filesystem::create_directories(work);
  std::ofstream(work + "/rules.txt") << kRules;
  std::ofstream(work + "/words.txt") << dictionary();
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices +
                           "/ArabicDates' --name ArabicDates --diphone 1 --language-id 0x3356 --code-page 1256" +
                           " --dictionary '" + work + "/words.txt' --prepro '" + work + "/rules.txt' > /dev/null";
  ASSERT_EQ(std::system(tool.c_str()), 0) << tool;
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };

  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(has(listed.out, "ArabicDates\t")) << listed.out;

  const std::string out = dir.path() + "/said.aiff";
  const Result r =
      kelvo("speak \"mama 12/05/1998 ma.\" --voice ArabicDates --voices-dir " + voices + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  // One event for the date, named whole, between its neighbours; it stands for the date's seven words in
  // the default order.
  EXPECT_TRUE(has(r.out, "word 0 4 \"mama\"\nword 5 10 \"12/05/1998\"\nword 16 2 \"ma\"\n")) << r.out;
  std::string why;
  const std::map<int, int> made =
      speech::kit::voiceWordsPerToken(voices + "/ArabicDates/ArabicDates.ini", "mama 12/05/1998 ma.", &why);
  EXPECT_EQ(made.count(5) ? made.at(5) : 0, 7) << why;

  const Sound sound = soundFile(out);
  ASSERT_TRUE(sound.read) << sound.error;
  EXPECT_GT(sound.seconds, 0.5);
  EXPECT_GT(sound.loudest, 1000);
}

}  // namespace KELVO_FILE_NS
