// Prosody matching (target durations and pitch onto database frames, as a queue of synthesis frames)
// and the overlap-add that turns the queue into samples.
#include <algorithm>
#include <cstring>

#include "core/diphone/MBRE_priv.h"

namespace speech {

namespace {

// Adding MBRE_RING - 1 instead of subtracting 1 keeps the operand non-negative, so index 0 steps
// back to the last cell.
int prevIdx(int i) { return (i + MBRE_RING - 1) % MBRE_RING; }
int nextIdx(int i) { return (i + 1) % MBRE_RING; }

std::int16_t clamp16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

// Frames count from 1 and have one mark byte each, so frame 1 sits at markOffset itself. A failed
// seek gives 0, a mark without any bits set.
std::uint8_t readMark(MBRE_Obj* o, const MBRE_Slot* s, int frame) {
  if (BB_dbSeekSet(o->db, static_cast<std::int32_t>((s->markOffset + frame - 1) & 0x7FFFFFFF)) != 0) return 0;
  return BB_dbReadU8(o->db);
}

// One cell always stays empty, because writeIdx equal to readIdx has to mean an empty queue. The
// entry at readIdx is never overwritten either, and OverLapAdd still needs its period.
bool push(MBRE_Obj* o, const MBRE_Entry& e) {
  if (nextIdx(o->writeIdx) == o->readIdx) return false;
  o->ring[o->writeIdx] = e;
  o->writeIdx = nextIdx(o->writeIdx);
  return true;
}

// Reads n samples of one diphone's frame run straight from the stream (codings 1 and 4).
void readFrames(MBRE_Obj* o, std::int16_t* to, std::uint32_t dataPos, int frame, int n) {
  // The product is formed in 64 bits so that a large stride cannot wrap round to a valid-looking
  // position before the range test below.
  const std::uint64_t at = dataPos + static_cast<std::uint64_t>(frame - 1) * o->frameStride;
  bool ok = at <= 0x7FFFFFFF && BB_dbSeekSet(o->db, static_cast<std::int32_t>(at)) == 0;
  if (ok && o->coding == 1) {
    ok = BB_dbReadMultiU16(o->db, reinterpret_cast<std::uint16_t*>(to), n) == 0;
  } else if (ok) {
    // A-law bytes land in the buffer's upper half and expand downwards in place.
    auto* bytes = reinterpret_cast<std::uint8_t*>(to) + n;
    ok = BB_dbReadMultiU8(o->db, bytes, n) == 0;
    if (ok) {
      // The loop must run upwards. With n = 4 the bytes sit at offsets 4 to 7: sample 0 reads byte
      // 4 and writes bytes 0 and 1, and sample 3 reads byte 7 before overwriting bytes 6 and 7.
      // Downwards, sample 3 would destroy byte 6 before sample 2 had read it.
      for (int i = 0; i < n; ++i) to[i] = o->alaw[bytes[i]];
    }
  }
  // A frame beyond the end of a damaged database is heard as silence rather than stopping the voice.
  if (!ok) std::fill(to, to + n, std::int16_t{0});
}

// Looks a value up in the memory copy if there is one, otherwise seeks to row index and 16-bit
// element within of the stream. The memory path ignores within. The stream path moves the read
// position, so callers must have finished any sequential read first.
std::int16_t tableValue(MBRE_Obj* o, const std::int16_t* inMemory, std::uint32_t offset, std::uint32_t stride,
                        std::uint32_t index, int within) {
  if (inMemory) return inMemory[index];
  const std::uint64_t at = offset + static_cast<std::uint64_t>(index) * stride + 2u * within;
  if (at > 0x7FFFFFFF || BB_dbSeekSet(o->db, static_cast<std::int32_t>(at)) != 0) return 0;
  return static_cast<std::int16_t>(BB_dbReadU16(o->db));
}

// One coded frame at codedPos into out (L samples).
void decodeFrame(MBRE_Obj* o, std::int16_t* out) {
  MBRE_Coded& c = o->coded;
  const int M = c.L / c.D;
  std::uint16_t header = 0;
  if (BB_dbSeekSet(o->db, static_cast<std::int32_t>(o->codedPos & 0x7FFFFFFF)) == 0) header = BB_dbReadU16(o->db);
  // The header packs three fields: the low byte selects the filter, the next four bits the decay
  // and the top four the number of codebook stages. 0x2305, for example, means 2 stages, decay 3
  // and filter 5.
  const int filter = header & 0xFF, decayIndex = (header >> 8) & 0x0F, stages = header >> 12;
  // All codewords are fetched now, while the stream still stands just behind the header; the table
  // lookups below may seek elsewhere.
  if (BB_dbReadMultiU16(o->db, c.codewords, stages * M) != 0) std::fill(c.codewords, c.codewords + stages * M, 0);
  // Frames vary in length, so the next one is found only by adding up this one: 2 stages of 8
  // codewords take 2 + 32 = 34 bytes. This is why decoding has to run in order from the diphone's
  // start.
  o->codedPos += 2 + 2u * stages * M;

  // The residual carries over from frame to frame, scaled by the decay. An index already found to
  // give 0 is remembered, which saves the table lookup and the multiplications.
  if (decayIndex == o->lastZeroDecay) {
    std::fill(c.residual, c.residual + c.L, 0);
  } else {
    const std::int32_t decay =
        decayIndex < c.decayLen ? tableValue(o, c.decay, c.decayOff, c.decayStride, decayIndex, 0) : 0;
    if (decay == 0) o->lastZeroDecay = decayIndex;
    // The decay has 13 fraction bits: 8192 keeps the old residual whole and 4096 halves it.
    for (int i = 0; i < c.L; ++i)
      c.residual[i] = static_cast<std::int32_t>((static_cast<std::int64_t>(decay) * c.residual[i]) >> 13);
  }
  // Each stage adds one scaled codebook vector to each of the M subvectors of D samples, so later
  // stages refine the sum of the earlier ones.
  for (int s = 0; s < stages; ++s) {
    for (int v = 0; v < M; ++v) {
      const std::uint16_t cw = c.codewords[s * M + v];
      const std::uint32_t g = static_cast<std::uint32_t>(cw) >> c.gainShift;
      const std::int32_t gain =
          g < c.gainLen ? static_cast<std::uint16_t>(tableValue(o, c.gain, c.gainOff, c.gainStride, g, 0)) : 0;
      // The mask takes the index from the low bits, which reaches the whole codebook only if its
      // size is a power of two. The gain index comes from the bits above gainShift.
      const std::uint32_t vi = cw & (c.codebookSize - 1u);
      const std::int16_t* vec = c.codebook ? c.codebook + vi * c.D : c.vector;
      if (!c.codebook) {
        for (int j = 0; j < c.D; ++j) c.vector[j] = tableValue(o, nullptr, c.codebookOff, c.codebookStride, vi, j);
      }
      for (int j = 0; j < c.D; ++j) c.residual[v * c.D + j] += (gain * vec[j]) >> 9;
    }
  }
  // Both coefficients stay 0 for a filter index beyond the table, and the output is then just the
  // clamped residual.
  std::int32_t a1 = 0, a2 = 0;
  if (filter < c.filterLen) {
    if (c.filter) {
      a1 = c.filter[2 * filter];
      a2 = c.filter[2 * filter + 1];
    } else {
      a1 = tableValue(o, nullptr, c.filterOff, c.filterStride, filter, 0);
      a2 = tableValue(o, nullptr, c.filterOff, c.filterStride, filter, 1);
    }
  }
  for (int i = 0; i < c.L; ++i) {
    // Two-pole recursive filter. The stored history is the output times about 13107.2, so after
    // both divisions a coefficient of 10240 stands for roughly 1.0.
    const std::int64_t fb =
        ((static_cast<std::int64_t>(a1) * o->Y1 + static_cast<std::int64_t>(a2) * o->Y2) / 65536) >> 11;
    const std::int16_t y = clamp16(c.residual[i] - fb);
    out[i] = y;
    o->Y2 = o->Y1;
    // The second term supplies the missing 0.2 of the factor: y = 1000 gives 13107000 + 199 =
    // 13107199. The clamped sample is what feeds back, so the product stays within 32 bits.
    o->Y1 = y * 13107 + ((y * 13107) >> 16);
  }
}

}  // namespace

// Puts the decoder back to frame 1 of the diphone at dataPos, so dataPos must be set before the
// call. Clearing bufCount also discards the decoded frames, whose numbers would otherwise be taken
// for frames of the new diphone.
void MBRE_clearCodedState(MBRE_Obj* o) {
  if (o->coded.residual) std::fill(o->coded.residual, o->coded.residual + o->coded.L, 0);
  o->Y1 = o->Y2 = 0;
  o->codedPos = o->dataPos;
  o->codedNext = 1;
  o->bufCount = 0;
  o->bufFirst = 0;
}

// Interpolates the pitch linearly between the two points around position and turns it into a
// period in samples. The contour starts at time 0 with prevEndFreq, which also holds throughout if
// the slot has no points. Beyond the last point the slope of the last segment carries on. Each
// call updates lastFreq, the fallback for later calls.
std::uint16_t GetPitchPeriod(MBRE_Obj* o, std::int32_t prevEndFreq, const MBRE_Slot* slot, std::int32_t position) {
  const std::int64_t R = o->rate, T = slot->duration;
  std::int64_t t0 = 0, f0 = prevEndFreq, t1 = 0, f1 = prevEndFreq;
  for (int i = 0; i < slot->pitchCount; ++i) {
    // Durations are in milliseconds and point positions in percent, hence 100000. At 16000 Hz, 100
    // ms and 50 % give sample 800; sliding from 100 to 120 Hz, position 400 then gets 110 Hz and a
    // period of 145 at a pitchFactor of 100.
    t1 = T * slot->pitch[i].position * R / 100000;
    f1 = slot->pitch[i].value;
    if (t1 >= position || i == slot->pitchCount - 1) break;
    t0 = t1;
    f0 = f1;
  }
  std::int64_t f = f1;
  if (t0 != t1 && f0 != f1) f = f0 + (position - t0) * (f1 - f0) / (t1 - t0);
  // A point of 0 Hz (or a slide through it) keeps the last frequency rather than dividing by 0.
  if (f <= 0) f = o->lastFreq > 0 ? o->lastFreq : o->defaultPitch > 0 ? o->defaultPitch : 100;
  o->lastFreq = static_cast<std::int32_t>(f);
  const std::int64_t period = (R / f) * o->pitchFactor / 100;
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(period, 1, 0xFFFF));
}

