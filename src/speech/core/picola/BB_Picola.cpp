/*
 * Two separate sample converters that keep their state between calls, so a unit can be fed in
 * pieces. BB_Picola_process gathers a frame into work, picks the best matching lag, puts the
 * shortened or lengthened stretch into pending and then lets copyLeft samples through unchanged;
 * what the output can't take waits in those fields. BB_Resamp_process filters a five-sample
 * history at a running phase. Set the ratio after init or reset, since both go back to 100
 * percent.
 */
#include "core/picola/BB_Picola.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace speech {

void BB_IOBuffer_Def(BB_IOBuffer* b, std::int16_t* samples, std::int32_t length) {
  if (!b) return;
  b->samples = samples;
  b->length = samples ? length : 0;
  b->position = 0;
}

int BB_Picola_init(BB_Picola* p, std::int32_t rate) {
  // The frame holds two periods of 60 Hz and must fit work: 22050 gives 2 * 367 = 734.
  if (!p || rate <= 0 || 2 * (rate / 60) > BB_PICOLA_WORK) return -1;
  p->rate = rate;
  p->W = 2 * (rate / 60);
  BB_Picola_Reset(p);
  return 0;
}

void BB_Picola_Reset(BB_Picola* p) {
  if (!p) return;
  p->workStart = p->workEnd = 0;
  p->pendingPos = p->pendingLen = 0;
  p->copyLeft = 0;
  p->carry = 0;
  p->state = 0;
  p->R = 0x10000;
  p->K = 0;
}

void BB_Picola_SetRatio(BB_Picola* p, std::int32_t percent) {
  if (!p || percent <= 0) return;
  p->carry = 0;
  // The general formula would give R = 65537 and a divisor of 1 here, and 0x80000000 doesn't fit
  // the signed K.
  if (percent == 100) {
    p->R = 0x10000;
    p->K = 0;
    return;
  }
  // The added 1 makes up for truncation, so BB_Picola_GetRatio returns the percent set: 52429
  // gives 80, where 52428 would give 79.
  p->R = static_cast<std::uint32_t>((static_cast<std::int64_t>(percent) * 65536) / 100 + 1);
  // K turns a period T into a step length L. Lengthening adds one period per L samples read, so L
  // = T / (R - 1); shortening drops one per L samples written, so L = T * R / (1 - R).
  if (p->R > 0x10000) {
    p->K = static_cast<std::int32_t>(0x80000000u / (p->R - 1 - 0xFFFF));
  } else {
    p->K = static_cast<std::int32_t>((static_cast<std::int64_t>(p->R) * 32768) / (0x10000 - p->R));
  }
}

std::int32_t BB_Picola_GetRatio(const BB_Picola* p) {
  return p ? static_cast<std::int32_t>((static_cast<std::uint64_t>(p->R) * 100) >> 16) : 100;
}

namespace {

bool put(BB_Picola* p, std::int16_t s) {
  if (p->out.position >= p->out.length) return false;
  p->out.samples[p->out.position++] = s;
  return true;
}

}  // namespace

