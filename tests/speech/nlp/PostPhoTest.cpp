// The pieces the modules' post-phonetisation rules use, over the kit voice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/PostPho.h"

using namespace speech;
using namespace speech::nlpetest;

// Opens voices with a post-phonetisation resource and runs the pieces its rules rely on. The first
// test reads the header fields and expects init to fail on a damaged resource. The list and code
// lookups then run on plain bytes and arrays without a voice. The last test builds its own
// sentence in the layer arena, first the word input, then the words, then the phonemes, since each
// step takes a pointer made by the one before.
TEST(PostPho, TheHeaderIsReadOrTheVoiceRefused) {
  Voice v;
  v.replace("PST", kit::pstResource());
  ASSERT_EQ(v.init("pst"), 0);
  ASSERT_NE(v.ctx->postPho, nullptr);
  EXPECT_EQ(v.ctx->postPho->oneByteRules, 3);
  EXPECT_EQ(v.ctx->postPho->nameCount, 6);
  EXPECT_EQ(v.ctx->postPho->tables[20], 120u);
  Voice bad;
  bad.replace("PST", kit::pstResource(0x5F545351));
  EXPECT_EQ(bad.init("pst-bad"), NLPE_ERR_PST);
  Voice cut;
  std::vector<std::uint8_t> shortened = kit::pstResource();
  shortened.resize(40);
  cut.replace("PST", shortened);
  EXPECT_EQ(cut.init("pst-cut"), NLPE_ERR_PST);
}

TEST(PostPho, ValueListsAndCodeMatches) {
  std::vector<std::uint8_t> bytes = {0, 4, 7, 9, 0, 3, 0, 0, 0};
  BB_DbIdTag d{bytes.data(), {}, BB_DB_MEMORY, 0, static_cast<std::uint32_t>(bytes.size())};
  BB_DbHndlTag* h = BB_dbOpen(&d, 1);
  struct Case {
    std::int32_t at;
    std::uint8_t value;
    int result;
  } cases[] = {{0, 5, 1}, {1, 7, 7}, {1, 8, 0}, {1, 9, 9}};
  // A hit gives back the value itself, as 7 in the list 4, 7, 9, and a miss gives 0. The list at
  // offset 0 ends at once, and such an empty list accepts 5 with the answer 1.
  for (const Case& c : cases) {
    BB_dbSeekSet(h, c.at);
    EXPECT_EQ(lookmod1(h, c.value), c.result) << c.at << " " << int(c.value);
  }
  BB_dbSeekSet(h, 5);  // u16 3, then 0
  EXPECT_EQ(lookmod2(h, 3), 1);
  // Lookups start at the handle's current position, so it is set again before each one.
  BB_dbSeekSet(h, 5);
  EXPECT_EQ(lookmod2(h, 4), 0);
  BB_dbSeekSet(h, 6);
  EXPECT_EQ(lookmod2(h, 4), 1);  // empty
  BB_dbClose(h);
  const std::uint16_t codes[] = {4, 9, 0x1003, 7};
  // The end pointer is inclusive: 7 stands at codes + 3 itself and is found as index 3.
  EXPECT_EQ(phocode_match(7, codes, codes + 3), 3);
  EXPECT_EQ(phocode_match(4, codes, codes + 3), 0);
  EXPECT_EQ(phocode_match(8, codes, codes + 3), -1);
}

TEST(PostPho, RuleKeysAndLiaisons) {
  Voice v;
  kit::TextDictSpec rules;
  rules.entries = {{"B", 1, "#rule"}};
  v.replace("SDI", bytesOf(kit::textDictionary(rules)));
  ASSERT_EQ(v.init("keys"), 0);
  NLPE_Context* c = v.ctx;
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  X_FIFO* a = c->layerArena;
  NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 0, 1, "x");
  NLPE_Word* after = s->wordHeader;
  for (int i = 0; i < 20; ++i) {
    after = Insert_NewWordEx(c, a, after, nullptr, nullptr, wi, 0, 0, static_cast<std::uint8_t>(i == 1 ? 28 : 33), 0,
                             nullptr, "w");
  }
  char key[64];
  BuildRuleKey(s->wordHeader->next, key, sizeof key);
  // The key stops after 17 of the 20 words, two characters each, although the buffer could hold
  // more.
  EXPECT_EQ(std::string(key), "B > B B B B B B B B B B B B B B B ");
  EXPECT_EQ(std::string(key).size(), 34u);
  // The longest key matching from the start; ">" ends a word of the key as punctuation does.
  EXPECT_GE(FindRules(c->sdi, s->wordHeader->next), 0);
  // From the second word the key begins with ">", so the rule "B" no longer matches at its start.
  EXPECT_EQ(FindRules(c->sdi, s->wordHeader->next->next), -1);

  // Liaisons: marked phonemes at the end of a word go, back to the first of the word before.
  NLPE_Word* first = s->wordHeader->next;
  NLPE_Word* second = first->next;
  NLPE_Phoneme* p = s->phonemeHeader;
  for (auto [word, code] : std::vector<std::pair<NLPE_Word*, std::uint16_t>>{
           {first, 0x103}, {first, 0x101}, {second, 0x104}, {second, 0x201}}) {
    ASSERT_EQ(Insert_NewPhoDefault(c, a, s, p, word, code), 1);
    // Moving on keeps the phonemes in the order inserted and leaves p on the last one, where the
    // backward walk has to begin.
    p = p->next;
  }
  NLPE_Phoneme* stop = destroy_liaisons(s, p);
  EXPECT_EQ(stop, first->firstPhoneme);  // the first phoneme of the word before stays
  EXPECT_EQ(s->phonemeCount, 2);
  EXPECT_EQ(stop->code, 0x103);
  // With no phoneme before it to remove, the list header comes back unchanged.
  EXPECT_EQ(destroy_liaisons(s, s->phonemeHeader), s->phonemeHeader);
}
