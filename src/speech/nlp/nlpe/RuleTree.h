#pragma once
// Rule trees: decision trees over byte features (letters around the current one, outputs already made,
// stresses of recent vowels, features the caller supplies) whose leaves are result bytes. The tree data
// stays in its resource and is read through the data stream value by value; the record keeps only the
// feature table, the code tables and positions. The letter-to-sound rules run a tree once per letter.
//
// The walks check every position against the resource and bound their steps, so a corrupt tree fails
// the walk instead of wandering.
#include <cstdint>

#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"

namespace speech {

inline constexpr std::uint32_t RTREE_PAGE = 0x45474150;  // "PAGE"
inline constexpr std::uint32_t RTREE_RALP = 0x504C4152;  // "RALP"
inline constexpr std::uint32_t RTREE_ZEDL = 0x4C424142;  // "ZEDL"
inline constexpr std::uint32_t RTREE_INDEXED = 0x31005250;
inline constexpr std::uint32_t RTREE_INLINE = 0x5F005250;

struct RRomTree {
  std::uint8_t (*features)[2];  // entry 0 (0, c), then (kind, index) per feature, then ('0', 0)
  std::uint8_t externalSize;    // Ne
  std::uint8_t leftSize;        // Nl
  std::uint8_t rightSize;       // Nr
  std::uint8_t historySize;     // Nh
  std::uint8_t stressSize;      // Ns
  std::uint8_t direction;       // 1 left to right, 0 right to left
  std::uint8_t featureCount;
  std::uint32_t nodes;         // S
  std::uint32_t nodeFeatures;  // stream positions of the indexed tables
  std::uint32_t pageTable;
  std::uint32_t nodeOffsets;
  std::uint32_t branchArea;
  std::uint32_t* firstList;   // string positions, ended by 0
  std::uint32_t* secondList;  // kind 2 only
  std::uint16_t* codeTable;
  std::uint8_t* stressVector;  // per result byte, or null
  std::uint16_t* sequenceTable;
  std::uint32_t inlineBase;
  bool isInline;
  const std::uint8_t* secondLetters;  // 256 bytes, or null
  const std::uint8_t* firstLetters;
  std::uint8_t* block;         // the "RALP" block
  std::uint8_t firstCode;      // F
  std::uint8_t historyFiller;  // byte code of "-"
  std::uint8_t filler;         // filler character
  std::uint8_t kind;
  // Kept for bounds: the codes after F and the resource's size (all ones when unknown).
  std::int32_t codeCount;
  std::uint32_t size;
};

// The per-tree work strings.
struct PhonetVector {
  std::uint8_t* external;
  std::uint8_t* leftFill;
  std::uint8_t* rightFill;
  std::uint8_t* historyFill;
  std::uint8_t* stressFill;
  std::int16_t length;
  std::int16_t pauseIndex;
};

// Null for a tree the loader refuses (see the resource format) or an exhausted arena.
RRomTree* RRomTreeEx(X_FIFO* mainArena, X_FIFO* workArena, const char* const* phonemeNames, BB_DbHndlTag* stream);
// Records the positions of count strings after skipping `skip`; out[count] = 0. The bytes passed over,
// or -1 when the stream ends first.
std::int32_t RRomListeEx(BB_DbHndlTag* stream, std::uint32_t position, std::uint32_t count, std::uint32_t skip,
                         std::uint32_t* out);
PhonetVector* InitPhonetVectorEx(X_FIFO* arena, RRomTree* tree, std::int32_t pauseIndex);
void DestroyPhonetVector(X_FIFO* arena, PhonetVector* vector);
// The result byte, or -1 when the walk leaves the resource or runs too long.
int RunTree(BB_DbHndlTag* stream, const RRomTree* tree, const std::uint8_t* external, const std::uint8_t* history,
            const std::uint8_t* letters, const std::uint8_t* stresses);
// The work buffer (the caller frees it; *output points at the output bytes inside it), null on failure.
// perLetter (room for the word's length + 1) gets each letter's result.
std::uint8_t* TranscribeWordEx(X_FIFO* arena, BB_DbHndlTag* stream, PhonetVector* vector, const RRomTree* tree,
                               const char* word, std::uint8_t** output, std::uint8_t* perLetter);
// Code words of the word into codes (room for max and a 0); 1 in every case, codes untouched on failure.
int TranscribeEx(X_FIFO* arena, BB_DbHndlTag* stream, const char* word, std::uint16_t* codes, const RRomTree* tree,
                 PhonetVector* vector, std::uint8_t pause, std::int32_t max);
// Code words of the word with the index of the letter each came from; their number.
std::int32_t TranscribeAlign(X_FIFO* arena, BB_DbHndlTag* stream, const char* word, std::uint16_t* codes,
                             const RRomTree* tree, PhonetVector* vector, std::uint8_t pause, std::int32_t* letterIndex,
                             std::int32_t max);

}  // namespace speech
