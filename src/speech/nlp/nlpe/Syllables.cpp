/*
 * Groups the phoneme layer into syllables, then gives each phoneme a duration, with both decisions
 * taken by walking binary trees stored in the voice resource. SyllaberEx must run first: it writes
 * each phoneme's role and syllable link and each word's syllable count, and DurationEx feeds these
 * to its own tree as features. GetCART is the shared walker; treeAt finds a table's nodes and
 * jumps for it. Without a usable tree, syllables end only at forced boundaries and durations keep
 * their old value before the limits apply.
 */
#include "nlp/nlpe/Syllables.h"

#include <algorithm>
#include <cstring>

#include "nlp/ResourceRead.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

namespace {

// Bounds the walk in GetCART, since a jump of 0 read from the resource would otherwise keep it on
// one node forever.
constexpr std::int32_t kMaxSteps = 1 << 16;
constexpr std::uint8_t kBoundaryClass = 5;
constexpr std::int16_t kFrench = 0x3956;
constexpr std::int16_t kFrench2 = 0x4956;
constexpr std::int16_t kArabic = 0x3356;
// Roles of a phoneme in its syllable, kept in the phoneme's first signed byte.
constexpr std::int8_t kOnset = 1, kNucleus = 2, kCoda = 3;

std::uint8_t classOf(const NLPE_Phoneme* p) { return p->cls; }

// A neighbour's class as the syllable tree sees it: 5 past the layer, in another word or with a tone.
std::uint8_t neighbour(const NLPE_Phoneme* p, const NLPE_Phoneme* current) {
  // A toned phoneme counts as a boundary for its neighbours, so the syllable before it closes and
  // the tone sits on the first phoneme of its own syllable, where ToneDico looks for it.
  if (!p || p->code == NLPE_CODE_HEADER || p->word != current->word || p->tone) return kBoundaryClass;
  return classOf(p);
}

// The nodes and jumps of a "PRO" tree table whose count word stands at table.
bool treeAt(NLPE_Context* c, std::uint32_t table, std::uint32_t* nodes, std::uint32_t* jumps) {
  std::uint32_t count = 0;
  // The table is a 32-bit node count, then 4 bytes per node, then one 16-bit jump per node. With a
  // count of 10, the nodes start at table + 4 and the jumps at table + 44.
  if (!c->pro || !table || BB_dbSeekSet(c->pro, static_cast<std::int32_t>(table)) != 0 ||
      !resource::readU32(c->pro, &count) || count == 0 || count > 0xFFFF)
    return false;
  *nodes = table + 4;
  *jumps = table + 4 + 4 * count;
  return true;
}

// Reads four 16-bit values from bytes 4 to 11 of the phoneme's 12-byte entry: upper and lower
// duration, then a second upper and lower pair. On failure out is left untouched, and DurationEx
// then skips the clamping.
bool limits(NLPE_Context* c, std::uint8_t index, std::int32_t out[4]) {
  if (!c->pro || !c->prosody || index >= c->prosody->phonemeCount) return false;
  std::uint8_t b[8];
  if (BB_dbSeekSet(c->pro, static_cast<std::int32_t>(c->prosody->phonemeTable + 12u * index + 4)) != 0 ||
      BB_dbReadMultiU8(c->pro, b, 8) != 0)
    return false;
  for (int k = 0; k < 4; ++k) {
    std::uint16_t v = 0;
    std::memcpy(&v, b + 2 * k, 2);
    if (c->pro->swap) BB_swab2(&v);
    out[k] = v;
  }
  return true;
}

}  // namespace

