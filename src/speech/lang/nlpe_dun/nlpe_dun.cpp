/*
 * Prepares a Dutch sentence by editing its linked lists of words and phonemes in place, at the
 * points dun_init registers hooks for. gra_post_dun inserts pause words, first before emphasised
 * words and then between number-like tokens; phn2_pre_dun evens out stress and puts glottal stops
 * between words, and the tone hooks pass on to the tone steps. An inserted pause borrows the token
 * of a neighbouring word, so a walk must step past what it has just inserted.
 * InitPostPhonetize_DUN has to record the phoneme codes before PostPhonetize_DUN looks them up.
 * dun_says_init registers the readers separately.
 */
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/common/ReaderSlots.h"

#include <cstring>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// These two index kSymbols in InitPostPhonetize_DUN, so their values must follow the order of that
// array: 0 for "@", 1 for "?".
constexpr int kSchwa = 0;
constexpr int kGlottal = 1;

NLPE_Word* insertPause(NLPE_Context* c, NLPE_Word* after, std::uint8_t nature) {
  if (!after) return nullptr;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  NLPE_WordIn* token = after->wordIn;
  return Insert_NewWordEx(c, c->layerArena, after, nullptr, nullptr, token, 0, 0, nature, 0, pause, ",");
}

bool numberLike(const NLPE_WordIn* t) { return t && (t->type == 5 || t->type == 10); }

bool blankToken(const NLPE_WordIn* t) { return t && t->text && std::strcmp(t->text, " ") == 0; }

NLPE_Phoneme* lastPhonemeOf(NLPE_Word* w) {
  NLPE_Phoneme* last = nullptr;
  for (NLPE_Phoneme* p = w->firstPhoneme; p && p->word == w; p = p->next) last = p;
  return last;
}

}  // namespace

int InitPostPhonetize_DUN(NLPE_Context* c) {
  static const char* const kSymbols[] = {"@", "?"};
  return InitPostPhonetize_gen(c, kSymbols, 2);
}

int InsertEmphasisGlot_DUN(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    if (natureOf(w) == 45) {
      // The mark belongs to the word after the bracket, which the walk reaches next.
      if (w->next) emphasisOf(w->next) = 1;
      emphasisOf(w) = 0;
      continue;
    }
    NLPE_Word* previous = w->previous;
    if (previous && previous != s->wordHeader && natureOf(previous) == 29) continue;
    AddTag(c->layerArena, w->wordIn, "PAU=100", 0);
    std::uint16_t pause[2];
    pauseTranscription_gen(c, pause);
    // The pause goes in front of w, behind the walk, so it is not visited. At the start of the
    // sentence the header is not a real word, so the emphasised word lends its own token.
    NLPE_WordIn* token = previous && previous != s->wordHeader ? previous->wordIn : w->wordIn;
    Insert_NewWordEx(c, c->layerArena, previous ? previous : s->wordHeader, nullptr, nullptr, token, 0, 0, 46, 0, pause,
                     ",");
  }
  return 1;
}

int InsertPauseEx_generic_dun(NLPE_Context* c, DLSTTS* s, const std::uint8_t* excluded) {
  if (!c || !s) return 1;
  auto isExcluded = [&](const NLPE_Word* w) {
    for (const std::uint8_t* n = excluded; w && n && *n; ++n) {
      if (w->type == *n) return true;
    }
    return false;
  };
  NLPE_Word* w = s->wordHeader->next;
  while (w) {
    NLPE_Word* next = w->next;
    NLPE_WordIn* token = w->wordIn;
    NLPE_WordIn* nextToken = token ? token->next : nullptr;
    NLPE_Word* pause = nullptr;
    // w must be the last word of its token, directly before the first word of the next; between
    // two words of one token this test fails.
    if (numberLike(token) && numberLike(nextToken) && nextToken->firstWord && next == nextToken->firstWord &&
        !blankToken(token) && !blankToken(nextToken)) {
      // The exclusion looks at the word before the whole token, not the one before w. At the start
      // of the sentence nothing excludes the pause.
      NLPE_Word* before = token->firstWord ? token->firstWord->previous : nullptr;
      if (!before || before == s->wordHeader || !isExcluded(before)) pause = insertPause(c, w, 44);
    } else if (token && token->type == 5 && next && w->type == 15 && next->type == 15) {
      pause = insertPause(c, w, 44);
    } else if (next && w->type == 53 && next->type == 53) {
      pause = insertPause(c, w, 44);
    }
    // Resuming after the pause is essential: it carries w's token and stands before the same next
    // word, so after a number pair, visiting it would pass the same test and insert pauses without
    // end.
    w = pause ? pause->next : w->next;
  }
  return 1;
}

