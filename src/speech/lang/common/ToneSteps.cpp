/*
 * Chooses a pause syllable's tone from its word's nature; a syllable without a word counts as
 * nature 0 and takes tone 11.
 */
#include "lang/common/ToneSteps.h"

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech::lang {

bool setPauseTone(NLPE_Syllable* y) {
  if (!y || breakOf(y) != 5) return false;
  const int nature = y->word ? natureOf(y->word) : 0;
  setSylTone(y, nature == 29 || nature == 54 ? 10 : 11);
  return true;
}

}  // namespace speech::lang
