#pragma once
// Speed and voice changes for recorded units. PICOLA changes the speaking speed without touching the
// pitch, by dropping or repeating whole pitch periods with a cross-fade; the resampler changes pitch and
// timbre together by reading the samples at another rate through a 5-tap, 100-phase interpolator.
// Integer arithmetic on 16-bit samples throughout. The caller owns every buffer.

#include <cstdint>

namespace speech {

// An I/O buffer: length samples at samples, position the next one to read or write.
struct BB_IOBuffer {
  std::int32_t length;
  std::int16_t* samples;
  std::int32_t position;
};

void BB_IOBuffer_Def(BB_IOBuffer* b, std::int16_t* samples, std::int32_t length);

inline constexpr int BB_PICOLA_WORK = 1280;

struct BB_Picola {
  std::int16_t work[BB_PICOLA_WORK];
  std::int32_t workStart, workEnd;
  std::int16_t pending[BB_PICOLA_WORK];  // made by a step, not yet written
  std::int32_t pendingPos, pendingLen;
  std::int32_t copyLeft;  // samples still to pass through unchanged
  std::uint32_t R;        // output / input in 16.16
  std::int32_t K;         // Q15 copy factor
  std::int32_t carry;
  std::int32_t rate;
  std::int32_t W;       // frame length, 2 x (rate / 60)
  BB_IOBuffer in, out;  // the caller points these at its samples (BB_IOBuffer_Def)
  std::int32_t state;   // 0 gathering, 1 writing a step's samples, 2 passing through
};

// -1 for a null state or a rate whose frame does not fit the work buffer, else 0.
int BB_Picola_init(BB_Picola* p, std::int32_t rate);
void BB_Picola_Reset(BB_Picola* p);
void BB_Picola_SetRatio(BB_Picola* p, std::int32_t percent);
std::int32_t BB_Picola_GetRatio(const BB_Picola* p);
// Runs until the input or the output runs out (then *done is 1: call again with more of either).
// Returns the samples written. Lowest and highest F0 are clamped to 60 and 350 Hz.
std::int32_t BB_Picola_process(BB_Picola* p, std::int32_t* done, std::int32_t lowestF0, std::int32_t highestF0);

struct BB_Resamp {
  std::int16_t* area;
  std::int32_t areaLength;
  std::int16_t history[5];  // [0] is the newest sample
  std::int32_t phase;       // hundredths of a sample, 0..99 between outputs
  std::int32_t ratio;       // percent: 200 reads two input samples per output sample
};

// -1 when the area is shorter than twice the unit, else 0.
int BB_Resamp_Init(BB_Resamp* r, std::int32_t unit, std::int16_t* area, std::int32_t areaLength);
void BB_Resamp_SetRatio(BB_Resamp* r, std::int32_t percent);
std::int32_t BB_Resamp_GetRatio(const BB_Resamp* r);
void BB_Resamp_reset(BB_Resamp* r);
// Reads up to *count input samples (fewer when the output would not fit; *count gets how many were
// read) and writes into the area; returns the samples written.
std::int32_t BB_Resamp_process(BB_Resamp* r, const std::int16_t* input, std::int32_t* count);
// The interpolator's tap (0..4, 0 the newest sample) at a phase (0..99), Q15.
std::int16_t BB_Resamp_kernel(int phase, int tap);

}  // namespace speech
