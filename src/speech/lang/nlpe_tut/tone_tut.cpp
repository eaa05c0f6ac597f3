// Turkish tones: the accent of a stressed syllable inside a word, the phrase tone of a word's last
// syllable from the word after it, and a low tone on one-syllable conjunctions and after punctuation.
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

// Stress outside 0 to 6 counts as 0, so the value can index stress2tone_table directly.
int level(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

void mark(NLPE_Syllable* y, int tone, std::uint8_t phrase) {
  setSylTone(y, tone);
  phraseOf(y) = phrase;
}

}  // namespace

// Works in passes, later ones overwriting earlier ones: defaults, then accents and phrase tones,
// then the low tone 4. Every path returns 1, even with nothing to mark.
int Tone_TUT(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  setSylTone(s->syllableHeader, 10);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    setSylTone(y, 2);
    if (phraseOf(y) == 1 && y->word && y->word->breakStrength == 3) phraseOf(y) = 3;
  }
  // Per word: 0 no stress met, 1 stress met but not yet marked, 2 accent placed before the last
  // syllable. With stress on syllable 2 of 3, that syllable takes the table tone and the last gets
  // 2 with phrase 3; with stress on the last, a is still 1 there, so it takes the table tone.
  int a = 0;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    const int l = level(y);
    NLPE_Word* w = y->word;
    if (l != 0 && a == 0) a = 1;
    if (breakOf(y) == 5) {
      // Skips the reset of a, so its state carries into the next syllable.
      setSylTone(y, 10);
      continue;
    }
    if (!y->next) {
      mark(y, 2, 3);
      continue;
    }
    if (y->next->word == w) {
      if (l != 0 && w && w->syllableCount > 1) {
        mark(y, stress2tone_table[l], 1);
        if (a == 1) a = 2;
      }
      continue;
    }
    NLPE_Word* n = y->next->word;
    const int nature = n ? natureOf(n) : 0;
    const char first = n && n->text ? n->text[0] : '\0';
    if (among(nature, {29, 54})) {
      mark(y, first == '!' ? 17 : first == '?' ? 14 : 5, 1);
    } else if (among(nature, {28, 44, 45})) {
      mark(y, 17, 1);
    } else if (a == 1) {
      mark(y, stress2tone_table[l], 1);
    } else {
      mark(y, 2, 3);
    }
    a = 0;
  }
  if (!s->wordHeader) return 1;
  // Stopping at w->next leaves the last word reachable only as x.
  for (NLPE_Word* w = s->wordHeader; w && w->next; w = w->next) {
    if (w != s->wordHeader && w->syllableCount == 1 && w->firstSyllable && among(natureOf(w), {43, 25, 26})) {
      mark(w->firstSyllable, 4, 1);
    }
    NLPE_Word* x = w->next;
    if (w != s->wordHeader && among(natureOf(w), {28, 29, 44, 45, 54}) && x->syllableCount == 1 && x->firstSyllable &&
        breakOf(x->firstSyllable) != 5) {
      mark(x->firstSyllable, 4, 1);
    }
  }
  return 1;
}

}  // namespace speech