int InsertPauseEx_Dutch(NLPE_Context* c, DLSTTS* s) {
  static const std::uint8_t kExcluded[] = {33, 45, 0};
  return InsertPauseEx_generic_dun(c, s, kExcluded);
}

int PostPhonetize_DUN(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s) return 1;
  const std::uint16_t schwa = postPhoCode_gen(c, kSchwa);
  const std::uint16_t glottal = postPhoCode_gen(c, kGlottal);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (w->type != 13 || !w->wordIn || w->wordIn->type != 1) continue;
    int primaries = 0;
    for (NLPE_Phoneme* p = w->firstPhoneme; p && p->word == w; p = p->next) primaries += p->stress == 1;
    // Only the first primary stress survives: stresses 1, 0, 1 become 1, 0, 0. The code repeats
    // the stress above its low 12 bits, so both are changed together.
    if (primaries >= 2) {
      bool first = true;
      for (NLPE_Phoneme* p = w->firstPhoneme; p && p->word == w; p = p->next) {
        if (p->stress != 1) continue;
        if (!first) {
          p->stress = 0;
          Replace_PhoEx(c, p, static_cast<std::uint16_t>(p->code & 0x0FFF));
        }
        first = false;
      }
    } else if (primaries == 0) {
      for (NLPE_Phoneme* p = w->firstPhoneme; p && p->word == w; p = p->next) {
        // The first phoneme of class 4 or lower that is not "@" takes the stress. If the code of
        // "@" is -1 it becomes 0xFFFF here, which no 12-bit value equals, so nothing is skipped
        // for it.
        if (p->cls > 4 || (p->code & 0x0FFF) == schwa) continue;
        p->stress = 1;
        Replace_PhoEx(c, p, static_cast<std::uint16_t>((p->code & 0x0FFF) | 0x2000));
        break;
      }
    }
  }
  for (NLPE_Word* w = s->wordHeader->next; w && w->next; w = w->next) {
    NLPE_Word* next = w->next;
    NLPE_Phoneme* last = lastPhonemeOf(w);
    NLPE_Phoneme* first = next->firstPhoneme;
    // The stop is inserted after first->previous, hence that check, but it is given to the
    // following word.
    if (!last || !first || !(last->flags & 2) || first->cls > 4 || !first->previous) continue;
    insertPhoCode_gen(c, s, first->previous, next, glottal);
  }
  return 1;
}

// ---- Hooks ----

int gra_pre_dun(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }

int gra_post_dun(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (Disambiguate_generic_post(s, c) == 0) return 0;
  if (InsertEmphasisGlot_DUN(c, s) == 0) return 0;
  return InsertPauseEx_Dutch(c, s) == 0 ? 0 : 1;
}

int phn2_pre_dun(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_DUN(c, s); }
int ton_pre_dun(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_DUN(c, s); }
int ton_post_dun(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneEmph_DUN(c, s); }

int dun_free(NLPE_Context* c) { return LngFree_gen(c); }

int dun_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_dun, sayTel_dun, sayDate_dun, sayTime_dun, sayFraction_dun}));
}

int dun_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_dun;
  hooks[LNG_SLOT_GRA_POST] = gra_post_dun;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_dun;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_dun;
  hooks[LNG_SLOT_TON_POST] = ton_post_dun;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_DUN, hooks, dun_free);
}

}  // namespace speech
