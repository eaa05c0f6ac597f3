// tools/make-test-voice builds a language's own test voice from a language id, a phoneme list and a
// fixture dictionary; the engine loads it and reads a word of that dictionary with those phonemes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/front/BB_dbLs.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

#ifdef MAKE_TEST_VOICE
TEST(MakeTestVoice, ALanguageIdAPhonemeListAndADictionaryMakeTheVoice) {
  const std::string dir = ::testing::TempDir() + "mtv-lang-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  kit::TextDictSpec dict;
  dict.entries = {{"tema", 41, "t e m a"}};
  dict.entries[0].pairs = {{41, 100}};
  std::ofstream(dir + "/words.txt") << kit::textDictionary(dict);
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + dir + "/voice' --name lang ";
  ASSERT_EQ(std::system(
                (tool + "--language-id 0x7D56 --phonemes 'a e:2 m t' --dictionary '" + dir + "/words.txt' > /dev/null")
                    .c_str()),
            0);
  EXPECT_NE(std::system((tool + "--phonemes 'a:x' 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + "--language-id 0x10000 2> /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + "--dictionary '" + dir + "/none' 2> /dev/null").c_str()), 0);

  BB_DbLsTag* list = nullptr;
  ASSERT_EQ(BB_dbLsRead((dir + "/voice/lang.ini").c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  EXPECT_EQ(BB_dbLsFind(list, "PHO"), nullptr);  // the set lacks the kit's letter-to-sound phonemes
  BB_MemRec rec[3] = {};
  ASSERT_EQ(NLPE_alloc(list, rec), 0);
  std::vector<std::vector<std::uint8_t>> blocks;
  for (BB_MemRec& r : rec) {
    blocks.emplace_back(r.size + 64);
    r.base = blocks.back().data();
  }
  int error = 0;
  NLPE_Context* c = NLPE_initEx(rec, list, &error, nullptr, nullptr, nullptr);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_EQ(c->languageId, 0x7D56);
  ASSERT_EQ(c->phonemes->count, 6);
  EXPECT_STREQ(c->phonemes->names[2], "e");
  EXPECT_STREQ(c->phonemes->names[5], "_");
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  ASSERT_NE(s, nullptr);
  EXPECT_GT(NLPE_dlstts(c, s, "tema"), 0);
  std::string phonemes;
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    phonemes += std::string(phonemes.empty() ? "" : " ") + c->phonemes->names[p->code & 0xFF];
  }
  EXPECT_EQ(phonemes, "t e m a");
  NLPE_destroyNLP_Struct(c);
  BB_dbLsFree(list);
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