// A node holds a 16-bit value, a feature index and an operator: 255 marks a leaf, 0 tests for
// equality, any other tests for less than. A failed test moves to the next node, a true one adds
// the node's jump. At node 3 testing feature 4 == 5 with jump 6, a 5 leads to node 9 and anything
// else to node 4.
std::int16_t GetCART(BB_DbHndlTag* s, std::uint32_t nodes, std::uint32_t jumps, const std::int16_t* features) {
  if (!s || !features) return 0;
  std::uint32_t i = 0;
  for (std::int32_t steps = 0; steps < kMaxSteps; ++steps) {
    std::uint8_t b[4];
    if (BB_dbSeekSet(s, static_cast<std::int32_t>(nodes + 4 * i)) != 0 || BB_dbReadMultiU8(s, b, 4) != 0) return 0;
    std::uint16_t raw = 0;
    std::memcpy(&raw, b, 2);
    if (s->swap) BB_swab2(&raw);
    const auto value = static_cast<std::int16_t>(raw);
    const std::uint8_t index = b[2], op = b[3];
    if (op == 255) return value;
    // An index from the resource beyond the feature array reads as 0 instead of past its end.
    const std::int16_t f = index < CART_FEATURES ? features[index] : 0;
    const bool holds = op == 0 ? f == value : f < value;
    if (!holds) {
      ++i;
      continue;
    }
    std::uint16_t jump = 0;
    if (BB_dbSeekSet(s, static_cast<std::int32_t>(jumps + 2 * i)) != 0 || BB_dbReadMultiU8(s, b, 2) != 0) return 0;
    std::memcpy(&jump, b, 2);
    if (s->swap) BB_swab2(&jump);
    i += jump;
  }
  return 0;
}

int SyllaberEx(X_FIFO* arena, NLPE_Context* c, DLSTTS* s, std::int32_t) {
  if (!c || !s || !c->prosody) return -1;
  std::uint32_t nodes = 0, jumps = 0;
  const bool tree = treeAt(c, c->prosody->table2, &nodes, &jumps);
  // New syllables go after the last one in the layer, even when the current syllable is not the
  // last.
  NLPE_Syllable* after = s->syllableCurrent ? s->syllableCurrent : s->syllableHeader;
  while (after->next) after = after->next;
  NLPE_Phoneme* start = nullptr;
  NLPE_Phoneme* nucleus = nullptr;
  std::uint8_t count = 0;
  std::int32_t total = 0;
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    if (!start) start = p;
    ++count;
    total += p->duration;
    // A window of eight classes: three phonemes before p, p itself at index 3, four after. A null
    // neighbour stays null outwards, and neighbour() turns it into the boundary class.
    const NLPE_Phoneme* around[8] = {};
    around[3] = p;
    for (int k = 2; k >= 0; --k) around[k] = around[k + 1] ? around[k + 1]->previous : nullptr;
    for (int k = 4; k < 8; ++k) around[k] = around[k - 1] ? around[k - 1]->next : nullptr;
    std::int16_t features[CART_FEATURES] = {};
    for (int k = 0; k < 8; ++k) features[k] = k == 3 ? classOf(p) : neighbour(around[k], p);
    const bool nextIsBoundary = features[4] == kBoundaryClass;
    const bool isNucleus = classOf(p) < 6;
    bool boundary = false;
    // The last phoneme of a word or of the layer always closes its syllable, so no phoneme is left
    // without one and no syllable spans two words. Before a nucleus is found the syllable stays
    // open; only from the nucleus on is the tree asked, and its answer 1 closes after p.
    if (nextIsBoundary) {
      boundary = true;
    } else if (!isNucleus && !nucleus) {
      boundary = false;
    } else {
      boundary = tree && GetCART(c->pro, nodes, jumps, features) == 1;
    }
    p->signed1 = isNucleus ? kNucleus : nucleus ? kCoda : kOnset;
    // The first nucleus stays the syllable's core; a later one in the same syllable still gets the
    // nucleus role.
    if (isNucleus && !nucleus) nucleus = p;
    if (!boundary) continue;
    // A syllable closed without a nucleus takes its word and stress from its first phoneme.
    const NLPE_Phoneme* core = nucleus ? nucleus : start;
    std::uint8_t third = core->stress > 0 && c->languageId != kFrench && c->languageId != kFrench2 ? 1 : 3;
    if (c->languageId == kArabic) {
      // Here one phoneme of class 8 or 12 anywhere in the syllable replaces the value chosen from
      // stress.
      for (NLPE_Phoneme* q = start;; q = q->next) {
        if (q->cls == 8 || q->cls == 12) third = 2;
        if (q == p) break;
      }
    }
    const std::uint8_t second = start->code & NLPE_CODE_PAUSE_FLAG ? 5 : 1;
    NLPE_Syllable* y =
        Creat_NewSyllable(arena, after->next, after, core->word, nullptr, start, count, second, third, 0,
                          static_cast<std::int16_t>(std::clamp<std::int32_t>(total, -32768, 32767)), nullptr, "");
    if (!y) return -1;
    y->stress = core->stress;
    for (NLPE_Phoneme* q = start;; q = q->next) {
      q->syllable = y;
      if (q == p) break;
    }
    if (NLPE_Word* w = core->word) {
      // The header node stands for "no syllable yet" just as null does, so both give way to the
      // first real syllable.
      if (!w->firstSyllable || w->firstSyllable == s->syllableHeader) w->firstSyllable = y;
      ++w->syllableCount;
    }
    after = y;
    s->syllableCurrent = y;
    start = nullptr;
    nucleus = nullptr;
    count = 0;
    total = 0;
  }
  return 1;
}

