// The Arabic rewrite over the voice's "PST" rules: like the generic rewrite, but a rule's stress byte
// must equal the accent level of the phoneme's syllable plus 2, and no word-boundary condition applies.
#include <cstdint>

#include "lang/common/RewriteRules.h"
#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

// A rule's stress byte against the accent level of the phoneme's syllable.
lang::RuleTest stressOfSyllable(const lang::RewriteRuleSet& r, std::uint32_t, std::uint32_t rule, const NLPE_Phoneme* p,
                                const NLPE_Phoneme*) {
  std::uint8_t stress = 0;
  if (!r.syllableByte(rule, &stress)) return lang::RuleTest::Unread;
  const int accent = p->syllable ? p->syllable->byte1 : 0;
  return stress == accent + 2 ? lang::RuleTest::Holds : lang::RuleTest::Fails;
}

}  // namespace

int rewrite_post_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return lang::rewriteByRules(c, s, stressOfSyllable); }

}  // namespace speech
