// PICOLA time scaling and the resampler, measured on the kit's vowels.
#include <gtest/gtest.h>

#include <cmath>

#include "core/picola/BB_Picola.h"
#include "support/voicekit/VoiceKit.h"

namespace speech {
namespace KELVO_FILE_NS {

using kit::Samples;

// Runs a whole signal through PICOLA in small input and output pieces, as a reader would.
Samples stretch(const Samples& in, int percent, int lo = 60, int hi = 350) {
  static BB_Picola p;
  EXPECT_EQ(BB_Picola_init(&p, 16000), 0);
  BB_Picola_SetRatio(&p, percent);
  Samples out;
  std::vector<std::int16_t> piece(300);
  Samples input = in;
  std::size_t at = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    const std::size_t take = std::min<std::size_t>(257, input.size() - at);
    BB_IOBuffer_Def(&p.in, input.data() + at, static_cast<std::int32_t>(take));
    for (;;) {
      BB_IOBuffer_Def(&p.out, piece.data(), static_cast<std::int32_t>(piece.size()));
      std::int32_t done = 0;
      const std::int32_t n = BB_Picola_process(&p, &done, lo, hi);
      out.insert(out.end(), piece.begin(), piece.begin() + n);
      if (done && p.out.position < p.out.length) break;  // input used up
    }
    at += take;
    if (at >= input.size()) break;
  }
  return out;
}

TEST(Picola, RatioAndLimits) {
  static BB_Picola p;
  EXPECT_EQ(BB_Picola_init(nullptr, 16000), -1);
  ASSERT_EQ(BB_Picola_init(&p, 16000), 0);
  EXPECT_EQ(p.W, 2 * (16000 / 60));
  BB_Picola_SetRatio(&p, 100);
  EXPECT_EQ(p.K, 0);
  EXPECT_EQ(p.R, 0x10000u);
  EXPECT_EQ(BB_Picola_GetRatio(&p), 100);
  BB_Picola_SetRatio(&p, 200);
  EXPECT_EQ(BB_Picola_GetRatio(&p), 200);
  EXPECT_EQ(BB_Picola_GetRatio(nullptr), 100);

  const Samples v = kit::vowel(140, 16000, kit::vowelFormants('a'), 8000);
  EXPECT_EQ(stretch(v, 150, 40, 500), stretch(v, 150, 60, 350));
  EXPECT_EQ(stretch(v, 100), v);

  // Limits that leave no period of two samples or more (9000 Hz: one sample at 16 kHz, 20000 Hz: none) pass
  // the signal through instead of dividing by zero or waiting for input that is never taken.
  for (int lowest : {9000, 20000}) {
    for (int percent : {50, 150}) EXPECT_EQ(stretch(v, percent, lowest, lowest), v) << lowest << " " << percent;
  }
}

// A call ends once a step is complete (done 0), or when it runs out of input or output room (done 1).
TEST(Picola, EachCallEndsAfterOneStepOrWhenItRunsOut) {
  static BB_Picola p;
  Samples v = kit::vowel(140, 16000, kit::vowelFormants('a'), 8000);
  std::vector<std::int16_t> out(20000);
  for (int percent : {60, 150}) {
    ASSERT_EQ(BB_Picola_init(&p, 16000), 0);
    BB_Picola_SetRatio(&p, percent);
    BB_IOBuffer_Def(&p.in, v.data(), static_cast<std::int32_t>(v.size()));
    BB_IOBuffer_Def(&p.out, out.data(), static_cast<std::int32_t>(out.size()));
    int steps = 0;
    std::int32_t done = 0, total = 0;
    for (int guard = 0; guard < 1000 && !done; ++guard) {
      const std::int32_t n = BB_Picola_process(&p, &done, 60, 350);
      total += n;
      if (!done) {
        ++steps;
        EXPECT_GT(n, 0) << percent;
      }
    }
    EXPECT_EQ(done, 1) << percent;
    EXPECT_GT(steps, 5) << percent;
    EXPECT_EQ(total, p.out.position) << percent;
    EXPECT_NEAR(total, static_cast<double>(v.size()) * percent / 100, 0.1 * v.size()) << percent;
  }
  // Output room for a part of a step: the call needs more room.
  ASSERT_EQ(BB_Picola_init(&p, 16000), 0);
  BB_Picola_SetRatio(&p, 150);
  BB_IOBuffer_Def(&p.in, v.data(), static_cast<std::int32_t>(v.size()));
  BB_IOBuffer_Def(&p.out, out.data(), 10);
  std::int32_t done = 0;
  EXPECT_EQ(BB_Picola_process(&p, &done, 60, 350), 10);
  EXPECT_EQ(done, 1);
  // The unchanged ratio passes everything through in one call, which ends for want of input.
  BB_Picola_SetRatio(&p, 100);
  BB_IOBuffer_Def(&p.out, out.data(), static_cast<std::int32_t>(out.size()));
  done = 0;
  BB_Picola_process(&p, &done, 60, 350);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(p.in.position, p.in.length);
}

TEST(Picola, SpeedChangesLengthNotPitch) {
  Samples v = kit::vowel(130, 16000, kit::vowelFormants('o'), 16000);
  for (int percent : {50, 200}) {
    const Samples out = stretch(v, percent);
    // The last frame (W = 532 samples) waits for more input.
    EXPECT_NEAR(static_cast<double>(out.size()), v.size() * percent / 100.0, 532.0 * percent / 100.0 + 100) << percent;
    EXPECT_NEAR(kit::estimateF0(Samples(out.begin() + 1000, out.begin() + 5000), 16000), 130, 3) << percent;
  }
}

TEST(Resampler, KernelAndRatio) {
  EXPECT_EQ(BB_Resamp_kernel(50, 0), -14);
  EXPECT_EQ(BB_Resamp_kernel(50, 2), 32767);
  const std::int16_t phase0[5] = {153, -2901, 19281, 18830, -2845};
  for (int t = 0; t < 5; ++t) {
    EXPECT_EQ(BB_Resamp_kernel(0, t), phase0[t]);
    EXPECT_EQ(BB_Resamp_kernel(99, t), phase0[4 - t]);
  }
  // The other phases: a windowed sinc, unity gain, mirrored about the middle phase.
  for (int phase = 1; phase < 99; ++phase) {
    if (phase == 50 || phase == 49) continue;
    int sum = 0;
    for (int t = 0; t < 5; ++t) sum += BB_Resamp_kernel(phase, t);
    EXPECT_NEAR(sum, 32767, 3) << phase;
    for (int t = 0; t < 5; ++t) EXPECT_NEAR(BB_Resamp_kernel(phase, t), BB_Resamp_kernel(99 - phase, 4 - t), 1);
  }
  EXPECT_GT(BB_Resamp_kernel(25, 2), BB_Resamp_kernel(25, 3));
  EXPECT_GT(BB_Resamp_kernel(25, 3), BB_Resamp_kernel(25, 1));

  std::vector<std::int16_t> area(4000);
  BB_Resamp r;
  EXPECT_EQ(BB_Resamp_Init(&r, 2001, area.data(), 4000), -1);
  ASSERT_EQ(BB_Resamp_Init(&r, 1000, area.data(), 4000), 0);
  EXPECT_EQ(BB_Resamp_GetRatio(&r), 100);
  const Samples v = kit::vowel(100, 16000, kit::vowelFormants('a'), 3000);
  BB_Resamp_SetRatio(&r, 200);
  std::int32_t count = 3000;
  const std::int32_t n = BB_Resamp_process(&r, v.data(), &count);
  EXPECT_EQ(count, 3000);
  EXPECT_NEAR(n, 1500, 1);
  // Read at twice the speed, the pitch doubles.
  EXPECT_NEAR(kit::estimateF0(Samples(area.begin() + 10, area.begin() + n), 16000), 200, 5);

  BB_Resamp_reset(&r);
  count = 3000;
  const std::int32_t same = BB_Resamp_process(&r, v.data(), &count);
  ASSERT_EQ(same, 3000);
  // At 100 percent every sample is read half a sample back: same pitch, same level.
  const Samples back(area.begin() + 10, area.begin() + same);
  EXPECT_NEAR(kit::estimateF0(back, 16000), 100, 2);
  double in = 0, out = 0;
  for (std::size_t i = 10; i < 3000; ++i) {
    in += static_cast<double>(v[i]) * v[i];
    out += static_cast<double>(area[i]) * area[i];
  }
  EXPECT_NEAR(std::sqrt(out / in), 1.0, 0.1);
  BB_Resamp_SetRatio(&r, 50);
  count = 3000;
  EXPECT_LE(BB_Resamp_process(&r, v.data(), &count), 3999);
  EXPECT_LT(count, 3000);
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
