/*
 * Fills the language module's hook table and supplies its own post-phonetization and tone steps.
 * PostPhonetize_FIF walks the word list and edits phonemes in place: it settles stress, then
 * separates or lengthens the word start by looking back at the preceding word's last phonemes.
 * ToneSentence_FIF walks the syllable list twice, first giving each syllable a tone, then revising
 * word-final ones by the word that follows. Phoneme tests go through codes prepared by
 * InitPostPhonetize_FIF, so its symbol order must match the index constants.
 */
#include "lang/nlpe_fif/nlpe_fif.h"

#include <cstring>
#include <initializer_list>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// The symbol table holds 17 single consonants followed by their doubled forms in the same order,
// so adding 17 to a single's index gives its double.
constexpr int kSingles = 17;
constexpr int kVowelE = 34, kVowelA = 35, kVowelAe = 37, kVowelI = 38, kGlottal = 40, kPause = 41;
// Indexes of the single consonants the gemination contexts name.
constexpr int kT = 3, kN = 7, kS = 10, kL = 14;

bool among(int n, std::initializer_list<int> values) {
  for (int v : values) {
    if (n == v) return true;
  }
  return false;
}

// An absent code never matches, and a null phoneme gives false, so callers can look back past the
// list start.
bool is(const NLPE_Context* c, const NLPE_Phoneme* p, int index) {
  const std::uint16_t code = postPhoCode_gen(c, index);
  return p && code != PHOCODE_ABSENT && p->code == code;
}

bool functionNature(int n) {
  return among(n, {11, 12, 39, 77, 79, 87, 88}) || (n >= 15 && n <= 29) || (n >= 33 && n <= 37) ||
         (n >= 42 && n <= 46) || (n >= 55 && n <= 57);
}

// Stress is kept both in the field and in the top four bits of the code, so the two must change
// together.
void setPrimary(NLPE_Phoneme* p) {
  p->stress = 1;
  p->code = static_cast<std::uint16_t>((p->code & 0x0FFF) | 0x2000);
}

void stress(NLPE_Word* w) {
  int count = 0, first = 0, second = 0;
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 0; p && p->word == w && i < w->phonemeCount; ++i, p = p->next) {
    if (!p->stress) continue;
    if (count == 0) first = p->stress;
    if (count == 1) second = p->stress;
    ++count;
  }
  // Without a leading primary stress, the first vowel (class 4 or below) becomes primary and later
  // stresses stay: 0,2 becomes 1,2. Exactly two stresses, both primary, leave only the first vowel
  // stressed: 1,1 becomes 1,0. Other patterns are left alone.
  const bool firstVowel = count == 0 || (count == 1 && first != 1) || (count >= 2 && first != 1);
  const bool bothPrimary = count == 2 && first == 1 && second == 1;
  if (!firstVowel && !bothPrimary) return;
  bool seen = false;
  p = w->firstPhoneme;
  for (int i = 0; p && p->word == w && i < w->phonemeCount; ++i, p = p->next) {
    if (p->cls > 4) continue;
    if (!seen) {
      setPrimary(p);
      seen = true;
    } else if (bothPrimary) {
      p->stress = 0;
      p->code &= 0x0FFF;
    }
  }
}

bool geminates(const NLPE_Context* c, const NLPE_Word* previous, const NLPE_Phoneme* first) {
  if (natureOf(const_cast<NLPE_Word*>(previous)) == 88) return true;
  // Counts the codes of the zero-terminated transcription; a null one counts as 0. The length
  // tests below require more codes than the ending itself has.
  int n = 0;
  for (const std::uint16_t* t = previous->transcription; t && *t; ++t) ++n;
  const NLPE_Phoneme* e1 = first->previous;
  const NLPE_Phoneme* e2 = e1 ? e1->previous : nullptr;
  const NLPE_Phoneme* e3 = e2 ? e2->previous : nullptr;
  if (n > 2 && is(c, e1, kVowelE) && (is(c, e2, kL + kSingles) || is(c, e2, kN + kSingles))) return true;
  if (n > 3 && (is(c, e1, kVowelA) || is(c, e1, kVowelAe)) && is(c, e2, kS) && is(c, e3, kN)) return true;
  return n > 3 && is(c, e1, kVowelI) && is(c, e2, kT) && (is(c, e3, kS) || is(c, e3, kL));
}

bool lastOfWord(const NLPE_Syllable* y) { return !y->next || y->next->word != y->word; }

// Levels outside 0 to 6 fall back to 0, which keeps the tone table lookups in range.
int level(const NLPE_Syllable* y) { return y->stress >= 0 && y->stress <= 6 ? y->stress : 0; }

}  // namespace

int fif_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_fif;
  hooks[LNG_SLOT_GRA_POST] = gra_post_gen;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_fif;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_fif;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_FIF, hooks, fif_free);
}

int fif_free(NLPE_Context* c) { return LngFree_gen(c); }

