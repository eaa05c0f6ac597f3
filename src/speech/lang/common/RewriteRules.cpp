/*
 * Rewrites phoneme codes from a rule table that stays in the resource stream. rewriteByRules loads
 * the keys of one set, finds the run of rules for each phoneme, and reads a rule's conditions,
 * context lists and replacement only when that rule is tried. All of these reads share one stream
 * and seek before reading, so no read relies on where the last one stopped. Codes change in place,
 * so later phonemes and the second set see the results of earlier rewrites.
 */
#include "lang/common/RewriteRules.h"

#include "nlp/ResourceRead.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/PostPho.h"

namespace speech::lang {

namespace {

// Positions in the rule table header's 21 words.
enum PstField {
  // The strides are the byte distances between the entries of neighbouring rules, for byte, word
  // and offset columns in turn.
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

// Positions are summed in 64 bits so that a large table value plus an offset cannot wrap round to
// a low position; what does not fit the signed 32-bit seek is refused.
bool seek(BB_DbHndlTag* stream, std::uint64_t position) {
  return position <= 0x7FFFFFFF && BB_dbSeekSet(stream, static_cast<std::int32_t>(position)) == 0;
}
bool u8(BB_DbHndlTag* stream, std::uint64_t position, std::uint8_t* v) {
  return seek(stream, position) && BB_dbReadMultiU8(stream, v, 1) == 0;
}
bool u16(BB_DbHndlTag* stream, std::uint64_t position, std::uint16_t* v) {
  return seek(stream, position) && BB_dbReadMultiU16(stream, v, 1) == 0;
}
bool u32(BB_DbHndlTag* stream, std::uint64_t position, std::uint32_t* v) {
  return seek(stream, position) && resource::readU32(stream, v);
}

}  // namespace

std::uint32_t RewriteRuleSet::count() const { return set_ == 0 ? rules_->oneByteRules : rules_->twoByteRules; }

std::vector<std::uint16_t> RewriteRuleSet::keys() const {
  std::vector<std::uint16_t> keys;
  keys.reserve(count());
  // Keys are packed without a stride, one or two bytes each. The first failed read ends the loop,
  // so the result can be shorter than count(), and callers must go by its size.
  for (std::uint32_t i = 0; i < count(); ++i) {
    std::uint16_t key = 0;
    if (set_ == 0) {
      std::uint8_t b = 0;
      if (!u8(rules_->stream, static_cast<std::uint64_t>(rules_->tables[kKeys]) + i, &b)) break;
      key = b;
    } else if (!u16(rules_->stream,
                    static_cast<std::uint64_t>(rules_->tables[kKeys + 1]) + 2 * static_cast<std::uint64_t>(i), &key)) {
      break;
    }
    keys.push_back(key);
  }
  return keys;
}

// The field names the first set's column and set_ steps to the second's: kWordConds with set 1
// reads table word 17.
bool RewriteRuleSet::byteAt(int field, std::uint32_t rule, std::uint8_t* value) const {
  return u8(rules_->stream,
            static_cast<std::uint64_t>(rules_->tables[field + set_]) +
                static_cast<std::uint64_t>(rule) * rules_->tables[kStrideByte],
            value);
}

bool RewriteRuleSet::syllableByte(std::uint32_t rule, std::uint8_t* value) const {
  return byteAt(kSyllableConds, rule, value);
}

bool RewriteRuleSet::wordByte(std::uint32_t rule, std::uint8_t* value) const { return byteAt(kWordConds, rule, value); }

bool RewriteRuleSet::inContext(std::uint32_t rule, bool right, const NLPE_Phoneme* p) const {
  // Picks one of four columns: the right context of set 1 gives 3, hence table word 9 for the
  // offsets and 13 for the list base.
  const int which = 2 * set_ + (right ? 1 : 0);
  std::uint32_t offset = 0;
  if (!u32(rules_->stream,
           static_cast<std::uint64_t>(rules_->tables[kLeftOffsets + which]) +
               static_cast<std::uint64_t>(rule) * rules_->tables[kStrideOffset],
           &offset))
    return false;
  const std::uint64_t list = static_cast<std::uint64_t>(rules_->tables[kListBases + which]) + offset;
  // Only the low byte of the code is compared, so the top four bits of a phoneme never affect a
  // match.
  const std::uint8_t code = p ? static_cast<std::uint8_t>(p->code & 0xFF) : 0;
  for (int k = 0; k < kMaxList; ++k) {
    std::uint16_t value = 0;
    if (set_ == 0) {
      std::uint8_t b = 0;
      if (!u8(rules_->stream, list + static_cast<std::uint64_t>(k), &b)) return false;
      value = b;
    } else if (!u16(rules_->stream, list + 2 * static_cast<std::uint64_t>(k), &value)) {
      return false;
    }
    // A zero ends the list. Met at once it means an empty list, which matches; met later it means
    // that no entry did.
    if (value == 0) return k == 0;
    if (p && value == code) return true;
  }
  return false;
}

bool RewriteRuleSet::replacement(std::uint32_t rule, std::uint16_t* value) const {
  return u16(rules_->stream,
             static_cast<std::uint64_t>(rules_->tables[kReplacements + set_]) +
                 static_cast<std::uint64_t>(rule) * rules_->tables[kStrideWord],
             value);
}

// The contexts are checked after the module's condition, so a rule the condition rejects costs no
// list reads.
int rewriteByRules(NLPE_Context* c, DLSTTS* s, const RuleCondition& condition) {
  if (!c || !s || !c->postPho || !c->postPho->stream || !s->phonemeHeader) return 0;
  for (int set = 0; set < 2; ++set) {
    const RewriteRuleSet r(c->postPho, set);
    if (!r.count()) continue;
    const std::vector<std::uint16_t> keys = r.keys();
    const auto n = static_cast<std::uint32_t>(keys.size());
    for (NLPE_Phoneme* p = s->phonemeHeader->next; p && p->next; p = p->next) {
      // The header is no phoneme, so the first phoneme of the chunk has no left neighbour.
      const NLPE_Phoneme* left = p->previous != s->phonemeHeader ? p->previous : nullptr;
      const std::uint16_t low = p->code & 0xFF;
      std::uint32_t first = 0;
      while (first < n && keys[first] != low) ++first;
      // Only the first unbroken run of equal keys is tried, so rules for one key must stand
      // together in the table, in order of priority.
      for (std::uint32_t j = first; j < n && keys[j] == low; ++j) {
        const RuleTest test = condition(r, first, j, p, left);
        // A failed read ends the search for this phoneme only; the walk goes on with the next one.
        if (test == RuleTest::Unread) break;
        if (test == RuleTest::Fails) continue;
        if (!r.inContext(j, false, left) || !r.inContext(j, true, p->next)) continue;
        std::uint16_t code = 0;
        if (!r.replacement(j, &code)) break;
        // A code 0x3041 with the replacement 0x0152 becomes 0x3152.
        p->code = static_cast<std::uint16_t>((p->code & 0xF000) | (code & 0x0FFF));
        break;
      }
    }
  }
  return 0;
}

}  // namespace speech::lang
