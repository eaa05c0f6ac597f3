// The US English test voice made by tools/make-test-voice, through the dispatcher: its sentence comes out
// in mode 4 with the flapped "t" of "better" and "the" ending in "i" before "apple".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "core/front/BB_dbLs.h"
#include "nlp/dispatch/BBNLP.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/EnuTestVoice.h"

using namespace speech;

namespace KELVO_FILE_NS {

#ifdef MAKE_TEST_VOICE
// Builds the voice in a temporary directory, reads it into a RAM list, opens an engine on that
// list and feeds the sentence through a text object. The records read back in mode 4 are gathered
// into one string and cut down to bare symbols for the checks. The list is freed after the engine
// that was opened on it.
TEST(EnuVoice, TheSentenceInMode4CarriesTheFlapAndTheLinkingVowel) {
  // The process id keeps parallel runs out of each other's directory.
  const std::string dir = ::testing::TempDir() + "enu-voice-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(test::makeEnuVoice(MAKE_TEST_VOICE, dir + "/work", dir + "/voices"));
  BB_DbLsTag* list = nullptr;
  ASSERT_EQ(
      BB_dbLsRead((dir + "/voices/UsEnglish/UsEnglish.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  BBNLP_InitRecord init{32, 0, list, nullptr};
  int error = 0;
  void* engine = BBNLP_init(&init, nullptr, &error);
  ASSERT_NE(engine, nullptr) << error;
  EXPECT_EQ(static_cast<NLPE_Context*>(engine)->languageId, 0x3856);
  ASSERT_EQ(BBNLP_setDefaultSettings(engine), 0);
  void* object = BBNLP_initTextProcessingObj(engine, nullptr, &error);
  ASSERT_NE(object, nullptr) << error;
  const std::string text = test::kEnuSentence;
  std::string out;
  std::size_t at = 0;
  // The return value is the step through the text, so the check for a positive one also keeps this
  // loop from spinning.
  while (at < text.size()) {
    std::int32_t consumed = -1;
    const int r = BBNLP_textProcessing(engine, object, text.c_str() + at, &consumed);
    ASSERT_GT(r, 0) << at;
    std::vector<std::uint8_t> buffer(512);
    int w = 0;
    // Drains the object until a read gives 0; the check after it tells that end from a negative
    // result.
    while ((w = BBNLP_readTextProcessingObj(engine, object, 4, buffer.data(), 512)) > 0)
      out.append(buffer.begin(), buffer.begin() + w);
    ASSERT_EQ(w, 0);
    at += static_cast<std::size_t>(r);
  }
  std::string phonemes;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Spaces around the symbols let a search such as " D @ " match whole symbols only.
    if (!line.empty() && line[0] != ';') phonemes += " " + line.substr(0, line.find(' '));
  }
  phonemes += " ";
  // "the apple is better."
  EXPECT_NE(phonemes.find(" D i a p @ m "), std::string::npos) << phonemes;
  EXPECT_NE(phonemes.find(" m a 4 r= "), std::string::npos) << phonemes;
  EXPECT_EQ(phonemes.find(" D @ "), std::string::npos) << phonemes;
  BBNLP_free(engine, nullptr);
  BB_dbLsFree(list);
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace KELVO_FILE_NS