// Per phoneme: the tree's leaf scaled by speed, 10 percent more for some word-in types, then the
// limits. A leaf of 80 at speed 150 gives 120, and 132 with the extra.
int DurationEx(NLPE_Context* c, DLSTTS* s) {
  if (!c || !s || !c->prosody) return 1;
  std::uint32_t nodes = 0, jumps = 0;
  const bool tree = treeAt(c, c->prosody->table3, &nodes, &jumps);
  const std::int32_t speed = c->prosody->speed;
  std::int32_t risingRun = 0;  // directly preceding phonemes whose syllable tone is 2 or 3
  for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) {
    const NLPE_Syllable* y = p->syllable;
    const NLPE_Word* w = p->word;
    std::int16_t f[CART_FEATURES] = {};
    f[0] = static_cast<std::int16_t>(p->code & 0xFF);
    f[1] = p->signed1;
    f[2] = p->cls;
    f[3] = y && y->tone == 4 && p->signed1 == kNucleus ? 1 : 2;
    f[4] = 2;
    f[5] = y ? y->byte1 : 0;
    f[6] = y ? y->phonemeCount : 0;
    f[7] = y ? y->byte2 : 0;
    f[8] = static_cast<std::int16_t>(risingRun);
    f[9] = y ? y->tone : 0;
    f[10] = p->next ? p->next->cls : kBoundaryClass;
    f[11] = w ? w->type : 0;
    f[12] = w ? w->syllableCount : 0;
    // Position in the word: 0 first, 1 last, 2 between. A word's only syllable counts as first.
    if (y && w) {
      const bool first = w->firstSyllable == y;
      const bool last = !y->next || y->next->word != w;
      f[13] = first ? 0 : last ? 1 : 2;
    }
    const std::int16_t old = p->duration;
    std::int32_t d = tree ? GetCART(c->pro, nodes, jumps, f) * speed / 100 : p->duration;
    if (w && w->wordIn && w->wordIn->type > 2) d = d * 110 / 100;
    std::int32_t L[4] = {};
    if (limits(c, static_cast<std::uint8_t>(p->code & 0xFF), L)) {
      // The limits scale with speed like the duration itself; unscaled, they would cancel much of
      // a speed change.
      for (std::int32_t& l : L) l = l * speed / 100;
      const bool clusterOf78 = (p->cls == 7 || p->cls == 8) && p->previous && p->next &&
                               (p->previous->cls == 7 || p->previous->cls == 8) &&
                               (p->next->cls == 7 || p->next->cls == 8);
      const bool second = (y && y->tone == 2) || clusterOf78;
      const std::int32_t upper = second ? L[2] : L[0];
      const std::int32_t lower = second ? L[3] : L[1];
      // The lower limit is applied last, so it wins if the two ever cross.
      d = std::max(lower, std::min(d, upper));
    }
    p->duration = static_cast<std::int16_t>(std::clamp<std::int32_t>(d, 0, 32767));
    // Adds only the change, so the syllable's value follows its phonemes; old has to be read
    // before the duration is overwritten.
    if (p->syllable) p->syllable->value = static_cast<std::int16_t>(p->syllable->value + p->duration - old);
    risingRun = y && (y->tone == 2 || y->tone == 3) ? risingRun + 1 : 0;
  }
  return 1;
}

}  // namespace speech
