#pragma once
// What the post-phonetisation rules of a module ask of the phoneme list: whether a phoneme is the voice's
// code of a symbol, and the phoneme before.
#include <cstdint>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech::lang {

struct PhonemeRules {
  NLPE_Context* c;
  DLSTTS* s;

  // The phoneme's own code, its stress mark aside; a symbol the voice lacks matches nothing.
  bool is(const NLPE_Phoneme* p, int index) const {
    const std::uint16_t code = postPhoCode_gen(c, index);
    return p && p != s->phonemeHeader && code != 0xFFFF && (p->code & 0x0FFF) == code;
  }
  NLPE_Phoneme* before(NLPE_Phoneme* p) const { return p && p->previous != s->phonemeHeader ? p->previous : nullptr; }
};

}  // namespace speech::lang
