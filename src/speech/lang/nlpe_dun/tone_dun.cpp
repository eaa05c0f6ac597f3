// Dutch tones: a stress-driven tone per syllable, the accent shape or boundary tone chosen by the word
// that follows, then the emphasised words' tones and speed.
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

// Levels outside 0 to 6 read as 0, so the result can index the stress tables as it stands: both -1
// and 7 give 0.
int level(const NLPE_Syllable* y) { return y->stress < 0 || y->stress > 6 ? 0 : y->stress; }

char firstChar(const NLPE_Word* w) { return w && w->text ? w->text[0] : 0; }

// The syllable list runs on across words, so the owner test is what ends the walk at the end of w.
// The link is read after f returns, so f must not unlink its syllable.
template <class F>
void forSyllables(NLPE_Word* w, F f) {
  for (NLPE_Syllable* y = w ? w->firstSyllable : nullptr; y && y->word == w; y = y->next) f(y);
}

}  // namespace

int Tone_DUN(NLPE_Context* c, DLSTTS* s) {
  if (!s) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    const int n = y->word ? y->word->type : 0;
    // The last syllable of a word before a break of 5 gets its tone from the word's type, not from
    // its stress.
    if ((!y->next || y->next->word != y->word) && breakOf(y) == 5) {
      const bool weak = n == 28 || n == 33 || n == 44 || n == 45 || n == 46;
      setSylTone(y, weak ? 11 : n == 29 || n == 54 ? 10 : 2);
    } else {
      setSylTone(y, stress2tone_table[level(y)]);
    }
  }
  // The second pass reshapes tones by the word of the following syllable, which inside a word is
  // the word itself. The very last syllable has no follower and keeps its first tone.
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    const NLPE_Word* next = y->next->word;
    const int cls = FunctionWord(next);
    const char ch = firstChar(next);
    const bool colon = ch == ':' || ch == ';';
    if (y->tone == 2) {
      if (cls == 2) {
        setSylTone(y, ch == '?' ? 14 : 5);
      } else if (cls == 3 || cls == 4) {
        setSylTone(y, colon ? 5 : 17);
      }
      continue;
    }
    // Tone 20 goes on whatever its word; 21 to 25 only where FunctionWord gives the word 0.
    if (!(y->tone == 20 || (y->tone >= 21 && y->tone <= 25 && FunctionWord(y->word) == 0))) continue;
    if (cls == 1) {
      setSylTone(y, stress2tone_A_HH[level(y)]);
    } else if (cls == 2) {
      setSylTone(y, (ch == '?' ? stress2tone_A_HZH : stress2tone_A_L_L_)[level(y)]);
    } else if (cls == 3 || cls == 4) {
      setSylTone(y, (colon ? stress2tone_A_L_L_ : stress2tone_A_HP1)[level(y)]);
    }
  }
  return 1;
}

int ToneEmph_DUN(NLPE_Context* c, DLSTTS* s) {
  if (!s) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    NLPE_Word* pause = w->previous;
    // An earlier emphasised word is lowered here too: its 39 turns to 20 once a later emphasised
    // word follows the type 46 word.
    if (pause && pause != s->wordHeader && pause->type == 46 && pause->previous && pause->previous != s->wordHeader) {
      forSyllables(pause->previous, [](NLPE_Syllable* y) {
        if (y->tone == 4 || y->tone == 17) setSylTone(y, 2);
        if (y->tone == 35 || y->tone == 39) setSylTone(y, 20);
      });
    }
    if (w->type == 14 && w->next && w->next->type == 13) {
      forSyllables(w->next, [](NLPE_Syllable* y) {
        const int t = y->tone;
        if (t == 20 || t == 21 || t == 35 || t == 39 || t == 44 || t == 48) setSylTone(y, 2);
      });
    }
    int syllables = 0;
    forSyllables(w, [&](NLPE_Syllable*) { ++syllables; });
    // A word without syllables takes the other branch, whose loop then does nothing, so a null
    // firstSyllable is never passed on.
    if (syllables == 1) {
      setSylTone(w->firstSyllable, 39);
      setSpeedSyl(c, w->firstSyllable, 70);
    } else {
      forSyllables(w, [&](NLPE_Syllable* y) {
        setSpeedSyl(c, y, 80);
        if (y->tone == 20 || y->tone == 36 || y->tone == 38) setSylTone(y, 35);
      });
    }
  }
  return 1;
}

}  // namespace speech
