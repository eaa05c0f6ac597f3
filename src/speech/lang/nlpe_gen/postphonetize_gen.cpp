// The table-driven post-lexical rewrite over the voice's "PST" rules: for each phoneme the first rule of
// its key whose syllable and word conditions and left and right contexts hold gives it a new code.
#include <cstdint>

#include "lang/common/RewriteRules.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

// The rule's syllable and word conditions against where the phoneme stands: the conditions the phoneme
// must meet are those the first rule of its key asks about.
lang::RuleTest syllableAndWord(const lang::RewriteRuleSet& r, std::uint32_t first, std::uint32_t rule,
                               const NLPE_Phoneme* p, const NLPE_Phoneme* left) {
  std::uint8_t wordByte = 0, syllableByte = 0, ruleWord = 0, ruleSyllable = 0;
  if (!r.wordByte(first, &wordByte) || !r.syllableByte(first, &syllableByte) || !r.wordByte(rule, &ruleWord) ||
      !r.syllableByte(rule, &ruleSyllable))
    return lang::RuleTest::Unread;
  const NLPE_Phoneme* right = p->next;
  const std::uint8_t wordCond = wordByte == 0 ? 0 : right->word == p->word ? 2 : 1;
  std::uint8_t syllableCond = 0;
  if (syllableByte != 0) {
    if (right->syllable != p->syllable) {
      syllableCond = 2;
    } else if (!left || left->syllable != p->syllable) {
      syllableCond = 1;
    }
  }
  return ruleSyllable == syllableCond && ruleWord == wordCond ? lang::RuleTest::Holds : lang::RuleTest::Fails;
}

}  // namespace

int rewrite_post_gen(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return lang::rewriteByRules(c, s, syllableAndWord); }

}  // namespace speech
