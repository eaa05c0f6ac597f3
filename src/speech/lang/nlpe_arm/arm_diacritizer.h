#pragma once
// Restores the short-vowel marks that written Arabic leaves out. Every consonant of the unit gets a vowel
// code from the votes of the "ARQ" quad-gram dictionary over the four-consonant windows around it; each
// word's last consonant (its case ending) is then asked of the "ART" tree, which sees the last
// consonants and word classes of the word and the two before it. Marks written in the text dominate.
#include <cstdint>

#include "core/streams/BB_db.h"
#include "nlp/dict/DICTM.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct DLSTTS;
struct RRomTree;

// The module's diacritizer resources (in the context's main arena, from init to free).
struct ArmDiacritizer {
  BB_DbHndlTag* artStream;
  RRomTree* tree;
  DICTM_DICO* arq;
  std::uint32_t lookups;  // dictionary lookups made, for the benchmark's figures
};

// The features the "ARQ" dictionary is loaded with.
extern const DICTM_DICO_FEATURES* const kArqFeatures;
inline constexpr int kArqFeatureCount = 4;

// The consonant string's stand-in for a "*" of the text.
inline constexpr std::uint8_t ARM_STAR = 0xA7;

// Rewrites the texts of the unit's words with their vowel marks, using the record in the context's module
// workspace (without one, only the marks written in the text are kept). 0, or -1 when the work arena
// cannot hold the buffers (nothing is changed).
int ArmDiacritizer_run(NLPE_Context* context, DLSTTS* unit);

// The next consonant of the text from (*word, *position) and the code of the marks after it. At the end of
// a word: 0, "*", and the cursor on the next word's start. A strange mark sequence gives code 2 and sets
// the word's class to 102.
int get_next_consonant(NLPE_Word** word, int* position, std::uint8_t* consonant, int* code);

// Closes the "ART" stream.
void ArabicDiacritizer_destroy(ArmDiacritizer* record);

}  // namespace speech
