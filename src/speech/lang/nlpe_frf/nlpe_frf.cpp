/*
 * Fills the French hook table and does the word-level work behind those hooks. The morphology hook
 * restores accents on words that have no nature yet, the grammar hooks correct natures and put
 * commas between number tokens, and the remaining hooks pass on to the pause, phoneme and tone
 * routines. The steps share the word list under the chunk's wordHeader and hand their findings on
 * through each word's nature.
 */
#include "lang/nlpe_frf/nlpe_frf.h"

#include <cstring>
#include <initializer_list>

#include "core/support/BBANSI.h"
#include "lang/common/ReaderSlots.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PauseModel.h"
#include "nlp/nlpe/WordClass.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

namespace {

using namespace frf;

// The accent key: plain and accented lower-case letters become their bare capitals.
std::uint8_t accentKeyByte(std::uint8_t b) {
  // One byte gives one byte, so the key is as long as the word. The bytes E9 74 E9 become "ETE";
  // accented capitals and bytes between the ranges, such as 0xE6, stay as they are.
  if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 'a' + 'A');
  if (b >= 0xE0 && b <= 0xE4) return 'A';
  if (b == 0xE7) return 'C';
  if (b >= 0xE8 && b <= 0xEB) return 'E';
  if (b >= 0xEC && b <= 0xEF) return 'I';
  if (b == 0xF1) return 'N';
  if (b >= 0xF2 && b <= 0xF6) return 'O';
  if (b >= 0xF9 && b <= 0xFC) return 'U';
  if (b == 0xFD) return 'Y';
  return b;
}

bool hyphenAt(const NLPE_WordIn* wi, std::int16_t offset) {
  // The sign is tested before the cast to size_t, which would turn a negative offset into a huge
  // one.
  if (!wi || !wi->text || offset < 0) return false;
  return static_cast<std::size_t>(offset) < std::strlen(wi->text) && wi->text[offset] == '-';
}

bool isOneOf(const char* text, std::initializer_list<const char*> words) {
  if (!text) return false;
  for (const char* w : words) {
    if (std::strcmp(text, w) == 0) return true;
  }
  return false;
}

}  // namespace

int frf_alloc(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]) {
  return gen_alloc(resources, sizeHint, requirement);
}

int InitPostPhonetize_FRF(NLPE_Context* c) {
  // Entry 14 repeats entry 13: the oral vowels 9-11 and the nasal ones 12-14 are parallel lists.
  static const char* const kSymbols[FRF_CODES] = {"@", "t", "z", "n", "y",  "9~", "f",  "v",
                                                  "h", "O", "E", "i", "o~", "e~", "e~", "s"};
  return InitPostPhonetize_gen(c, kSymbols, FRF_CODES);
}

int frf_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_frf, sayTel_frf, sayDate_frf, sayTime_frf, sayFraction_frf}));
}

int frf_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_frf;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_frf;
  hooks[LNG_SLOT_GRA_POST] = gra_post_frf;
  hooks[LNG_SLOT_PAU_PRE] = pau_pre_frf;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_frf;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_frf;
  hooks[LNG_SLOT_TON_POST] = ton_post_frf;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_FRF, hooks, frf_free);
}

int frf_free(NLPE_Context* c) { return LngFree_gen(c); }

// ---- Accents ----

int MorphologicalAnalysis_AccentFRF(NLPE_Context* c, NLPE_Word* w) {
  if (!c || !c->sdi || !w || !w->text) return 0;
  const std::size_t n = std::strlen(w->text);
  auto* key = static_cast<char*>(X_FIFO_malloc(c->workArena, static_cast<std::uint32_t>(n + 2)));
  if (!key) return 0;
  // The loop runs to i == n so that the terminator is copied too; the whole-key test below relies
  // on it.
  for (std::size_t i = 0; i <= n; ++i) key[i] = static_cast<char>(accentKeyByte(static_cast<std::uint8_t>(w->text[i])));
  DICTM_DICO* found = nullptr;
  std::int32_t entry = -1;
  // Each dictionary starts again from the head of the key, and a hit counts only if the cursor has
  // reached the terminator, so an entry matching just the beginning of the word is passed over.
  for (DICTM_DICO* d = c->sdi; d && !found; d = d->next) {
    const char* cursor = key;
    entry = FindInDictionaryBuff(d, &cursor, nullptr, nullptr);
    if (entry >= 0 && *cursor == 0) found = d;
  }
  int result = 0;
  if (!found) {
    // An entry of -1 is a plain miss; only lower values are kept as the context's error.
    if (entry < -1) c->error = entry;
  } else {
    // The alternative is 0xFF and the accented form; it replaces the text only at the word's own length.
    std::uint8_t alternative[256] = {};
    std::uint8_t pairs[64] = {};
    std::int32_t pairCount = 31, altCount = 0;
    const std::int32_t length =
        getAltTransFromDicoEx(found, entry, 1, &pairCount, &altCount, sizeof alternative, alternative, pairs);
    natureOf(w) = pairs[0];
    // The length must be the marker byte plus n letters: for "ete", n is 3 and the length 4. The
    // copy then fits the word's own buffer and leaves its terminator in place.
    if (altCount >= 1 && length == static_cast<std::int32_t>(n + 1) && alternative[0] == 0xFF) {
      std::memcpy(w->text, alternative + 1, n);
      result = 1;
    } else {
      // Takes back the nature set above, so a word whose alternative is refused still counts as
      // having none.
      natureOf(w) = 0;
    }
  }
  X_FIFO_free(c->workArena, key);
  return result;
}