std::int32_t BB_Picola_process(BB_Picola* p, std::int32_t* done, std::int32_t lowestF0, std::int32_t highestF0) {
  if (done) *done = 1;
  if (!p || !p->in.samples || !p->out.samples) return 0;
  lowestF0 = std::max(lowestF0, 60);
  highestF0 = std::min(highestF0, 350);
  // The + 1 keeps pMin <= pMax even when the limits cross. The 60 Hz floor keeps pMax within W /
  // 2, so both stretches compared fit the frame.
  const std::int32_t pMin = p->rate / std::max(highestF0, lowestF0 + 1);
  const std::int32_t pMax = p->rate / lowestF0;
  const std::int32_t start = p->out.position;
  // No period of two samples or more within the limits (a very low rate, or limits from a damaged voice):
  // there is nothing to drop or repeat, and the search would settle on 0 or 1 sample, which never takes
  // input or divides by zero. Everything then passes through, as at the unchanged ratio.
  const bool passThrough = pMax < 2;
  // A step left unfinished by the last call (output full) completes in this one.
  bool stepOpen = p->pendingPos < p->pendingLen || p->copyLeft > 0;
  for (;;) {
    // Samples a step made.
    while (p->pendingPos < p->pendingLen) {
      if (!put(p, p->pending[p->pendingPos])) return p->out.position - start;
      ++p->pendingPos;
    }
    // Samples passed through: what the work buffer holds first, then the input.
    while (p->copyLeft > 0 || p->R == 0x10000 || passThrough) {
      std::int16_t s;
      if (p->workStart < p->workEnd) {
        s = p->work[p->workStart];
      } else if (p->in.position < p->in.length) {
        s = p->in.samples[p->in.position];
      } else {
        return p->out.position - start;
      }
      // The source advances after put has accepted the sample, so a full output loses nothing.
      if (!put(p, s)) return p->out.position - start;
      if (p->workStart < p->workEnd) {
        ++p->workStart;
      } else {
        ++p->in.position;
      }
      if (p->copyLeft > 0) --p->copyLeft;
    }
    // A call finishes at most one step; *done = 0 asks the caller to call again.
    if (stepOpen && p->R != 0x10000 && !passThrough) {
      if (done) *done = 0;
      return p->out.position - start;
    }
    // Gather a frame.
    if (p->workStart > 0) {
      std::memmove(p->work, p->work + p->workStart, sizeof(std::int16_t) * (p->workEnd - p->workStart));
      p->workEnd -= p->workStart;
      p->workStart = 0;
    }
    while (p->workEnd < p->W) {
      if (p->in.position >= p->in.length) return p->out.position - start;
      p->work[p->workEnd++] = p->in.samples[p->in.position++];
    }
    // The period: the lag whose next period differs least from this one.
    const std::int16_t* x = p->work;
    std::int32_t T = pMin;
    std::int64_t best = -1;
    // Each lag is scored over the same pMax samples, so the sums compare directly, and a tie keeps
    // the shorter lag. Starting at 2 keeps T - 1, the divisor in the fades below, above zero.
    for (std::int32_t t = std::max(pMin, 2); t <= pMax && t + pMax <= p->W; ++t) {
      std::int64_t sum = 0;
      for (std::int32_t j = 0; j < pMax; ++j) sum += std::abs(x[j] - x[t + j]);
      if (best < 0 || sum < best) {
        best = sum;
        T = t;
      }
    }
    std::int32_t n = 0;
    // Shortening blends two periods into one. h runs from 0 to 65536, so the result starts at x[0]
    // and ends at x[2T - 1], which leads on to the next unread sample.
    if (p->R < 0x10000) {
      for (std::int32_t j = 0; j < T; ++j) {
        const std::int64_t h = (static_cast<std::int64_t>(j) * 65536) / (T - 1);
        p->pending[n++] = static_cast<std::int16_t>(((65536 - h) * x[j] + h * x[T + j]) >> 16);
      }
      p->workStart = 2 * T;
    } else {
      for (std::int32_t j = 0; j < T; ++j) p->pending[n++] = x[j];
      // The blend runs from x[T] to x[T - 1] and work resumes at x[T], so both joins follow the
      // input's own order.
      for (std::int32_t j = 0; j < T; ++j) {
        const std::int64_t h = (static_cast<std::int64_t>(j) * 65536) / (T - 1);
        p->pending[n++] = static_cast<std::int16_t>(((65536 - h) * x[T + j] + h * x[j]) >> 16);
      }
      p->workStart = T;
    }
    p->pendingPos = 0;
    p->pendingLen = n;
    stepOpen = true;
    // The period just handled counts towards the L samples of the step, so the ratio holds on average.
    const std::int64_t product = static_cast<std::int64_t>(T) * p->K;
    std::int32_t L = static_cast<std::int32_t>(product >> 15);
    p->carry += static_cast<std::int32_t>(product & 0x7FFF);
    // Rounds L to the nearest sample and carries the error over. At 200 percent K is 32767, so T =
    // 100 gives L = 99 with 32668 left over; L becomes 100 and carry -100.
    if (p->carry > 0x3FFF) {
      ++L;
      p->carry -= 0x8000;
    }
    // At 80 percent with T = 100, L is 400 and 300 samples pass through: 500 read, 400 written.
    // The floor of 0 means a step can't do more than halve or double.
    p->copyLeft = std::max(0, L - T);
  }
}

