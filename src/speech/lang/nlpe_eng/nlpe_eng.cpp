// The English module's set-up, free, stage hooks and the junction rules across words.
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/common/ReaderSlots.h"

#include <strings.h>

#include <cstring>

#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// The order must match EngCode, as the rules ask for codes by those indices.
const char* const kCodeSymbols[ENG_CODES] = {"s", "i", "@", "r", "w", "j", "I", "?"};

constexpr std::uint8_t kAttrSchwaBefore = 0x04;  // a sibilant: "'s" after it takes a schwa
constexpr std::uint8_t kAttrVoiceless = 0x08;    // "'s" after it is "s"

// The rules for one pair of neighbours: the word given to apply and the word before it, whose end
// is mostly what changes.
struct Junction {
  NLPE_Context* c;
  DLSTTS* s;

  // A symbol the voice lacks is no phoneme at all.
  bool is(const NLPE_Phoneme* p, int index) const {
    // Only the low bytes are compared. The 0xFFFF test must come first, or a missing symbol would
    // match a phoneme whose low byte is 0xFF.
    const std::uint16_t k = postPhoCode_gen(c, index);
    return p && k != 0xFFFF && (p->code & 0xFF) == (k & 0xFF);
  }
  bool phoneme(const NLPE_Phoneme* p) const { return p && p != s->phonemeHeader; }
  // The previous word's last phoneme: only a phoneme of that word, so that a word without phonemes
  // never has another's changed for it.
  NLPE_Phoneme* last(NLPE_Word* w) const {
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* a = f ? f->previous : nullptr;
    return phoneme(a) && a->word == w->previous ? a : nullptr;
  }
  // Takes null quietly, so the result of last can be passed straight in.
  void put(NLPE_Phoneme* p, int index) const {
    if (p) putPhoCode_gen(c, p, postPhoCode_gen(c, index));
  }

  // Needs w, its text, the previous word and that word's text to be non-null, which
  // PostPhonetize_ENG checks. The rules run in order on the same phoneme list, so each one sees
  // what the earlier ones changed.
  void apply(NLPE_Word* w) const {
    NLPE_Word* previous = w->previous;
    const char* before = previous->text;
    // Each language id but LNG_ID_ENI counts as British here.
    const bool british = c->languageId != static_cast<std::int16_t>(LNG_ID_ENI);
    if (std::strcmp(w->text, "'s") == 0) {
      if (NLPE_Phoneme* a = last(w)) {
        // The schwa bit is tested first, so a phoneme with both bits gets the schwa and leaves the
        // first phoneme of "'s" alone.
        if (attributeOf(a) & kAttrSchwaBefore) {
          insertPhoCode_gen(c, s, a, previous, postPhoCode_gen(c, ENG_SCHWA));
        } else if (attributeOf(a) & kAttrVoiceless) {
          put(w->firstPhoneme, ENG_S);
        }
      }
    }
    // The key is the article that sayDateWith_eng puts before a day, so it changes its last
    // phoneme just as a written "the" does.
    if ((strcasecmp(before, "the") == 0 || strcasecmp(before, "P#DA#1STEXTRA") == 0) && w->firstPhoneme &&
        w->firstPhoneme->cls <= 4)
      put(last(w), ENG_I);
    if (british && strcasecmp(before, "to") == 0 && w->firstPhoneme) {
      NLPE_Phoneme* f = w->firstPhoneme;
      // The j is tested before the class, so it takes ENG_I_SHORT whatever its class. A w, or a
      // class below 6, leaves "to" as it is.
      if (is(f, ENG_J)) {
        put(last(w), ENG_I_SHORT);
      } else if (f->cls >= 6 && !is(f, ENG_W)) {
        put(last(w), ENG_SCHWA);
      }
    }
    if (strcasecmp(before, "and") == 0 && w->firstPhoneme && w->firstPhoneme->cls > 5) {
      if (NLPE_Phoneme* a = last(w)) Delete_PhoEx(s, a);
    }
    if (w->firstPhoneme && w->firstPhoneme->cls <= 4 && emphasisOf(w) == 1) {
      NLPE_Phoneme* a = w->firstPhoneme->previous;
      // The new phoneme goes in after a but belongs to w, so firstPhoneme must move back to it.
      // Otherwise last(w) would find a phoneme of w itself and return null, and the r rule below
      // would be skipped.
      if (phoneme(a) && insertPhoCode_gen(c, s, a, w, postPhoCode_gen(c, ENG_GLOTTAL)) && a->next && a->next->word == w)
        w->firstPhoneme = a->next;
    }
    // Both ends are read again, because the rules above may have replaced, added or deleted
    // phonemes.
    NLPE_Phoneme* f = w->firstPhoneme;
    NLPE_Phoneme* a = last(w);
    if (f && a && is(a, ENG_R)) {
      // True drops the r; false keeps it. With a first phoneme of class 5 the r goes in the
      // British case and stays for LNG_ID_ENI. Both cases spare a previous word of a single
      // phoneme.
      const bool linking =
          british ? f->cls > 4 && previous->phonemeCount > 1 : f->cls >= 6 && previous->phonemeCount >= 2;
      if (linking) Delete_PhoEx(s, a);
    }
  }
};

}  // namespace

int InitPostPhonetize_ENG(NLPE_Context* c) { return InitPostPhonetize_gen(c, kCodeSymbols, ENG_CODES); }

int PostPhonetize_ENG(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader || !s->phonemeHeader) return 1;
  const Junction j{c, s};
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Word* previous = w->previous;
    NLPE_Phoneme* f = w->firstPhoneme;
    // Skips the first word, which has only the header before it, and establishes what apply relies
    // on.
    if (!w->text || !f || !j.phoneme(f->previous) || !previous || previous == s->wordHeader || !previous->text)
      continue;
    j.apply(w);
  }
  return 1;
}

int eng_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_eng, sayTel_eng, sayDate_eng, sayTime_eng, sayFraction_eng}));
}

// PostPhonetize_ENG, reached through phn2_pre_eng, reads the codes that InitPostPhonetize_ENG sets
// up, so the two are registered together. Slots not named here stay null.
int eng_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_eng;
  hooks[LNG_SLOT_GRA_POST] = gra_post_eng;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_eng;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_eng;
  hooks[LNG_SLOT_TON_POST] = ton_post_eng;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_ENG, hooks, eng_free);
}

int eng_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_eng(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_eng(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // The glottal step runs only if the first call gives non-zero; the result is 1 only when both
  // do.
  if (Disambiguate_generic_post(s, c) != 0 && c && InsertEmphasisGlot(c->layerArena, c, s) != 0) return 1;
  return 0;
}

int phn2_pre_eng(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_ENG(c, s); }

}  // namespace speech
