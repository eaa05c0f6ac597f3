/*
 * Loads a table of stored pitch contours and turns it into pitch targets for one chunk.
 * CreatRomF0Base checks the header, works out the table positions and scans the pool once; the
 * tables stay in the stream and are read entry by entry during selection. GenereF0Ex cuts the
 * syllables into groups, picks an entry for each by comparing six numbers, then scales its points
 * into the voice's range and appends them as targets. The memory array in the model carries the
 * last chosen contour from group to group and is reset at the start of each call, so the model is
 * written to during synthesis.
 */
#include "nlp/nlpe/Pitch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nlp/ResourceRead.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

using resource::readU32;

// Caps both the entry count and the pool size, so the 32-bit sums of table positions in
// CreatRomF0Base stay near 19 million at most and cannot wrap.
constexpr std::uint32_t kMaxEntries = 1u << 20;

// The seek takes a signed offset, so a position above 0x7FFFFFFF is refused before the cast could
// turn it negative.
bool at(BB_DbHndlTag* s, std::uint32_t pos) {
  return pos <= 0x7FFFFFFF && BB_dbSeekSet(s, static_cast<std::int32_t>(pos)) == 0;
}

// On failure *v keeps its old value, which is why callers that ignore the result set it to 0
// first.
bool u16At(BB_DbHndlTag* s, std::uint32_t pos, std::uint16_t* v) {
  std::uint8_t b[2];
  if (!at(s, pos) || BB_dbReadMultiU8(s, b, 2) != 0) return false;
  std::memcpy(v, b, 2);
  if (s->swap) BB_swab2(v);
  return true;
}

bool u32At(BB_DbHndlTag* s, std::uint32_t pos, std::uint32_t* v) { return at(s, pos) && readU32(s, v); }

bool u8At(BB_DbHndlTag* s, std::uint32_t pos, std::uint8_t* v) { return at(s, pos) && BB_dbReadMultiU8(s, v, 1) == 0; }

// A limit of 0xFFFFFFFF means no known size, so the end is found by seeking. A failure gives 0,
// which no table layout fits, and the model is then refused. The moved position does not matter
// because the At readers seek before they read.
std::uint32_t sizeOf(BB_DbHndlTag* s) {
  if (s->limit != 0xFFFFFFFF) return s->limit;
  std::uint32_t end = 0;
  if (BB_dbSeekEnd(s, 0) != 0 || BB_dbTell(s, &end) != 0) return 0;
  return end;
}

// What the selection compares, in its order of preference.
struct Description {
  int boundary, kind, accent, syllables, context, unaccented;
};

bool unaccented(const NLPE_Syllable* y) { return y->tone == 2 || y->tone == 3; }

}  // namespace

