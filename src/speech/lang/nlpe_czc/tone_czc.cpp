// Czech tones: each syllable from its stress level, a word's last syllable by its word class, then the
// accent shape that the kind of the following function word or punctuation selects; emphasised words are
// slowed.
#include <cstdint>
#include <initializer_list>

#include "lang/common/ToneSteps.h"
#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

using lang::among;
using lang::stressLevel;

// The syllable list runs on into the next word, so the count stops where the owner changes; a null
// word has none.
int syllablesOf(const NLPE_Word* w) {
  int n = 0;
  for (const NLPE_Syllable* x = w ? w->firstSyllable : nullptr; x && x->word == w; x = x->next) ++n;
  return n;
}

bool questionWord(const NLPE_Word* w) { return w && w->text && w->text[0] == '?'; }

}  // namespace

// Works in two passes, and the second relies on the first: it takes tone 2 and tones 20 to 25 as
// base tones and reshapes them by the word that follows. Other values, such as the 10 and 11 given
// at a break of 5, pass through unchanged.
int Tone_CZC(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    // A syllable followed by another of its own word is toned by stress alone; the code below the
    // continue sees just a word's last syllable.
    if (y->next && y->next->word == w) {
      setSylTone(y, stress2tone_table[stressLevel(y)]);
      continue;
    }
    const int nature = w ? natureOf(w) : 0;
    if (breakOf(y) == 5) {
      setSylTone(y, among(nature, {28, 33, 44, 45, 46}) ? 11 : among(nature, {29, 54}) ? 10 : 2);
    } else if (among(nature, {0, 11, 13, 14, 23, 30, 31, 32, 38, 41})) {
      // A one-syllable word takes the entry for level 0, whatever its own stress.
      setSylTone(y, stress2tone_table[syllablesOf(w) <= 1 ? 0 : stressLevel(y)]);
    } else {
      setSylTone(y, 2);
      phraseOf(y) = 3;
    }
  }
  // The last syllable of the list has no follower and keeps its first-pass tone. Inside a word the
  // follower belongs to the same word, so a word of kind 0 can change on its last syllable only.
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    const NLPE_Word* own = y->word;
    const NLPE_Word* next = y->next->word;
    const int k = FunctionWord(next);
    const int l = stressLevel(y);
    if (y->tone == 2) {
      if ((k == 1 || k == 5) && FunctionWord(own) == 0) {
        setSylTone(y, 4);
      } else if (k == 2) {
        setSylTone(y, questionWord(next) ? 14 : 5);
      } else if (k == 3 || k == 4) {
        setSylTone(y, 17);
      }
    } else if (y->tone >= 20 && y->tone <= 25 && FunctionWord(own) == 0) {
      if (k == 1 || k == 5) {
        setSylTone(y, stress2tone_A_HH[l]);
      } else if (k == 2) {
        setSylTone(y, questionWord(next) ? stress2tone_A_HZH[l] : stress2tone_A_L_L_[l]);
      } else if (k == 3) {
        setSylTone(y, stress2tone_A_HP1[l]);
      } else if (k == 4) {
        setSylTone(y, stress2tone_A_HP[l]);
      }
    }
  }
  return 1;
}

int ToneEmph_CZC(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1 || !w->firstSyllable) continue;
    const int count = syllablesOf(w);
    for (NLPE_Syllable* y = w->firstSyllable; y && y->word == w; y = y->next) setSpeedSyl(c, y, count == 1 ? 70 : 80);
    const NLPE_Word* n = w->next;
    // Tone_CZC sets 17 before a word of kind 3 or 4, so this replacement has to come after it.
    if (n && n->type == 46 && n->next && n->next->type == 29) {
      for (NLPE_Syllable* y = w->firstSyllable; y && y->word == w; y = y->next)
        if (y->tone == 17) setSylTone(y, 4);
    }
  }
  return 1;
}

}  // namespace speech
