// Every language of the registry: setting it up by its language id fills exactly its hook slots (every
// other hook slot stays empty), records its free routine and fills its says slots; its free routine then
// empties the hooks and the post-phonetization table again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_arm/nlpe_arm.h"
#include "lang/nlpe_cas/nlpe_cas.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dub/nlpe_dub.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_eni/nlpe_eni.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_fif/nlpe_fif.h"
#include "lang/nlpe_frc/nlpe_frc.h"
#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_ged/nlpe_ged.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "lang/nlpe_non/nlpe_non.h"
#include "lang/nlpe_pob/nlpe_pob.h"
#include "lang/nlpe_poe/nlpe_poe.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "lang/nlpe_spm/nlpe_spm.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "lang/nlpe_spu/nlpe_spu.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pipeline.h"
#include "support/voicekit/LangBench.h"
#include "support/voicekit/LanguageKit.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Checks language set-up against a table of expectations, one row per module code. The registry
// drives the run: the parameterized test takes each registry entry, finds its row by code, opens a
// bench with that module's id and code page, and compares the resulting hook and says tables with
// the row. It then calls the row's free routine and reads the same hook table again, so the set-up
// checks have to come before that call. A registry entry without a row fails, while a row whose
// code is not in the registry is never looked at.
struct ModuleSetUp {
  // Becomes the last part of the generated test name, so it must be unique among the rows and hold
  // only characters GoogleTest accepts there; that is why "MexicanSpanish" has no space.
  const char* name;
  const char* code;                            // the registry's module
  // Pairs of slot index and expected routine, in no required order. The test looks up indexes 0 to
  // 31 only, so a pair outside that range would never be compared.
  std::vector<std::pair<int, LngHook>> hooks;  // every other slot empty
  // Used twice: as the value the hook table must have recorded, and as the routine the test itself
  // calls to tear the language down.
  LngFree free;
  // A partial list, unlike hooks: a slot named here must hold exactly this reader, while a slot
  // left out only has to be filled with something.
  std::vector<std::pair<int, LngSay>> says;
};

