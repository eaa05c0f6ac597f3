/*
 * Gives language modules their common set-up, code table and stage hooks, all working on the
 * context passed in. A module's set-up fills the says and hook tables and may build a table that
 * turns phoneme symbols into the voice's codes. Rules then fetch a code by index and put it into a
 * phoneme or transcription. A missing symbol travels along this path as PHOCODE_ABSENT, which the
 * put and insert routines turn into doing nothing. The grammar and morphology hooks walk the word
 * list and change natures, flags and emphasis in place.
 */
#include "lang/nlpe_gen/nlpe_gen.h"

#include <cstring>
#include <string>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"
#include "nlp/nlpe/phocode.h"
#include "nlp/nlpe/phocode_dico.h"

namespace speech {

int gen_alloc(const BB_DbLsTag*, std::uint32_t, std::uint32_t requirement[5]) {
  if (requirement) {
    for (int i = 0; i < 5; ++i) requirement[i] = 0;
  }
  return 0;
}

int LngSaysSetUp_gen(NLPE_Context* c, const LngSaysTable& says) {
  if (!c || !c->says) return 0;
  *c->says = {};
  *c->says = says;
  return 0;
}

int LngSetUp_gen(NLPE_Context* c, int (*initPostPhonetize)(NLPE_Context*), const LngHook (&hooks)[32],
                 LngFree freeRoutine) {
  if (!c) return 0;
  // Cleared before the initialiser runs, so that anything it stores there survives. The
  // initialiser also runs when the context has no hook table.
  c->moduleWorkspace = nullptr;
  if (initPostPhonetize) initPostPhonetize(c);
  if (!c->hooks) return 0;
  for (int i = 0; i < 32; ++i) c->hooks->hooks[i] = hooks[i];
  c->hooks->flags = 0;
  c->hooks->free = freeRoutine;
  return 0;
}

int LngFree_gen(NLPE_Context* c) {
  if (!c) return 0;
  DestroyPostPhonetize(c);
  if (c->hooks) *c->hooks = {};
  c->moduleWorkspace = nullptr;
  return 0;
}

int InitPostPhonetize_gen(NLPE_Context* c, const char* const* symbols, int count) {
  if (!c || count <= 0) return -1;
  // A second set-up leaves the earlier table in the arena; only the newest is in use.
  c->postPhoCodes = nullptr;
  // The old table is dropped before the allocation, so a failure leaves no table rather than one
  // for other symbols.
  c->postPhoCount = 0;
  auto* table = static_cast<std::uint16_t*>(
      X_FIFO_malloc(c->mainArena, static_cast<std::uint32_t>(count * sizeof(std::uint16_t))));
  if (!table) return -1;
  const char* const* names = c->phonemes ? c->phonemes->names : nullptr;
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    table[i] = PHOCODE_ABSENT;
    if (names && symbols && symbols[i]) {
      // getTransCode cuts stress digits and pair marks off its argument in place.
      std::string symbol = symbols[i];
      table[i] = getTransCode(symbol.data(), names);
    }
    // A missing symbol doesn't stop the loop: the table is still installed and the other codes
    // work, though the result is -1.
    if (table[i] == PHOCODE_ABSENT) complete = false;
  }
  c->postPhoCodes = table;
  c->postPhoCount = count;
  return complete ? 0 : -1;
}

std::uint16_t postPhoCode_gen(const NLPE_Context* c, int index) {
  if (!c || !c->postPhoCodes || index < 0 || index >= c->postPhoCount) return PHOCODE_ABSENT;
  return c->postPhoCodes[index];
}

int putPhoCode_gen(NLPE_Context* c, NLPE_Phoneme* p, std::uint16_t code, std::uint16_t flags) {
  if (!p || code == PHOCODE_ABSENT) return 0;
  Replace_PhoEx(c, p, static_cast<std::uint16_t>(code | flags));
  return 1;
}

int putTransCode_gen(std::uint16_t* at, std::uint16_t code, std::uint16_t flags) {
  if (!at || code == PHOCODE_ABSENT) return 0;
  *at = static_cast<std::uint16_t>(code | flags);
  return 1;
}

int insertPhoCode_gen(NLPE_Context* c, DLSTTS* s, NLPE_Phoneme* after, NLPE_Word* word, std::uint16_t code,
                      std::uint16_t flags) {
  if (!c || !s || !after || code == PHOCODE_ABSENT) return 0;
  return Insert_NewPhoDefault(c, c->layerArena, s, after, word, static_cast<std::uint16_t>(code | flags));
}

void pauseTranscription_gen(const NLPE_Context* c, std::uint16_t out[2]) {
  // The mask keeps the pause index to its low byte, clear of the flag set in the next line.
  // Without a phoneme table the code is 0.
  const auto pause = static_cast<std::uint16_t>(c && c->phonemes ? c->phonemes->pauseIndex & 0xFF : 0);
  out[0] = static_cast<std::uint16_t>(NLPE_CODE_PAUSE_FLAG | pause);
  out[1] = 0;
}

// ---- Hooks ----

int Disambiguate_generic_post(DLSTTS* s, NLPE_Context* c) {
  if (!s || !c) return 1;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    // Looks up only emphasised words that have text and are not punctuation (nature 45). A word
    // found under nature 102 takes that nature; others keep theirs.
    if (emphasisOf(w) != 1 || natureOf(w) == 45 || !w->text) continue;
    DICTM_DICO* d = nullptr;
    if (getWordFromDicoWithNature(c, w->text, &d, 102) >= 0) natureOf(w) = 102;
  }
  return 1;
}

int InsertEmphasisGlot(X_FIFO* arena, NLPE_Context* c, DLSTTS* s) {
  if (!arena || !c || !s) return 0;
  std::uint16_t pause[2];
  pauseTranscription_gen(c, pause);
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (emphasisOf(w) != 1) continue;
    if (natureOf(w) == 45) {
      // A mark on punctuation belongs to the word after it, which the walk reaches next.
      if (w->next) emphasisOf(w->next) = 1;
      // Across several punctuation marks in a row the emphasis is passed along until it meets a
      // word; at the end of the list it is dropped.
      emphasisOf(w) = 0;
      continue;
    }
    AddTag(arena, w->wordIn, "PAU=100", 0);
    NLPE_Word* comma = Insert_NewWordEx(c, arena, w, nullptr, nullptr, w->wordIn, 0, 0, 46, 0, pause, ",");
    // Stepping onto the new comma makes the walk go on with the word after it.
    if (comma) w = comma;
  }
  return 0;
}

int gra_post_gen(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  // The lookup runs first, so it walks the list before any commas are inserted.
  const int disambiguated = Disambiguate_generic_post(s, c);
  const int inserted = c ? InsertEmphasisGlot(c->layerArena, c, s) : 0;
  return disambiguated && inserted ? 1 : 0;
}

int morph_post_gen(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s) return 0;
  const bool grammar = c->gri && c->gro && c->griTree && c->groTree;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (natureOf(w) != 0) continue;
    w->flags = 1;
    // Without all four grammar resources, words of unknown nature 0 get 13 here; with them the
    // nature stays 0 and only the flag is set.
    if (!grammar) natureOf(w) = 13;
  }
  return 0;
}

int ton_pre_gen(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return ToneDefault(c, s); }

}  // namespace speech
