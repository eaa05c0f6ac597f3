/*
 * Hooks the 0x3E56 voice variant into the engine, mostly by handing work to the generic and
 * Spanish routines. spu_init loads the phoneme codes and fills the hook slots, and spu_says_init
 * fills the table of readers. The code of its own runs in the phn2 hook: PostPhonetize_SPU walks
 * the words once, stresses each, then lets junction adjust the sounds where it meets the next
 * word. Those steps look phonemes up by SpuCode index, so InitPostPhonetize_SPU must have loaded
 * the codes first.
 */
#include "lang/nlpe_spu/nlpe_spu.h"

#include <cstring>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_spm/nlpe_spm.h"
#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

// The values index kSymbols and, through postPhoCode_gen, the loaded codes, so both lists must
// keep the same order; SPU_CODES is their length.
enum SpuCode { SPU_a, SPU_m, SPU_n, SPU_s, SPU_jj, SPU_z, SPU_CODES };
const char* const kSymbols[SPU_CODES] = {"a", "m", "n", "s", "jj", "z"};

// A symbol the voice lacks comes back as PHOCODE_ABSENT and must match nothing, not even a phoneme
// holding that same value.
bool isCode(const NLPE_Phoneme* p, std::uint16_t code) { return p && code != PHOCODE_ABSENT && p->code == code; }

bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Null text has length 0 and so fails against a non-empty tail; the length test also runs first,
// so the pointer never steps back before the text.
bool endsWith(const char* text, const char* tail) {
  const std::size_t n = text ? std::strlen(text) : 0, k = std::strlen(tail);
  return n >= k && std::strcmp(text + n - k, tail) == 0;
}

// The word's own count ends the walk, not the end of the chain: a count of 3 follows two links
// from the first phoneme.
NLPE_Phoneme* lastPhonemeOf(NLPE_Word* w) {
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 1; p && p->next && i < w->phonemeCount; ++i) p = p->next;
  return p;
}

// Needs a next word, which the caller checks. The rules run in order on the same last phoneme, so
// a later one sees what an earlier one changed.
void junction(NLPE_Context* c, DLSTTS* s, NLPE_Word* w) {
  NLPE_Word* next = w->next;
  NLPE_Phoneme* last = lastPhonemeOf(w);
  NLPE_Phoneme* f = next->firstPhoneme;
  if (!last) return;
  const std::uint16_t a = postPhoCode_gen(c, SPU_a);
  const bool thousand = next->text && std::strcmp(next->text, "P#NU#BILLION#THOUSAND") == 0;
  // "dos mil" is said "doz mil".
  if (thousand && endsWith(w->text, "02")) putPhoCode_gen(c, last, postPhoCode_gen(c, SPU_z));
  // A final "n" becomes "m" when the next word's first phoneme has attribute bit 0x04.
  if (isCode(last, postPhoCode_gen(c, SPU_n)) && f && (attributeOf(f) & 0x04))
    putPhoCode_gen(c, last, postPhoCode_gen(c, SPU_m));
  // Drops a final "a" before a word that opens with the same code plus bit 0x2000: if "a" were
  // 0x0061, the next word would have to start with 0x2061. The count test keeps a one-phoneme word
  // from being emptied.
  if (spsEndsInOne(w->wordIn ? w->wordIn->text : nullptr) && isCode(last, a) && f && a != PHOCODE_ABSENT &&
      f->code == (a | 0x2000) && w->phonemeCount > 1) {
    Delete_PhoEx(s, last);
    // The old pointer refers to the deleted phoneme, and the insertion below needs the word's
    // present last one.
    last = lastPhonemeOf(w);
  }
  // The first word's previous link is the list header, which is no spoken word, so it counts as
  // none.
  NLPE_Word* prev = w->previous != s->wordHeader ? w->previous : nullptr;
  // The reverse case: between a hundreds word and the thousand, a word ending in one gains an "a".
  // Here the word's own key is tested, where the drop above tests the text of the whole token.
  if (last && prev && thousand && startsWith(prev->text, "P#NU#HUNORDIF#") && spsEndsInOne(w->text) &&
      a != PHOCODE_ABSENT) {
    std::uint8_t cls = 0, attribute = 0;
    std::int16_t property = 0;
    // The defaults are looked up by the low byte of the code, while the insertion takes the full
    // code.
    NLPE_phonemeDefaults(c, static_cast<std::uint8_t>(a & 0xFF), &cls, &attribute, &property);
    Insert_NewPhoEx(c, c->layerArena, s, last, w, a, 0, property, attribute, 0, 0, cls);
  }
  // A hundreds word directly before a "P#NU#CHIFF" word gives up its stress 1; other stress values
  // stay.
  if ((startsWith(w->text, "P#NU#HUNORDIF#") || startsWith(w->text, "P#NU#HUNDRED#")) &&
      startsWith(next->text, "P#NU#CHIFF")) {
    NLPE_Phoneme* p = w->firstPhoneme;
    for (int i = 0; p && i < w->phonemeCount; ++i, p = p->next) {
      if (p->stress == 1) spsUnstress(p);
    }
  }
}

}  // namespace

