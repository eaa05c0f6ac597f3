#pragma once
// Pitch: the voice's "F0_" corpus of stored contours, each described by the prosodic context it came
// from. Every intonation group of a chunk takes the best matching contour, scaled into the voice's pitch
// range and laid over the vowels of its syllables as pitch targets.
#include <cstdint>

#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

inline constexpr std::uint32_t F0_MAGIC = 0x5F5F3046;
inline constexpr int F0_MAX_POINTS = 64;  // points per syllable a model may have

struct RomF0Base {
  std::uint32_t entries;   // N
  std::uint16_t points;    // P per syllable
  std::uint32_t poolSize;  // E
  // Stream positions of the tables.
  std::uint32_t starts, pool, unused, context, syllables, unaccented, boundary, memoryInit, kind, accent;
  std::int16_t largest, smallest;  // of the whole pool
  std::int16_t memory[F0_MAX_POINTS];
  std::int16_t defaultBase;
  std::int16_t innerStep;
  std::int16_t firstStep;
  std::int16_t defaultLow;
  std::int16_t defaultHigh;
};

// Null when the magic is wrong, P is 0 or above F0_MAX_POINTS, a table or an entry's points lie beyond
// the resource, or memory is short.
RomF0Base* CreatRomF0Base(X_FIFO* arena, BB_DbHndlTag* stream);
void DestroyRomF0Base(X_FIFO* arena, RomF0Base* model);
// Pitch targets for the chunk's syllables; 1 (also without a pitch model), -1 when a target cannot be
// made.
int GenereF0Ex(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace speech
