// The Catalan test voice made by tools/make-test-voice (id 0x4E56, code page 1252, pre-processing rules
// that give dates, times and numbers their pieces): `kelvo voices` lists it, and `kelvo speak` reads a
// sentence with a date, a time and a number through the module's readers into a sounding AIFF file with
// an event for every token.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// Builds a small voice from the rules, phonemes and word list held here, then checks it from three
// sides: the command's printed events, the kit's count of words per token, and the samples read
// back from the audio file. The rules split a token into named pieces, and the dictionary supplies
// the pieces' pronunciations, so a rule, a key and the test sentence have to change together. In
// the lists a dash keeps a place empty, which puts month at entry 4 and year at entry 8.
const char kRules[] =
    "# Entries of the lists: date 0 day, 4 month, 8 year; time 0 hours, 1 minutes; number 0 digits.\n"
    "rule word = lower+\n"
    "rule date = @day '/' @month '/' @year\n"
    "list date day - - - month - - - year\n"
    "rule time = @hour ':' @minutes\n"
    "list time hour minutes\n"
    "rule number = @int\n"
    "list number int\n"
    "rule punct = ',' | '.' | '!' | '?'\n"
    "sub day = digit digit?\n"
    "sub month = digit digit?\n"
    "sub year = digit digit digit digit\n"
    "sub hour = digit digit?\n"
    "sub minutes = digit digit\n"
    "sub int = digit+\n";

// Each symbol used in the dictionary's pronunciations has to be here, with or without a suffix.
// The list goes to the shell inside single quotes, so it cannot hold one itself.
const char kPhonemes[] = "a i m s t e:1 o:1 u:1 @:1 n nn r l L J f S v z Z b d g B D G k p";

std::string dictionary() {
  // Plain entries serve the written words, the P# keys the pieces of dates, times and numbers.
  // Keys carry two digits where the sentence has one: the day 1 is DAY#01, the hour 9 is HOUR09.
  // The year 1998 is split into YEAR#19 and CHIFF2P#98.
  return speech::kit::wordDictionary("#0#: Catalan test words", {
                                                                    {"el", 15, "@ l"},
                                                                    {"a", 18, "a"},
                                                                    {"les", 15, "l @ s"},
                                                                    {"pago", 11, "p a g o"},
                                                                    {"llibres", 13, "L i b r @ s"},
                                                                    {"P#DA#1STEXTRA", 39, "@ l"},
                                                                    {"P#DA#DAY#01", 41, "u"},
                                                                    {"P#CU#d", 39, "d"},
                                                                    {"P#DA#2NDEXTRA", 39, "d @"},
                                                                    {"P#DA#MONTH#10", 13, "u k t u b r @"},
                                                                    {"P#DA#3RDEXTRA", 39, "d @"},
                                                                    {"P#DA#YEAR#19", 41, "d i n u"},
                                                                    {"P#NU#CHIFF2P#98", 13, "n u r a n t a"},
                                                                    {"P#TI#HOUR09", 13, "n o u"},
                                                                    {"P#HR#HM", 13, "i"},
                                                                    {"P#TI#MIN30", 41, "t r e n t a"},
                                                                    {"P#NU#CHIFF2PL#02", 41, "d u @ s"},
                                                                    {"P#NU#CHIFF2PS#02", 41, "d u @ s"},
                                                                });
}

TEST(CatalanSpeak, TheVoiceIsListedAndReadsDatesTimesAndNumbers) {
  ScratchDir dir("kelvo-catalan");
  ASSERT_FALSE(dir.path().empty());
  const std::string work = dir.path() + "/work", voices = dir.path() + "/voices";
  std::filesystem::create_directories(work);
  // The temporary stream closes at the end of the statement, so the rules are on disk before the
  // tool starts.
  std::ofstream(work + "/rules.txt") << kRules;
  std::ofstream(work + "/words.txt") << dictionary();
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices +
                           "/Catalan' --name Catalan --diphone 1 --language-id 0x4E56 --code-page 1252 --phonemes '" +
                           kPhonemes + "' --dictionary '" + work + "/words.txt' --prepro '" + work +
                           "/rules.txt' > /dev/null";
  ASSERT_EQ(std::system(tool.c_str()), 0) << tool;
  // A home inside the scratch folder keeps the test away from the user's own.
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };

  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  // The tab ends the name, so a longer name beginning with Catalan would not match.
  EXPECT_TRUE(has(listed.out, "Catalan\t")) << listed.out;

  const std::string out = dir.path() + "/said.aiff";
  const std::string sentence = "El 1/10/1998 a les 9:30 pago 2 llibres.";
  const Result r =
      kelvo("speak \"" + sentence + "\" --voice Catalan --voices-dir " + voices + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  // One event for each token spoken, named whole.
  std::set<int> starts;
  // Counted apart from the set, which would hide a token announced twice.
  int words = 0;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // A prefix test: other output lines are skipped, and the 5 characters of the prefix are cut
    // off before the start is read.
    if (line.rfind("word ", 0) != 0) continue;
    std::istringstream fields(line.substr(5));
    int start = 0;
    fields >> start;
    starts.insert(start);
    ++words;
  }
  // The full stop is a pause, not spoken.
  EXPECT_EQ(starts, (std::set<int>{0, 3, 13, 15, 19, 24, 29, 31})) << r.out;
  EXPECT_EQ(words, 8) << r.out;
  // Start and length in the sentence: the date begins after "El " at 3 and runs 9 characters.
  EXPECT_TRUE(has(r.out, "word 3 9 \"1/10/1998\"\n")) << r.out;
  EXPECT_TRUE(has(r.out, "word 19 4 \"9:30\"\n")) << r.out;
  // The words behind the date's event and the time's: at least seven, and three.
  std::string why;
  std::map<int, int> made = speech::kit::voiceWordsPerToken(voices + "/Catalan/Catalan.ini", sentence, &why);
  // The map is keyed by the token's start. A missing token reads as 0 and fails here with the
  // reason.
  EXPECT_GE(made[3], 7) << why;
  EXPECT_GE(made[19], 3) << why;

  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  // The type comes from the file read back, not from its name.
  EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
  EXPECT_GT(audio.duration(), 1.0);
  const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
  int loudest = 0;
  // Widened to int first, as the magnitude of -32768 does not fit in 16 bits.
  for (std::int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  // A file of the right length but silent, or with no samples, leaves this at 0 and fails.
  EXPECT_GT(loudest, 1000);
}

}  // namespace KELVO_FILE_NS
