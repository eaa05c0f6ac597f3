// `kelvo speak` and `kelvo voices` on the Greek test voice that tools/make-test-voice makes (the kit's
// diphones, the Greek id and code page 1253, pre-processing rules that give dates, times and amounts their
// pieces): the Greek readers turn them into words, and the sentence comes out as sound with word events.
#include <cstdlib>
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

// Greek letters in Windows-1253 as the rules' sub-rule of one letter: the ASCII ones, then every Greek
// lower-case letter (the character table has lowered the capitals already). A word is a run of them, by a
// sub-rule that calls itself.
std::string greekRules() {
  std::string letter = "sub gl = lower";
  for (int b = 0xDC; b <= 0xFE; ++b) letter += std::string(" | '") + static_cast<char>(b) + "'";
  return "# Entries: date 0 day, 4 month, 8 year; time 0 hour, 2 minutes; number 0 digits, 6 currency sign.\n"
         "rule date = @day '/' @month '/' @year\n"
         "list date day - - - month - - - year\n"
         "rule time = @hour ':' @minutes\n"
         "list time hour - minutes\n"
         "rule number = @int space @cur | @int\n"
         "list number int - - - - - cur\n"
         "rule word = @gw\n"
         "rule punct = ',' | '.' | '!' | '?'\n"
         "sub day = digit digit?\n"
         "sub month = digit digit?\n"
         "sub year = digit digit digit digit\n"
         "sub hour = digit digit?\n"
         "sub minutes = digit digit\n"
         "sub int = digit+\n"
         "sub cur = '\x80'\n"
         "sub gw = @gl @gw | @gl\n" +
         letter + "\n";
}

speech::kit::TextDictSpec greekWords() {
  speech::kit::TextDictSpec d;
  d.headers = {"#0#: Greek test words"};
  d.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}};
  const std::vector<speech::kit::TextDictEntry> words = {
      {"\xF3\xF4\xE9\xF2", 18, "s t i s"},  // στις
      {"\xEA\xE1\xE9", 16, "k e"},          // και
      {"\xE5\xDF\xE4\xE1", 11, "i D a"},    // είδα
      {"P#DA#1STEXTRA", 39, "t i n"},
      {"P#DA#DAY#05", 41, "p e n t e"},
      {"P#DA#MONTH#03", 13, "m a r t i u"},
      {"P#DA#YEAR#20", 41, "D i o"},
      {"P#NU#CHIFF2PL#10", 13, "D e k a"},
      {"P#TI#HOUR14", 0, "D i o"},
      {"P#HR#HM", 0, "k e"},
      {"P#TI#MIN05", 41, "p e n t e"},
      {"P#HR#MINUTES", 0, "l e p t a"},
      {"P#NU#CHIFF2PL#21", 41, "i k o s i e n a"},
      {"P#CU#\x80", 0, "e v r o"},
  };
  for (speech::kit::TextDictEntry w : words) {
    w.pairs = {{w.number, 100}};
    d.entries.push_back(w);
  }
  return d;
}

struct Event {
  int start = 0;
  std::string text;
};

std::vector<Event> wordEvents(const std::string& out) {
  std::vector<Event> events;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("word ", 0) != 0) continue;
    Event e;
    int length = 0;
    std::istringstream(line.substr(5)) >> e.start >> length;
    const std::size_t quote = line.find('"');
    e.text = line.substr(quote + 1, line.rfind('"') - quote - 1);
    events.push_back(e);
  }
  return events;
}

TEST(GreekSpeak, TheReadersSpeakDatesTimesAndAmounts) {
  ScratchDir dir("kelvo-grg");
  ASSERT_FALSE(dir.path().empty());
  const std::string voices = dir.path() + "/voices";
  std::ofstream(dir.path() + "/rules.txt") << greekRules();
  std::ofstream(dir.path() + "/words.txt") << speech::kit::textDictionary(greekWords());
  const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices +
                              "/Ellinika' --name Ellinika --diphone 1 --language-id 0x4156 --code-page 1253" +
                              " --phonemes 'a e i o u D p t k s n b m z S l r v' --dictionary '" + dir.path() +
                              "/words.txt' --prepro '" + dir.path() + "/rules.txt' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };

  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(has(listed.out, "Ellinika\t")) << listed.out;

  const std::string out = dir.path() + "/said.aiff";
  // "Στις 5/3/2010 και 14:05 είδα 21 €." in UTF-8.
  const Result r = kelvo(
      "speak \"\xCE\xA3\xCF\x84\xCE\xB9\xCF\x82 5/3/2010 \xCE\xBA\xCE\xB1\xCE\xB9 14:05 "
      "\xCE\xB5\xCE\xAF\xCE\xB4\xCE\xB1 21 \xE2\x82\xAC.\" --voice Ellinika --voices-dir " +
      voices + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Event> events = wordEvents(r.out);
  ASSERT_FALSE(events.empty()) << r.out;
  // One event for each token, naming it whole, in text order.
  std::vector<std::string> tokens;
  std::vector<int> starts;
  for (const Event& e : events) {
    tokens.push_back(e.text);
    starts.push_back(e.start);
  }
  EXPECT_EQ(tokens,
            (std::vector<std::string>{"\xCE\xA3\xCF\x84\xCE\xB9\xCF\x82", "5/3/2010", "\xCE\xBA\xCE\xB1\xCE\xB9",
                                      "14:05", "\xCE\xB5\xCE\xAF\xCE\xB4\xCE\xB1", "21 \xE2\x82\xAC"}))
      << r.out;
  // The readers' several words behind the date's, the time's and the amount's events (the text in the
  // voice's code page, one byte a character): the date's first extra word, day, month and the year in two;
  // the hour, its joining word, the minutes and their noun; the number and the currency.
  std::string why;
  const std::map<int, int> made =
      speech::kit::voiceWordsPerToken(voices + "/Ellinika/Ellinika.ini",
                                      "\xD3\xF4\xE9\xF2 5/3/2010 \xEA\xE1\xE9 14:05 \xE5\xDF\xE4\xE1 21 \x80.", &why);
  std::vector<int> madeAt;
  for (const auto& [at, words] : made) madeAt.push_back(at);
  // The full stop makes a pause word, which is not spoken and has no event.
  std::vector<int> spokenAt = starts;
  spokenAt.push_back(33);
  EXPECT_EQ(madeAt, spokenAt) << why;
  if (made.size() == 7 && starts.size() == 6) {
    EXPECT_EQ(made.at(starts[1]), 5) << why;
    EXPECT_EQ(made.at(starts[3]), 4) << why;
    EXPECT_EQ(made.at(starts[5]), 2) << why;
  }

  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
  EXPECT_GT(audio.duration(), 1.0);
  const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
  int loud = 0;
  for (std::int16_t sample : samples) loud += sample > 1000 || sample < -1000;
  EXPECT_GT(loud, 1000);
}

}  // namespace KELVO_FILE_NS