int InitPostPhonetize_FIF(NLPE_Context* c) {
  // Positions are significant: t is 3 and tt is 20, e is 34, the glottal stop 40 and the pause 41.
  // Moving a symbol means changing the constants above.
  static const char* const kSymbols[42] = {"b",  "p",  "d",  "t",  "g",  "k",  "m",  "n",  "N",  "f",  "s",
                                           "S",  "h",  "v",  "l",  "r",  "j",  "bb", "pp", "dd", "tt", "gg",
                                           "kk", "mm", "nn", "NN", "ff", "ss", "SS", "hh", "vv", "ll", "rr",
                                           "jj", "e",  "A",  "A:", "{",  "i",  "i:", "?",  "_"};
  return InitPostPhonetize_gen(c, kSymbols, 42);
}

int gra_pre_fif(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }
int phn2_pre_fif(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_FIF(c, s); }
int ton_pre_fif(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_FIF(c, s); }

int PostPhonetize_FIF(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Word* previous = w->previous;
    // A word whose first phoneme directly follows the list header has nothing before it to join
    // to, so it is skipped entirely, stress included.
    if (!w->text || !f || !f->previous || f->previous == s->phonemeHeader || !previous || !previous->text) continue;
    const NLPE_WordIn* t = w->wordIn;
    if (natureOf(w) != 53 && natureOf(w) != 41 && t && t->type != 0 && t->text && !std::strchr(t->text, '-') &&
        !std::strchr(t->text, ' ')) {
      stress(w);
    }
    if (f->cls <= 4 && !is(c, f->previous, kPause)) {
      insertPhoCode_gen(c, s, f->previous, w, postPhoCode_gen(c, kGlottal));
      // The insertion can change which phoneme starts the word, so it is read again before the
      // gemination test.
      f = w->firstPhoneme;
      if (!f) continue;
    }
    if (!(attributeOf(f) & 0x04) || previous == s->wordHeader || !geminates(c, previous, f)) continue;
    if (!c->postPhoCodes) continue;
    // The search covers only indexes 0 to 16, so an already doubled consonant finds no match and
    // stays. A match at 5, k, is replaced by 22, kk.
    const std::int32_t k = phocode_match(f->code, c->postPhoCodes, c->postPhoCodes + kSingles - 1);
    if (k >= 0) putPhoCode_gen(c, f, postPhoCode_gen(c, k + kSingles));
  }
  return 1;
}

int ToneSentence_FIF(NLPE_Context* c, DLSTTS* s, int sentenceType) {
  if (!s || !s->syllableHeader) return 1;
  RetrieveStressLevel(c, s);
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    NLPE_Word* w = y->word;
    const int nature = w ? natureOf(w) : 0;
    // Break 5 takes priority over stress and word nature. Its tones, 10 and 11, are outside what
    // the second loop revises.
    if (breakOf(y) == 5) {
      setSylTone(y, nature == 29 || nature == 54 ? 10 : 11);
    } else if (!lastOfWord(y) || !functionNature(nature)) {
      setSylTone(y, stress2tone_table[level(y)]);
    } else {
      setSylTone(y, 2);
      phraseOf(y) = 3;
    }
  }
  // This pass depends on the tones set above: it revises only word-final syllables holding 2 or 20
  // to 25, and the last syllable of the list has no following word to consult.
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    if (!y->next || !lastOfWord(y) || !y->word || !y->next->word) continue;
    NLPE_Word* next = y->next->word;
    const int n = natureOf(next);
    const bool content = !functionNature(natureOf(y->word));
    const bool question = next->text && next->text[0] == '?';
    const bool pause = among(n, {28, 33, 44, 45, 46});
    // Natures 28, 29, 33 and 44 to 46 also count as function natures, so they are excluded here to
    // reach their own branches.
    const bool function = functionNature(n) && !pause && n != 29;
    const int l = level(y);
    if (y->tone == 2) {
      if (function && content) {
        setSylTone(y, 4);
      } else if (pause) {
        setSylTone(y, 17);
      } else if (n == 29) {
        // Before a nature 29 word, tone 2 becomes 5, or 6 if that word's text starts with a
        // question mark, or 14 if the sentence type is also 3.
        setSylTone(y, question ? (sentenceType == 3 ? 14 : 6) : 5);
      }
    } else if (y->tone >= 20 && y->tone <= 25 && content) {
      if (function) {
        setSylTone(y, stress2tone_A_HH[l]);
      } else if (pause) {
        setSylTone(y, stress2tone_A_HP[l]);
      } else if (n == 29) {
        setSylTone(y,
                   question ? (sentenceType == 3 ? stress2tone_A_HZH[l] : stress2tone_A_HL[l]) : stress2tone_A_L_L_[l]);
      }
    }
  }
  return 1;
}

int Tone_FIF(NLPE_Context* c, DLSTTS* s) { return ToneSentence_FIF(c, s, 0); }

}  // namespace speech