namespace {

constexpr int kPhases = 100;

std::array<std::array<std::int16_t, 5>, kPhases> makeKernel() {
  std::array<std::array<std::int16_t, 5>, kPhases> k{};
  const double pi = 3.14159265358979323846;
  for (int phase = 0; phase < kPhases; ++phase) {
    // Phases 0 and 99 lie half a sample to either side of the middle tap (towards the older and the
    // newer samples), and mirror each other.
    const double delta = (phase - 49.5) / 99.0;
    double v[5], sum = 0;
    for (int tap = 0; tap < 5; ++tap) {
      const double x = (2 - tap) - delta;
      const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
      const double w = std::fabs(x) >= 3 ? 0 : 0.5 + 0.5 * std::cos(pi * x / 3);
      v[tap] = sinc * w;
      sum += v[tap];
    }
    for (int tap = 0; tap < 5; ++tap) k[phase][tap] = static_cast<std::int16_t>(std::lround(v[tap] / sum * 32767));
  }
  k[50] = {-14, 113, 32767, -111, 14};
  k[0] = {153, -2901, 19281, 18830, -2845};
  k[99] = {-2845, 18830, 19281, -2901, 153};
  return k;
}

const std::array<std::array<std::int16_t, 5>, kPhases>& kernel() {
  static const auto k = makeKernel();
  return k;
}

}  // namespace

std::int16_t BB_Resamp_kernel(int phase, int tap) {
  if (phase < 0 || phase >= kPhases || tap < 0 || tap > 4) return 0;
  return kernel()[phase][tap];
}

int BB_Resamp_Init(BB_Resamp* r, std::int32_t unit, std::int16_t* area, std::int32_t areaLength) {
  if (!r || !area || areaLength < 2 * unit) return -1;
  r->area = area;
  r->areaLength = areaLength;
  BB_Resamp_reset(r);
  return 0;
}

void BB_Resamp_SetRatio(BB_Resamp* r, std::int32_t percent) {
  if (r && percent > 0) r->ratio = percent;
}

std::int32_t BB_Resamp_GetRatio(const BB_Resamp* r) { return r ? r->ratio : 100; }

void BB_Resamp_reset(BB_Resamp* r) {
  if (!r) return;
  std::fill(std::begin(r->history), std::end(r->history), std::int16_t{0});
  // A full phase makes the next process call load a sample before it writes one.
  r->phase = 100;
  r->ratio = 100;
}

std::int32_t BB_Resamp_process(BB_Resamp* r, const std::int16_t* input, std::int32_t* count) {
  if (!r || !input || !count || *count <= 0 || r->ratio <= 0) return 0;
  std::int32_t n = *count;
  // Cuts the input so that the output fits: at 200 percent an area of 101 takes 200 of 300 samples
  // and gets 100.
  if (static_cast<std::int64_t>(n) * 100 / r->ratio > r->areaLength - 1) {
    n = static_cast<std::int32_t>(static_cast<std::int64_t>(r->ratio) * (r->areaLength - 1) / 100);
  }
  const auto& k = kernel();
  std::int32_t in = 0, out = 0;
  // At 150 percent the phase after loading goes 0, 50, 0, which gives two outputs for three
  // inputs. It survives the call so pieces join up, but writing restarts at the head of the area.
  for (;;) {
    while (r->phase >= 100) {
      if (in >= n) {
        *count = in;
        return out;
      }
      r->phase -= 100;
      std::memmove(r->history + 1, r->history, sizeof(std::int16_t) * 4);
      r->history[0] = input[in++];
    }
    if (out >= r->areaLength) break;
    std::int64_t acc = 0;
    for (int tap = 0; tap < 5; ++tap) acc += static_cast<std::int64_t>(r->history[tap]) * k[r->phase][tap];
    r->area[out++] = static_cast<std::int16_t>(std::clamp<std::int64_t>(acc >> 15, -32768, 32767));
    r->phase += r->ratio;
  }
  *count = in;
  return out;
}

}  // namespace speech
