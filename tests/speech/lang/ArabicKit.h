#pragma once
// Test fixtures of the Arabic module: an "ARQ" quad-gram dictionary image (keys with their weighted
// four-code patterns) and an "ART" case-ending tree over the class letters and consonant pairs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/voicekit/VoiceKit.h"

namespace speech::armtest {

struct Gram {
  int weight = 0;
  std::uint16_t pattern = 0;  // four codes, the window's first consonant in the low nibble
};
struct QuadEntry {
  std::string key;
  std::vector<Gram> grams;
  int count = -1;  // written instead of grams.size() when not negative
};

// Four codes into a pattern.
inline std::uint16_t quad(int a, int b, int c, int d) {
  return static_cast<std::uint16_t>(a | b << 4 | c << 8 | d << 12);
}

inline void put16(std::vector<std::uint8_t>* v, std::size_t at, std::uint32_t x) {
  (*v)[at] = static_cast<std::uint8_t>(x);
  (*v)[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
inline void put32(std::vector<std::uint8_t>* v, std::size_t at, std::uint32_t x) {
  put16(v, at, x & 0xFFFF);
  put16(v, at + 2, x >> 16);
}

// Keys compare as the lookup compares them: bytes as signed values, a shorter key before its extensions
// only when the next byte is below 0x80.
inline bool keyBefore(const std::string& a, const std::string& b) {
  for (std::size_t i = 0;; ++i) {
    const int x = i < a.size() ? static_cast<std::int8_t>(a[i]) : 0;
    const int y = i < b.size() ? static_cast<std::int8_t>(b[i]) : 0;
    if (x != y) return x < y;
    if (i >= a.size() && i >= b.size()) return false;
  }
}

// A version-48 "DICA" image with the features "key", "nbprob", "prob" and "diacs" and an identity
// collation.
inline std::vector<std::uint8_t> arqImage(std::vector<QuadEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const QuadEntry& a, const QuadEntry& b) { return keyBefore(a.key, b.key); });
  std::vector<std::uint8_t> v(36 + 256, 0);
  for (int c = 0; c < 256; ++c) v[36 + c] = static_cast<std::uint8_t>(c);
  const std::size_t features = v.size();
  const char names[] = "key\0nbprob\0prob\0diacs";
  v.resize(features + 20 + 4 * 12 + sizeof names, 0);
  put32(&v, features, 0x41454601);
  put32(&v, features + 4, 12);
  put32(&v, features + 8, 4);
  put32(&v, features + 12, 20);
  put32(&v, features + 16, 20 + 48);
  const std::uint16_t records[4][6] = {{0xE100, 1, 0xFFFF, 0, 0, 0xFFFF},
                                       {0x2001, 1, 0xFFFF, 0, 0, 0},
                                       {0x2001, 1, 1, 0, 0, 1},
                                       {0x2002, 1, 1, 0, 0, 2}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 6; ++k) put16(&v, features + 20 + 12 * r + 2 * k, records[r][k]);
  std::copy(names, names + sizeof names, v.begin() + static_cast<std::ptrdiff_t>(features + 68));
  const std::size_t index = v.size();
  v.resize(index + 4 * entries.size(), 0);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    put32(&v, index + 4 * e, static_cast<std::uint32_t>(v.size()));
    const QuadEntry& q = entries[e];
    v.insert(v.end(), q.key.begin(), q.key.end());
    v.push_back(0);
    v.push_back(static_cast<std::uint8_t>(q.count >= 0 ? q.count : static_cast<int>(q.grams.size())));
    for (const Gram& g : q.grams) v.push_back(static_cast<std::uint8_t>(g.weight));
    for (const Gram& g : q.grams) {
      v.push_back(static_cast<std::uint8_t>(g.pattern));
      v.push_back(static_cast<std::uint8_t>(g.pattern >> 8));
    }
  }
  v[0] = 'D';
  v[1] = 'I';
  v[2] = 'C';
  v[3] = 'A';
  put16(&v, 4, static_cast<std::uint32_t>(entries.size()));
  v[6] = 48;
  v[7] = 4;
  put32(&v, 12, static_cast<std::uint32_t>(index));
  put32(&v, 20, static_cast<std::uint32_t>(v.size()));
  put32(&v, 24, 36);
  put32(&v, 28, static_cast<std::uint32_t>(entries.size()));
  put32(&v, 32, static_cast<std::uint32_t>(features));
  return v;
}

// The "ART" tree: the feature record (current, previous and two-back class letters, the two last
// results) and the six context bytes. Its answers (minus 40, the vowel code): a verb ("V") ends in
// fatha, a noun after a verb in kasra, another noun with one consonant (its pair begins with "§") in
// fathatan, every other word in damma.
inline std::vector<std::uint8_t> artTree() {
  kit::RuleTreeSpec t;
  t.names = {"#", "-"};
  t.features = "CCCCCLLLLLL";
  t.nodes = {
      kit::TreeNode{1, 44, {{'V', 42, -1, false}, {'N', 0, 1, false}}},
      kit::TreeNode{2, 44, {{'V', 43, -1, false}, {'N', 0, 2, false}, {'F', 0, 2, false}}},
      kit::TreeNode{6, 44, {{0xA7, 45, -1, false}}},
  };
  return kit::ruleTree(t);
}

}  // namespace speech::armtest
