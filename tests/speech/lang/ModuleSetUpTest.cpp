// The registry sets a module up by its language id: its hooks fill exactly their slots (every other hook
// slot stays empty), its free routine is recorded, its says routines fill theirs, and its free routine
// empties the hooks and the post-phonetization table again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_fif/nlpe_fif.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace {

struct ModuleSetUp {
  const char* name;
  std::uint16_t id;
  int codePage;
  std::vector<std::pair<int, LngHook>> hooks;  // every other slot empty
  LngFree free;
  std::vector<std::pair<int, LngSay>> says;
};

const std::vector<ModuleSetUp>& modules() {
  static const std::vector<ModuleSetUp> table = {
      {"Czech",
       0x3456,
       1250,
       {{LNG_SLOT_GRA_PRE, gra_pre_czc},
        {LNG_SLOT_GRA_POST, gra_post_gen},
        {LNG_SLOT_PHN2_PRE, phn2_pre_czc},
        {LNG_SLOT_TON_PRE, ton_pre_czc},
        {LNG_SLOT_TON_POST, ton_post_czc},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       czc_free,
       {{SAYS_NUMBER, sayNumber_czc},
        {SAYS_NUMBER2, sayNumber_czc},
        {SAYS_TELEPHONE, sayTel_czc},
        {SAYS_DATE, sayDate_czc},
        {SAYS_TIME, sayTime_czc},
        {SAYS_FRACTION, sayFraction_czc},
        {SAYS_MATH, sayMath_gen},
        {SAYS_SYMBOL_LINE, sayLineOfSymbol_gen}}},
      {"Finnish",
       0x3C56,
       1252,
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_fif},
        {LNG_SLOT_GRA_POST, gra_post_gen},
        {LNG_SLOT_PHN2_PRE, phn2_pre_fif},
        {LNG_SLOT_TON_PRE, ton_pre_fif},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       fif_free,
       {{SAYS_NUMBER, sayNumber_fif}, {SAYS_FRACTION, sayFraction_fif}, {SAYS_PUNCTUATION, sayPunct_gen}}},
      {"Greek",
       0x4156,
       1253,
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_grg},
        {LNG_SLOT_GRA_POST, gra_post_grg},
        {LNG_SLOT_PHN2_PRE, phn2_pre_grg},
        {LNG_SLOT_TON_PRE, ton_pre_grg},
        {LNG_SLOT_TON_POST, ton_post_grg},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       grg_free,
       {{SAYS_NUMBER, sayNumber_grg},
        {SAYS_NUMBER2, sayNumber_grg},
        {SAYS_TELEPHONE, sayTel_grg},
        {SAYS_DATE, sayDate_grg},
        {SAYS_TIME, sayTime_grg},
        {SAYS_FRACTION, sayFraction_grg}}},
      {"Italian",
       0x4356,
       1252,
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_iti},
        {LNG_SLOT_GRA_POST, gra_post_iti},
        {LNG_SLOT_PHN2_PRE, phn2_pre_iti},
        {LNG_SLOT_TON_PRE, ton_pre_iti},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       iti_free,
       {{SAYS_NUMBER, sayNumber_iti},
        {SAYS_NUMBER2, sayNumber_iti},
        {SAYS_TELEPHONE, sayTel_iti},
        {SAYS_DATE, sayDate_iti},
        {SAYS_TIME, sayTime_iti},
        {SAYS_FRACTION, sayFraction_iti}}},
      {"Polish",
       0x4B56,
       1250,
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_pop},
        {LNG_SLOT_GRA_POST, gra_post_gen},
        {LNG_SLOT_PHN2_PRE, phn2_pre_pop},
        {LNG_SLOT_TON_PRE, ton_pre_pop},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       pop_free,
       {{SAYS_NUMBER, sayNumber_pop},
        {SAYS_NUMBER2, sayNumber_pop},
        {SAYS_TELEPHONE, sayTel_pop},
        {SAYS_DATE, sayDate_pop},
        {SAYS_TIME, sayTime_pop},
        {SAYS_FRACTION, sayFraction_pop}}},
      {"Russian",
       0x3F56,
       1251,
       {{LNG_SLOT_GRA_PRE, gra_pre_rur},
        {LNG_SLOT_GRA_POST, gra_post_gen},
        {LNG_SLOT_PHN2_PRE, phn2_pre_rur},
        {LNG_SLOT_TON_PRE, ton_pre_rur},
        {LNG_SLOT_TON_POST, ton_post_rur},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       rur_free,
       {{SAYS_NUMBER, sayNumber_rur},
        {SAYS_NUMBER2, sayNumber_rur},
        {SAYS_TELEPHONE, sayTel_rur},
        {SAYS_DATE, sayDate_rur},
        {SAYS_TIME, sayTime_rur},
        {SAYS_FRACTION, sayFraction_rur}}},
      {"Swedish",
       0x4756,
       1252,
       {{LNG_SLOT_GRA_PRE, gra_pre_sws},
        {LNG_SLOT_GRA_POST, gra_post_sws},
        {LNG_SLOT_PHN2_PRE, phn2_pre_sws},
        {LNG_SLOT_TON_PRE, ton_pre_sws},
        {LNG_SLOT_TON_POST, ton_post_sws},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       sws_free,
       {{SAYS_NUMBER, sayNumber_sws}, {SAYS_DATE, sayDate_sws}, {SAYS_MATH, sayMath_gen}}},
      {"Turkish",
       0x4856,
       1254,
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_tut},
        {LNG_SLOT_GRA_POST, gra_post_tut},
        {LNG_SLOT_PHN2_PRE, phn2_pre_tut},
        {LNG_SLOT_TON_PRE, ton_pre_tut},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       tut_free,
       {}},
  };
  return table;
}

class ModuleSetUpTest : public ::testing::TestWithParam<ModuleSetUp> {};

TEST_P(ModuleSetUpTest, SetUpFillsItsSlotsAndFreeEmptiesThem) {
  const ModuleSetUp& m = GetParam();
  LangBench b;
  b.languageId = m.id;
  b.codePage = m.codePage;
  ASSERT_TRUE(b.open()) << b.why();
  const LngHookTable& h = *b.ctx->hooks;
  for (int slot = 0; slot < 32; ++slot) {
    LngHook want = nullptr;
    for (const auto& [at, hook] : m.hooks) {
      if (at == slot) want = hook;
    }
    EXPECT_EQ(h.hooks[slot], want) << "hook slot " << slot;
  }
  EXPECT_EQ(h.free, m.free);
  EXPECT_EQ(h.flags, 0u);
  for (const auto& [slot, say] : m.says) EXPECT_EQ(b.ctx->says->slots[slot], say) << "says slot " << slot;
  EXPECT_EQ(m.free(b.ctx), 0);
  for (LngHook hook : h.hooks) EXPECT_EQ(hook, nullptr);
  EXPECT_EQ(h.free, nullptr);
  EXPECT_EQ(b.ctx->postPhoCodes, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, ModuleSetUpTest, ::testing::ValuesIn(modules()),
                         [](const ::testing::TestParamInfo<ModuleSetUp>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
