// Polish tones: stress levels to tones, then the phrase tone of each word's last syllable from the word
// after it.
#include <cstdint>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

constexpr int kEndPunctuation = 0x1D;

// Stress outside 0 to 6 counts as 0, which keeps the value usable as an index into the
// stress-to-tone tables.
int level(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

bool marked(NLPE_Word* w) { return emphasisOf(w) == 0xFF || emphasisOf(w) == 1; }
bool question(const NLPE_Word* w) { return w->text && w->text[0] == '?'; }

// The punctuation and pause classes (2, 3, 4 of FunctionWordPOP).
bool breakWord(NLPE_Word* w) { return FunctionWordPOP(w) >= 2; }
bool otherBreak(NLPE_Word* w) { return FunctionWordPOP(w) >= 3; }
bool groupF(NLPE_Word* w) { return functionNature_POP(natureOf(w)); }

// Refines the tone Tone_POP's first loop left on a word's last syllable. Tone 2 and tones 20 to 25
// are handled; other tones, such as the 10 or 11 of a level 5 break, pass through unchanged.
void phraseTone(NLPE_Syllable* y, NLPE_Word* cw, NLPE_Word* nw) {
  const int l = level(y);
  if (y->tone == 2) {
    if (natureOf(nw) == kEndPunctuation) {
      setSylTone(y, question(nw) ? 14 : 5);
    } else if (otherBreak(nw)) {
      setSylTone(y, 17);
    } else if (groupF(nw)) {
      // These three returns keep tone 2. Tone 4 is left for an unmarked group word that follows
      // either a marked group word or a word that is neither group nor break.
      if (marked(nw)) return;
      if (breakWord(cw)) return;
      if (groupF(cw) && !marked(cw)) return;
      setSylTone(y, 4);
    } else {
      setSylTone(y, stress2tone_A_HP[l]);
    }
    return;
  }
  if (y->tone < 20 || y->tone > 25) return;
  if (FunctionWordPOP(cw) != 0) return;
  if (groupF(nw)) {
    if (!marked(nw)) setSylTone(y, stress2tone_A_HH[l]);
  } else if (otherBreak(nw)) {
    setSylTone(y, stress2tone_A_HP[l]);
  } else if (natureOf(nw) == kEndPunctuation) {
    setSylTone(y, question(nw) ? stress2tone_A_HZH[l] : stress2tone_A_L_L_[l]);
  }
}

}  // namespace

int Tone_POP(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    // Tested first because such a syllable may have no word; nature 0 then stands in, giving tone
    // 11.
    if (breakOf(y) == 5) {
      const int n = w ? natureOf(w) : 0;
      setSylTone(y, n == kEndPunctuation || n == 0x36 ? 10 : 11);
      continue;
    }
    // A syllable is its word's last when the list ends or the next syllable belongs to another
    // word.
    const bool last = !y->next || y->next->word != w;
    if (last && w && FunctionWordPOP(w) != 0) {
      setSylTone(y, 2);
      phraseOf(y) = 3;
      continue;
    }
    setSylTone(y, stress2tone_table[level(y)]);
  }
  // Stops before the final syllable, which has no following word to look at and so keeps its first
  // tone.
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    NLPE_Word* cw = y->word;
    NLPE_Word* nw = y->next->word;
    if (!cw || !nw || nw == cw) continue;
    phraseTone(y, cw, nw);
  }
  return 1;
}

}  // namespace speech
