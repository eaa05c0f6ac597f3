// The table-driven post-lexical rewrite over the voice's "PST" rules: for each phoneme the first rule of
// its key whose syllable and word conditions and left and right contexts hold gives it a new code.
#include <cstdint>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/ResourceRead.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"

namespace speech {

namespace {

// Positions in the rule table header's 21 words.
enum PstField {
  kStrideByte = 1,
  kStrideWord = 2,
  kStrideOffset = 3,
  kKeys = 4,            // set 1; set 2 follows
  kLeftOffsets = 6,     // set 1 left, set 1 right, set 2 left, set 2 right
  kListBases = 10,      // the same order
  kSyllableConds = 14,  // set 1, set 2
  kWordConds = 16,
  kReplacements = 18,
};

// A context list longer than this is treated as broken.
constexpr int kMaxList = 4096;

// Bounded reads at absolute positions of the resource; a read outside it fails.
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
  int set;  // 0 or 1
  std::uint32_t count;

  std::uint32_t field(int f) const { return rules->tables[f]; }
};

// Whether the code is in the context list of rule j (an empty list matches anything; no phoneme matches
// only an empty list).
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

bool conditionByte(const Table& t, const RuleSet& r, int field, std::uint32_t j, std::uint8_t* v) {
  return t.u8(static_cast<std::uint64_t>(r.field(field + r.set)) + static_cast<std::uint64_t>(j) * r.field(kStrideByte),
              v);
}

void runSet(const Table& t, const RuleSet& r, DLSTTS* s) {
  // The keys, read once per pass; a table cut short keeps the rules it has.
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
    std::uint32_t i = 0;
    while (i < n && keys[i] != low) ++i;
    if (i == n) continue;
    std::uint8_t wordByte = 0, syllableByte = 0;
    if (!conditionByte(t, r, kWordConds, i, &wordByte) || !conditionByte(t, r, kSyllableConds, i, &syllableByte))
      continue;
    const std::uint8_t wordCond = wordByte == 0 ? 0 : right->word == p->word ? 2 : 1;
    std::uint8_t syllableCond = 0;
    if (syllableByte != 0) {
      if (right->syllable != p->syllable) {
        syllableCond = 2;
      } else if (!left || left->syllable != p->syllable) {
        syllableCond = 1;
      }
    }
    for (std::uint32_t j = i; j < n && keys[j] == low; ++j) {
      std::uint8_t ruleWord = 0, ruleSyllable = 0;
      if (!conditionByte(t, r, kWordConds, j, &ruleWord) || !conditionByte(t, r, kSyllableConds, j, &ruleSyllable))
        break;
      if (ruleSyllable != syllableCond || ruleWord != wordCond) continue;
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

int rewrite_post_gen(NLPE_Context* c, DLSTTS* s, std::intptr_t) {
  if (!c || !s || !c->postPho || !c->postPho->stream || !s->phonemeHeader) return 0;
  const Table t{c->postPho->stream};
  const RuleSet sets[2] = {{c->postPho, 0, c->postPho->oneByteRules}, {c->postPho, 1, c->postPho->twoByteRules}};
  for (const RuleSet& r : sets) {
    if (r.count) runSet(t, r, s);
  }
  return 0;
}

}  // namespace speech
