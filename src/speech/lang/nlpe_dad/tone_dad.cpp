// Danish tones: a stress-driven tone per syllable, then the accent shape of a stressed syllable and the
// boundary tone of an unstressed one chosen by the word that follows.
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

bool weakPunctuation(int n) { return n == 28 || n == 33 || n == 44 || n == 45 || n == 46; }
bool finalPunctuation(int n) { return n == 29 || n == 54; }
bool punctuation(int n) { return weakPunctuation(n) || finalPunctuation(n); }

// A content word that stands unmarked (0xFF or 1), or a word of no listed class: neither a function word
// nor punctuation.
bool plainWord(const NLPE_Word* w) {
  const int cls = FunctionWordDAD(w);
  return cls == 0 && !punctuation(w->type);
}

// A content word with a mark of its own.
bool markedContent(const NLPE_Word* w) { return FunctionWordDAD(w) == 1; }

bool question(const NLPE_Word* w) { return w->text && w->text[0] == '?'; }

int level(const NLPE_Syllable* y) { return y->stress < 0 || y->stress > 6 ? 0 : y->stress; }

}  // namespace

int Tone_DAD(NLPE_Context* c, DLSTTS* s) {
  if (!s) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    const int n = y->word ? y->word->type : 0;
    if (breakOf(y) == 5) {
      setSylTone(y, weakPunctuation(n) ? 11 : finalPunctuation(n) ? 10 : 2);
    } else if (punctuation(n)) {
      setSylTone(y, 2);
      phraseOf(y) = 3;
    } else {
      setSylTone(y, stress2tone_table[level(y)]);
    }
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    const NLPE_Word* own = y->word;
    const NLPE_Word* next = y->next->word;
    if (!own || !next) continue;
    const int n = next->type;
    if (y->tone == 2) {
      if (weakPunctuation(n)) {
        setSylTone(y, 17);
      } else if (finalPunctuation(n)) {
        setSylTone(y, question(next) ? 14 : 5);
      } else if (markedContent(next) && plainWord(own)) {
        setSylTone(y, 4);
      }
    } else if (y->tone >= 20 && y->tone <= 25 && plainWord(own)) {
      if (markedContent(next)) {
        setSylTone(y, stress2tone_A_HH[level(y)]);
      } else if (weakPunctuation(n)) {
        setSylTone(y, stress2tone_A_HP1[level(y)]);
      } else if (finalPunctuation(n)) {
        setSylTone(y, (question(next) ? stress2tone_A_HZH : stress2tone_A_L_L_)[level(y)]);
      }
    }
  }
  return 1;
}

}  // namespace speech
