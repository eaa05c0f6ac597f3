// Every language's kit voice (`make-test-voice --diphone 1 --language-id CODE`) speaks its numbers: "14:05"
// says the time keys its module's readers say, and a number, a decimal, a money amount, a date and a
// telephone number in the language's usual form become words of its dictionary that `kelvo speak` writes
// as sound. Its tags are tags, not words: each one an event, with its effect on the sound.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "ns/Text.h"
#include "support/voicekit/LangBench.h"
#include "support/voicekit/LanguageKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;
namespace kit = speech::kit;

struct TimeCase {
  const char* code;
  const char* keys;  // what "14:05" says, natures left out
};

// As the module tests read a time of hours and minutes: the Russian minutes word after five is a unit key,
// the Mexican Spanish reader says the hour and "h", the Polish one begins with its hour word.
const TimeCase kTimes[] = {
    {"arm", "P#TI#HOUR14 P#HR#zawalan P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"czc", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTEP"},
    {"dub", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"dun", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"eng", "P#TI#HOUR14 P#HR#HM0 P#TI#MIN05 P#HR#MINUTES"},
    {"enu", "P#TI#HOUR14 P#HR#HM0 P#TI#MIN05 P#HR#MINUTES"},
    {"frf", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"dad", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"non", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"fif", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"spm", "P#TI#HOUR14 P#HR#h P#TI#MIN05"},
    {"spu", "P#TI#HOUR14 P#HR#HM P#TI#MIN05"},
    {"rur", "P#TI#HOUR14 P#HR#HOURP P#TI#MIN05 P#CU#\xEC\xE8\xED."},
    {"ged", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"grg", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"iti", "P#TI#HOUR14 P#HR#HM P#NU#ZERO P#TI#MIN05 P#HR#MINUTES"},
    {"pob", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"poe", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"sps", "P#TI#HOUR14 P#HR#HM P#TI#MIN05"},
    {"sws", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"tut", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"frc", "P#TI#HOUR14 P#HR#HM P#TI#MIN05 P#HR#MINUTES"},
    {"pop", "P#HR#godzina P#TI#HOUR14 P#HR#HM0 P#TI#MIN05"},
    {"eni", "P#TI#HOUR14 P#HR#HM0 P#TI#MIN05 P#HR#MINUTES"},
    {"cas", "P#TI#HOUR14 P#HR#HM P#TI#MIN05"},
};

// "key/nature ..." without the natures.
std::string keysOnly(const std::string& words) {
  std::string out;
  for (const std::string& w : speech::kit::blankWords(words)) {
    out += (out.empty() ? "" : " ") + w.substr(0, w.rfind('/'));
  }
  return out;
}

// What --events printed, as the text it came from: words as written, tags between backslashes.
std::string heardText(const std::string& out) {
  std::string text;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t quote = line.find('"');
    if (quote == std::string::npos || line.back() != '"') continue;
    const std::string said = line.substr(quote + 1, line.size() - quote - 2);
    if (line.rfind("word ", 0) == 0) text += (text.empty() ? "" : " ") + said;
    if (line.rfind("tag ", 0) == 0) text += (text.empty() ? "" : " ") + ("\\" + said + "\\");
  }
  return text;
}

class LanguageKitSpeakTest : public ::testing::TestWithParam<TimeCase> {
 protected:
  // The file's length in seconds; some of its samples are far from silence.
  static double soundOf(const std::string& file) {
    audio::PcmAudio audio;
    std::string error;
    EXPECT_TRUE(audio::ReadPcmAudioFile(file, &audio, &error)) << error;
    bool loud = false;
    for (std::size_t i = 0; i + 1 < audio.bytes.size() && !loud; i += 2) {
      const auto v = static_cast<std::int16_t>(audio.bytes[i] << 8 | audio.bytes[i + 1]);
      loud = v > 1000 || v < -1000;
    }
    EXPECT_TRUE(loud) << file;
    return audio.duration();
  }

  double speak(const std::string& text, const std::string& name) {
    const std::string out = dir_.path() + "/" + name + ".aiff";
    const Result r = runKelvo("--home " + dir_.path() + "/home speak \"" + text + "\" --voice " + GetParam().code +
                              " --voices-dir " + voices_ + " --out " + out);
    EXPECT_EQ(r.status, 0) << text << r.out;
    return r.status == 0 ? soundOf(out) : 0;
  }

