/*
 * Builds in memory the byte images of phoneme, pitch and one small fixed resource for kit voices.
 * Fields are appended in order through u16 and u32, so the sequence of writes is the format
 * itself, and each count or size goes before the data it covers. The kit functions give small
 * ready-made trees and pitch contours, as CartNode lists of the kind proResource writes and as the
 * F0Spec that f0Resource takes. No state is kept between calls.
 */
#include <cstring>
#include <string>
#include <vector>

#include "support/voicekit/KitBytes.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

std::vector<std::uint8_t> proResource(const ProSpec& spec) {
  std::vector<std::uint8_t> b;
  if (spec.header) {
    u32(&b, 0x45504C4E);
    // Built apart from b because its byte size, closing zero included, must be written before it.
    std::vector<std::uint8_t> pcv;
    u16(&pcv, 1);
    u16(&pcv, 0);
    u32(&pcv, 0);
    u16(&pcv, 1);
    u16(&pcv, 0);
    u32(&pcv, 0);
    pcv.insert(pcv.end(), spec.version.begin(), spec.version.end());
    pcv.push_back(0);
    u32(&b, 0x565F4350);
    u32(&b, static_cast<std::uint32_t>(pcv.size()));
    b.insert(b.end(), pcv.begin(), pcv.end());
    u32(&b, 0x444E4548);
    u32(&b, 4);
    u32(&b, 0);
  }
  // Alignment counts from here, not from the start of b, since the version text can make the
  // header any length.
  const std::size_t body = b.size();
  auto align = [&] {
    while ((b.size() - body) % 4) b.push_back(0);
  };
  // A negative entries takes the count from the names. Otherwise the record count may differ from
  // the name count: entries 3 with five names writes three records, then all five names.
  const std::uint32_t n =
      spec.entries >= 0 ? static_cast<std::uint32_t>(spec.entries) : static_cast<std::uint32_t>(spec.names.size());
  u32(&b, 0x5F4F534F);
  u32(&b, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const bool pause = i < spec.names.size() && !spec.names[i].empty() && spec.names[i][0] == '_';
    const std::string name = i < spec.names.size() ? spec.names[i] : "";
    // Position wins over spelling: the first entry gets 0 even if it is a vowel. A record past the
    // last name has an empty name and gets 6.
    const std::uint8_t fallback = i == 0 ? 0 : pause ? 5 : name.size() == 1 && std::strchr("aeiouy", name[0]) ? 1 : 6;
    b.push_back(i < spec.classes.size() ? spec.classes[i] : fallback);
    b.push_back(i < spec.attributes.size() ? spec.attributes[i] : 0);
    u16(&b, spec.duration);
    for (std::uint16_t limit : spec.limits) u16(&b, limit);
  }
  u32(&b, static_cast<std::uint32_t>(spec.names.size()));
  for (const std::string& name : spec.names) {
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
  }
  // The syllable and the duration tree, each after a 4-byte boundary and one spare word: nodes, then jumps.
  for (const auto* tree : {&spec.syllables, &spec.durations}) {
    align();
    u32(&b, 0);
    u32(&b, static_cast<std::uint32_t>(tree->size()));
    for (const CartNode& n : *tree) {
      u16(&b, static_cast<std::uint16_t>(n.value));
      b.push_back(n.feature);
      b.push_back(n.op);
    }
    // An odd number of jumps ends off a 4-byte boundary, which the next tree's align() makes up.
    for (const CartNode& n : *tree) u16(&b, n.jump);
  }
  return b;
}

std::vector<std::uint8_t> pstResource(std::uint32_t magic) {
  std::vector<std::uint8_t> b;
  u32(&b, magic);
  for (std::uint16_t v : {3, 4, 6, 0}) u16(&b, v);
  // The 21 values all differ (100 to 120), so a value read from the wrong slot shows.
  for (std::uint32_t i = 0; i < 21; ++i) u32(&b, 100 + i);
  return b;
}

