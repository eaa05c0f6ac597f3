// Spanish tones: stress levels become accent tones, and a word's last syllable takes the shape the
// next word calls for (a fall before the end, a rise before a comma, held high before a function word).
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

bool among(int v, std::initializer_list<int> values) {
  for (int x : values) {
    if (v == x) return true;
  }
  return false;
}

// Stress outside 0 to 6 counts as 0, which keeps the level in that range when it indexes the tone
// tables.
int levelOf(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

bool question(const NLPE_Word* w) { return w && w->text && w->text[0] == '?'; }

}  // namespace

int Tone_SPS(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    // A one-syllable word starts from level 0 whatever its stress; the second pass calls levelOf
    // directly, so there its stress counts.
    const int level = w && w->syllableCount == 1 ? 0 : levelOf(y);
    // A syllable followed by another of the same word takes its stress tone and skips the word-end
    // choices below.
    if (y->next && y->next->word == w) {
      setSylTone(y, stress2tone_table[level]);
      continue;
    }
    const int nature = w ? natureOf(w) : 0;
    if (breakOf(y) == 5) {
      setSylTone(y, among(nature, {28, 33, 44, 45, 46}) ? 11 : among(nature, {29, 54}) ? 10 : 2);
    } else if (among(nature, {0, 41, 13, 14, 11, 23, 31, 32, 38, 30})) {
      setSylTone(y, stress2tone_table[level]);
    } else {
      // Tone 2 leaves the syllable open to the second pass, which reshapes it by the word that
      // follows.
      setSylTone(y, 2);
      phraseOf(y) = 3;
    }
  }
  // This pass tests the tones set above, so it has to run second; it stops before the last
  // syllable, which has no next word.
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    NLPE_Word* next = y->next->word;
    const int fw = next ? FunctionWord(next) : 0;
    const int own = y->word ? FunctionWord(y->word) : 0;
    const int level = levelOf(y);
    if (y->tone == 2) {
      if (fw == 1 || fw == 5) {
        // A word that is itself a function word keeps tone 2 here.
        if (own == 0) setSylTone(y, 4);
      } else if (fw == 2) {
        setSylTone(y, question(next) ? 14 : 5);
      } else if (fw == 3 || fw == 4) {
        setSylTone(y, 17);
      }
    } else if (y->tone == 20 && own == 0) {
      // For tone 20 the level picks the replacement: level 3 before class 3 takes
      // stress2tone_A_HP1[3].
      if (fw == 1 || fw == 5) {
        setSylTone(y, stress2tone_A_HH[level]);
      } else if (fw == 2) {
        setSylTone(y, question(next) ? stress2tone_A_HZH[level] : stress2tone_A_L_L_[level]);
      } else if (fw == 3) {
        setSylTone(y, stress2tone_A_HP1[level]);
      } else if (fw == 4) {
        setSylTone(y, stress2tone_A_HP[level]);
      }
    }
  }
  return 1;
}

}  // namespace speech
