#pragma once
// Syllables and phoneme durations, both decided by classification trees of the voice's "PRO" resource
// with a few fixed rules around them. The first of the resource's two tree tables is the syllable tree,
// the second the duration tree.
#include <cstdint>

#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

inline constexpr int CART_FEATURES = 16;  // room of a feature array

// The leaf value the walk reaches from node 0 (features: CART_FEATURES values); 0 when the walk leaves
// the resource or runs too long.
std::int16_t GetCART(BB_DbHndlTag* stream, std::uint32_t nodes, std::uint32_t jumps, const std::int16_t* features);
// The syllable layer over the phoneme layer; 1, or -1 when a syllable cannot be made.
int SyllaberEx(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, std::int32_t size);
// Every phoneme's duration; 1.
int DurationEx(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace speech