// Fills one stretch of time from the previous diphone's frames right of its boundary and the
// current one's left of its boundary, with a change entry between them. Gives 1 when done, 0 if
// this slot was matched before, and -2 when the ring is full.
int MatchProsody(MBRE_Obj* o) {
  if (o->matched) return 0;
  MBRE_Slot* cur = &o->slots[o->slot];
  MBRE_Slot* prev = &o->slots[o->slot ^ 1];
  const std::int32_t N = o->N;
  cur->target = static_cast<std::int32_t>(static_cast<std::int64_t>(cur->duration) * o->rate / 1000);
  // P is the time to fill, counted from the instant of the last queued entry; carry is what the
  // previous call left over or overshot.
  const std::int32_t P = prev->target + o->carry;

  std::int64_t span =
      static_cast<std::int64_t>(cur->diphone.boundary) + prev->diphone.frames * N - prev->diphone.boundary;
  if (P > 0 && span <= 0) {
    // A corrupt record: the diphone is taken as missing.
    init_common_Database(o, cur, o->silence, o->silence, o->db);
    span = static_cast<std::int64_t>(cur->diphone.boundary) + prev->diphone.frames * N - prev->diphone.boundary;
  }
  const int last = prevIdx(o->writeIdx);
  // v is the instant of the next synthesis frame. The first one falls one period after the last
  // entry already queued.
  std::int32_t v = o->ring[last].period;
  int queued = 0;
  const bool walk = P > 0 && span > 0;
  // t is the output time that one stored frame stands for. With N = 100, P = 1200 and span = 800
  // it is 150, so at a period of 100 about three entries are queued for every two frames; a small
  // t skips frames instead.
  const std::int64_t t = walk ? static_cast<std::int64_t>(N) * P / span : 0;
  std::int64_t sum = 0;

  auto full = [o]() {
    o->carry = 0;
    return -2;
  };
  auto walkFrames = [&](const MBRE_Slot* s, int from, int to, bool second) -> bool {
    int prevMark = -1, repeatedFrame = -1, repeats = 0;
    for (int fr = from; fr <= to; ++fr) {
      const std::uint8_t mark = readMark(o, s, fr) & 0x03;
      const bool voiced = mark & MBRE_K_VOICED;
      // Time advances for skipped companion frames too, since span counts them; otherwise the
      // stretch would come out short.
      sum += t;
      // The stored frame after an unvoiced run is that run's second period, not a frame of its own.
      const bool companion = prevMark >= 0 && !(prevMark & MBRE_K_VOICED) && voiced;
      prevMark = mark;
      if (companion) continue;
      // A frame is queued once for each instant its time has reached, which may be never or
      // several times. Right of the change, instants more than N beyond P are left to the next
      // call.
      while (sum >= v && (!second || P + N >= v)) {
        MBRE_Entry e{};
        e.frame = static_cast<std::uint8_t>(fr);
        e.kind = mark;
        if (voiced) {
          // Both walks take the pitch from prev, because its duration and contour cover the whole
          // stretch across the change.
          e.period = GetPitchPeriod(o, o->prevEndFreq, prev, v);
        } else {
          e.period = static_cast<std::uint16_t>(N);
          repeats = fr == repeatedFrame ? repeats + 1 : 0;
          repeatedFrame = fr;
          // A frame queued three times plays forwards, backwards, forwards. Identical copies of
          // noise in a row would be heard as a tone.
          if (repeats % 2 == 1) e.kind |= MBRE_K_REVERSED;
        }
        if (!push(o, e)) return false;
        v += e.period;
        ++queued;
      }
    }
    return true;
  };

  // Limits how many entries on each side take part in smoothing, by the length of the stretch:
  // with N = 100, P = 500 allows 3, and from P = 1000 on it is 6.
  const int k = std::min(6, (P > 0 ? P : 0) / (2 * N) + 1);
  if (walk && !walkFrames(prev, prev->diphone.boundary / N + 1, prev->diphone.frames, false)) return full();

  // Left of the boundary: the last voiced run fades towards the correction.
  if (walk && o->smoothing && queued > 0) {
    int idx[6], n = 0;
    bool took3 = false;
    // Collects backwards from the newest entry. Entries that already carry smoothing bits, and
    // change entries, fail the exact comparison and end the run.
    for (int i = prevIdx(o->writeIdx); n < k && i != o->readIdx; i = prevIdx(i)) {
      const std::uint8_t kind = o->ring[i].kind;
      if (kind == 3 && !took3) {
        took3 = true;
      } else if (kind != MBRE_K_VOICED) {
        break;
      }
      idx[n++] = i;
    }
    for (int j = 0; j < n; ++j) {
      MBRE_Entry& e = o->ring[idx[n - 1 - j]];
      // n entries, weights 0 .. (n - 1) / n: the far one takes none of the correction.
      e.weight = static_cast<std::uint16_t>(j * 32768 / n);
      e.kind |= j == n - 1 ? (MBRE_K_LEFT | MBRE_K_LEFT_LAST) : MBRE_K_LEFT;
    }
  }
  // The change is queued even when nothing else is, so the next frames come from this diphone.
  MBRE_Entry change{};
  change.dataPos = cur->diphone.dataPos;
  change.kind = MBRE_K_CHANGE;
  // The change takes over the period before it, because OverLapAdd reads the distance to the
  // following frame from whichever entry precedes that frame.
  change.period = o->ring[prevIdx(o->writeIdx)].period;
  if (!push(o, change)) return full();
  ++queued;
  const int firstRight = o->writeIdx;
  const int beforeRight = queued;
  if (walk && !walkFrames(cur, 1, cur->diphone.boundary / N, true)) return full();

  // Right of the boundary: the first voiced run fades out of the correction.
  if (walk && o->smoothing && queued > beforeRight) {
    int idx[6], l = 0;
    bool took3 = false;
    for (int i = firstRight; l < k && i != o->writeIdx; i = nextIdx(i)) {
      const std::uint8_t kind = o->ring[i].kind;
      if (kind == 3 && !took3) {
        took3 = true;
      } else if (kind != MBRE_K_VOICED) {
        break;
      }
      idx[l++] = i;
    }
    for (int j = 0; j < l; ++j) {
      MBRE_Entry& e = o->ring[idx[j]];
      // Mirror image of the left side: four entries get 24576, 16384, 8192 and 0.
      e.weight = static_cast<std::uint16_t>((l - 1 - j) * 32768 / l);
      e.kind |= j == 0 ? (MBRE_K_RIGHT | MBRE_K_RIGHT_FIRST) : MBRE_K_RIGHT;
    }
    // Entries weighted here cannot join the next call's left run, so all but one stop counting
    // towards the number held back below.
    if (l > 0) queued -= l - 1;
  }

  // v less the last period is the instant of the last entry, so this is the distance from there to
  // the end of the stretch. It is negative if that entry lies beyond P. Without a walk the whole
  // of P moves on to the next call.
  o->carry = walk ? P + o->ring[prevIdx(o->writeIdx)].period - v : P;
  // Up to six of the newest entries are withheld from OverLapAdd, since the next call may still
  // give them left weights.
  o->readyIdx = (o->writeIdx + MBRE_RING - std::min(queued, 6)) % MBRE_RING;
  // Only updated now, as both walks interpolate from the old value.
  o->prevEndFreq = prev->pitchCount ? prev->pitch[prev->pitchCount - 1].value : o->prevEndFreq;
  o->slot ^= 1;
  o->matched = true;
  return 1;
}

