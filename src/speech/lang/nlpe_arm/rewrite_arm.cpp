// The Arabic rewrite over the voice's "PST" rules: like the generic rewrite, but a rule's stress byte
// must equal the accent level of the phoneme's syllable plus 2, and no word-boundary condition applies.
#include <cstdint>
#include <vector>

#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/ResourceRead.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"

namespace speech {

namespace {

// Positions in the rule table header's words (the layout the generic rewrite reads).
enum PstField {
  kStrideByte = 1,
  kStrideWord = 2,
  kStrideOffset = 3,
  kKeys = 4,
  kLeftOffsets = 6,
  kListBases = 10,
  kSyllableConds = 14,
  kReplacements = 18,
};

constexpr int kMaxList = 4096;

struct Table {
  BB_DbHndlTag* stream;
  bool seek(std::uint64_t position) const {
    return position <= 0x7FFFFFFF && BB_dbSeekSet(stream, static_cast<std::int32_t>(position)) == 0;
  }
  bool u8(std::uint64_t position, std::uint8_t* v) const {
    return seek(position) && BB_dbReadMultiU8(stream, v, 1) == 0;
  }
  bool u16(std::uint64_t position, std::uint16_t* v) const {
    return seek(position) && BB_dbReadMultiU16(stream, v, 1) == 0;
  }
  bool u32(std::uint64_t position, std::uint32_t* v) const { return seek(position) && resource::readU32(stream, v); }
};

struct RuleSet {
  const PostPhoRules* rules;
  int set;
  std::uint32_t count;
  std::uint32_t field(int f) const { return rules->tables[f]; }
};

bool inList(const Table& t, const RuleSet& r, std::uint32_t j, bool right, const NLPE_Phoneme* p) {
  const int which = 2 * r.set + (right ? 1 : 0);
  std::uint32_t offset = 0;
  if (!t.u32(static_cast<std::uint64_t>(r.field(kLeftOffsets + which)) +
                 static_cast<std::uint64_t>(j) * r.field(kStrideOffset),
             &offset))
    return false;
  const std::uint64_t list = static_cast<std::uint64_t>(r.field(kListBases + which)) + offset;
  const std::uint8_t code = p ? static_cast<std::uint8_t>(p->code & 0xFF) : 0;
  for (int k = 0; k < kMaxList; ++k) {
    std::uint16_t value = 0;
    if (r.set == 0) {
      std::uint8_t b = 0;
      if (!t.u8(list + static_cast<std::uint64_t>(k), &b)) return false;
      value = b;
    } else if (!t.u16(list + 2 * static_cast<std::uint64_t>(k), &value)) {
      return false;
    }
    if (value == 0) return k == 0;
    if (p && value == code) return true;
  }
  return false;
}

void runSet(const Table& t, const RuleSet& r, DLSTTS* s) {
  std::vector<std::uint16_t> keys;
  keys.reserve(r.count);
  for (std::uint32_t i = 0; i < r.count; ++i) {
    std::uint16_t key = 0;
    if (r.set == 0) {
      std::uint8_t b = 0;
      if (!t.u8(static_cast<std::uint64_t>(r.field(kKeys)) + i, &b)) break;
      key = b;
    } else if (!t.u16(static_cast<std::uint64_t>(r.field(kKeys + 1)) + 2 * static_cast<std::uint64_t>(i), &key)) {
      break;
    }
    keys.push_back(key);
  }
  const auto n = static_cast<std::uint32_t>(keys.size());
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p && p->next; p = p->next) {
    const NLPE_Phoneme* left = p->previous != s->phonemeHeader ? p->previous : nullptr;
    const NLPE_Phoneme* right = p->next;
    const std::uint16_t low = p->code & 0xFF;
    const int accent = p->syllable ? p->syllable->byte1 : 0;
    std::uint32_t j = 0;
    while (j < n && keys[j] != low) ++j;
    for (; j < n && keys[j] == low; ++j) {
      std::uint8_t stress = 0;
      if (!t.u8(static_cast<std::uint64_t>(r.field(kSyllableConds + r.set)) +
                    static_cast<std::uint64_t>(j) * r.field(kStrideByte),
                &stress))
        break;
      if (stress != accent + 2) continue;
      if (!inList(t, r, j, false, left) || !inList(t, r, j, true, right)) continue;
      std::uint16_t replacement = 0;
      if (!t.u16(static_cast<std::uint64_t>(r.field(kReplacements + r.set)) +
                     static_cast<std::uint64_t>(j) * r.field(kStrideWord),
                 &replacement))
        break;
      p->code = static_cast<std::uint16_t>((p->code & 0xF000) | (replacement & 0x0FFF));
      break;
    }
  }
}

}  // namespace

int rewrite_post_arm(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s || !c->postPho || !c->postPho->stream || !s->phonemeHeader) return 0;
  const Table t{c->postPho->stream};
  const RuleSet sets[2] = {{c->postPho, 0, c->postPho->oneByteRules}, {c->postPho, 1, c->postPho->twoByteRules}};
  for (const RuleSet& r : sets) {
    if (r.count) runSet(t, r, s);
  }
  return 0;
}

}  // namespace speech
