// Italian tones: stress tones inside phrases, then a phrase accent on a word's last syllable chosen by the
// function of the word that follows.
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

// Given to a word's last syllable at a phrase end; the second loop of Tone_ITI looks for this
// value to place the phrase accent.
constexpr int kTonePlain = 2;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

// Stress outside 0 to 6 becomes 0, which keeps the result usable as an index into the tone tables.
int stressOf(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

bool question(const NLPE_Word* w) { return w && w->text && w->text[0] == '?'; }

}  // namespace

// Works in two passes: the first gives tones from stress and the word's nature, the second
// replaces some by the word that follows. Returns 1 even when there is nothing to do.
int Tone_ITI(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    // A word of one syllable is treated as unstressed, whatever its stress says.
    const int level = w && w->syllableCount == 1 ? 0 : stressOf(y);
    if (y->next && y->next->word == w) {
      setSylTone(y, stress2tone_table[level]);
      continue;
    }
    const int nature = w ? natureOf(w) : 0;
    if (breakOf(y) == 5) {
      setSylTone(y, among(nature, {28, 33, 44, 45}) ? 11 : among(nature, {29, 54}) ? 10 : kTonePlain);
    } else if (among(nature, {0, 41, 13, 14, 11, 23, 31, 32, 38, 30})) {
      setSylTone(y, stress2tone_table[level]);
    } else {
      setSylTone(y, kTonePlain);
      // Marks a phrase end where no break of level 5 was set.
      phraseOf(y) = 3;
    }
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    const NLPE_Word* next = y->next->word;
    // Inside a content word the next syllable has the same word, so this is 0 and the tone stays.
    const int fw = next ? FunctionWord(next) : 0;
    const int x = stressOf(y);
    // A plain tone carries no stress of its own, so the unstressed entry 0 is used.
    if (y->tone == kTonePlain) {
      if (fw == 3 || fw == 4) {
        setSylTone(y, stress2tone_A_HP1[0]);
      } else if (fw == 2) {
        setSylTone(y, question(next) ? stress2tone_A_HZH[0] : stress2tone_A_L_L_[0]);
      }
    } else if (y->tone >= stress2tone_table[1] && y->tone <= stress2tone_table[6] && y->word &&
               FunctionWord(y->word) == 0) {
      if (fw == 1 || fw == 5) {
        setSylTone(y, stress2tone_A_HH[x]);
      } else if (fw == 2) {
        setSylTone(y, question(next) ? stress2tone_A_HZH[x] : stress2tone_A_L_L_[x]);
      } else if (fw == 3) {
        setSylTone(y, stress2tone_A_HP1[x]);
      } else if (fw == 4) {
        setSylTone(y, stress2tone_A_HP[x]);
      }
    }
  }
  return 1;
}

}  // namespace speech