int InitPostPhonetize_SPU(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, SPU_CODES); }

int spu_init(NLPE_Context* c) {
  // Slots not set below stay empty; the tone slot takes the Spanish hook directly.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_spu;
  hooks[LNG_SLOT_GRA_POST] = gra_post_spu;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_spu;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_sps;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_SPU, hooks, spu_free);
}

int spu_free(NLPE_Context* c) { return LngFree_gen(c); }

int gra_pre_spu(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_spu(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  postword_spanish(c, s);
  return InsertEmphasisGlot(c->layerArena, c, s);
}

int phn2_pre_spu(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_SPU(c, s); }

int PostPhonetize_SPU(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !s->wordHeader) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // Stress comes before junction, which may take it off a hundreds word again. The next word has
    // not been stressed yet when junction looks at its first phoneme.
    spmStressWord(c, w, "aeio\xE1\xE9\xED\xF3\xFAyAEIO\xC1\xC9\xCD\xD3\xDAYw", postPhoCode_gen(c, SPU_jj),
                  postPhoCode_gen(c, SPU_n), postPhoCode_gen(c, SPU_s));
    if (w->next && w->firstPhoneme) junction(c, s, w);
  }
  return 1;
}

int sayNumtoPho_spu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* digitText, char gender, int mode) {
  return sayNumtoPho_sps(arena, c, s, digitText, gender, mode);
}
int sayNum_spu(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, const char* integer, const char* decimals,
               const char* currencyBefore, const char* suffix, const char* scale, const char* currencyAfter,
               char separator, char gender) {
  return sayNumWith_sps(arena, c, s, integer, decimals, currencyBefore, suffix, scale, currencyAfter, separator, gender,
                        sayNumtoPho_spu);
}
// The Spanish token reader calls back into sayNum_spu, which in turn hands its integers to
// sayNumtoPho_spu, so both steps can be changed here without touching the Spanish module.
int sayNumber_spu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayNumberWith_sps(s, c, wi, sayNum_spu); }
int sayFraction_spu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayFraction_sps(s, c, wi); }

// Telephone numbers and dates are read as in the Spanish module.
int sayTel_spu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayTel_sps(s, c, wi); }

int sayDate_default_spu(DLSTTS* s, NLPE_Context* c, const char* day, const char* month, const char* year, int flags) {
  return sayDate_default_sps(s, c, day, month, year, flags);
}

int sayDate_spu(DLSTTS* s, NLPE_Context* c, NLPE_WordIn* wi) { return sayDateWith_sps(s, c, wi, sayDate_default_spu); }

int spu_says_init(NLPE_Context* c) {
  // Starts from the generic readers, so a slot not replaced below keeps its generic one.
  LngSaysTable t = genSaysTable();
  t.slots[SAYS_NUMBER] = sayNumber_spu;
  t.slots[SAYS_NUMBER2] = sayNumber_spu;
  t.slots[SAYS_TELEPHONE] = sayTel_spu;
  t.slots[SAYS_DATE] = sayDate_spu;
  t.slots[SAYS_TIME] = sayTime_sps;
  t.slots[SAYS_FRACTION] = sayFraction_spu;
  return LngSaysSetUp_gen(c, t);
}

}  // namespace speech