int morph_post_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // Only words without a nature are looked up; they get their flag whether or not an accented
    // form is found.
    if (natureOf(w) != 0) continue;
    w->flags = 1;
    MorphologicalAnalysis_AccentFRF(c, w);
  }
  return 0;
}

// ---- Grammar ----

int Disambiguate_FRF_pre(DLSTTS* s, NLPE_Context*) {
  if (!s) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_Word* p = w->previous;
    // Both words must come from the same token with a hyphen where the previous one ends. In
    // "est-ce" the first word's value is 3 and text[3] is the hyphen, so "ce" can become a clitic.
    if (!p || p == s->wordHeader || !w->wordIn || w->wordIn != p->wordIn || !hyphenAt(w->wordIn, p->value)) continue;
    const std::uint8_t n = natureOf(w);
    const std::uint8_t second = secondNatureOf(w);
    if (n == kNaturePronPer || (n == kNaturePrep && second == kNaturePronPer) ||
        (n == kNatureDet && second == kNaturePronDem))
      natureOf(w) = kNatureNClit;
  }
  return 0;
}

int Disambiguate_FRF_post(DLSTTS* s, NLPE_Context* c) {
  if (!s || !c) return 0;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // For pairs such as "tous les": a word that may be pronoun or determiner becomes a determiner
    // before one of the listed words. The list is compared with case.
    if (natureOf(w) == kNaturePronInd && secondNatureOf(w) == kNatureDet && w->next) {
      NLPE_Word* n = w->next;
      if ((natureOf(n) == kNatureDet && isOneOf(n->text, {"ces", "les", "leurs", "mes", "nos", "vos", "ses"})) ||
          (natureOf(n) == kNaturePronDem && isOneOf(n->text, {"ceux"})))
        natureOf(w) = kNatureDet;
    }
    // Runs after the determiner fix, so an emphasised word found in the lexicon with the emphasis
    // nature ends with that nature whatever was set before.
    if (emphasisOf(w) != 0 && w->text) {
      DICTM_DICO* d = nullptr;
      if (getWordFromDicoWithNature(c, w->text, &d, kNatureEmphasis) >= 0) natureOf(w) = kNatureEmphasis;
    }
  }
  return 0;
}

int InsertPauseEx_French(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    NLPE_WordIn* r = w->wordIn;
    NLPE_WordIn* t = r ? r->next : nullptr;
    if (!t || r->type != kKindNumber || t->type != kKindNumber) continue;
    if ((r->text && std::strcmp(r->text, " ") == 0) || (t->text && std::strcmp(t->text, " ") == 0)) continue;
    // x is the word just before the next token's first word, so the comma goes between the two
    // numbers even when the first one was read as several words.
    NLPE_Word* x = t->firstWord ? t->firstWord->previous : nullptr;
    if (!x) continue;
    NLPE_Word* comma =
        Insert_NewWordEx(c, c->layerArena, x, nullptr, nullptr, r, 0, 0, kNaturePunctuation1, 0, pause, ",");
    // Going on from the comma skips the other words of the first number; each of them would see
    // the same pair of tokens and add another comma.
    if (comma) w = comma;
  }
  return 1;
}

int gra_pre_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // A result of 10 is handed to the caller and the hyphen rule is skipped; other results are
  // dropped.
  if (DisambiguationSingleLetter(s, c) == 10) return 10;
  Disambiguate_FRF_pre(s, c);
  return 0;
}

int gra_post_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  Disambiguate_FRF_post(s, c);
  InsertEmphasisGlot(c->layerArena, c, s);
  InsertPauseEx_French(c, s);
  return 0;
}

int pau_pre_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PauseModel(c, s); }

int phn2_pre_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_FRF(c, s); }

int ton_pre_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_FRF(c, s); }

int ton_post_frf(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_FRF(c, s); }

}  // namespace speech