  ScratchDir dir_{"kelvo-language-kit"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_P(LanguageKitSpeakTest, SpeaksItsTimeNumbersAndTags) {
  const std::string code = GetParam().code;
  const kit::KitLanguage* language = kit::findKitLanguage(code);
  ASSERT_NE(language, nullptr) << code;
  const std::string folder = voices_ + "/" + code;
  ASSERT_EQ(makeTestVoice(folder, "--name " + code + " --diphone 1 --language-id " + code), 0) << code;

  // The voice's text analysis, opened once for every text below.
  std::string why;
  kit::KitAnalysis analysis;
  ASSERT_TRUE(analysis.open(folder + "/" + code + ".ini", &why)) << why;
  auto voiceKeys = [&analysis](const std::string& text) { return keysOnly(analysis.words(text)); };
  EXPECT_EQ(voiceKeys("14:05"), GetParam().keys) << why;
  EXPECT_GT(speak("14:05.", "time"), 0.2);

  // Dictionary keys and the readers' pauses only: no digit spelled for want of a key.
  auto expectDictionaryWords = [&](const std::string& text) {
    const std::string keys = voiceKeys(text);
    EXPECT_TRUE(has(keys, "P#")) << code << " " << text << ": " << why;
    for (const std::string& key : speech::kit::blankWords(keys)) {
      EXPECT_TRUE(key.rfind("P#", 0) == 0 || key == "~") << code << " " << text << ": " << keys;
    }
  };

  // Each form becomes dictionary words, nothing spelled or left silent, and sounds.
  const std::vector<std::string> forms =
      language->english
          ? std::vector<std::string>{"1100", "3.5", "$12.50", "3/14/2015", "555-1234", "9:30-10:15"}
          : std::vector<std::string>{"1100",      "3,5",      std::string("12,50 ") + kit::kitEuro(language->codePage),
                                     "14.3.2015", "555-1234", "9:30-10:15"};
  for (const std::string& form : forms) expectDictionaryWords(form);
  // A word of the letters of its code page beyond ASCII is one word, whole, and spoken.
  const std::map<int, std::string> letterWords = {
      {1250,
       "\xC5\x9Bmia\xC5\x82"
       "a"},                                                       // śmiała
      {1251, "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},  // Москва
      {1252, "M\xC3\xBCller"},                                     // Müller
      {1253, "\xCE\xA3\xCF\x84\xCE\xB9\xCF\x82"},                  // Στις
      {1254, "I\xC5\x9F\xC4\xB1l"},                                // Işıl
      {1256, "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},                  // سلام
  };
  const std::string letters = letterWords.at(language->codePage);
  const Result lettered = runKelvo("--home " + dir_.path() + "/home speak --voice " + code + " --voices-dir " +
                                   voices_ + " --out " + dir_.path() + "/letters.aiff --events -- '" + letters + "'");
  EXPECT_EQ(lettered.status, 0) << lettered.out;
  EXPECT_TRUE(has(lettered.out, "word 0 " + std::to_string(ns::utf16Length(letters)) + " \"" + letters + "\"\n"))
      << lettered.out;

  // French writes a time 12h30 too: read as 12:30.
  if (kit::kitWritesHourH(*language)) {
    EXPECT_EQ(voiceKeys("12h30"), voiceKeys("12:30")) << why;
  }
  // A whole number written with the language's grouping is read as the number.
  for (const char* number : {"1234", "1234567", "12345678"}) {
    const std::string grouped = kit::kitGroupedNumber(*language, number);
    EXPECT_EQ(voiceKeys(grouped), voiceKeys(number)) << code << " " << grouped << ": " << why;
  }
  EXPECT_GT(speak(language->english ? "1100, $12.50, 3/14/2015, 555-1234." : "1100, 14.3.2015, 555-1234.", "forms"),
            0.5);

  // Any number is said in words of the dictionary: the voice holds 0 to 99, the hundreds and the
  // magnitudes in every form the module's readers ask for.
  for (const char* number : {"13", "21", "38", "57", "99", "300", "777", "2000", "4321", "21000", "45678", "300000",
                             "1000000", "2500000", "23000000", "123456789", "5000000000"})
    expectDictionaryWords(number);
  EXPECT_GT(speak("13, 21, 57.", "numbers"), 0.3);

  // The four tags a text may hold reach the engine as tags: the delegate hears each as a tag event where
  // it stands, never its letters and digits as words, and each does what it says: a pause lengthens the
  // sound, twice the speed halves it and half the pitch halves the voice's F0.
  struct Spoken {
    std::string heard;
    double seconds = 0;
    double f0 = 0;
  };
  auto say = [&](const std::string& text, const std::string& name) {
    const std::string out = dir_.path() + "/" + name + ".aiff";
    const Result r = runKelvo("--home " + dir_.path() + "/home speak '" + text + "' --voice " + GetParam().code +
                                  " --voices-dir " + voices_ + " --out " + out + " --events",
                              Stderr::Drop);
    EXPECT_EQ(r.status, 0) << text << "\n" << r.out;
    Spoken s{heardText(r.out)};
    audio::PcmAudio audio;
    std::string error;
    EXPECT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << text << ": " << error;
    s.seconds = audio.duration();
    s.f0 = medianF0(audio::PcmAudioToMono16(audio, 16000));
    return s;
  };
  const std::string plainText = "mama sami mama";
  const std::string pausedText = "mama \\pau=500\\ sami \\mrk=3\\ mama";
  const std::string fastLowText = "\\rspd=200\\ \\rpit=50\\ mama sami mama";
  const Spoken plain = say(plainText, "plain");
  const Spoken paused = say(pausedText, "paused");
  const Spoken fastLow = say(fastLowText, "fast-low");
  EXPECT_EQ(plain.heard, plainText);
  EXPECT_EQ(paused.heard, pausedText);
  EXPECT_EQ(fastLow.heard, fastLowText);
  EXPECT_GT(paused.seconds, plain.seconds + 0.05);
  EXPECT_NEAR(fastLow.seconds, plain.seconds / 2, plain.seconds * 0.1);
  ASSERT_GT(plain.f0, 0);
  EXPECT_NEAR(fastLow.f0, plain.f0 / 2, plain.f0 * 0.15);
}

// The events name what was said: each word of the text once, in order, whole, where it stands (a number's
// reader adds a pause after it, a time is read in several words: still one event), and each tag where it
// stands, after the last word too.
TEST_P(LanguageKitSpeakTest, WordAndTagEventsNameWhatWasSaid) {
  const std::string code = GetParam().code;
  ASSERT_EQ(makeTestVoice(voices_ + "/" + code, "--name " + code + " --diphone 1 --language-id " + code), 0) << code;
  struct Case {
    const char* text;
    const char* events;
  };
  const Case cases[] = {
      {"5 \\mrk=9\\", "word 0 1 \"5\"\ntag \"mrk=9\"\n"},
      {"5 6", "word 0 1 \"5\"\nword 2 1 \"6\"\n"},
      {"5 6 7 \\mrk=1\\ ", "word 0 1 \"5\"\nword 2 1 \"6\"\nword 4 1 \"7\"\ntag \"mrk=1\"\n"},
      {"5 \\mrk=1\\ 6 \\mrk=2\\", "word 0 1 \"5\"\ntag \"mrk=1\"\nword 10 1 \"6\"\ntag \"mrk=2\"\n"},
      {"10:30", "word 0 5 \"10:30\"\n"},
      {"mama 10:30 \\mrk=4\\ 21 sami",
       "word 0 4 \"mama\"\nword 5 5 \"10:30\"\ntag \"mrk=4\"\nword 19 2 \"21\"\nword 22 4 \"sami\"\n"},
      // An amount is one word with its minus, a hyphen or the minus sign, and its currency sign.
      {"-$12.50", "word 0 7 \"-$12.50\"\n"},
      {"\xE2\x88\x92\xE2\x82\xAC"
       "12",
       "word 0 4 \"\xE2\x88\x92\xE2\x82\xAC"
       "12\"\n"},
  };
  const std::string out = dir_.path() + "/events.aiff";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result r = runKelvo("--home " + dir_.path() + "/home speak --voice " + code + " --voices-dir " + voices_ +
                                  " --out " + out + " --events -- '" + c.text + "'",
                              Stderr::Drop);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, c.events + out + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageKitSpeakTest, ::testing::ValuesIn(kTimes),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.code); });

}  // namespace KELVO_FILE_NS