std::vector<CartNode> kitSyllableTree() {
  // Jumps count from the node's own index, a failed test falls to the next node, and op 255 ends
  // the walk with its value. A consonant before a vowel goes 0, 1, 3 and gives 1. Inserting a node
  // means recounting the jumps that cross it.
  return {
      {6, 3, 1, 4},    // 0: a vowel is current: to 4
      {6, 4, 1, 2},    // 1: a consonant before a vowel: to 3
      {0, 0, 255, 0},  // 2
      {1, 0, 255, 0},  // 3: boundary
      {5, 5, 0, 4},    // 4: the phoneme after the next is beyond the word: to 8
      {6, 5, 1, 2},    // 5: a vowel after the next: to 7
      {0, 0, 255, 0},  // 6
      {1, 0, 255, 0},  // 7: boundary
      {0, 0, 255, 0},  // 8
  };
}

// When the test holds, the jump of 2 reaches 120; otherwise the walk falls to 70.
std::vector<CartNode> kitDurationTree() { return {{5, 2, 1, 2}, {70, 0, 255, 0}, {120, 0, 255, 0}}; }

std::vector<std::uint8_t> f0Resource(const F0Spec& spec) {
  std::vector<std::uint8_t> b;
  u32(&b, 0x5F5F3046);
  u32(&b, static_cast<std::uint32_t>(spec.entries.size()));
  for (std::uint16_t v : {spec.points, spec.base, spec.innerStep, spec.firstStep, spec.low, spec.high}) u16(&b, v);
  std::uint32_t pool = 0;
  for (const F0Entry& e : spec.entries) pool += static_cast<std::uint32_t>(e.points.size());
  u32(&b, pool);
  // Starts count values, not bytes: entries of 2, 4 and 2 values start at 0, 2 and 6, in a pool of
  // 8.
  std::uint32_t start = 0;
  for (const F0Entry& e : spec.entries) {
    u32(&b, start);
    start += static_cast<std::uint32_t>(e.points.size());
  }
  for (const F0Entry& e : spec.entries) {
    for (std::int16_t v : e.points) u16(&b, static_cast<std::uint16_t>(v));
  }
  for (const F0Entry& e : spec.entries) u16(&b, static_cast<std::uint16_t>(e.points.size()));  // not used
  for (const F0Entry& e : spec.entries) u16(&b, e.context);
  // With spec.points 2, an entry of four values gives 2; zero points gives 0 instead of dividing
  // by zero.
  for (const F0Entry& e : spec.entries)
    u16(&b, static_cast<std::uint16_t>(spec.points ? e.points.size() / spec.points : 0));
  for (const F0Entry& e : spec.entries) u16(&b, e.unaccented);
  for (const F0Entry& e : spec.entries) u16(&b, e.boundary);
  // One value for the whole table, between the 16-bit columns and the byte columns.
  u16(&b, static_cast<std::uint16_t>(spec.memory));
  for (const F0Entry& e : spec.entries) b.push_back(e.kind);
  for (const F0Entry& e : spec.entries) b.push_back(e.accent);
  return b;
}

// Takes high before low, while f0Resource writes low first; swapped arguments would still compile.
F0Spec kitF0Spec(std::uint16_t base, std::uint16_t high, std::uint16_t low) {
  F0Spec s;
  s.base = base;
  s.high = high;
  s.low = low;
  F0Entry fall{{0, -100}, 0, 0, 0, 1, 0};
  F0Entry riseFall{{50, 100, 0, -100}, 0, 0, 0, 1, 0};
  F0Entry flat{{0, 0}, 0, 0, 0, 0, 0};
  s.entries = {fall, riseFall, flat};
  return s;
}

std::vector<std::uint8_t> f0Resource(std::uint16_t base, std::uint16_t high, std::uint16_t low) {
  return f0Resource(kitF0Spec(base, high, low));
}

}  // namespace speech::kit
