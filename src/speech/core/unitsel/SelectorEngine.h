#pragma once
// Unit selection: for a chunk of targets (the phonemes of a phrase with their prosody) choose one
// recorded unit each, minimising target costs (how well a unit fits its target) plus concatenation
// costs (how well two chosen units join), by a bounded sorted candidate list per target and a dynamic
// programming pass from the last target back to the first. Costs are unsigned; 1024 is one full mismatch.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/unitsel/SelectorData.h"

namespace speech {

// A target phoneme. Targets lie consecutively: the neighbours of targets[i] are i - 1 and i + 1.
struct UnitPhonological {
  std::uint16_t left = 0, right = 0;  // filled from the chosen unit
  std::uint16_t phoneme = 0;          // bits 0-6 code, 7-12 and 13-15 features; 0b101 in 13-15 a boundary
  std::uint16_t prosody = 0;          // bits 0-8 pitch, 9-13 tone, 14-15 syllable marks
  std::int32_t start = 0;             // filled: the unit's first sample
  std::int32_t unit = 0;              // filled; negative: the second database; preset non-zero forces it
  std::uint8_t code() const { return phoneme & 0x7F; }
  bool boundary() const { return (phoneme >> 13) == 5; }
};

// Syllable marks of a nucleus: the syllable's tone lives there.
inline constexpr std::uint8_t SEL_NUCLEUS_MARK = 2;

// Coefficient words.
enum SelectorWeight {
  kSelCandidates = 0,
  kSelDepth = 1,
  kSelPhonetic = 2,
  kSelTone = 5,
  kSelDeltaTone = 6,
  kSelMarks = 7,
  kSelFeature1 = 8,
  kSelFeature2 = 9,
  kSelSpectrum = 10,
  kSelEnergy = 11,
  kSelPitchJump = 12,
  kSelPitchSlope = 13,
  kSelDuration = 14,
};

// A unit of one of the two databases (second: negative numbers outside).
struct UnitRef {
  const SelectorDatabase* db = nullptr;
  std::uint32_t n = 0;
  bool second = false;
};

struct UnitAndCost {
  UnitRef unit;
  UnitAcoustic acoustic;
  std::int32_t next = -1;  // index of the chosen candidate of the next target
  std::uint32_t cost = 0;
};

class SelectorEngine {
 public:
  SelectorEngine(CatchErrors* errors, const SelectorDatabase* primary, const SelectorDatabase* secondary)
      : errors_(errors), primary_(primary), secondary_(secondary) {}

  static std::int64_t get_runtime_memory(std::int32_t targets, std::uint32_t flags);

  SelectorCoefficients& coefficients() { return coefficients_; }
  const SelectorCoefficients& coefficients() const { return coefficients_; }
  // The working memory get_runtime_memory gave (bytes per candidate: 12, or 108 with units in the file):
  // it bounds the candidates per target; 0 leaves them unbounded.
  void setMemory(std::int64_t bytes, std::int32_t perCandidate = 12) {
    memory_ = bytes;
    perCandidate_ = perCandidate;
  }
  // Rejects a candidate when it returns false: (unit, list length, phoneme, next phoneme).
  void setFilter(std::function<bool(std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t)> f) {
    filter_ = std::move(f);
  }

  // 0, or -10 (no list, no way through) / -1.
  int unit_selection(UnitPhonological* targets, std::int32_t count, const char* trace = nullptr);

  // Exposed for tests.
  int preSelection(std::vector<UnitAndCost>* out, const UnitPhonological* targets, std::int32_t i, std::int32_t count);
  std::uint32_t selectionCost(const UnitPhonological* targets, std::int32_t i, std::int32_t count, const UnitRef& u,
                              std::uint32_t bound) const;
  std::uint32_t concatenationCost(const UnitRef& a, const UnitRef& b, const PhonemeCosts* bRecord) const;
  std::uint32_t distanceSelectPhonetic(const UnitPhonological* targets, std::int32_t i, std::int32_t count,
                                       const UnitRef& u) const;
  std::uint32_t distanceSelectTone(const UnitPhonological* targets, std::int32_t i, std::int32_t count,
                                   const UnitRef& u) const;
  std::uint32_t distanceSelectDeltaTone(const UnitPhonological* targets, std::int32_t i, std::int32_t count,
                                        const UnitRef& u) const;
  // The pitch jump from the unit after a (aNext) to b.
  std::uint32_t distanceConcF0(const UnitAcoustic& aNext, const UnitAcoustic& b, const PhonemeCosts* bRecord) const;
  std::uint32_t distanceConcDuration(const UnitRef& a, const UnitRef& b, const PhonemeCosts* bRecord) const;
  std::int32_t candidatesPerTarget() const;

  // The usable unit at n + step in its database, false at the edge or an unusable record.
  static bool neighbour(const UnitRef& u, int step, UnitRef* out, UnitAcoustic* a);
  static std::uint8_t unitSyllTone(const UnitRef& u, int direction);
  static std::uint8_t get_prev_sylltone(const UnitRef& u) { return unitSyllTone(u, -1); }
  static std::uint8_t get_next_sylltone(const UnitRef& u) { return unitSyllTone(u, 1); }
  static std::uint8_t targetSyllTone(const UnitPhonological* targets, std::int32_t i, std::int32_t count,
                                     int direction);
  static std::uint32_t ramp(std::int64_t x, std::int32_t low, std::int32_t high, std::int64_t weight);

 private:
  void retrieve_best_path(std::int32_t first, UnitPhonological* targets, std::int32_t count);
  std::uint32_t toneCost(std::uint8_t unitTone, std::uint8_t targetTone) const;

  CatchErrors* errors_;
  const SelectorDatabase* primary_;
  const SelectorDatabase* secondary_;
  SelectorCoefficients coefficients_;
  std::int64_t memory_ = 0;
  std::int32_t perCandidate_ = 12;
  // Working lists kept from call to call: after the first chunk a selection allocates nothing.
  std::vector<std::uint32_t> units_;
  std::function<bool(std::uint32_t, std::uint32_t, std::uint8_t, std::uint8_t)> filter_;
  std::vector<std::vector<UnitAndCost>> lists_;
};

}  // namespace speech
