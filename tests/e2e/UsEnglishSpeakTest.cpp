// `kelvo speak` with the US English test voice that tools/make-test-voice builds: a sentence holding a
// date, a time, an amount and a telephone number comes out as sound, with word events in text order,
// and `kelvo voices` lists the voice with its language.
#include <map>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "speech/lang/EnuTestVoice.h"
#include "support/voicekit/LanguageKit.h"

namespace KELVO_FILE_NS {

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
  // One event for each token spoken, naming it whole, once, in text order.
  std::vector<std::string> tokens;
  std::vector<int> starts;
  int end = 0;
  for (const WordEvent& e : wordEvents(r.out)) {
    EXPECT_GE(e.start, end) << r.out;
    end = e.start + e.length;
    tokens.push_back(e.text);
    starts.push_back(e.start);
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"On", "3/14/2015", "at", "7:05", "pay", "$2.50", "and", "call",
                                              "555 0100", "the", "apple", "is", "better"}))
      << r.out;
  // Those are the tokens the text analysis made words of, less the comma and the full stop, pauses that are
  // not spoken; the readers' several words share their token's event: the date's four, the time's four, the
  // amount's five, the telephone number's nine.
  std::string why;
  std::map<int, int> made =
      speech::kit::voiceWordsPerToken(voices + "/UsEnglish/UsEnglish.ini", speech::test::kEnuSentence, &why);
  std::vector<int> madeAt;
  for (const auto& [at, words] : made) {
    if (at != 48 && at != 69) madeAt.push_back(at);
  }
  EXPECT_EQ(madeAt, starts) << why;
  EXPECT_EQ((std::vector<int>{made[3], made[16], made[25], made[40]}), (std::vector<int>{4, 4, 5, 9})) << why;

  const Sound sound = soundFile(out);
  ASSERT_TRUE(sound.read) << sound.error;
  EXPECT_GT(sound.seconds, 1.0);
  EXPECT_GT(sound.loudest, 1000);
}

}  // namespace KELVO_FILE_NS
