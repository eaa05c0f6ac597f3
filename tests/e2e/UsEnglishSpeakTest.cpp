// `kelvo speak` with the US English test voice that tools/make-test-voice builds: a sentence holding a
// date, a time, an amount and a telephone number comes out as sound, with word events in text order,
// and `kelvo voices` lists the voice with its language.
#include <algorithm>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "speech/lang/EnuTestVoice.h"

namespace {

using namespace kelvo::e2e;

TEST(UsEnglishSpeak, TheSentenceIsSpokenWithItsWordsInOrder) {
  ScratchDir dir("kelvo-enu");
  ASSERT_FALSE(dir.path().empty());
  const std::string voices = dir.path() + "/voices";
  ASSERT_TRUE(speech::test::makeEnuVoice(MAKE_TEST_VOICE, dir.path() + "/work", voices));
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };

  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(has(listed.out, "UsEnglish\tlocale=en_US")) << listed.out;

  const std::string out = dir.path() + "/said.aiff";
  // The command runs through the shell: "$" stays itself.
  std::string sentence;
  for (char ch : std::string(speech::test::kEnuSentence))
    sentence += ch == '$' ? std::string("\\$") : std::string(1, ch);
  const Result r =
      kelvo("speak \"" + sentence + "\" --voice UsEnglish --voices-dir " + voices + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  // One event per word made; the words of one token share its start. Their texts, once each, in order.
  std::vector<std::string> words;
  std::vector<int> starts;
  for (const WordEvent& e : wordEvents(r.out)) {
    if (starts.empty() || starts.back() != e.start) {
      starts.push_back(e.start);
      words.push_back(e.text);
    }
  }
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << r.out;
  EXPECT_EQ(words, (std::vector<std::string>{"On", "3", "at", "7", "pay", "$", "and", "call", "555", ",", "the",
                                             "apple", "is", "better", "."}))
      << r.out;

  const Sound sound = soundFile(out);
  ASSERT_TRUE(sound.read) << sound.error;
  EXPECT_GT(sound.seconds, 1.0);
  EXPECT_GT(sound.loudest, 1000);
}

}  // namespace