// Voiced entries need one frame of N samples, unvoiced ones two in a row. The buffer is reused
// when it already starts with frame f.
void loadSamples(MBRE_Obj* o, std::int16_t* buffer, const MBRE_Entry* e, std::uint32_t dataPos) {
  const int N = o->N, f = e->frame;
  if (e->kind & MBRE_K_VOICED) {
    if (o->bufCount > 0 && o->bufFirst == f) return;
    readFrames(o, buffer, dataPos, f, N);
    o->bufFirst = f;
    o->bufCount = 1;
    return;
  }
  if (o->bufCount == 2 && o->bufFirst == f) return;
  if (o->bufCount == 2 && o->bufFirst + 1 == f) {
    // The second frame held is the first one wanted, so it moves down and only frame f + 1 is
    // read.
    std::memmove(buffer, buffer + N, sizeof(std::int16_t) * N);
    readFrames(o, buffer + N, dataPos, f + 1, N);
  } else {
    readFrames(o, buffer, dataPos, f, 2 * N);
  }
  o->bufFirst = f;
  o->bufCount = 2;
}

// Makes sure the frames of e are decoded and gives their offset in buffer plus 1, which leaves 0
// free for failure. With N = 100, frame 5 in a buffer starting at frame 3 gives 201.
int make_samples(MBRE_Obj* o, std::int16_t* buffer, const MBRE_Entry* e) {
  const int N = o->N, f = e->frame;
  const int need = (e->kind & MBRE_K_VOICED) ? 1 : 2;
  if (o->bufCount == 0 || f < o->bufFirst) {
    // Behind the decoder: decode the diphone again from its start.
    MBRE_clearCodedState(o);
  }
  for (int guard = 0; o->codedNext <= f + need - 1 && guard < 512; ++guard) {
    // The buffer is a sliding window of seven frames: the oldest drops out, so going back beyond
    // it costs a fresh decode from frame 1.
    if (o->bufCount == 7) {
      std::memmove(buffer, buffer + N, sizeof(std::int16_t) * 6 * N);
      --o->bufCount;
      ++o->bufFirst;
    }
    if (o->bufCount == 0) o->bufFirst = o->codedNext;
    decodeFrame(o, buffer + o->bufCount * N);
    ++o->bufCount;
    ++o->codedNext;
  }
  if (f < o->bufFirst || f + need - 1 >= o->bufFirst + o->bufCount) return 0;
  return 1 + (f - o->bufFirst) * N;
}

