// The English test voices (0x3756, and 0x4D56 with lakh grouping) made by tools/make-test-voice: each is
// listed by `kelvo voices` and speaks a sentence through its module into a sounding AIFF file with one
// event per word, the junction rules of "the" and "and" running on the way.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

struct EnglishVoice {
  const char* name;
  const char* id;
};
const EnglishVoice kVoices[] = {{"kiteng", "0x3756"}, {"kiteni", "0x4D56"}};

TEST(EnglishVoices, EachVoiceIsListedAndSpeaksASentence) {
  ScratchDir dir("kelvo-eng-voices");
  ASSERT_FALSE(dir.path().empty());
  const std::string tool = (std::filesystem::path(KELVO_EXE).parent_path() / "tools" / "make-test-voice").string();
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
  speech::kit::TextDictSpec dict;
  dict.headers = {"#0#: words"};
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"the", 15, "m a"}, {"and", 16, "a m a"},
                  {"mama", 13, "m a1 m a"},   {"sami", 13, "s a1 m i"},    {"ma", 13, "m a1"}};
  for (auto& e : dict.entries) {
    if (e.key.rfind("P#", 0) != 0) e.pairs = {{e.number, 100}};
  }
  std::ofstream(dir.path() + "/words.txt") << speech::kit::textDictionary(dict);
  const std::string voices = dir.path() + "/voices";
  for (const EnglishVoice& v : kVoices) {
    const std::string command = "'" + tool + "' --out '" + voices + "/" + v.name + "' --name " + v.name +
                                " --diphone 1 --language-id " + v.id + " --dictionary '" + dir.path() +
                                "/words.txt' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << v.name;
  }
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };
  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const EnglishVoice& v : kVoices) {
    EXPECT_TRUE(has(listed.out, std::string(v.name) + "\t")) << listed.out;
    const std::string out = dir.path() + "/" + v.name + ".aiff";
    const Result r = kelvo("speak \"the mama and sami, ma.\" --voice " + std::string(v.name) + " --voices-dir " +
                           voices + " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << v.name << ": " << r.out;
    std::size_t at = 0;
    for (const char* event : {"word 0 3 \"the\"\n", "word 4 4 \"mama\"\n", "word 9 3 \"and\"\n", "word 13 4 \"sami\"\n",
                              "word 19 2 \"ma\"\n"}) {
      const std::size_t found = r.out.find(event, at);
      ASSERT_NE(found, std::string::npos) << v.name << " " << event << r.out;
      at = found;
    }
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
    EXPECT_GT(audio.duration(), 0.3) << v.name;
    const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
    std::int32_t peak = 0;
    for (std::int16_t x : samples) peak = std::max<std::int32_t>(peak, std::abs(static_cast<std::int32_t>(x)));
    EXPECT_GT(peak, 1000) << v.name;
  }
}

// Pieces by entry: a date's day 0, month 4, year 8; a time's hour 0 and minutes 2; an amount's currency 1,
// integer 3 and decimals 5.
const char kNumberRules[] =
    "rule word = lower+\n"
    "rule date = @day '/' @month '/' @year\n"
    "list date day - - - month - - - year\n"
    "rule time = @hour ':' @minutes\n"
    "list time hour - minutes\n"
    "rule number = @cur? @int '.' @dec | @cur? @int\n"
    "list number - cur - int - dec\n"
    "rule punct = ',' | '.'\n"
    "sub day = digit digit?\n"
    "sub month = digit digit?\n"
    "sub year = digit digit digit digit\n"
    "sub hour = digit digit?\n"
    "sub minutes = digit digit\n"
    "sub cur = '$'\n"
    "sub int = digit+\n"
    "sub dec = digit+\n";

TEST(EnglishVoices, EachVoiceReadsADateATimeAndAmounts) {
  ScratchDir dir("kelvo-eng-numbers");
  ASSERT_FALSE(dir.path().empty());
  speech::kit::TextDictSpec dict;
  dict.headers = {"#0#: words and number keys"};
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"and", 16, "a m a"},
                  {"sami", 13, "s a1 m i"},   {"ma", 13, "m a1"},          {"0", 53, "s i m"}};
  for (const char* key :
       {"P#DA#1STEXTRA", "P#DA#DAY#24", "P#DA#2NDEXTRA", "P#DA#MONTH#12", "P#DA#3RDEXTRA", "P#DA#YEAR#20",
        "P#NU#CHIFF2P#24", "P#NU#CHIFF2PS#24", "P#NU#CHIFF2PL#24", "P#TI#HOUR07", "P#HR#HM0", "P#TI#MIN05",
        "P#HR#MINUTES", "P#CU#$", "P#CU#COMA", "P#CU#$#C", "P#NU#CHIFF2PL#02", "P#NU#CHIFF2PL#50", "P#NU#ZERO"}) {
    dict.entries.push_back({key, 41, "m a s"});
  }
  // A key serves as a number word, a separator word or a noun: the reader's nature finds it.
  for (auto& e : dict.entries) {
    if (e.number == 41) {
      e.pairs = {{41, 100}, {39, 100}, {13, 100}};
    } else if (e.number != 1) {
      e.pairs = {{e.number, 100}};
    }
  }
  std::ofstream(dir.path() + "/words.txt") << speech::kit::textDictionary(dict);
  std::ofstream(dir.path() + "/rules.txt") << kNumberRules;
  const std::string voices = dir.path() + "/voices";
  for (const EnglishVoice& v : kVoices) {
    const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices + "/" + v.name + "' --name " +
                                v.name + " --diphone 1 --code-page 1252 --language-id " + v.id + " --dictionary '" +
                                dir.path() + "/words.txt' --prepro '" + dir.path() + "/rules.txt' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << v.name;
  }
  // The shell keeps "\$" as "$".
  const std::string sentence = "ma 24/12/2024 and 7:05, sami \\$0.50 and \\$2.50.";
  for (const EnglishVoice& v : kVoices) {
    const std::string out = dir.path() + "/" + v.name + ".aiff";
    const Result r = runKelvo("--home " + dir.path() + "/home speak \"" + sentence + "\" --voice " + v.name +
                              " --voices-dir " + voices + " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << v.name << ": " << r.out;
    // One event for each token, named whole: the date, the time and the amounts once each.
    EXPECT_TRUE(has(r.out, "word 3 10 \"24/12/2024\"\n")) << v.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "word 18 4 \"7:05\"\n")) << v.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "word 29 5 \"$0.50\"\n")) << v.name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "word 39 5 \"$2.50\"\n")) << v.name << "\n" << r.out;
    // The words behind them: the date in its default reading (five words and the year's two), the time in
    // four, an amount of no whole dollars without a zero word, one of two dollars with it.
    std::string why;
    std::map<int, int> words = speech::kit::voiceWordsPerToken(voices + "/" + v.name + "/" + v.name + ".ini",
                                                               "ma 24/12/2024 and 7:05, sami $0.50 and $2.50.", &why);
    EXPECT_EQ(words[3], 7) << v.name << " " << why;
    EXPECT_EQ(words[18], 4) << v.name << " " << why;
    EXPECT_EQ(words[29], 4) << v.name << " " << why;
    EXPECT_EQ(words[39], 5) << v.name << " " << why;
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_GT(audio.duration(), 1.0) << v.name;
  }
}

}  // namespace KELVO_FILE_NS
