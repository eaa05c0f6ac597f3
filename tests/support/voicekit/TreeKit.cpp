/*
 * Builds the bytes of a decision-tree resource from a RuleTreeSpec. ruleTree appends to one
 * growing vector: an optional page header, an optional leading block, the version, names, strings
 * and features, then the nodes through indexedRules or inlineRules. Positions that are not known
 * yet are written as zeros and patched once the later part is in place, so the order of the
 * appends is the layout.
 */
#include <functional>
#include <string>
#include <vector>

#include "support/voicekit/KitBytes.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

namespace {

// Positions in the body count from its start.
void align4(std::vector<std::uint8_t>* b, std::size_t bodyStart) {
  while ((b->size() - bodyStart) % 4) b->push_back(0);
}
// The copy runs to size() + 1, so the closing NUL goes along and an empty string still takes one
// byte.
void strings(std::vector<std::uint8_t>* b, const std::vector<std::string>& list) {
  u32(b, static_cast<std::uint32_t>(list.size()));
  for (const auto& s : list) b->insert(b->end(), s.c_str(), s.c_str() + s.size() + 1);
}

void indexedRules(std::vector<std::uint8_t>* b, const RuleTreeSpec& spec, std::size_t bodyStart,
                  std::size_t pageHeaderAt) {
  const auto S = static_cast<std::uint32_t>(spec.nodes.size());
  // Branch lists first, to know U.
  std::vector<std::vector<std::uint8_t>> lists;
  for (const TreeNode& n : spec.nodes) {
    std::vector<std::uint8_t> l;
    for (const TreeBranch& br : n.branches) {
      if (br.child >= 0) {
        // A first byte of 0 marks a child entry of four bytes; a leaf takes two, with its result
        // first.
        l.push_back(0);
        l.push_back(br.value);
        u16(&l, static_cast<std::uint16_t>(br.child));
      } else {
        l.push_back(static_cast<std::uint8_t>(br.result));
        l.push_back(br.value);
      }
    }
    // The default result with value 0 closes the list, so a node without branches still takes one
    // unit.
    l.push_back(n.defaultResult);
    l.push_back(0);
    lists.push_back(l);
  }
  // A unit is two bytes: a node with one leaf and one child counts 1 + 2 + 1 = 4.
  std::size_t units = 0;
  for (const auto& l : lists) units += l.size() / 2;
  u32(b, S);
  u32(b, static_cast<std::uint32_t>(units));
  const std::size_t featuresAt = b->size();
  for (const TreeNode& n : spec.nodes) b->push_back(n.feature);
  align4(b, bodyStart);
  const std::size_t pageAt = b->size();
  const std::uint32_t groups = S / 256 + 1;
  for (std::uint32_t g = 0; g < groups; ++g) u32(b, 0);
  const std::size_t offsetsAt = b->size();
  for (std::uint32_t i = 0; i < S; ++i) u16(b, 0);
  align4(b, bodyStart);
  const std::size_t areaAt = b->size();
  // With a page header the branch area counts from the page base: the start of the resource.
  const std::size_t areaBase = pageHeaderAt != std::string::npos ? 0 : areaAt;
  std::size_t at = areaAt;
  for (std::uint32_t i = 0; i < S; ++i) {
    const auto unit = static_cast<std::uint32_t>((at - areaBase) / 2);
    // Every 256th node stores its full unit position here, and the 16-bit offsets count from it.
    // This has to come before the read-back below; node 256 gets offset 0 against page entry 1.
    if (i % 256 == 0) set32(b, pageAt + 4 * (i / 256), unit);
    const std::uint32_t base = [&] {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>((*b)[pageAt + 4 * (i / 256) + k]) << (8 * k);
      return v;
    }();
    set16(b, offsetsAt + 2 * i, static_cast<std::uint16_t>(unit - base));
    b->insert(b->end(), lists[i].begin(), lists[i].end());
    at += lists[i].size();
  }
  align4(b, bodyStart);
  if (spec.zedl) u32(b, 0x4C424142);
  if (pageHeaderAt != std::string::npos) {
    // These are positions from the start of the vector, unlike the padding, which counts from
    // bodyStart.
    set32(b, pageHeaderAt + 12, static_cast<std::uint32_t>(featuresAt));
    set32(b, pageHeaderAt + 16, static_cast<std::uint32_t>(pageAt));
    set32(b, pageHeaderAt + 20, static_cast<std::uint32_t>(offsetsAt));
  }
}

// Writes the nodes depth first, each child inside its parent's branch list. A child reached by two
// branches is written twice, and a branch leading back to an ancestor would never finish.
void inlineRules(std::vector<std::uint8_t>* b, const RuleTreeSpec& spec) {
  // The root follows S, at S + 1 from the start of the resource.
  u32(b, static_cast<std::uint32_t>(b->size() + 4 - 1));
  std::vector<std::pair<std::size_t, int>> farPatches;
  std::function<void(int)> node = [&](int index) {
    const TreeNode& n = spec.nodes[static_cast<std::size_t>(index)];
    b->push_back(n.feature);
    b->push_back(n.defaultResult);
    for (const TreeBranch& br : n.branches) {
      b->push_back(br.value);
      if (br.child >= 0 && br.far) {
        b->push_back(0xFD);
        // The subtree is queued, and the zeros after the mark hold room for its position.
        farPatches.push_back({b->size(), br.child});
        u32(b, 0);
        for (int k = 0; k < 5; ++k) b->push_back(0);
      } else if (br.child >= 0) {
        b->push_back(0xFF);
        node(br.child);
      } else {
        b->push_back(static_cast<std::uint8_t>(br.result));
      }
    }
    b->push_back(0xFE);
  };
  node(0);
  // Writing a queued node can queue more, so the size is read again on each pass and entries are
  // reached by index.
  for (std::size_t i = 0; i < farPatches.size(); ++i) {
    set32(b, farPatches[i].first, static_cast<std::uint32_t>(b->size()));
    node(farPatches[i].second);
  }
}

}  // namespace

