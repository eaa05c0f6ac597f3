// `kelvo speak` with the Czech test voice that tools/make-test-voice builds: a sentence holding a date, a
// time and an amount with its unit comes out as sound, with word events in text order, and `kelvo voices`
// lists the voice.
#include <algorithm>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "speech/lang/CzechTestVoice.h"

namespace {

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
  // One event per word made; the words of one token share its start.
  std::vector<int> starts;
  std::vector<int> perToken;
  for (const WordEvent& e : wordEvents(r.out)) {
    if (starts.empty() || starts.back() != e.start) {
      starts.push_back(e.start);
      perToken.push_back(0);
    }
    ++perToken.back();
  }
  // dne, the date, v, the time, ujel, the amount, the full stop.
  EXPECT_EQ(starts, (std::vector<int>{0, 4, 13, 15, 20, 25, 31})) << r.out;
  // The date's seven words, the time's four, the amount's four.
  EXPECT_EQ(perToken, (std::vector<int>{1, 7, 1, 4, 1, 4, 1})) << r.out;

  const Sound sound = soundFile(out);
  ASSERT_TRUE(sound.read) << sound.error;
  EXPECT_GT(sound.seconds, 1.0);
  EXPECT_GT(sound.loudest, 1000);
}

}  // namespace
