/*
 * Plugs Polish into the shared language engine by handing it a symbol table, stage hooks and
 * reader functions. pop_init registers the hooks, mixing generic handlers with thin forwarders
 * into the Polish rules, while pop_says_init registers the readers separately. The word
 * classification here also feeds the stress pass, which asks FunctionWordPOP whether a
 * monosyllable may carry stress.
 */
#include "lang/nlpe_pop/nlpe_pop.h"

#include "lang/common/ReaderSlots.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/WordClass.h"

namespace speech {

namespace {

// The symbols the module's rules name, by table index (see postphonetize_pop.cpp for the slices).
const char* const kSymbols[106] = {
    "b'",  "d'",  "v'",  "b",   "d",  "g",   "g'", "v",   "z",  "Z",  "z'", "dz", "dZ", "dz'", "ddZ", "dd",
    "zz",  "zz'", "p'",  "t'",  "f'", "p",   "t",  "k",   "k'", "f",  "s",  "S",  "s'", "ts",  "tS",  "ts'",
    "ttS", "tt",  "ss",  "ss'", "nn", "nn'", "kk", "kk'", "ll", "w",  "ww", "SS", "n'", "n",   "l",   "a",
    "e",   "i",   "I",   "o",   "u",  "a~",  "e~", "i~",  "I~", "o~", "u~", "nn", "ss", "kk",  "zz",  "p",
    "b",   "t",   "d",   "k",   "g",  "f",   "v",  "s",   "z",  "x",  "ts", "dz", "l",  "r",   "m",   "n",
    "nn'", "ss'", "kk'", "zz'", "p'", "b'",  "t'", "d'",  "k'", "g'", "f'", "v'", "s'", "z'",  "x'",  "ts'",
    "dz'", "l'",  "r'",  "m'",  "n'", "j~",  "j",  "i",   "?",  "_",
};

bool inRange(int n, int low, int high) { return n >= low && n <= high; }

}  // namespace

// Range ends are inclusive. The punctuation and pause natures tested in FunctionWordPOP lie
// outside this set; widening a range over one of them would make that word count as a function
// word first.
bool functionNature_POP(int n) {
  return n == 0x0B || n == 0x0C || n == 0x0F || inRange(n, 0x10, 0x1A) || inRange(n, 0x22, 0x25) || n == 0x27 ||
         n == 0x2A || n == 0x2B || inRange(n, 0x37, 0x39) || n == 0x3F || n == 0x40 || n == 0x45 || n == 0x4C ||
         n == 0x4F;
}

// Rules address phonemes by position in kSymbols, so 104 is "?" and 105 is "_". Inserting or
// reordering entries shifts the slices in postphonetize_pop.cpp, and the count must match the
// array.
int InitPostPhonetize_POP(NLPE_Context* c) { return InitPostPhonetize_gen(c, kSymbols, 106); }

int FunctionWordPOP(NLPE_Word* w) {
  if (!w) return 0;
  const int n = natureOf(w);
  // Emphasis 0xFF or 1 cancels function-word status: nature 0x18 gives 1 with emphasis 0, but 0
  // with emphasis 1.
  if (functionNature_POP(n)) return emphasisOf(w) == 0xFF || emphasisOf(w) == 1 ? 0 : 1;
  if (n == 0x1D) return 2;
  if (n == 0x1C || n == 0x2C || n == 0x2D) return 3;
  if (n == 0x21 || n == 0x2E) return 4;
  return 0;
}

// The hook signature passes the context first, while the called function takes the DLSTTS first;
// the third argument is ignored.
int gra_pre_pop(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return DisambiguationSingleLetter(s, c); }
int phn2_pre_pop(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return PostPhonetize_POP(c, s); }
int ton_pre_pop(NLPE_Context* c, DLSTTS* s, std::intptr_t) { return Tone_POP(c, s); }

int pop_says_init(NLPE_Context* c) {
  return LngSaysSetUp_gen(c, lang::readerTable({sayNumber_pop, sayTel_pop, sayDate_pop, sayTime_pop, sayFraction_pop}));
}

int pop_init(NLPE_Context* c) {
  // Slots not assigned below stay null.
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_PRE] = gra_pre_pop;
  hooks[LNG_SLOT_GRA_POST] = gra_post_gen;
  hooks[LNG_SLOT_PHN2_PRE] = phn2_pre_pop;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_pop;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, InitPostPhonetize_POP, hooks, pop_free);
}

int pop_free(NLPE_Context* c) { return LngFree_gen(c); }

}  // namespace speech
