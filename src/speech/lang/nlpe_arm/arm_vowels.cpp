/*
 * Turns the mark bytes that follow a consonant into a small code and back, and adds up the votes
 * of quad-gram dictionary entries for the codes of four neighbouring consonants. QuadEntry_filter
 * gets an entry's grams through QuadEntry_read, keeps those that agree with the marks already
 * known and adds their weights to the caller's rows. The rows are only ever added to, so votes
 * from several entries can gather in them and the caller must clear them first.
 */
#include "lang/nlpe_arm/arm_vowels.h"

#include <cstdio>
#include <cstring>

#include "nlp/dict/DICTM.h"

namespace speech {

// The code is a sum: it starts at 1, or at 8 after a shadda, and the vowel adds its offset. Shadda
// with kasra gives 8 + 2 = 10, a plain sukun 1 + 14 = 15.
int vowel2code(const char* marks) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(marks ? marks : "");
  int code = 1;
  if (*p == ARM_SHADDA) {
    code = 8;
    ++p;
  }
  bool known = true;
  switch (*p) {
    case '0': break;
    case ARM_FATHA: code += 1; break;
    case ARM_KASRA: code += 2; break;
    case ARM_DAMMA: code += 3; break;
    case ARM_FATHATAN: code += 4; break;
    case ARM_KASRATAN: code += 5; break;
    case ARM_DAMMATAN: code += 6; break;
    case ARM_SUKUN: code += 14; break;
    // An ended text is valid only right after a shadda; an empty or null text therefore gives 24,
    // while "0" gives 1.
    case 0: known = code == 8; break;
    default: known = false;
  }
  // The test of *p keeps a lone shadda from stepping past its terminator. The optional "0" accepts
  // what code2vowel writes with its flag set, so "00" reads back as 1.
  if (known && *p) {
    ++p;
    if (*p == '0') ++p;
  }
  if (!known || *p) {
    std::fprintf(stderr, "Strange vowels:%s\n", marks ? marks : "");
    return ARM_STRANGE_VOWELS;
  }
  return code;
}

int code2vowel(int code, char* out, int flag) {
  int c = code & 0xFF;
  int n = 0;
  bool shadda = false;
  if (c >= 8 && c <= 14) {
    out[n++] = static_cast<char>(ARM_SHADDA);
    shadda = true;
    // Code 10 becomes shadda plus 3, the plain kasra; code 8 becomes shadda plus 1, which has no
    // mark of its own.
    c -= 7;
  }
  static constexpr std::uint8_t kMarks[16] = {
      0, 0, ARM_FATHA, ARM_KASRA, ARM_DAMMA, ARM_FATHATAN, ARM_KASRATAN, ARM_DAMMATAN, 0, 0, 0, 0, 0, 0, 0, ARM_SUKUN};
  const int first = n;
  if (c < 16 && kMarks[c]) {
    out[n++] = static_cast<char>(kMarks[c]);
  } else if (flag) {
    out[n++] = '0';
  }
  out[n] = 0;
  // With the flag, a mark written without shadda is followed by "0" (so code 1 gives "00").
  if (flag && !shadda && n > first) {
    out[first + 1] = '0';
    n = first + 2;
    out[n] = 0;
  }
  return n;
}

int QuadEntry_read(DICTM_DICO* dict, std::int32_t entry, std::uint8_t* weights, std::uint16_t* patterns) {
  if (!dict || !dict->requested) return 0;
  const std::int16_t fCount = dict->requested[ARQ_COUNT];
  const std::int16_t fWeights = dict->requested[ARQ_WEIGHTS];
  const std::int16_t fPatterns = dict->requested[ARQ_PATTERNS];
  // A negative index means the dictionary lacks that feature, and without all three there is
  // nothing to vote with.
  if (fCount < 0 || fWeights < 0 || fPatterns < 0) return 0;
  std::uint8_t b[2 * 256];
  if (DICTM_getEntryGeneric(dict, entry, b, sizeof b, fCount, 0, 0) != 0) return 0;
  int n = b[0];
  if (n == 0) return 0;
  // The cap protects the callers' arrays, which hold ARQ_MAX_GRAMS items.
  if (n > ARQ_MAX_GRAMS) n = ARQ_MAX_GRAMS;
  // An entry that claims more quad-grams than it holds votes with none rather than with stray bytes.
  if (DICTM_getEntryGeneric(dict, entry, b, sizeof b, fWeights, 0, n - 1) != 0) return 0;
  std::memcpy(weights, b, static_cast<std::size_t>(n));
  if (DICTM_getEntryGeneric(dict, entry, b, sizeof b, fPatterns, 0, n - 1) != 0) return 0;
  for (int i = 0; i < n; ++i) {
    const std::uint8_t lo = b[2 * i], hi = b[2 * i + 1];
    // Bytes 12 34 (hex) give 0x1234 in byte order 2, otherwise 0x3412.
    patterns[i] =
        dict->byteOrder == 2 ? static_cast<std::uint16_t>(lo << 8 | hi) : static_cast<std::uint16_t>(hi << 8 | lo);
  }
  return n;
}

namespace {

bool fits(int code, std::uint8_t pattern) {
  if (pattern == 1) return true;
  if (pattern == 8) return code >= 8 && code <= 14;
  return code == pattern;
}

}  // namespace

void QuadEntry_filter(std::int32_t (*rows)[16], DICTM_DICO* dict, std::int32_t entry, const std::uint8_t pattern[4]) {
  std::uint8_t weights[ARQ_MAX_GRAMS] = {100};
  std::uint16_t grams[ARQ_MAX_GRAMS] = {};
  const int n = QuadEntry_read(dict, entry, weights, grams);
  bool any = false;
  for (int g = 0; g < n; ++g) {
    bool match = true;
    // A gram packs four codes, the first consonant in the lowest four bits: 0x1F32 votes for codes
    // 2, 3, 15 and 1 in rows 0 to 3.
    for (int k = 0; k < 4 && match; ++k) match = fits((grams[g] >> (4 * k)) & 0xF, pattern[k]);
    if (!match) continue;
    any = true;
    for (int k = 0; k < 4; ++k) rows[k][(grams[g] >> (4 * k)) & 0xF] += weights[g];
  }
  if (pattern[0] == 1 && pattern[1] == 1 && pattern[2] == 1 && pattern[3] == 1) return;
  // When no gram agrees with all the known marks, every gram votes, so the open positions still
  // get some evidence.
  if (!any) {
    for (int g = 0; g < n; ++g)
      for (int k = 0; k < 4; ++k) rows[k][(grams[g] >> (4 * k)) & 0xF] += weights[g];
  }
  for (int k = 0; k < 4; ++k)
    if (pattern[k] != 1 && pattern[k] < 16) rows[k][pattern[k]] += 1000;
}

}  // namespace speech
