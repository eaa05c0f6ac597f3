/*
 * Converts between phoneme symbols as text, 16-bit code words and the byte codes of dictionaries.
 * getTransCodeEx packs a symbol into a code word and the phocodeToPhostr functions turn one back
 * into text. The list functions cut a dump of names into the null-ended pointer lists that every
 * lookup here takes. createTransCodesEx compares a dictionary's list with the voice's and builds
 * two tables, which DecodAlignedPhoStr then needs, together with the same first code, to expand
 * that dictionary's transcriptions.
 */
#include "nlp/nlpe/phocode.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"

namespace speech {

namespace {

// This table and the two below are parallel: index k from 1 to 5 stands for one enclosing pair,
// and its mark is k in bits 8 to 10. Index 0 means no pair.
constexpr std::uint16_t kMarkFor[] = {0, 0x100, 0x200, 0x300, 0x400, 0x500};
constexpr char kOpen[] = {0, '(', '[', '|', '!', '*'};
constexpr char kClose[] = {0, ')', ']', '|', '!', '*'};
// Does not count the terminating zero, so symbol buffers are one byte longer.
constexpr std::int32_t kMaxSymbol = 12;

// The placeholder is counted too, so a valid position is above 0 and below this count.
std::int32_t listCount(const char* const* names) {
  std::int32_t n = 0;
  if (names) {
    while (names[n]) ++n;
  }
  return n;
}

char* arenaString(X_FIFO* arena, const std::string& s) {
  auto* p = static_cast<char*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(s.size() + 1)));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

// The match is exact, and the search starts after the placeholder. A list without its placeholder
// counts as empty.
std::int32_t getPhoCod(const char* const* names, const char* name) {
  if (!name || !*name) return 0;
  if (!names || !names[0]) return -1;
  for (std::int32_t i = 1; names[i]; ++i) {
    if (BBANSI_strcmp(names[i], name) == 0 && std::strcmp(names[i], name) == 0) return i;
  }
  return -1;
}

// Peels the symbol from the outside in. If "a" is at position 5, "[a1]" loses its brackets
// (0x200), then its digit, and gives 5 + 0x200 + (2 << 12) = 0x2205. "[a]1" gives the same code,
// with the digit taken off first.
std::uint16_t getTransCodeEx(char* symbol, const char* const* names, const char* separator) {
  if (!symbol || !*symbol) return PHOCODE_ABSENT;
  if (separator && std::strcmp(symbol, separator) == 0) {
    return static_cast<std::uint16_t>(0xFF00 + static_cast<std::uint8_t>(symbol[0]));
  }
  std::int32_t len = static_cast<std::int32_t>(std::strlen(symbol));
  std::uint16_t mark = 0;
  std::int32_t stress = -1;
  // A digit may stand inside the pair or just after it.
  if (len > 1 && symbol[len - 1] >= '0' && symbol[len - 1] <= '9' && getPhoCod(names, symbol) < 0) {
    stress = symbol[len - 1] - '0';
    symbol[--len] = 0;
  }
  for (int k = 1; k <= 5; ++k) {
    // At least three characters are needed, so that something is left between the pair.
    if (len >= 3 && symbol[0] == kOpen[k] && symbol[len - 1] == kClose[k]) {
      mark = kMarkFor[k];
      std::memmove(symbol, symbol + 1, static_cast<std::size_t>(len - 2));
      len -= 2;
      symbol[len] = 0;
      break;
    }
  }
  // Looks for a digit that stood inside the pair, but only if none was found outside it. A symbol
  // therefore carries one stress digit at most.
  if (stress < 0 && len > 1 && symbol[len - 1] >= '0' && symbol[len - 1] <= '9' && getPhoCod(names, symbol) < 0) {
    stress = symbol[len - 1] - '0';
    symbol[--len] = 0;
  }
  const std::int32_t pos = getPhoCod(names, symbol);
  // The position has to fit the low byte of the code word.
  if (pos <= 0 || pos > 255) return PHOCODE_ABSENT;
  std::uint16_t code = static_cast<std::uint16_t>(pos) | mark;
  if (symbol[0] == '_') code |= 0x800;
  // Stored as the digit plus 1, so that a top nibble of 0 means no digit was given. Digit 9 gives
  // 0xA000, which stays clear of the sequence and marker codes.
  if (stress >= 0) code = static_cast<std::uint16_t>(code + ((stress + 1) << 12));
  return code;
}

std::uint16_t getTransCode(char* symbol, const char* const* names) { return getTransCodeEx(symbol, names, "-"); }

char* phocodeToPhostrEx(X_FIFO* arena, std::uint16_t code, const char* const* names, std::uint16_t mask) {
  if (code > 0xFEFF) return arenaString(arena, "");
  // Every code with the 0x800 bit prints as a bare "_", whichever name it came from.
  if (code & 0x800) return arenaString(arena, "_");
  const std::int32_t i = code & mask;
  if (i <= 0 || i >= listCount(names)) return arenaString(arena, "");
  return arenaString(arena, names[i]);
}

// Reverses getTransCodeEx, except that the digit always goes inside the pair: 0x2205 prints as
// "[a1]". Separator markers print as their character, so 0xFF2D gives "-", while 0xFFFE and 0xFFFF
// give an empty string.
char* phocodeToPhostrDbgEx(X_FIFO* arena, std::uint16_t code, const char* const* names, std::uint16_t mask) {
  if (code > 0xFEFF)
    return arenaString(arena, code >= 0xFF00 && code < 0xFFFE ? std::string(1, static_cast<char>(code & 0xFF)) : "");
  std::string name;
  if (code & 0x800) {
    name = "_";
  } else {
    // The extra 0xFF keeps the pair and stress bits out of the position even when the caller
    // passes a wider mask.
    const std::int32_t i = code & mask & 0xFF;
    if (i > 0 && i < listCount(names)) name = names[i];
  }
  const int k = (code >> 8) & 7;
  if (k >= 1 && k <= 5) name = kOpen[k] + name;
  if (code >> 12) name += static_cast<char>('0' + (code >> 12) - 1);
  if (k >= 1 && k <= 5) name += kClose[k];
  return arenaString(arena, name);
}

char* phocodeToPhostrDbg(X_FIFO* arena, std::uint16_t code, const char* const* names) {
  return phocodeToPhostrDbgEx(arena, code, names, 255);
}

char* phocodeVectToPhoStrDbg(X_FIFO* arena, X_FIFO* scratch, const std::uint16_t* codes, const char* const* names) {
  std::string out;
  for (std::int32_t i = 0; codes && codes[i]; ++i) {
    if (codes[i] == 0xFFFE) {
      // A tone mark and its two values.
      if (codes[i + 1]) ++i;
      // Each step is taken only over a non-zero code, so a vector that ends inside a tone mark
      // still stops at its 0.
      if (codes[i + 1]) ++i;
      continue;
    }
    char* s = phocodeToPhostrDbg(scratch ? scratch : arena, codes[i], names);
    if (!s) return nullptr;
    out += s;
    out += ' ';
    // Each piece is released before the next is made, and before the result is allocated, which
    // matters when both share one arena.
    X_FIFO_free(scratch ? scratch : arena, s);
  }
  return arenaString(arena, out);
}

// A symbol that is not in the list is stored as PHOCODE_ABSENT rather than dropped, so the codes
// stay in step with the symbols.
std::int32_t strToCodedPhoStrSimple(const char* const* names, const char* text, std::uint16_t* out, std::int32_t max) {
  std::int32_t n = 0;
  const char* p = text;
  std::int32_t len = 0;
  while (p && out && n < max && (p = BB_strtoklen(p, " \t\r\n", &len)) != nullptr) {
    char symbol[kMaxSymbol + 1];
    BBANSI_strncpy(symbol, p, len < kMaxSymbol ? len : kMaxSymbol);
    out[n++] = getTransCodeEx(symbol, names, "-");
    // Moves on by the full length, so the tail of a symbol cut to 12 characters is not read as
    // another symbol.
    p += len;
  }
  if (out) out[n] = 0;
  return n;
}

// Terminating zeros are counted. For the names "a", "bc", "d" in 7 bytes, skipping 1 and taking 2
// gives 5. A last name without its zero makes the result -1.
std::int32_t getListDumpSize(const std::uint8_t* data, std::int32_t size, std::int32_t k, std::int32_t n) {
  if (!data || size < 0 || k < 0 || n < 0) return -1;
  std::int32_t pos = 0;
  for (std::int32_t i = 0; i < k; ++i) {
    while (pos < size && data[pos]) ++pos;
    if (pos >= size) return -1;
    ++pos;
  }
  const std::int32_t start = pos;
  for (std::int32_t i = 0; i < n; ++i) {
    while (pos < size && data[pos]) ++pos;
    if (pos >= size) return -1;
    ++pos;
  }
  return pos - start;
}

std::int32_t getListBuffer(const std::uint8_t* data, std::int32_t size, char* buffer, std::int32_t bufferSize) {
  if (!data || !buffer || size < 0 || bufferSize < 0) return -1;
  const std::int32_t n = size < bufferSize ? size : bufferSize;
  std::memcpy(buffer, data, static_cast<std::size_t>(n));
  // With a size of 10 and a buffer of 8, 8 bytes are copied and the result is -2.
  return size <= bufferSize ? n : bufferSize - size;
}

// The pointers refer into buffer, which must outlive them.
std::int32_t makeListPointers(char* buffer, std::int32_t size, char** pointers, std::int32_t n) {
  if (!buffer || !pointers || n < 0) return 0;
  std::int32_t pos = 0, found = 0;
  while (found < n && pos < size) {
    pointers[found++] = buffer + pos;
    while (pos < size && buffer[pos]) ++pos;
    if (pos >= size) {
      // An unterminated last name is not a name.
      --found;
      break;
    }
    ++pos;
  }
  // When an unterminated name was taken back above, this overwrites its pointer.
  pointers[found] = nullptr;
  return found;
}

int createTransCodesEx(const char* const* voiceNames, const char* const* dictNames, std::int32_t count,
                       std::uint8_t* firstCode, std::uint16_t** codeTable, std::uint16_t** seqTable,
                       const char* separator) {
  if (!voiceNames || !dictNames || !firstCode || !codeTable || !seqTable || count < 1 || count > 256) return -1;
  *codeTable = nullptr;
  *seqTable = nullptr;
  const std::int32_t voiceCount = listCount(voiceNames);
  // Entry 0 is not compared. If names 1 to 40 agree and 41 differs, F is 41, and bytes below it
  // need no table because they are already voice positions.
  std::int32_t F = 1;
  while (F < count && F < voiceCount && std::strcmp(dictNames[F], voiceNames[F]) == 0) ++F;
  std::vector<std::uint16_t> codes, seqs;
  for (std::int32_t i = F; i < count; ++i) {
    const char* name = dictNames[i];
    // One name that is too long or cannot be converted fails the whole dictionary.
    if (!name || std::strlen(name) > kMaxSymbol) return -1;
    if (std::strchr(name, '+')) {
      std::vector<std::uint16_t> seq;
      std::string s(name);
      std::size_t start = 0;
      while (start <= s.size()) {
        std::size_t plus = s.find('+', start);
        if (plus == std::string::npos) plus = s.size();
        char part[kMaxSymbol + 1];
        BBANSI_strncpy(part, s.c_str() + start, static_cast<std::int32_t>(plus - start));
        // No separator is passed, so a part such as "-" has to be a name of the voice. An empty
        // part, as in "a+", is absent and fails the conversion.
        const std::uint16_t c = getTransCodeEx(part, voiceNames, nullptr);
        if (c == PHOCODE_ABSENT) return -1;
        seq.push_back(c);
        start = plus + 1;
      }
      // The start of a sequence is kept in the low byte of its code word, which limits the size of
      // the table.
      if (seqs.size() + seq.size() + 1 > 255) return -1;
      // The word refers to the count that heads the sequence. A first sequence "a+b" takes entries
      // 0 to 2 and gets 0xF800, so the next one gets 0xF803.
      codes.push_back(static_cast<std::uint16_t>(PHOCODE_SEQUENCE | seqs.size()));
      seqs.push_back(static_cast<std::uint16_t>(seq.size()));
      seqs.insert(seqs.end(), seq.begin(), seq.end());
    } else {
      char symbol[kMaxSymbol + 1];
      BBANSI_strcpy(symbol, name);
      const std::uint16_t c = getTransCodeEx(symbol, voiceNames, separator);
      if (c == PHOCODE_ABSENT) return -1;
      codes.push_back(c);
    }
  }
  // The closing zeros also mean that neither allocation has size 0 when the two lists agree
  // throughout.
  codes.push_back(0);
  seqs.push_back(0);
  *codeTable = static_cast<std::uint16_t*>(std::malloc(codes.size() * 2));
  *seqTable = static_cast<std::uint16_t*>(std::malloc(seqs.size() * 2));
  // The caller gets both tables or neither.
  if (!*codeTable || !*seqTable) {
    safeFree(codeTable);
    safeFree(seqTable);
    return -1;
  }
  std::memcpy(*codeTable, codes.data(), codes.size() * 2);
  std::memcpy(*seqTable, seqs.data(), seqs.size() * 2);
  *firstCode = static_cast<std::uint8_t>(F);
  return 0;
}

std::int32_t DecodAlignedPhoStr(const std::uint8_t* bytes, std::uint8_t firstCode, std::uint8_t pause,
                                const std::uint16_t* codeTable, std::int32_t codeCount, const std::uint16_t* seqTable,
                                std::uint16_t* out, std::int32_t* letterIndex, std::int32_t max) {
  if (!bytes || !out || max < 0) return 0;
  std::int32_t n = 0;
  auto put = [&](std::uint16_t c, std::int32_t from) {
    if (n >= max) return false;
    if (letterIndex) letterIndex[n] = from;
    out[n++] = c;
    return true;
  };
  for (std::int32_t i = 0; bytes[i]; ++i) {
    const std::uint8_t b = bytes[i];
    // Tested ahead of firstCode, because with a firstCode of 255 this byte would otherwise pass as
    // a voice position.
    if (b == 254) {
      // A tone mark cut short by the end of the bytes ends the decoding.
      if (!bytes[i + 1] || !bytes[i + 2]) break;
      if (!put(0xFFFE, i) || !put(static_cast<std::uint16_t>(0xFF00 + bytes[i + 1]), i) ||
          !put(static_cast<std::uint16_t>(0xFF00 + bytes[i + 2]), i))
        break;
      i += 2;
    } else if (b < firstCode) {
      // Bytes below firstCode are voice positions already. Only the pause is changed: with pause
      // 3, byte 3 becomes 0x803.
      if (!put(b == pause ? static_cast<std::uint16_t>(pause + 0x800) : b, i)) break;
    } else {
      const std::int32_t k = b - firstCode;
      if (!codeTable || k >= codeCount) continue;
      const std::uint16_t v = codeTable[k];
      // Separator markers are dropped here, so they never reach the output.
      if (v > 0xFEFF) continue;
      if ((v >> 8) == 0xF8) {
        if (!seqTable) continue;
        const std::uint16_t* seq = seqTable + (v & 0xFF);
        bool full = false;
        // All codes of a sequence get the index of the one byte they came from. When the output is
        // full, the codes that did fit are kept.
        for (std::uint16_t j = 1; j <= seq[0]; ++j) {
          if (!put(seq[j], i)) {
            full = true;
            break;
          }
        }
        if (full) break;
      } else if (!put(v, i)) {
        break;
      }
    }
  }
  // Written even when max codes are stored, so out needs one entry more than max.
  out[n] = 0;
  return n;
}

std::int32_t DecodPhoStr(const std::uint8_t* bytes, std::uint8_t firstCode, std::uint8_t pause,
                         const std::uint16_t* codeTable, std::int32_t codeCount, const std::uint16_t* seqTable,
                         std::uint16_t* out, std::int32_t max) {
  return DecodAlignedPhoStr(bytes, firstCode, pause, codeTable, codeCount, seqTable, out, nullptr, max);
}

}  // namespace speech
