#pragma once
// The generic language module: the routines most language modules put into their tables instead of
// writing their own (tags, signs, acronyms, e-mail addresses, spelt letters, punctuation and lines of
// symbols; the stage hooks for grammar, morphology, tones and the table-driven phoneme rewrite), and what
// every module shares: its set-up and free steps, its post-phonetisation code table, the one way to put a
// table code into a phoneme or a transcription, and the stress-to-tone rows.
//
// It has no language id and no state of its own. Its routines run on the engine's synthesis thread, one
// chunk at a time, and fail silently: a key the voice lacks makes no word.
#include <cstdint>

#include "core/front/BB_dbLs.h"
#include "core/support/X_FIFO.h"
#include "nlp/nlpe/LngTables.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Phoneme;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

// ---- Stress-to-tone rows, indexed by stress level 0 to 6 ----
// Apart from the first, each row is an accent shape: stress 0 has its own code, stress s its stress-1
// code plus 9 (s - 1).
inline constexpr std::int32_t stress2tone_table[7] = {2, 20, 21, 22, 23, 24, 25};
inline constexpr std::int32_t stress2tone_A_HH[7] = {4, 35, 44, 53, 62, 71, 80};
inline constexpr std::int32_t stress2tone_A_L_L_[7] = {5, 36, 45, 54, 63, 72, 81};
inline constexpr std::int32_t stress2tone_A_HZH[7] = {14, 42, 51, 60, 69, 78, 87};
inline constexpr std::int32_t stress2tone_A_HL[7] = {28, 37, 46, 55, 64, 73, 82};
inline constexpr std::int32_t stress2tone_A_HP[7] = {29, 38, 47, 56, 65, 74, 83};
inline constexpr std::int32_t stress2tone_A_HP1[7] = {17, 39, 48, 57, 66, 75, 84};

// The hook slots of the stages the modules serve.
inline constexpr int LNG_SLOT_MORPH_POST = 11;
inline constexpr int LNG_SLOT_GRA_PRE = 12;
inline constexpr int LNG_SLOT_GRA_POST = 13;
inline constexpr int LNG_SLOT_PAU_PRE = 16;
inline constexpr int LNG_SLOT_PHN2_PRE = 18;
inline constexpr int LNG_SLOT_SYL_POST = 21;
inline constexpr int LNG_SLOT_TON_PRE = 22;
inline constexpr int LNG_SLOT_TON_POST = 23;
inline constexpr int LNG_SLOT_REWRITE_POST = 29;

// ---- What every module shares ----

// Sets every says slot to null, then to the given table (which should leave none empty); 0.
int LngSaysSetUp_gen(NLPE_Context* context, const LngSaysTable& says);
// The generic module's seven says routines in their slots: a module starts from these and replaces its own.
LngSaysTable genSaysTable();
// A module's set-up: clears the private data, builds the code table (its result ignored), writes hook
// slots 0 to 31 and the flag word (0), then the free routine into slot 32; 0.
int LngSetUp_gen(NLPE_Context* context, int (*initPostPhonetize)(NLPE_Context*), const LngHook (&hooks)[32],
                 LngFree freeRoutine);
// A module's free routine: frees the code table, empties all 34 words of the hook table and clears the
// private data; 0.
int LngFree_gen(NLPE_Context* context);

// The code table over the symbols (count of them, in index order) from the main arena: element i is the
// voice's code of symbol i, 0xFFFF when the voice lacks it. -1 when a symbol is missing or the table can't
// be allocated (it then stays null and the rules do nothing), else 0.
int InitPostPhonetize_gen(NLPE_Context* context, const char* const* symbols, int count);
// Element i of the table; 0xFFFF without a table or past its end.
std::uint16_t postPhoCode_gen(const NLPE_Context* context, int index);

// A table code given to a phoneme (with the flag bits added) through Replace_PhoEx, written into a
// transcription, or inserted after a phoneme into the given word. 0xFFFF, a symbol the voice lacks, does
// nothing, so a rule that needs it never fires. 1 when done, else 0.
int putPhoCode_gen(NLPE_Context* context, NLPE_Phoneme* phoneme, std::uint16_t code, std::uint16_t flags = 0);
int putTransCode_gen(std::uint16_t* at, std::uint16_t code, std::uint16_t flags = 0);
int insertPhoCode_gen(NLPE_Context* context, DLSTTS* dlstts, NLPE_Phoneme* after, NLPE_Word* word, std::uint16_t code,
                      std::uint16_t flags = 0);

// The pause transcription: one code (0x0800 with the voice's pause code) and the terminating 0.
void pauseTranscription_gen(const NLPE_Context* context, std::uint16_t out[2]);

// The workspace of every module without an allocator of its own: five zeros; 0.
int gen_alloc(const BB_DbLsTag* resources, std::uint32_t sizeHint, std::uint32_t requirement[5]);

// ---- Says routines (the token at the word-in cursor; words appended after the word cursor) ----
int sayTagEx_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayMath_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayPunct_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayAcro_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int saySayLetters_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayMail_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayLineOfSymbol_gen(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// ---- Hooks and their workers ----
int Disambiguate_generic_post(DLSTTS* dlstts, NLPE_Context* context);
int InsertEmphasisGlot(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts);
int gra_post_gen(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int morph_post_gen(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int rewrite_post_gen(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_gen(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ToneDefault(NLPE_Context* context, DLSTTS* dlstts);
int ChinkChunk(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace speech