// Looks ahead from a left entry to the next change and stores the difference between the last
// frame before it and the first one after it. If either side is unsuitable the correction is
// zeroed and the state set to 255, still with result 1; -1 means the look-ahead itself failed.
int ComputeSmooth(MBRE_Obj* o, int index) {
  const int N = o->N;
  int lastLeft = index, change = -1;
  for (int i = index; i != o->writeIdx; i = nextIdx(i)) {
    if (o->ring[i].kind == MBRE_K_CHANGE) {
      change = i;
      break;
    }
    lastLeft = i;
  }
  const int after = change >= 0 ? nextIdx(change) : -1;
  if (change < 0 || after == o->writeIdx || !(o->ring[after].kind & MBRE_K_RIGHT_FIRST) ||
      !(o->ring[lastLeft].kind & MBRE_K_VOICED)) {
    std::fill(o->correction, o->correction + N, std::int16_t{0});
    o->smoothState = 255;
    return 1;
  }
  // The window array serves as scratch space here. This works only because OverLapAdd reloads the
  // window after fetching its samples.
  auto* right = reinterpret_cast<std::int16_t*>(o->window);
  if (o->coding != 2) {
    readFrames(o, o->correction, o->dataPos, o->ring[lastLeft].frame, N);
    readFrames(o, right, o->ring[change].dataPos, o->ring[after].frame, N);
  } else {
    // Seven frames fit in the buffer, so with a distance of 6 the frame at index is still there
    // after decoding ahead to the last one.
    if (o->ring[lastLeft].frame - o->ring[index].frame > 6) return -1;
    const int at = make_samples(o, o->samples, &o->ring[lastLeft]);
    if (at <= 0) return -1;
    std::copy(o->samples + at - 1, o->samples + at - 1 + N, o->correction);
    // The right frame is decoded on its own, from the next diphone's start, and the decoder put back.
    std::int32_t saved[256];
    MBRE_Coded& c = o->coded;
    std::copy(c.residual, c.residual + c.L, saved);
    const std::uint32_t pos = o->codedPos;
    const std::int32_t y1 = o->Y1, y2 = o->Y2, lz = o->lastZeroDecay;
    std::fill(c.residual, c.residual + c.L, 0);
    o->Y1 = o->Y2 = 0;
    o->codedPos = o->ring[change].dataPos;
    // Every frame overwrites the one before; the earlier ones are decoded only to bring the filter
    // and residual to the right state.
    for (int fr = 1; fr <= o->ring[after].frame; ++fr) decodeFrame(o, right);
    std::copy(saved, saved + c.L, c.residual);
    o->codedPos = pos;
    o->Y1 = y1;
    o->Y2 = y2;
    o->lastZeroDecay = lz;
  }
  // Left 1000 and right 600 store 400. A weight of 24576 makes that 150, so the left sample
  // becomes 850 and the right one 750.
  for (int i = 0; i < N; ++i) o->correction[i] = clamp16(static_cast<std::int32_t>(o->correction[i]) - right[i]);
  o->smoothState = 1;
  return 1;
}