RomF0Base* CreatRomF0Base(X_FIFO* arena, BB_DbHndlTag* s) {
  if (!arena || !s) return nullptr;
  const std::uint32_t size = sizeOf(s);
  std::uint32_t magic = 0, n = 0, e = 0;
  std::uint16_t h[6] = {};
  if (!u32At(s, 0, &magic) || magic != F0_MAGIC || !u32At(s, 4, &n) || n > kMaxEntries) return nullptr;
  for (int i = 0; i < 6; ++i) {
    if (!u16At(s, 8 + 2u * i, &h[i])) return nullptr;
  }
  if (!u32At(s, 20, &e) || e > kMaxEntries) return nullptr;
  // The six words are the point count, default base, inner step, first step, default low and
  // default high. A default base of 0 is refused as well as a bad point count.
  const std::uint16_t P = h[0];
  if (P == 0 || P > F0_MAX_POINTS || h[1] == 0) return nullptr;
  auto* f = static_cast<RomF0Base*>(X_FIFO_malloc(arena, sizeof(RomF0Base)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  f->entries = n;
  f->points = P;
  f->poolSize = e;
  f->defaultBase = static_cast<std::int16_t>(h[1]);
  f->innerStep = static_cast<std::int16_t>(h[2]);
  f->firstStep = static_cast<std::int16_t>(h[3]);
  f->defaultLow = static_cast<std::int16_t>(h[4]);
  f->defaultHigh = static_cast<std::int16_t>(h[5]);
  // The tables follow the 24-byte header without gaps, so each position is the previous one plus
  // that table's size. With n = 10 and e = 100, pool is 64 and unused is 264.
  f->starts = 24;
  f->pool = f->starts + 4 * n;
  f->unused = f->pool + 2 * e;
  f->context = f->unused + 2 * n;
  f->syllables = f->context + 2 * n;
  f->unaccented = f->syllables + 2 * n;
  f->boundary = f->unaccented + 2 * n;
  f->memoryInit = f->boundary + 2 * n;
  f->kind = f->memoryInit + 2;
  f->accent = f->kind + n;
  if (f->accent + n > size) {
    X_FIFO_free(arena, f);
    return nullptr;
  }
  // Every entry's points lie in the pool.
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t start = 0;
    std::uint16_t syllables = 0;
    // The sum is taken in 64 bits because start is still unchecked and could wrap a 32-bit sum
    // back below e.
    if (!u32At(s, f->starts + 4 * i, &start) || !u16At(s, f->syllables + 2 * i, &syllables) ||
        static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(syllables) * P > e) {
      X_FIFO_free(arena, f);
      return nullptr;
    }
  }
  // Reading the whole pool here proves it readable and finds the extremes that scale the contours.
  // Both begin at 0 from the memset, so a pool with no negative value leaves smallest at 0.
  for (std::uint32_t i = 0; i < e; ++i) {
    std::uint16_t v = 0;
    if (!u16At(s, f->pool + 2 * i, &v)) {
      X_FIFO_free(arena, f);
      return nullptr;
    }
    f->largest = std::max(f->largest, static_cast<std::int16_t>(v));
    f->smallest = std::min(f->smallest, static_cast<std::int16_t>(v));
  }
  return f;
}

void DestroyRomF0Base(X_FIFO* arena, RomF0Base* f) {
  if (f) X_FIFO_free(arena, f);
}

int GenereF0Ex(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !c->prosody || !c->prosody->f0 || !c->f0) return 1;
  RomF0Base* f = c->prosody->f0;
  BB_DbHndlTag* st = c->f0;
  const NLPE_Prosody* pr = c->prosody;
  const int P = f->points;
  std::uint16_t init = 0;
  u16At(st, f->memoryInit, &init);
  std::fill(f->memory, f->memory + P, static_cast<std::int16_t>(init));

  // Start time of every phoneme.
  std::vector<std::pair<const NLPE_Phoneme*, std::int32_t>> times;
  // A negative duration counts as 0, so start times never run backwards.
  std::int32_t clock = 0;
  for (const NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    times.push_back({p, clock});
    clock += std::max<std::int16_t>(p->duration, 0);
  }
  auto startOf = [&](const NLPE_Phoneme* p) {
    for (const auto& [q, t] : times) {
      if (q == p) return t;
    }
    return 0;
  };
  // New targets go after those already in the layer.
  NLPE_PitchTarget* last = s->pitchHeader;
  while (last->next) last = last->next;
  bool havePrevious = false;
  std::int32_t previousTime = -1, previousPitch = 0;
  int groupIndex = 0;

  // A group is one syllable of any tone, the unaccented ones after it and the next syllable that
  // is not unaccented. Tones 1, 2, 3, 11, 12 give the groups 1-2-3-11 and 12.
  for (NLPE_Syllable* y = s->syllableHeader->next; y;) {
    std::vector<NLPE_Syllable*> group{y};
    NLPE_Syllable* z = y->next;
    while (z && unaccented(z)) {
      group.push_back(z);
      z = z->next;
    }
    if (z) {
      group.push_back(z);
      z = z->next;
    }
    const NLPE_Syllable* end = group.back();
    const NLPE_Syllable* beforeEnd = group.size() >= 2 ? group[group.size() - 2] : nullptr;
    Description want{};
    // The boundary is read from the syllable before the group's last, so a group of one syllable
    // has boundary 0.
    want.boundary = beforeEnd && beforeEnd->tone == 15 ? 2 : beforeEnd && beforeEnd->tone == 14 ? 1 : 0;
    want.kind = z ? 0 : 1;  // the chunk's last group
    // Tones 10 to 13 count as the single accent 1; other tones are compared by their own number.
    want.accent = end->tone >= 10 && end->tone <= 13 ? 1 : end->tone;
    want.syllables = static_cast<int>(group.size());
    want.context = groupIndex == 0 ? 0 : 1;
    want.unaccented = static_cast<int>(std::count_if(group.begin(), group.end(), unaccented));

    // The entry: the smallest differences in order, then the contour closest to the last one.
    std::int64_t best = -1;
    long bestKey[6] = {};
    long bestDistance = 0;
    for (std::uint32_t i = 0; i < f->entries; ++i) {
      std::uint16_t ctx = 0, syl = 0, una = 0, bnd = 0;
      std::uint8_t kind = 0, accent = 0;
      std::uint32_t start = 0;
      if (!u16At(st, f->context + 2 * i, &ctx) || !u16At(st, f->syllables + 2 * i, &syl) ||
          !u16At(st, f->unaccented + 2 * i, &una) || !u16At(st, f->boundary + 2 * i, &bnd) ||
          !u8At(st, f->kind + i, &kind) || !u8At(st, f->accent + i, &accent) || !u32At(st, f->starts + 4 * i, &start))
        continue;
      // An entry without syllables may start right at the pool's end, where there are no points to
      // read.
      if (syl == 0) continue;
      const long key[6] = {
          std::labs(static_cast<long>(bnd) - want.boundary),  std::labs(static_cast<long>(kind) - want.kind),
          std::labs(static_cast<long>(accent) - want.accent), std::labs(static_cast<long>(syl) - want.syllables),
          std::labs(static_cast<long>(ctx) - want.context),   std::labs(static_cast<long>(una) - want.unaccented)};
      // Only the first syllable of the entry is compared with memory, which likewise holds the
      // first syllable of the entry chosen before.
      long distance = 0;
      for (int k = 0; k < P; ++k) {
        std::uint16_t v = 0;
        u16At(st, f->pool + 2 * (start + static_cast<std::uint32_t>(k)), &v);
        distance += std::labs(static_cast<long>(static_cast<std::int16_t>(v)) - f->memory[k]);
      }
      // Earlier differences outweigh all later ones: 0,0,0,5,3,2 beats 0,0,1,0,0,0. The distance
      // decides only between equal keys, and on a full tie the entry found first stays.
      const bool better = best < 0 || std::lexicographical_compare(key, key + 6, bestKey, bestKey + 6) ||
                          (std::equal(key, key + 6, bestKey) && distance < bestDistance);
      if (better) {
        best = i;
        std::copy(key, key + 6, bestKey);
        bestDistance = distance;
      }
    }
    // The boundary must match exactly. Otherwise the group gets no targets and memory stays as it
    // was.
    if (best >= 0 && bestKey[0] == 0) {
      std::uint32_t start = 0;
      std::uint16_t syl = 0;
      u32At(st, f->starts + 4 * static_cast<std::uint32_t>(best), &start);
      u16At(st, f->syllables + 2 * static_cast<std::uint32_t>(best), &syl);
      for (std::size_t j = 0; j < group.size(); ++j) {
        // With 4 group syllables and 2 stored ones, j = 0..3 gives e = 0, 0, 1, 1. As j is below
        // the group size, e stays below syl and the points inside the range checked at load.
        NLPE_Syllable* g = group[j];
        // The entry's syllables stretched or compressed onto the group's by proportion.
        const std::uint32_t e = static_cast<std::uint32_t>(j * syl / group.size());
        // The syllable's vowel stretch: its phonemes of class below 5 from the first vowel on.
        const NLPE_Phoneme* p = g->firstPhoneme;
        const NLPE_Phoneme* first = nullptr;
        std::int32_t length = 0;
        for (int i = 0; p && i < g->phonemeCount; ++i, p = p->next) {
          if (p->cls >= 5) continue;
          if (!first) first = p;
          length += std::max<std::int16_t>(p->duration, 0);
        }
        // A syllable without such a phoneme gets no targets.
        if (!first) continue;
        const std::int32_t from = startOf(first);
        for (int k = 0; k < P; ++k) {
          std::uint16_t raw = 0;
          u16At(st, f->pool + 2 * (start + e * P + static_cast<std::uint32_t>(k)), &raw);
          const auto S = static_cast<std::int16_t>(raw);
          // A zero divisor is never used: a value of 0 (or a pool without that side) gives the base.
          std::int32_t pitch = pr->basePitch;
          // Positive values scale towards highPitch, negative ones towards lowPitch. With base
          // 100, high 150 and largest 200, S = 100 gives 125; with low 80 and smallest -100, S =
          // -50 gives 90.
          if (S > 0 && f->largest > 0) pitch = pr->basePitch + S * (pr->highPitch - pr->basePitch) / f->largest;
          if (S < 0 && f->smallest < 0) pitch = pr->basePitch - S * (pr->basePitch - pr->lowPitch) / f->smallest;
          if (havePrevious) {
            // The step from the previous target is limited by s30 into a syllable's first point
            // and by s31 between its inner points. The previous target may belong to an earlier
            // group.
            const std::int32_t limit = k == 0 ? pr->s30 : pr->s31;
            pitch = std::clamp(pitch, previousPitch - limit, previousPitch + limit);
          }
          // The range is applied after the step limit, so it wins when the two disagree.
          pitch = std::clamp<std::int32_t>(pitch, std::min(pr->lowPitch, pr->highPitch),
                                           std::max(pr->lowPitch, pr->highPitch));
          // Points sit at whole percentages of the stretch and never reach its end. With P = 3 and
          // length 90 the offsets are 0, 29 and 59.
          const std::int32_t time = from + length * (k * (100 / P)) / 100;
          // In a very short stretch several points round to the same time; only the first becomes
          // a target.
          if (time == previousTime) continue;
          NLPE_PitchTarget* t = Insert_NewPitchTarget(c->layerArena, s, last, time, pitch);
          if (!t) return -1;
          t->link = g;
          // The syllable keeps its earliest target, while every target links back to its syllable.
          if (!g->firstPitchTarget) g->firstPitchTarget = t;
          last = t;
          previousTime = time;
          previousPitch = pitch;
          havePrevious = true;
        }
      }
      // After a group whose last syllable has byte1 of 5, the next contour is compared with a flat
      // zero line instead of this one.
      if (end->byte1 == 5) {
        std::fill(f->memory, f->memory + P, static_cast<std::int16_t>(0));
      } else {
        for (int k = 0; k < P; ++k) {
          std::uint16_t v = 0;
          u16At(st, f->pool + 2 * (start + static_cast<std::uint32_t>(k)), &v);
          f->memory[k] = static_cast<std::int16_t>(v);
        }
      }
    }
    ++groupIndex;
    y = z;
  }
  return 1;
}

}  // namespace speech
