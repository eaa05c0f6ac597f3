// Swedish tones: function words lose their accent unless they end a sentence, content words take the
// accent of their stress level, and the phrase tone of a word's last syllable follows the next word.
#include <cstdint>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sws/nlpe_sws.h"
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

// The syllable's phonemes of stress `from` take stress `to` (the value only).
void restress(NLPE_Syllable* y, int from, int to) {
  // `end` is null for the last syllable, where phonemeCount alone bounds the walk.
  NLPE_Phoneme* p = y->firstPhoneme;
  const NLPE_Phoneme* end = y->next ? y->next->firstPhoneme : nullptr;
  for (int i = 0; p && p != end && i < y->phonemeCount; ++i, p = p->next) {
    if (p->stress == from) p->stress = static_cast<std::int16_t>(to);
  }
}

// A stress outside 0 to 6 counts as 0, which keeps the seven-entry kTones lookup in bounds.
int level(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

// Gives a syllable its tone from its own word. The order of the tests matters: a break of 5 wins
// over the function word test, and that over the natures that also set the phrase to 3.
void firstPass(NLPE_Context* c, NLPE_Syllable* y) {
  NLPE_Word* w = y->word;
  const int nature = w ? natureOf(w) : 0;
  const int l = level(y);
  if (breakOf(y) == 5) {
    setSylTone(y, among(nature, {28, 33, 44, 45, 46}) ? 11 : among(nature, {29, 54}) ? 10 : 2);
    return;
  }
  if (w && FunctionWordSWS(c, w) == 1) {
    const bool lastOfSentence = w->next && natureOf(w->next) == 29;
    switch (l) {
      case 1:
      case 3:
      case 4:
        if (lastOfSentence) {
          setSylTone(y, l == 1 ? 20 : l == 3 ? 22 : 23);
        } else {
          setSylTone(y, 2);
          // Only the phonemes drop to 0; y->stress is left as it is.
          restress(y, l, 0);
        }
        break;
      case 2:
        setSylTone(y, 2);
        restress(y, 2, 0);
        break;
      case 5:
      case 6: setSylTone(y, 16); break;
      default: setSylTone(y, 2); break;
    }
    return;
  }
  if (among(nature, {28, 29, 33, 44, 45, 46, 54})) {
    setSylTone(y, 2);
    phraseOf(y) = 3;
    return;
  }
  static const int kTones[7] = {2, 20, 20, 22, 23, 16, 16};
  setSylTone(y, kTones[l]);
  // Level 2 shares tone 20 with level 1, so its phonemes are brought down to 1 as well.
  if (l == 2) restress(y, 2, 1);
}

// Adjusts a first-pass tone by the word of the next syllable, so y->next must exist. Inside a
// content word that is the same word, f is 0 and nothing changes; only its last syllable can
// react. For example, tone 2 before a word of class 2 becomes 14 if that word starts with "?",
// else 5.
void secondPass(NLPE_Syllable* y) {
  NLPE_Word* w = y->word;
  NLPE_Word* next = y->next->word;
  const int f = FunctionWord(next);
  const int l = level(y);
  const bool question = next && next->text && next->text[0] == '?';
  if (y->tone == 2) {
    if (f == 1) {
      if (FunctionWord(w) == 0) setSylTone(y, 4);
    } else if (f == 2) {
      setSylTone(y, question ? 14 : 5);
    } else if (f == 3 || f == 4) {
      setSylTone(y, 17);
    }
    return;
  }
  // Of the accents given by the first pass, 20, 22 and 23 go on from here; the 16 of levels 5 and
  // 6 stays.
  if (y->tone < 20 || y->tone > 25 || FunctionWord(w) != 0) return;
  if (f == 1) {
    setSylTone(y, stress2tone_A_HH[l]);
  } else if (f == 2) {
    setSylTone(y, question ? stress2tone_A_HZH[l] : stress2tone_A_L_L_[l]);
  } else if (f == 3 || f == 4) {
    setSylTone(y, stress2tone_A_HP1[l]);
  }
}

}  // namespace

int Tone_SWS(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) firstPass(c, y);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    // The last syllable has no following word and keeps its first-pass tone.
    if (y->next) secondPass(y);
  }
  return 1;
}

int ToneEmph_SWS(NLPE_Context* c, DLSTTS* s) {
  if (!s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    const bool afterSentence = w->previous && w->previous != s->wordHeader && natureOf(w->previous) == 29;
    NLPE_Syllable* y = w->firstSyllable;
    for (int i = 0; y && i < w->syllableCount; ++i, y = y->next) {
      // Read once, before any change, so the tests below all see the old tone: a last syllable
      // with 35 after a sentence end becomes 39 and still matches the speed list through 35.
      const int t = y->tone;
      if (among(natureOf(w), {20, 39, 53, 62})) {
        if (among(t, {35, 36, 39, 42})) setSylTone(y, 20);
        if (among(t, {53, 54, 57, 60})) setSylTone(y, 22);
        if (among(t, {62, 63, 66, 69})) setSylTone(y, 23);
        // Words of these natures skip both the raised tones and the speed change.
        continue;
      }
      const bool last = i + 1 == w->syllableCount;
      if (last && afterSentence) {
        if (among(t, {20, 35, 36, 42})) setSylTone(y, 39);
        if (among(t, {22, 53, 54, 60})) setSylTone(y, 57);
        if (among(t, {23, 62, 63, 69})) setSylTone(y, 66);
      }
      if (among(t, {20, 35, 36, 42, 22, 53, 54, 60, 23, 62, 63, 69, 39, 57, 66})) setSpeedSyl(c, y, 80);
    }
  }
  return 1;
}

}  // namespace speech