// Points *out at the samples for e and keeps smoothState in step: 1 means the correction is ready
// for the left side, 2 that the change has been passed, 255 that this boundary is not smoothed.
// After a failure the next left entry tries again with a shorter look-ahead.
int get_samples2(MBRE_Obj* o, const MBRE_Entry* e, int index, std::int16_t** out) {
  if (!(e->kind & MBRE_K_SMOOTH)) {
    o->smoothState = 0;
  } else if (o->smoothing && o->smoothState != 1 && (e->kind & (MBRE_K_LEFT | MBRE_K_LEFT_LAST))) {
    // A look-ahead that cannot be served leaves this boundary unsmoothed.
    if (ComputeSmooth(o, index) <= 0) o->smoothState = 255;
  }
  if (o->coding == 2) {
    const int at = make_samples(o, o->samples, e);
    if (at <= 0) return 0;
    *out = o->samples + at - 1;
  } else {
    loadSamples(o, o->samples, e, o->dataPos);
    *out = o->samples;
  }
  return 1;
}

// Moves one entry forward: emits the finished samples up to the new frame's instant, then adds
// that frame to the accumulator. Gives 0 when nothing is ready, otherwise 1; a change entry also
// gives 1, but with producedFlag false and no samples.
int OverLapAdd(MBRE_Obj* o) {
  const int next = nextIdx(o->readIdx);
  if (next == o->readyIdx || o->readIdx == o->readyIdx) return 0;
  const int N = o->N, N2 = 2 * N;
  const MBRE_Entry cur = o->ring[o->readIdx];
  MBRE_Entry e = o->ring[next];
  o->producedFlag = false;
  o->readIdx = next;

  if (e.kind == MBRE_K_CHANGE) {
    // dataPos comes first, because MBRE_clearCodedState restarts the decoder from it.
    o->dataPos = e.dataPos;
    o->bufCount = 0;
    if (o->coding == 2) MBRE_clearCodedState(o);
    if (o->smoothState == 1) o->smoothState = 2;
    return 1;
  }

  std::int16_t* x = nullptr;
  if (get_samples2(o, &e, next, &x) <= 0 || !x) {
    std::fill(o->samples, o->samples + N2, std::int16_t{0});
    x = o->samples;
  }

  // Output the period before this frame's instant.
  std::int32_t d = cur.period, gap = 0;
  // The accumulator holds only 2N samples. With N = 100 a period of 250 emits 200 and reports the
  // other 50 as gap.
  if (d > N2) {
    gap = d - N2;
    d = N2;
  }
  if (o->outPos) {
    for (int i = 0; i < d; ++i) o->outPos[i] = static_cast<std::int16_t>(o->acc[i]);
  }
  // The unsent tail becomes the start of the accumulator, whose cell 0 is now the point where the
  // new frame begins.
  std::memmove(o->acc, o->acc + d, sizeof(std::uint16_t) * (N2 - d));
  std::fill(o->acc + N2 - d, o->acc + N2, std::uint16_t{0});
  o->produced = d;
  o->gap = gap;
  o->nextPeriod = e.period;
  o->producedFlag = true;

  // A period shorter than N overlaps more frames; the window shrinks in proportion.
  std::uint32_t scale = 0xFFFF;
  if (e.period < N) {
    // A fraction of 65536: period 80 with N = 100 gives 52428, about 0.8.
    scale = (static_cast<std::uint32_t>(e.period) << 16) / N;
  } else if (cur.period < N) {
    scale = (static_cast<std::uint32_t>(cur.period) << 16) / N;
  }
  std::uint16_t* w = o->window;
  if (o->stored) {
    for (int i = 0; i <= N; ++i) w[i] = o->stored[i];
  } else {
    BB_dbSeekSet(o->db, static_cast<std::int32_t>(o->windowOff & 0x7FFFFFFF));
    if (BB_dbReadMultiU16(o->db, w, N + 1) != 0) std::fill(w, w + N + 1, std::uint16_t{0});
  }
  // Only the rising half and the peak are stored, N + 1 values; the falling half is their mirror
  // image. The scaling below works in place, so the window has to be loaded afresh for each frame.
  for (int i = 1; i < N; ++i) w[N2 - i] = w[i];
  for (int i = 0; i < N2; ++i) w[i] = static_cast<std::uint16_t>((static_cast<std::uint32_t>(w[i]) * scale) >> 16);

  auto add = [o](int cell, std::uint32_t weight, std::int32_t sample) {
    const auto v = static_cast<std::int32_t>((static_cast<std::int64_t>(weight) * sample) >> 16);
    // Sums are kept modulo 65536 and read back as signed 16-bit values on output.
    o->acc[cell] = static_cast<std::uint16_t>(o->acc[cell] + static_cast<std::uint16_t>(v));
  };
  if (e.kind & MBRE_K_VOICED) {
    const bool left = e.kind & (MBRE_K_LEFT | MBRE_K_LEFT_LAST);
    // The left side subtracts its share and the right side adds it, each only in its own state, so
    // a boundary whose correction failed is left alone on both sides.
    const bool apply = (e.kind & MBRE_K_SMOOTH) && ((left && o->smoothState == 1) || (!left && o->smoothState == 2));
    for (int l = 0; l < N; ++l) {
      std::int32_t s = x[l];
      if (apply) {
        const std::int32_t g = left ? -static_cast<std::int32_t>(e.weight) : e.weight;
        s = clamp16(s + ((static_cast<std::int32_t>(o->correction[l]) * g) >> 16));
      }
      add(l, w[l], s);
      // A voiced frame is a single period of N samples, used again for the second half of the
      // window; w[N - l] equals w[N + l] by symmetry.
      add(N + l, w[N - l], s);
    }
  } else if (e.kind & MBRE_K_REVERSED) {
    // Samples and window are both read from the end, so the whole windowed frame is turned round
    // in time.
    for (int l = 0; l < N2; ++l) add(l, w[N2 - 1 - l], x[N2 - 1 - l]);
  } else {
    for (int l = 0; l < N2; ++l) add(l, w[l], x[l]);
  }
  return 1;
}

}  // namespace speech