// The table is built on the first call and lives until the program ends, so the row pointers that
// rowOf hands out stay valid for the whole run.
const std::vector<ModuleSetUp>& modules() {
  // Routines are compared by address, so a row must name the very function the module installs,
  // even when it belongs to another language. Flemish, for instance, expects the Dutch sayTel_dun,
  // UsEnglish takes both tone hooks from eng, and MexicanSpanish reads dates with sayDate_sps.
  // When a module gets a routine of its own in place of a shared one, its row has to change too.
  // Turkish and CanadianFrench have empty says lists, which means that no particular reader is
  // demanded of them, not that their says slots are empty.
  static const std::vector<ModuleSetUp> table = {
      {"Arabic",
       "arm",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_arm},
        {LNG_SLOT_GRA_POST, gra_post_arm},
        {LNG_SLOT_PHN2_PRE, phn2_pre_arm},
        {LNG_SLOT_SYL_POST, syl_post_arm},
        {LNG_SLOT_TON_PRE, ton_pre_arm},
        {LNG_SLOT_REWRITE_POST, rewrite_post_arm}},
       arm_free,
       {{SAYS_NUMBER, sayNumber_arm},
        {SAYS_NUMBER2, sayNumber_arm},
        {SAYS_TELEPHONE, sayTel_arm},
        {SAYS_TIME, sayTime_arm},
        {SAYS_DATE, sayDate_arm},
        {SAYS_FRACTION, sayFraction_arm}}},
      {"Czech",
       "czc",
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
      {"Flemish",
       "dub",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_dub},
        {LNG_SLOT_GRA_POST, gra_post_dub},
        {LNG_SLOT_PHN2_PRE, phn2_pre_dub},
        {LNG_SLOT_TON_PRE, ton_pre_dub},
        {LNG_SLOT_TON_POST, ton_post_dub},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       dub_free,
       {{SAYS_NUMBER, sayNumber_dub},
        {SAYS_NUMBER2, sayNumber_dub},
        {SAYS_TELEPHONE, sayTel_dun},
        {SAYS_DATE, sayDate_dub},
        {SAYS_TIME, sayTime_dub},
        {SAYS_FRACTION, sayFraction_dub}}},
      {"Dutch",
       "dun",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_dun},
        {LNG_SLOT_GRA_POST, gra_post_dun},
        {LNG_SLOT_PHN2_PRE, phn2_pre_dun},
        {LNG_SLOT_TON_PRE, ton_pre_dun},
        {LNG_SLOT_TON_POST, ton_post_dun},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       dun_free,
       {{SAYS_NUMBER, sayNumber_dun},
        {SAYS_NUMBER2, sayNumber_dun},
        {SAYS_TELEPHONE, sayTel_dun},
        {SAYS_DATE, sayDate_dun},
        {SAYS_TIME, sayTime_dun},
        {SAYS_FRACTION, sayFraction_dun}}},
      {"BritishEnglish",
       "eng",
       {{LNG_SLOT_GRA_PRE, gra_pre_eng},
        {LNG_SLOT_GRA_POST, gra_post_eng},
        {LNG_SLOT_PHN2_PRE, phn2_pre_eng},
        {LNG_SLOT_TON_PRE, ton_pre_eng},
        {LNG_SLOT_TON_POST, ton_post_eng},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       eng_free,
       {{SAYS_NUMBER, sayNumber_eng},
        {SAYS_NUMBER2, sayNumber_eng},
        {SAYS_TELEPHONE, sayTel_eng},
        {SAYS_DATE, sayDate_eng},
        {SAYS_TIME, sayTime_eng},
        {SAYS_FRACTION, sayFraction_eng}}},
      {"UsEnglish",
       "enu",
       {{LNG_SLOT_GRA_PRE, gra_pre_enu},
        {LNG_SLOT_GRA_POST, gra_post_enu},
        {LNG_SLOT_PHN2_PRE, phn2_pre_enu},
        {LNG_SLOT_TON_PRE, ton_pre_eng},
        {LNG_SLOT_TON_POST, ton_post_eng},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       enu_free,
       {{SAYS_NUMBER, sayNumber_enu},
        {SAYS_NUMBER2, sayNumber_enu},
        {SAYS_TELEPHONE, sayTel_enu},
        {SAYS_DATE, sayDate_enu},
        {SAYS_TIME, sayTime_enu},
        {SAYS_FRACTION, sayFraction_enu}}},
      {"French",
       "frf",
       {{LNG_SLOT_MORPH_POST, morph_post_frf},
        {LNG_SLOT_GRA_PRE, gra_pre_frf},
        {LNG_SLOT_GRA_POST, gra_post_frf},
        {LNG_SLOT_PAU_PRE, pau_pre_frf},
        {LNG_SLOT_PHN2_PRE, phn2_pre_frf},
        {LNG_SLOT_TON_PRE, ton_pre_frf},
        {LNG_SLOT_TON_POST, ton_post_frf},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       frf_free,
       {{SAYS_NUMBER, sayNumber_frf},
        {SAYS_NUMBER2, sayNumber_frf},
        {SAYS_TELEPHONE, sayTel_frf},
        {SAYS_DATE, sayDate_frf},
        {SAYS_TIME, sayTime_frf},
        {SAYS_FRACTION, sayFraction_frf}}},
      {"Danish",
       "dad",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_dad},
        {LNG_SLOT_GRA_POST, gra_post_dad},
        {LNG_SLOT_PHN2_PRE, phn2_pre_dad},
        {LNG_SLOT_TON_PRE, ton_pre_dad},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       dad_free,
       {{SAYS_NUMBER, sayNumber_dad},
        {SAYS_NUMBER2, sayNumber_dad},
        {SAYS_TELEPHONE, sayTel_dad},
        {SAYS_DATE, sayDate_dad},
        {SAYS_TIME, sayTime_dad},
        {SAYS_FRACTION, sayFraction_dad}}},
      {"Norwegian",
       "non",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_non},
        {LNG_SLOT_GRA_POST, gra_post_non},
        {LNG_SLOT_PHN2_PRE, phn2_pre_non},
        {LNG_SLOT_TON_PRE, ton_pre_non},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       non_free,
       {{SAYS_NUMBER, sayNumber_non},
        {SAYS_NUMBER2, sayNumber_non},
        {SAYS_TELEPHONE, sayTel_non},
        {SAYS_DATE, sayDate_non},
        {SAYS_TIME, sayTime_non},
        {SAYS_FRACTION, sayFraction_non}}},
      {"Finnish",
       "fif",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_fif},
        {LNG_SLOT_GRA_POST, gra_post_gen},
        {LNG_SLOT_PHN2_PRE, phn2_pre_fif},
        {LNG_SLOT_TON_PRE, ton_pre_fif},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       fif_free,
       {{SAYS_NUMBER, sayNumber_fif}, {SAYS_FRACTION, sayFraction_fif}, {SAYS_PUNCTUATION, sayPunct_gen}}},
      {"MexicanSpanish",
       "spm",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_spm},
        {LNG_SLOT_GRA_POST, gra_post_spm},
        {LNG_SLOT_PHN2_PRE, phn2_pre_spm},
        {LNG_SLOT_TON_PRE, ton_pre_gen},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       spm_free,
       {{SAYS_NUMBER, sayNumber_spm},
        {SAYS_NUMBER2, sayNumber_spm},
        {SAYS_TELEPHONE, sayTel_spm},
        {SAYS_DATE, sayDate_sps},
        {SAYS_TIME, sayTime_spm},
        {SAYS_FRACTION, sayFraction_spm}}},
      {"UsSpanish",
       "spu",
       {{LNG_SLOT_GRA_PRE, gra_pre_spu},
        {LNG_SLOT_GRA_POST, gra_post_spu},
        {LNG_SLOT_PHN2_PRE, phn2_pre_spu},
        {LNG_SLOT_TON_PRE, ton_pre_sps},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       spu_free,
       {{SAYS_NUMBER, sayNumber_spu},
        {SAYS_NUMBER2, sayNumber_spu},
        {SAYS_TELEPHONE, sayTel_spu},
        {SAYS_DATE, sayDate_spu},
        {SAYS_TIME, sayTime_sps},
        {SAYS_FRACTION, sayFraction_spu}}},
      {"Russian",
       "rur",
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
      {"German",
       "ged",
       {{LNG_SLOT_GRA_PRE, gra_pre_ged},
        {LNG_SLOT_GRA_POST, gra_post_ged},
        {LNG_SLOT_PHN2_PRE, phn2_pre_ged},
        {LNG_SLOT_TON_PRE, ton_pre_ged},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       ged_free,
       {{SAYS_NUMBER, sayNumber_ged},
        {SAYS_NUMBER2, sayNumber_ged},
        {SAYS_TELEPHONE, sayTel_ged},
        {SAYS_DATE, sayDate_ged},
        {SAYS_TIME, sayTime_ged},
        {SAYS_FRACTION, sayFraction_ged}}},
      {"Greek",
       "grg",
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
       "iti",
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
      {"BrazilianPortuguese",
       "pob",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_pob},
        {LNG_SLOT_GRA_POST, gra_post_pob},
        {LNG_SLOT_PHN2_PRE, phn2_pre_pob},
        {LNG_SLOT_TON_PRE, ton_pre_gen},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       pob_free,
       {{SAYS_NUMBER, sayNumber_pob},
        {SAYS_NUMBER2, sayNumber_pob},
        {SAYS_TELEPHONE, sayTel_pob},
        {SAYS_DATE, sayDate_poe},
        {SAYS_TIME, sayTime_pob},
        {SAYS_FRACTION, sayFraction_pob}}},
      {"EuropeanPortuguese",
       "poe",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_poe},
        {LNG_SLOT_GRA_POST, gra_post_poe},
        {LNG_SLOT_PHN2_PRE, phn2_pre_poe},
        {LNG_SLOT_TON_PRE, ton_pre_poe},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       poe_free,
       {{SAYS_NUMBER, sayNumber_poe},
        {SAYS_NUMBER2, sayNumber_poe},
        {SAYS_TELEPHONE, sayTel_poe},
        {SAYS_DATE, sayDate_poe},
        {SAYS_TIME, sayTime_poe},
        {SAYS_FRACTION, sayFraction_poe}}},
      {"CastilianSpanish",
       "sps",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_sps},
        {LNG_SLOT_GRA_POST, gra_post_sps},
        {LNG_SLOT_PHN2_PRE, phn2_pre_sps},
        {LNG_SLOT_TON_PRE, ton_pre_sps},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       sps_free,
       {{SAYS_NUMBER, sayNumber_sps},
        {SAYS_NUMBER2, sayNumber_sps},
        {SAYS_TELEPHONE, sayTel_sps},
        {SAYS_DATE, sayDate_sps},
        {SAYS_TIME, sayTime_sps},
        {SAYS_FRACTION, sayFraction_sps}}},
      {"Swedish",
       "sws",
       {{LNG_SLOT_GRA_PRE, gra_pre_sws},
        {LNG_SLOT_GRA_POST, gra_post_sws},
        {LNG_SLOT_PHN2_PRE, phn2_pre_sws},
        {LNG_SLOT_TON_PRE, ton_pre_sws},
        {LNG_SLOT_TON_POST, ton_post_sws},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       sws_free,
       {{SAYS_NUMBER, sayNumber_sws}, {SAYS_DATE, sayDate_sws}, {SAYS_MATH, sayMath_gen}}},
      {"Turkish",
       "tut",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_tut},
        {LNG_SLOT_GRA_POST, gra_post_tut},
        {LNG_SLOT_PHN2_PRE, phn2_pre_tut},
        {LNG_SLOT_TON_PRE, ton_pre_tut},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       tut_free,
       {}},
      {"CanadianFrench",
       "frc",
       {{LNG_SLOT_MORPH_POST, morph_post_frf},
        {LNG_SLOT_GRA_PRE, gra_pre_frc},
        {LNG_SLOT_GRA_POST, gra_post_frc},
        {LNG_SLOT_PAU_PRE, pau_pre_frc},
        {LNG_SLOT_PHN2_PRE, phn2_pre_frc},
        {LNG_SLOT_TON_PRE, ton_pre_frc},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       frc_free,
       {}},
      {"Polish",
       "pop",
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
      {"IndianEnglish",
       "eni",
       {{LNG_SLOT_GRA_PRE, gra_pre_eni},
        {LNG_SLOT_GRA_POST, gra_post_eni},
        {LNG_SLOT_PHN2_PRE, phn2_pre_eni},
        {LNG_SLOT_TON_PRE, ton_pre_eng},
        {LNG_SLOT_TON_POST, ton_post_eng},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       eni_free,
       {{SAYS_NUMBER, sayNumber_eni},
        {SAYS_NUMBER2, sayNumber_eni},
        {SAYS_TELEPHONE, sayTel_eni},
        {SAYS_DATE, sayDate_eni},
        {SAYS_TIME, sayTime_eni},
        {SAYS_FRACTION, sayFraction_eni}}},
      {"Catalan",
       "cas",
       {{LNG_SLOT_MORPH_POST, morph_post_gen},
        {LNG_SLOT_GRA_PRE, gra_pre_cas},
        {LNG_SLOT_GRA_POST, gra_post_cas},
        {LNG_SLOT_PHN2_PRE, phn2_pre_cas},
        {LNG_SLOT_TON_PRE, ton_pre_sps},
        {LNG_SLOT_REWRITE_POST, rewrite_post_gen}},
       cas_free,
       {{SAYS_NUMBER, sayNumber_cas},
        {SAYS_NUMBER2, sayNumber_cas},
        {SAYS_TELEPHONE, sayTel_cas},
        {SAYS_DATE, sayDate_cas},
        {SAYS_TIME, sayTime_cas},
        {SAYS_FRACTION, sayFraction_cas}}},
  };
  return table;
}

// The row of a registry entry; null when it has none.
const ModuleSetUp* rowOf(const LngModule& m) {
  // A linear search in which the first match wins, so a second row with the same code would never
  // be reached.
  for (const ModuleSetUp& row : modules()) {
    // Making one side a std::string turns == into a comparison of characters; row.code by itself
    // is a pointer, and comparing pointers would test addresses instead of text.
    if (std::string(row.code) == m.code) return &row;
  }
  // Both callers handle the null: the test stops with a message that names the code, and the name
  // generator falls back to the code itself.
  return nullptr;
}

// Copies the registry entries into a vector for ValuesIn, so each test parameter is an LngModule
// of its own and not a pointer into the registry's array.
std::vector<LngModule> registry() {
  // Written by lngModules through the pointer. Starting at 0 keeps the range below empty, not
  // undefined, should nothing be written.
  int count = 0;
  const LngModule* all = lngModules(&count);
  return std::vector<LngModule>(all, all + count);
}

// Holds no state and only fixes the parameter type. The bench is a local of the test body, so no
// language sees what the one before it left in a table.
class ModuleSetUpTest : public ::testing::TestWithParam<LngModule> {};

// The lookups and the opening use ASSERT because later lines dereference what they yield. The
// comparisons use EXPECT, so one wrong slot does not hide the others and a single run lists every
// difference for the language.
TEST_P(ModuleSetUpTest, SetUpFillsItsSlotsAndFreeEmptiesThem) {
  const LngModule& module = GetParam();
  // A module added to the registry but not to the table above ends here with its code in the
  // message, so it cannot go unchecked unnoticed.
  const ModuleSetUp* m = rowOf(module);
  ASSERT_NE(m, nullptr) << module.code << " has no row";
  // The registry entry supplies the id, but the code page is taken from the kit's description of
  // the language, so a module needs an entry there as well as a row here.
  const kit::KitLanguage* language = kit::findKitLanguage(module.code);
  ASSERT_NE(language, nullptr) << module.code;
  LangBench b;
  // Id and code page are set before open(), as the context that the checks below read is the one
  // the opened bench provides.
  b.languageId = module.id;
  b.codePage = language->codePage;
  ASSERT_TRUE(b.open()) << b.why();
  // A reference and not a copy: the same table is read again after the free routine has run, and a
  // copy would still show the old pointers.
  const LngHookTable& h = *b.ctx->hooks;
  // Walks slot indexes and not the row's list, because a hook installed where none is expected is
  // as wrong as a missing one. Turkish lists 6 hooks, so the other 26 of the 32 slots must be
  // null.
  for (int slot = 0; slot < 32; ++slot) {
    LngHook want = nullptr;
    // The search has no early exit, so if a row named the same slot twice, the last pair would
    // count. A slot that no pair names keeps the null it started with.
    for (const auto& [at, hook] : m->hooks) {
      if (at == slot) want = hook;
    }
    // The slot number goes into the message because a mismatch otherwise prints only two function
    // addresses, which do not tell which hook is wrong.
    EXPECT_EQ(h.hooks[slot], want) << "hook slot " << slot;
  }
  // Compared before the routine is called below, so a table that recorded another module's free
  // routine shows up as its own failure.
  EXPECT_EQ(h.free, m->free);
  // No row has a flags field: the expected value is zero for each language, so a module that
  // starts to set a flag needs a new column here.
  EXPECT_EQ(h.flags, 0u);
  // The generic readers fill the slots a module leaves.
  for (int slot = 0; slot < SAYS_SLOTS; ++slot) EXPECT_NE(b.ctx->says->slots[slot], nullptr) << "says slot " << slot;
  // Checks identity only for the listed slots. Swedish lists a number, a date and a math reader,
  // so its other says slots have just the non-null check above; with an empty list this loop does
  // nothing.
  for (const auto& [slot, say] : m->says) EXPECT_EQ(b.ctx->says->slots[slot], say) << "says slot " << slot;
  // The call goes through the row's pointer and not through h.free, so it runs the expected
  // routine even if the comparison above failed. Zero is the result it must return.
  EXPECT_EQ(m->free(b.ctx), 0);
  // Runs over the array itself and not over a fixed 32, so it covers every slot the table has. The
  // whole table must be null, not only the slots the row lists.
  for (LngHook hook : h.hooks) EXPECT_EQ(hook, nullptr);
  // The free routine also has to remove its own entry, so the table no longer names a routine that
  // has already run.
  EXPECT_EQ(h.free, nullptr);
  // The post-phonetization table hangs on the context and not on the hook table, so it needs a
  // check of its own. The says slots are not looked at again after the free call.
  EXPECT_EQ(b.ctx->postPhoCodes, nullptr);
}

// Makes one test per registry entry, named after its row, such as
// Languages/ModuleSetUpTest.SetUpFillsItsSlotsAndFreeEmptiesThem/Turkish, so a single language can
// be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Languages, ModuleSetUpTest, ::testing::ValuesIn(registry()),
                         [](const ::testing::TestParamInfo<LngModule>& info) {
                           // The name is made before the test body runs, so a missing row must not
                           // be dereferenced here. The entry is then named by its code, and the
                           // ASSERT in the test reports the missing row.
                           const ModuleSetUp* row = rowOf(info.param);
                           return row ? std::string(row->name) : std::string(info.param.code);
                         });

}  // namespace KELVO_FILE_NS
