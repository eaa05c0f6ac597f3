// Greek tones: stress tones, a phrase accent on a word's last syllable chosen by the function of the word
// that follows, and the accents an emphasised word moves onto its last syllables.
#include <initializer_list>
#include <utility>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"

namespace speech {

namespace {

// Answers whether n is one of the listed values; an empty list gives false.
bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

// A stress outside 0 to 6 counts as 0, which keeps the index into stress2tone_table between 0 and
// 6.
int stressOf(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

// Sorts a word into the classes the accent rules switch on. Natures 29 and the 28, 33, 44 to 46
// group are settled first, whatever their emphasis; the listed natures give 1 only while the
// emphasis isn't 0xFF. Null and everything else give 0, which leaves the tone before the word
// unchanged.
int functionClass(NLPE_Word* w) {
  if (!w) return 0;
  const int n = natureOf(w);
  if (n == 29) return 2;
  if (among(n, {28, 33, 44, 45, 46})) return 3;
  const bool listed = among(n, {11, 12, 34, 35, 36, 37, 39, 42, 43, 55, 56, 57}) || (n >= 15 && n <= 26);
  return listed && emphasisOf(w) != 0xFF ? 1 : 0;
}

// The Greek question mark looks like a semicolon, so both signs count. Only the first character is
// read, and a null word or text asks nothing.
bool asks(const NLPE_Word* w) { return w && w->text && (w->text[0] == ';' || w->text[0] == '?'); }

// The syllables counted back from the first syllable of the word after an emphasised word.
struct Back {
  DLSTTS* s;
  NLPE_Word* next;

  // k = 0 is the next word's own first syllable, 1 the emphasised word's last, 2 the one before
  // it. The walk doesn't stop at the word's start, so a k above the syllable count reaches into
  // earlier words; the list header ends it with null. Without a next word, or when that word has
  // no syllables, nothing is found.
  NLPE_Syllable* at(int k) const {
    if (!next || !next->firstSyllable) return nullptr;
    NLPE_Syllable* y = next->firstSyllable;
    for (int i = 0; i < k && y; ++i) y = y->previous != s->syllableHeader ? y->previous : nullptr;
    return y;
  }
  // A syllable that isn't there matches no tone, so the cases can ask for any k without checking
  // the length first.
  bool is(int k, int tone) const {
    const NLPE_Syllable* y = at(k);
    return y && y->tone == tone;
  }
  void set(int k, int tone) const {
    if (NLPE_Syllable* y = at(k)) setSylTone(y, tone);
  }
};

// Each syllable of the word: its tone mapped through the (from, to) pairs.
void retone(NLPE_Word* w, std::initializer_list<std::pair<int, int>> map) {
  NLPE_Syllable* y = w->firstSyllable;
  for (int i = 0; y && i < w->syllableCount && y->word == w; ++i, y = y->next) {
    for (const auto& [from, to] : map) {
      if (y->tone == from) {
        setSylTone(y, to);
        // The first matching pair ends the search, so a new tone isn't mapped a second time: with
        // {2, 20} and {20, 38}, a 2 ends as 20, not 38.
        break;
      }
    }
  }
}

void caseA(const Back& L, int n) {
  if (n == 1 || n == 2) L.set(1, 20);
  // Once the second-last syllable is set to 4 here, the test for 20 below can't apply to it.
  if (n >= 3 && (L.is(1, 36) || L.is(1, 42))) L.set(2, 4);
  if (L.is(2, 20)) L.set(2, n == 2 || n == 4 ? 38 : 35);
  if (L.is(3, 20)) L.set(3, n == 3 || n == 5 ? 38 : 35);
}

void caseB(const Back& L, NLPE_Word* w, int n) {
  // The step for n == 1 further down still acts on this result: a 4 becomes 35 here and then 38
  // there, while a 2 becomes 20 and stays so.
  if (n == 1) retone(w, {{2, 20}, {4, 35}, {20, 38}, {35, 38}});
  // Either flag skips the block that tests the second-last syllable for 20; toStep5 also skips the
  // check for a last syllable of tone 17. The third-last syllable is looked at in both cases.
  bool toStep5 = false;
  bool toStep4 = false;
  if (n == 0) {
    if (L.is(1, 38)) {
      L.set(1, 35);
    } else if (L.is(1, 35)) {
      L.set(1, 38);
    }
  } else if (n == 1) {
    if (L.is(1, 35)) L.set(1, 38);
  } else if (n == 3) {
    // The else keeps this to one step: 20 goes to 35, and only a tone that was 35 already goes to
    // 38.
    if (L.is(1, 20)) {
      L.set(1, 35);
    } else if (L.is(1, 35)) {
      L.set(1, 38);
    }
  } else if (L.is(1, 20)) {
    L.set(1, 38);
    if (n == 5) {
      if (!L.is(2, 20)) {
        toStep4 = true;
      } else {
        L.set(2, 38);
        toStep5 = true;
      }
    } else if (n != 2) {
      L.set(2, 4);
    }
  } else if (L.is(1, 38)) {
    L.set(1, 35);
  } else if (L.is(1, 35)) {
    L.set(1, 38);
  }
  if (!toStep5 && !toStep4) {
    if (among(n, {2, 4, 8, 9}) && L.is(2, 20)) {
      L.set(2, 38);
      L.set(1, 4);
      toStep5 = true;
    } else if (L.is(2, 20) && among(n, {3, 5, 6, 7})) {
      if (n == 5) L.set(2, 38);
      if (n == 3) L.set(2, 35);
      if (n == 7) {
        L.set(2, 35);
        L.set(1, 4);
      }
      if (n == 6) {
        // With six syllables and 20 on the second-last, the last three become 4, 35, 4. The
        // third-last then no longer holds 20, so the function returns at the test after this
        // block.
        L.set(3, 4);
        L.set(2, 35);
        L.set(1, 4);
      }
      toStep5 = true;
    }
  }
  if (!toStep5 && L.is(1, 17) && L.is(2, 20)) L.set(2, 35);
  if (!L.is(3, 20)) return;
  if (n == 3) {
    L.set(3, 35);
  } else if (n == 4 || n == 5) {
    L.set(3, 38);
  } else if (n == 6 || n == 8) {
    L.set(3, 35);
    L.set(2, 4);
  } else if (n == 9 || n == 10) {
    L.set(3, 38);
    L.set(2, 4);
  } else if (n == 7) {
    L.set(4, 4);
    L.set(3, 35);
    L.set(2, 4);
  } else if (L.is(1, 17)) {
    L.set(3, 35);
  }
}

void caseC(const Back& L, int n) {
  // Only the second-last syllable is flattened to 4 here; the early return keeps the rules for 20
  // on the third-last from running too.
  if (n >= 2 && (L.is(1, 36) || L.is(1, 33))) {
    L.set(2, 4);
    return;
  }
  if (n == 1) {
    if (L.is(1, 36) || L.is(1, 42)) {
      L.set(1, 20);
    } else if (L.is(1, 5) || L.is(1, 14)) {
      L.set(1, 35);
    }
  }
  if (L.is(2, 20)) L.set(2, n == 2 || n == 3 ? 38 : 35);
  if (L.is(3, 20)) L.set(3, n == 3 || n == 4 ? 38 : 35);
}

void caseD(const Back& L, NLPE_Word* w, int n) {
  if (n == 1) retone(w, {{2, 20}, {38, 20}, {4, 35}, {20, 35}, {17, 38}, {35, 38}});
  if (n >= 2) {
    if (L.is(1, 38)) {
      L.set(1, 20);
      L.set(2, 4);
    } else if (n == 3 && L.is(1, 20)) {
      // Must come before the general branch below, which would send this 20 to 38; a 35 in a word
      // of three syllables does fall through to 38.
      L.set(1, 35);
    } else if ((n == 4 || n == 5) && (L.is(1, 20) || L.is(1, 35))) {
      L.set(1, 38);
      L.set(2, 4);
    } else if (L.is(1, 20) || L.is(1, 35)) {
      L.set(1, 38);
    }
  }
  if (n >= 2 && L.is(1, 17) && L.is(2, 20)) {
    L.set(2, n == 2 || n == 3 ? 38 : 35);
  } else if (among(n, {2, 5, 7}) && L.is(2, 20)) {
    L.set(1, 4);
    L.set(2, 38);
  } else if ((n == 3 || n == 4) && L.is(2, 20)) {
    L.set(1, 4);
    L.set(2, 35);
  } else if (among(n, {6, 8, 9}) && L.is(2, 20)) {
    L.set(1, 4);
    L.set(2, 35);
    L.set(3, 4);
  } else if ((n == 4 || n == 5) && L.is(3, 20)) {
    // Settles the third-last syllable early: with four syllables and tones 20, 4, 17 at the end,
    // the 20 becomes 38 here, and the later tests for 20 find nothing.
    L.set(3, 38);
  }
  if (n >= 3 && L.is(1, 17) && L.is(3, 20)) {
    L.set(3, n == 3 || n == 5 ? 38 : 35);
    return;
  }
  if (!L.is(3, 20)) return;
  if (n >= 7 && n <= 10) {
    L.set(1, 4);
    L.set(3, 35);
    L.set(4, 4);
  } else if (n == 3 || n == 6) {
    L.set(1, 4);
    L.set(3, 35);
  } else if (n == 4 || n == 5) {
    L.set(1, 4);
    // Reached when the second-last syllable held 20 as well and was changed above, since that
    // branch kept the third-last from being handled in the chain.
    L.set(3, 38);
  }
}

}  // namespace

// Works in two passes: the first gives every syllable a tone from its stress or break, the second
// rewrites the last syllable of a word by the class of the next word. It returns 1 in all cases,
// also when there is nothing to do.
int Tone_GRG(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (breakOf(y) == 5) {
      const int nature = y->word ? natureOf(y->word) : 0;
      // Neither 10 nor 11 is among the tones the second pass tests for, so a syllable with break 5
      // keeps its tone.
      setSylTone(y, nature == 29 || nature == 54 ? 10 : 11);
    } else {
      setSylTone(y, stress2tone_table[stressOf(y)]);
    }
  }
  for (NLPE_Syllable* y = s->syllableHeader->next; y && y->next; y = y->next) {
    NLPE_Word* next = y->next->word;
    // Only a change of word between neighbours marks a last syllable; the final syllable of the
    // list has no neighbour and isn't visited.
    if (next == y->word) continue;
    const int fw = functionClass(next);
    if (y->tone == 2) {
      if (fw == 2) {
        setSylTone(y, asks(next) ? 14 : 5);
      } else if (fw == 3) {
        setSylTone(y, 17);
      } else if (fw == 1 && y->word && functionClass(y->word) != 1 &&
                 !among(natureOf(y->word), {28, 29, 33, 44, 45, 46})) {
        setSylTone(y, 4);
      }
    } else if (y->tone >= 20 && y->tone <= 25) {
      // Maps tones 20 to 25 to the indices 1 to 6 of the accent tables; entry 0 isn't used here.
      const int x = y->tone - 19;
      if (fw == 2) {
        setSylTone(y, asks(next) ? stress2tone_A_HZH[x] : stress2tone_A_L_L_[x]);
      } else if (fw == 3) {
        setSylTone(y, stress2tone_A_HP[x]);
      } else if (fw == 1) {
        setSylTone(y, stress2tone_A_HH[x]);
      }
    }
  }
  return 1;
}

int ToneEmph_GRG(NLPE_Context*, DLSTTS* s) {
  if (!s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    NLPE_Word* next = w->next;
    if (natureOf(w) == 29) {
      // The mark belongs to the word after, which the walk reaches next.
      if (next) emphasisOf(next) = 1;
      continue;
    }
    NLPE_Word* previous = w->previous != s->wordHeader ? w->previous : nullptr;
    const bool before29 = previous && natureOf(previous) == 29;
    const bool after29 = next && natureOf(next) == 29;
    // Anchored on the next word, so for an emphasised word at the end of the list the Back steps
    // do nothing, and only the retone of a one-syllable word still works.
    const Back L{s, next};
    const int n = w->syllableCount;
    if (before29 && after29) {
      caseA(L, n);
    } else if (before29) {
      caseB(L, w, n);
    } else if (after29) {
      caseC(L, n);
    } else {
      caseD(L, w, n);
    }
  }
  return 1;
}

}  // namespace speech