std::vector<std::uint8_t> ruleTree(const RuleTreeSpec& spec) {
  std::vector<std::uint8_t> b;
  std::size_t pageHeaderAt = std::string::npos;
  std::size_t bodyStart = 0;
  if (spec.pageHeader) {
    pageHeaderAt = 0;
    u32(&b, 0x45474150);
    u32(&b, 0xFFFFFFFF);
    u32(&b, 32);
    for (int i = 0; i < 3; ++i) u32(&b, 0);
    while (b.size() < 32) b.push_back(0);
    bodyStart = 32;
  }
  if (!spec.ralp.empty()) {
    u32(&b, 0x504C4152);
    u32(&b, static_cast<std::uint32_t>(spec.ralp.size()));
    b.insert(b.end(), spec.ralp.begin(), spec.ralp.end());
  }
  // A nonzero spec.version replaces the word but not the layout, which still follows spec.indexed.
  // Otherwise kind 'V', filler '_' and indexed give 0x315F5256.
  const std::uint32_t version = spec.version
                                    ? spec.version
                                    : static_cast<std::uint32_t>(static_cast<std::uint8_t>(spec.kind)) | 0x5200u |
                                          static_cast<std::uint32_t>(static_cast<std::uint8_t>(spec.filler)) << 16 |
                                          static_cast<std::uint32_t>(spec.indexed ? '1' : '_') << 24;
  u32(&b, version);
  u32(&b, static_cast<std::uint32_t>(spec.names.size()));
  for (const auto& n : spec.names) b.insert(b.end(), n.c_str(), n.c_str() + n.size() + 1);
  align4(&b, bodyStart);
  strings(&b, spec.strings);
  if (spec.kind == 'V') {
    align4(&b, bodyStart);
    strings(&b, spec.secondStrings);
  }
  align4(&b, bodyStart);
  // The count includes the closing 0: three features are written as 4, the three bytes, then 0.
  b.push_back(static_cast<std::uint8_t>(spec.features.size() + 1));
  b.insert(b.end(), spec.features.begin(), spec.features.end());
  b.push_back(0);
  align4(&b, bodyStart);
  if (spec.indexed) {
    indexedRules(&b, spec, bodyStart, pageHeaderAt);
  } else {
    inlineRules(&b, spec);
  }
  return b;
}

RuleTreeSpec kitPhoTree() {
  // Features: 1 the letter before (L), 2 the current letter (T), 3 the letter after (R). Results are
  // the voice's phoneme indexes: a 1, i 2, m 3, s 4, the pause 5.
  RuleTreeSpec t;
  // A letter without a branch falls to the default 5. An "m" goes on to node 1, which gives 5
  // after another "m" and 3 after anything else.
  TreeNode root{2, 5, {}};
  root.branches = {{'a', 1}, {'i', 2}, {'m', -0, 1}, {'s', 4}, {'h', 0, 2}};
  TreeNode m{1, 3, {{'m', 5}}};  // the second m of "mm" is silent
  TreeNode h{1, 5, {{'x', 4}}};  // "h" is silent (after "x" it would be s)
  t.nodes = {root, m, h};
  return t;
}

}  // namespace speech::kit
