// `kelvo speak` with the Czech test voice that tools/make-test-voice builds: a sentence holding a date, a
// time and an amount with its unit comes out as sound, with word events in text order, and `kelvo voices`
// lists the voice.
#include <map>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "speech/lang/CzechTestVoice.h"
#include "support/voicekit/LanguageKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

TEST(CzechSpeak, TheSentenceIsSpokenWithItsWordsInOrder) {
  ScratchDir dir("kelvo-czc");
  ASSERT_FALSE(dir.path().empty());
  const std::string voices = dir.path() + "/voices";
  ASSERT_TRUE(speech::test::makeCzcVoice(MAKE_TEST_VOICE, dir.path() + "/work", voices));
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };

  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(has(listed.out, "Cestina")) << listed.out;

  const std::string out = dir.path() + "/said.aiff";
  const Result r = kelvo(std::string("speak \"") + speech::test::kCzcSentence + "\" --voice Cestina --voices-dir " +
                         voices + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  // One event for each token spoken, naming it whole: dne, the date, v, the time, ujel, the amount; the full
  // stop is a pause, not spoken.
  std::vector<int> starts;
  std::vector<std::string> tokens;
  for (const WordEvent& e : wordEvents(r.out)) {
    starts.push_back(e.start);
    tokens.push_back(e.text);
  }
  EXPECT_EQ(starts, (std::vector<int>{0, 4, 13, 15, 20, 25})) << r.out;
  EXPECT_EQ(tokens, (std::vector<std::string>{"dne", "5.5.2024", "v", "9:30", "ujel", "2,5 km"})) << r.out;
  // The words the readers made of them: the date's seven, the time's four, the amount's four.
  std::string why;
  const std::map<int, int> made =
      speech::kit::voiceWordsPerToken(voices + "/Cestina/Cestina.ini", speech::test::kCzcSentence, &why);
  EXPECT_EQ(made, (std::map<int, int>{{0, 1}, {4, 7}, {13, 1}, {15, 4}, {20, 1}, {25, 4}, {31, 1}})) << why;

  const Sound sound = soundFile(out);
  ASSERT_TRUE(sound.read) << sound.error;
  EXPECT_GT(sound.seconds, 1.0);
  EXPECT_GT(sound.loudest, 1000);
}

}  // namespace KELVO_FILE_NS
