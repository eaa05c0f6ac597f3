// `kelvo speak` and `kelvo voices` on the Turkish test voice that tools/make-test-voice makes (the kit's
// diphones and letter-to-sound rules, the Turkish id and code page, text rules that find acronyms with an
// ending, numbers, dates and times, and the keys their readers name): the module reads every token and the
// sentence comes out as sound with its word events.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

class TurkishSpeakTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  bool makeVoice() {
    speech::kit::TextDictSpec d;
    d.entries = {{"P#DIC#IGNORE", 1, "#-_"},
                 {"P#DIC#PUNCT", 1, "#.,!?"},
                 {"P#NATVOY#STRUCT", 1, "#aeiou"},
                 {"P#NATPONCT#STRUCT", 1, "#.,;:!?"}};
    const std::vector<speech::kit::TextDictEntry> words = {
        {"mama", 13, "m a m a"},        {"sami", 14, "s a m i"},
        {"abd", 13, "a m i"},           {"P#NU#BILLION#THOUSAND", 41, "m i s"},
        {"P#NU#HUNDRED#1", 41, "s a"},  {"P#DA#1STEXTRA", 39, "a"},
        {"P#DA#DAY#05", 41, "s i m"},   {"P#DA#2NDEXTRA", 39, "i"},
        {"P#DA#MONTH#03", 13, "m a s"}, {"P#DA#3RDEXTRA", 39, "a"},
        {"P#DA#YEAR#20", 41, "s a m"},  {"P#NU#CHIFF2P#10", 13, "m i"},
        {"P#TI#HOUR10", 0, "s i s"},    {"P#HR#HM", 0, "a m"},
        {"P#TI#MIN30", 41, "m a m"},    {"P#HR#MINUTES", 0, "s a s"},
    };
    for (speech::kit::TextDictEntry w : words) {
      w.pairs = {{w.number, 100}};
      d.entries.push_back(w);
    }
    const std::string dictionary = dir_.path() + "/tut.txt";
    std::ofstream(dictionary) << speech::kit::textDictionary(d);
    const std::string rules = dir_.path() + "/tut-rules.txt";
    std::ofstream(rules) << "rule acronyme = lower+ ''' lower+\n"
                            "rule word = lower+\n"
                            "rule time = @hh ':' @mm\n"
                            "list time hh mm\n"
                            "rule date = @dd '.' @mo '.' @yy\n"
                            "list date dd - - - mo - - - yy\n"
                            "rule number = @int\n"
                            "list number - - - int\n"
                            "rule punct = ',' | '.'\n"
                            "sub int = digit+\n"
                            "sub hh = digit digit?\n"
                            "sub mm = digit digit\n"
                            "sub dd = digit digit?\n"
                            "sub mo = digit digit?\n"
                            "sub yy = digit digit digit digit\n";
    const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices_ +
                                "/Turkce' --name Turkce --diphone 1 --language-id 0x4856 --code-page 1254 "
                                "--dictionary '" +
                                dictionary + "' --prepro '" + rules + "' > /dev/null";
    return std::system(command.c_str()) == 0;
  }

  // The file's duration in seconds; its samples must not all be near silence.
  static double soundOf(const std::string& file) {
    audio::PcmAudio audio;
    std::string error;
    EXPECT_TRUE(audio::ReadPcmAudioFile(file, &audio, &error)) << error;
    // Big-endian 16-bit samples: some far from silence.
    bool loud = false;
    for (std::size_t i = 0; i + 1 < audio.bytes.size() && !loud; i += 2) {
      const auto v = static_cast<std::int16_t>(audio.bytes[i] << 8 | audio.bytes[i + 1]);
      loud = v > 1000 || v < -1000;
    }
    EXPECT_TRUE(loud) << file;
    return audio.duration();
  }

  ScratchDir dir_{"kelvo-tut"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(TurkishSpeakTest, ASentenceWithAnAcronymANumberADateAndATime) {
  ASSERT_TRUE(makeVoice());
  const Result voices = kelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(voices.status, 0) << voices.out;
  EXPECT_TRUE(has(voices.out, "Turkce")) << voices.out;

  // One event for each token spoken, named whole: the acronym with its ending, the number, the date, the
  // time; not the full stop, a pause.
  const std::string out = dir_.path() + "/turkce.aiff";
  const Result r = kelvo("speak \"mama abd'si 1100 sami 5.3.2010 10:30.\" --voice Turkce --voices-dir " + voices_ +
                         " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "word 0 4 \"mama\"\nword 5 6 \"abd'si\"\nword 12 4 \"1100\"\nword 17 4 \"sami\"\n"
            "word 22 8 \"5.3.2010\"\nword 31 5 \"10:30\"\n" +
                out + "\n");
  // The readers' words behind them: two for the number, seven for the date, four for the time.
  std::string why;
  std::map<int, int> made =
      speech::kit::voiceWordsPerToken(voices_ + "/Turkce/Turkce.ini", "mama abd'si 1100 sami 5.3.2010 10:30.", &why);
  EXPECT_EQ((std::vector<int>{made[12], made[22], made[31]}), (std::vector<int>{2, 7, 4})) << why;
  const double whole = soundOf(out);

  // The ending after the apostrophe is spoken: the acronym alone is shorter.
  const std::string stem = dir_.path() + "/stem.aiff";
  const std::string ending = dir_.path() + "/ending.aiff";
  ASSERT_EQ(kelvo("speak \"abd.\" --voice Turkce --voices-dir " + voices_ + " --out " + stem).status, 0);
  ASSERT_EQ(kelvo("speak \"abd'simasa.\" --voice Turkce --voices-dir " + voices_ + " --out " + ending).status, 0);
  EXPECT_GT(soundOf(ending), soundOf(stem) + 0.2);
  EXPECT_GT(whole, soundOf(ending));
}

}  // namespace KELVO_FILE_NS
