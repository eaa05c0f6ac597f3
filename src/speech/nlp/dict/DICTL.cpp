/*
 * Turns the lines of a text dictionary into one contiguous binary image that LoadRomDictionaryEx
 * can read back. LoadDictionaryGeneric goes through the stream twice, first to count entries and
 * pick up header lines, then to convert the entries, with codePhonemes replacing phoneme symbols
 * by table indexes. Both passes share one line parser, so they agree on what an entry is. The
 * entries must be sorted before WriteDumpDictionary lays them out, because the image is searched
 * by bisection. DestroyDictionaryFile frees the whole structure, a half-built one included.
 */
#include "nlp/dict/DICTL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"

namespace speech {

namespace {

constexpr std::int32_t kLineSize = 1024;
constexpr std::int32_t kMaxSymbol = 12;
// A reader of the image takes a byte below 32 as a pair count and a higher one as the absence of
// pairs, so 31 is the largest count an entry can store.
constexpr std::int32_t kMaxPairs = 31;
constexpr std::int32_t kMaxAlternatives = 30;
// Kept apart from -1 because a full symbol table aborts the whole load, while -1 drops just the
// one entry.
constexpr int kTableFull = -2;
constexpr int kTooManySymbols = -77;

char* dupString(const char* s) {
  const std::size_t n = std::strlen(s) + 1;
  auto* d = static_cast<char*>(std::malloc(n));
  if (d) std::memcpy(d, s, n);
  return d;
}

std::int32_t tableCount(char** table) {
  std::int32_t n = 0;
  while (table && table[n]) ++n;
  return n;
}

// Looks a symbol up in a table; appends it when asked and absent. The code, or -1 absent, kTableFull.
std::int32_t symbolCode(char** table, const char* symbol, bool append, std::int32_t limit) {
  const std::int32_t n = tableCount(table);
  // The search starts at 1 because entry 0 is a placeholder. A code is the symbol's index, and 0
  // is left to end a transcription.
  for (std::int32_t i = 1; i < n; ++i) {
    if (std::strcmp(table[i], symbol) == 0) return i;
  }
  if (!append) return -1;
  // n counts the placeholder too. With limit 252, a table of 252 strings still hands out code 252
  // and one of 253 is full, which keeps the codes clear of the markers 0xFE and 0xFF that
  // codePhonemes writes.
  if (n >= limit + 1) return kTableFull;
  char* copy = dupString(symbol);
  if (!copy) return -1;
  table[n] = copy;
  table[n + 1] = nullptr;
  return n;
}

// Unswapped means low byte first: 0x0102 is stored as 02 01, and swapped as 01 02.
void put16(std::uint8_t* p, std::uint16_t v, bool swap) {
  if (swap) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
  } else {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
}

void put32(std::uint8_t* p, std::uint32_t v, bool swap) {
  for (int i = 0; i < 4; ++i) p[swap ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void trimLineEnd(char* line) {
  std::size_t n = std::strlen(line);
  while (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

// Reads lines until the stream ends; f returns false to stop.
template <class F>
void forEachLine(BB_DbHndlTag* stream, F f) {
  char line[kLineSize + 1];
  for (;;) {
    char* r = BB_dbfgets(line, kLineSize + 1, stream);
    // A null result with text in the buffer is still handed on below. The loop ends on an empty
    // buffer and a stream that reports its end.
    if (!r && !line[0]) {
      if (BB_dbFeof(stream) != 0) return;
      continue;  // a NUL byte: the reader has moved past it
    }
    trimLineEnd(line);
    if (!f(line)) return;
  }
}

struct ParsedLine {
  char key[kLineSize + 1];
  char trans[kLineSize + 1];
  std::int16_t number = 0;
  std::int32_t pairs = 0;
  std::uint8_t pair[kMaxPairs][2] = {};
  std::int32_t alternatives = 0;
  std::vector<std::string> alt;
};

bool parseEntry(const char* line, ParsedLine* p) {
  std::int32_t used = 0;
  // used receives the offset just behind the transcription, where the optional pairs begin. A line
  // lacking one of the three fields is no entry.
  if (BB_sscanf(line, "%[^\t]\t%hi\t%[^\t]%n", p->key, &p->number, p->trans, &used) != 3) return false;
  const char* rest = line + used;
  for (;;) {
    std::int16_t nature = 0, prob = 0;
    std::int32_t n = 0;
    // A match that consumed nothing has to stop the loop, since rest would stand still.
    if (BB_sscanf(rest, "\t(%hi,%hi)%n", &nature, &prob, &n) != 2 || n <= 0) break;
    // Pairs past the limit are dropped but still consumed, so that the alternatives behind them
    // are found at the right place. Nature and probability keep their low byte.
    if (p->pairs < kMaxPairs) {
      p->pair[p->pairs][0] = static_cast<std::uint8_t>(nature);
      p->pair[p->pairs][1] = static_cast<std::uint8_t>(prob);
      ++p->pairs;
    }
    rest += n;
  }
  // There may be one alternative more than there are pairs, up to 30: 2 pairs allow 3
  // alternatives, 31 pairs allow 30. Without pairs the loop below reads none.
  const std::int32_t maxAlt = std::min(p->pairs + 1, kMaxAlternatives);
  char alt[kLineSize + 1];
  while (p->pairs > 0 && static_cast<std::int32_t>(p->alt.size()) < maxAlt) {
    std::int32_t n = 0;
    if (BB_sscanf(rest, "\t%[^\t]%n", alt, &n) != 1 || n <= 0) break;
    p->alt.emplace_back(alt);
    rest += n;
  }
  // Keys lose leading and trailing bytes below '!'.
  char* k = p->key;
  while (*k && static_cast<std::uint8_t>(*k) < '!') ++k;
  std::memmove(p->key, k, std::strlen(k) + 1);
  std::size_t n = std::strlen(p->key);
  while (n && static_cast<std::uint8_t>(p->key[n - 1]) < '!') p->key[--n] = 0;
  // An entry must have a nonempty key whose first byte is '!' or higher; the layout of entries
  // without pairs depends on it.
  return p->key[0] != 0;
}

// Bytes are compared as signed values, so 0xE9 counts as -23 and sorts before 'a' (97) and even
// before the end of a key. dicoStrcmp takes its difference the same way; a differing order would
// send its binary search into the wrong half.
int signedByte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

// A key's own terminator stays 0 whatever the table maps it to, as in the lookup; else keys would not end.
int compareMapped(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* table) {
  for (std::size_t i = 0;; ++i) {
    const std::uint8_t ca = table && a[i] ? table[a[i]] : a[i];
    const std::uint8_t cb = table && b[i] ? table[b[i]] : b[i];
    if (ca != cb || ca == 0) return signedByte(ca) - signedByte(cb);
  }
}

}  // namespace

// Writes one byte for a symbol of table 0, three bytes (0xFE, table, code) for a symbol of tables
// 1 to 9, then a 0. If table 0 holds just the placeholder, "k a t a" gives 1 2 3 2 0 and the
// result 4. The buffer must fit the longest outcome; the converter reserves 3 bytes per input
// character plus 4.
std::int32_t codePhonemes(char** symbolTables[], const char* transcription, std::uint8_t* out, int) {
  if (!symbolTables || !transcription || !out) return -1;
  std::int32_t n = 0;
  // A leading # keeps the text as it is: 0xFF goes first and the rest is copied without symbol
  // lookup.
  if (transcription[0] == '#') {
    out[n++] = 0xFF;
    for (const char* p = transcription + 1; *p; ++p) out[n++] = static_cast<std::uint8_t>(*p);
    out[n] = 0;
    return n;
  }
  const char* p = transcription;
  std::int32_t len = 0;
  while ((p = BB_strtoklen(p, " \t\r\n", &len)) != nullptr) {
    const char* sym = p;
    std::int32_t symLen = len;
    p += len;
    int table = -1;
    // One digit is taken as the table: %2ab means symbol ab of table 2. A bare %2 leaves an empty
    // symbol, which gets code 0 and writes nothing.
    if (symLen >= 2 && sym[0] == '%' && sym[1] >= '0' && sym[1] <= '9') {
      table = sym[1] - '0';
      sym += 2;
      symLen -= 2;
    }
    char symbol[kMaxSymbol + 1];
    BBANSI_strncpy(symbol, sym, std::min(symLen, kMaxSymbol));
    if (table < 0) {
      // Unprefixed symbols join table 0 when they first appear, so codes depend on the order of
      // the lines. That is why the image has to carry the table.
      const std::int32_t code = symbol[0] ? symbolCode(symbolTables[0], symbol, true, DICTL_TABLE0_MAX) : 0;
      if (code == kTableFull) return kTableFull;
      if (code < 0) return -1;
      if (code > 0) out[n++] = static_cast<std::uint8_t>(code);
      continue;
    }
    if (!symbolTables[table]) return -1;
    // Prefixed symbols must already be in their table, for %0 too; an unknown one fails the whole
    // transcription.
    const std::int32_t code = symbol[0] ? symbolCode(symbolTables[table], symbol, false, 0) : 0;
    if (code < 0) return -1;
    if (code == 0) continue;
    if (table > 0) {
      out[n++] = 0xFE;
      out[n++] = static_cast<std::uint8_t>(table);
    }
    out[n++] = static_cast<std::uint8_t>(code);
  }
  out[n] = 0;
  return n;
}

// The counting pass tests for the value 3; 0 stands for a line that is not an entry, such as a
// header.
int DICTL_DICT_parse_Callback(const char* line) {
  ParsedLine p;
  return line && parseEntry(line, &p) ? 3 : 0;
}

// Builds the entry as key, 0, low byte of the number, coded transcription, 0. The line "cat", 5,
// "k a t" becomes c a t 0 5 1 2 3 0 with a fresh table 0, 9 bytes in all. Returns 0 for a line
// that is no entry and a negative code on failure; the caller owns the bytes.
std::int32_t DICTL_DICT_parseAndConvert_Callback(const char* line, DICTL_Entry* entryOut, char** symbolTables[]) {
  entryOut->bytes = nullptr;
  entryOut->length = 0;
  ParsedLine p;
  if (!parseEntry(line, &p)) return 0;
  std::vector<std::uint8_t> bytes(p.key, p.key + std::strlen(p.key) + 1);
  bytes.push_back(static_cast<std::uint8_t>(p.number));
  std::vector<std::uint8_t> coded(std::strlen(p.trans) * 3 + 4);
  std::int32_t n = codePhonemes(symbolTables, p.trans, coded.data(), 0);
  if (n < 0) return n == kTableFull ? kTableFull : -1;
  bytes.insert(bytes.end(), coded.begin(), coded.begin() + n + 1);
  // Without pairs nothing follows the transcription, not even a zero count. Readers tell the cases
  // apart by the next byte, which is then the first byte of the next key, 33 or higher.
  if (p.pairs > 0) {
    bytes.push_back(static_cast<std::uint8_t>(p.pairs));
    for (std::int32_t i = 0; i < p.pairs; ++i) {
      bytes.push_back(p.pair[i][0]);
      bytes.push_back(p.pair[i][1]);
    }
    bytes.push_back(static_cast<std::uint8_t>(p.alt.size()));
    for (const std::string& a : p.alt) {
      std::vector<std::uint8_t> c(a.size() * 3 + 4);
      n = codePhonemes(symbolTables, a.c_str(), c.data(), 0);
      if (n < 0) return n == kTableFull ? kTableFull : -1;
      bytes.insert(bytes.end(), c.begin(), c.begin() + n + 1);
    }
  }
  entryOut->bytes = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (!entryOut->bytes) return -1;
  std::memcpy(entryOut->bytes, bytes.data(), bytes.size());
  entryOut->length = static_cast<std::int32_t>(bytes.size());
  return entryOut->length;
}

// Keys equal under the collation are ordered by their raw bytes. With a table that folds case,
// "Cat" and "cat" tie first, then 'C' (67) puts "Cat" in front.
int dictl_compare(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* collation) {
  if (collation) {
    const int c = compareMapped(a, b, collation);
    if (c != 0) return c;
  }
  return compareMapped(a, b, nullptr);
}

// Sorts the entries, then sets bit 0x80 in the flag byte of keys that a lookup must also match
// byte for byte. With sortFlag 0 the flag bytes stay as parsed.
void BubbleSort(DICTL_TextDict* dict, const std::uint8_t* collation) {
  if (!dict || dict->count <= 0) return;
  std::stable_sort(dict->entries, dict->entries + dict->count, [collation](const DICTL_Entry& x, const DICTL_Entry& y) {
    return dictl_compare(x.bytes, y.bytes, collation) < 0;
  });
  if (!dict->sortFlag) return;
  auto flag = [](DICTL_Entry& e) -> std::uint8_t& {
    // The flag byte stands right behind the key's terminator, so changing it does not affect the
    // sort order.
    return e.bytes[std::strlen(reinterpret_cast<char*>(e.bytes)) + 1];
  };
  for (std::int32_t i = 0; i < dict->count; ++i) {
    DICTL_Entry& e = dict->entries[i];
    // Sorting has made keys that collate equal adjacent, so comparing neighbours is enough. In a
    // run of three, the first two are flagged in one step and the third in the next.
    if (i + 1 < dict->count && collation && compareMapped(e.bytes, dict->entries[i + 1].bytes, collation) == 0) {
      flag(e) |= 0x80;
      flag(dict->entries[i + 1]) |= 0x80;
    }
    for (const std::uint8_t* k = e.bytes; *k; ++k) {
      if (*k >= 'A' && *k <= 'Z') {
        flag(e) |= 0x80;
        break;
      }
    }
  }
}

// Entries and tables may be missing or partly filled: the structure starts out zeroed, and count
// covers just the slots that own bytes.
void DestroyDictionaryFile(DICTL_TextDict* dict) {
  if (!dict) return;
  for (std::int32_t i = 0; dict->entries && i < dict->count; ++i) std::free(dict->entries[i].bytes);
  std::free(dict->entries);
  for (char** table : dict->symbolTables) {
    for (std::int32_t i = 0; table && table[i]; ++i) std::free(table[i]);
    std::free(table);
  }
  std::free(dict->collation);
  std::free(dict->features);
  std::free(dict);
}

DICTL_TextDict* LoadDictionaryGeneric(BB_DbHndlTag* stream, const std::uint8_t* collation,
                                      const char* const* const* symbolTables, int* errorOut) {
  int dummy = 0;
  int* error = errorOut ? errorOut : &dummy;
  *error = 0;
  if (!stream) {
    *error = -1;
    return nullptr;
  }
  auto* d = static_cast<DICTL_TextDict*>(std::calloc(1, sizeof(DICTL_TextDict)));
  if (!d) {
    *error = -1;
    return nullptr;
  }
  auto fail = [&](int code) -> DICTL_TextDict* {
    DestroyDictionaryFile(d);
    *error = code;
    return nullptr;
  };
  d->sortFlag = 1;
  d->version = 48;
  std::memset(d->name, ' ', 12);
  d->parse = DICTL_DICT_parse_Callback;
  d->convert = DICTL_DICT_parseAndConvert_Callback;
  d->featureCount = DICTM_DEFAULT_FEATURE_COUNT;
  d->features = static_cast<DICTM_DICO_FEATURES*>(std::malloc(sizeof(DICTM_DICO_Features)));
  if (!d->features) return fail(-1);
  std::memcpy(d->features, DICTM_DICO_Features, sizeof(DICTM_DICO_Features));
  for (int t = 0; t < DICTL_TABLES; ++t) {
    const char* const* given = nullptr;
    if (symbolTables) {
      bool ended = false;
      // The outer list ends at its first null, so entries behind that one must not be read.
      // Looking from 0 up to t stops there in time.
      for (int u = 0; u <= t; ++u) {
        if (!symbolTables[u]) {
          ended = true;
          break;
        }
      }
      if (!ended) given = symbolTables[t];
    }
    // Table 0 is created even when no list is given, because unprefixed symbols are appended to
    // it.
    if (!given && t > 0) continue;
    d->symbolTables[t] = static_cast<char**>(std::calloc(DICTL_TABLE_CAPACITY, sizeof(char*)));
    if (!d->symbolTables[t]) return fail(-1);
    std::int32_t n = 0;
    for (; given && given[n]; ++n) {
      // The last pointer of a table stays null as its terminator. Table 0 is held to index 252,
      // the same bound that symbolCode applies.
      if (n >= DICTL_TABLE_CAPACITY - 1 || (t == 0 && n > DICTL_TABLE0_MAX)) {
        std::fprintf(stderr, "DIC: Too many phoneme symbols in table %i\n", t);
        return fail(kTooManySymbols);
      }
      d->symbolTables[t][n] = dupString(given[n]);
      if (!d->symbolTables[t][n]) return fail(-1);
    }
    if (n == 0) {
      // Code 0 ends a transcription, so entry 0 is only a placeholder.
      d->symbolTables[t][0] = dupString("");
      if (!d->symbolTables[t][0]) return fail(-1);
    }
  }

  // First pass: count the entries and read the header lines.
  std::int32_t count = 0;
  bool tooMany = false;
  // The caller may have read from the stream already, as LoadRomDictionaryEx does when it tests
  // the first bytes.
  if (BB_dbSeekSet(stream, 0) != 0) return fail(-1);
  forEachLine(stream, [&](const char* line) {
    if (d->parse(line) == 3) {
      if (++count > DICTL_MAX_LINES) {
        std::fprintf(stderr, "DIC: Too many lines %i\n%s\n", count, line);
        tooMany = true;
        return false;
      }
      return true;
    }
    // Lines before the first entry act as headers. Each one replaces the name, so the last of them
    // wins; later lines that do not parse are ignored.
    if (count == 0) {
      std::memset(d->name, 0, sizeof d->name);
      BBANSI_strncpy(d->name, line, 16);
      std::uint16_t format = 0;
      std::int32_t used = 0;
      // used stays 0 unless the closing "#:" was matched as well, so "#0#:" is accepted and "#0"
      // alone is not.
      if (BB_sscanf(line, "#%hu#:%n", &format, &used) == 1 && used > 0 && format == 0) {
        std::memcpy(d->features, DICTM_DICO_Features, sizeof(DICTM_DICO_Features));
        d->featureCount = DICTM_DEFAULT_FEATURE_COUNT;
        d->sortFlag = 1;
        d->format = static_cast<std::uint16_t>((d->format & ~0xF) | 1);
      }
    }
    return true;
  });
  if (tooMany) return fail(DICTL_TOO_MANY_LINES);
  // 36 is the header's size; the second pass adds 4 index bytes and the length of each stored
  // entry.
  d->imageSize = 36;
  if (collation) {
    d->collation = static_cast<std::uint8_t*>(std::malloc(256));
    if (!d->collation) return fail(-1);
    std::memcpy(d->collation, collation, 256);
  }
  // A text without entries is a valid, empty dictionary, and entries stays null.
  if (count == 0) return d;

  d->entries = static_cast<DICTL_Entry*>(std::calloc(static_cast<std::size_t>(count), sizeof(DICTL_Entry)));
  if (!d->entries) return fail(-1);
  if (BB_dbSeekSet(stream, 0) != 0) return fail(-1);
  int convertError = 0;
  forEachLine(stream, [&](const char* line) {
    if (d->count >= count) return false;
    DICTL_Entry e{};
    const std::int32_t n = d->convert(line, &e, d->symbolTables);
    // A full table fails the load, as every later new symbol would fail too. Other conversion
    // errors skip the line.
    if (n == kTableFull) {
      std::fprintf(stderr, "DIC: Too many phoneme symbols\n%s\n", line);
      convertError = kTooManySymbols;
      return false;
    }
    // A failed entry leaves no slot: an index entry without bytes would point into its neighbour.
    if (n > 0) {
      d->entries[d->count++] = e;
      d->imageSize += 4 + e.length;
    }
    return true;
  });
  if (convertError) return fail(convertError);
  BubbleSort(d, d->collation);
  return d;
}

// Writes a 20-byte header, 12 bytes per feature and then the names; returns the position behind
// the last name. Offsets count from the block's start, so 14 features put the names at 14 * 12 +
// 20 = 188. The field order must match DICTM_readFeatures.
std::uint8_t* DICTL_WriteDumpFeatures(const DICTM_DICO_FEATURES* features, std::int32_t count, std::uint8_t byteOrder,
                                      std::uint8_t* out) {
  const bool swap = byteOrder == 2;
  std::uint8_t* p = out;
  put32(p, DICTM_FEATURE_MAGIC, swap);
  put32(p + 4, 12, swap);
  put32(p + 8, static_cast<std::uint32_t>(count), swap);
  put32(p + 12, 20, swap);
  put32(p + 16, static_cast<std::uint32_t>(count * 12 + 20), swap);
  p += 20;
  for (std::int32_t i = 0; i < count; ++i) {
    const DICTM_DICO_FEATURES& f = features[i];
    const std::uint16_t w[6] = {f.type,
                                f.defaultCount,
                                static_cast<std::uint16_t>(f.countFeature),
                                static_cast<std::uint16_t>(f.reserved),
                                static_cast<std::uint16_t>(f.positionOffset),
                                static_cast<std::uint16_t>(f.previousFeature)};
    for (int k = 0; k < 6; ++k) put16(p + 2 * k, w[k], swap);
    p += 12;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const std::size_t n = strnlen(features[i].name, 8);
    std::memcpy(p, features[i].name, n);
    p[n] = 0;
    p += n + 1;
  }
  return p;
}

// Lays out header, index, entries, symbols, collation and features in this order. The caller frees
// the image.
std::uint8_t* WriteDumpDictionary(DICTL_TextDict* dict) {
  if (!dict) return nullptr;
  const bool swap = dict->byteOrder == 2;
  char** symbols = dict->symbolTables[0];
  const std::int32_t symbolCount = tableCount(symbols);
  std::size_t symbolBytes = 4;
  for (std::int32_t i = 0; i < symbolCount; ++i) symbolBytes += std::strlen(symbols[i]) + 1;
  const std::size_t capacity = static_cast<std::size_t>(dict->featureCount) * 20 +
                               static_cast<std::size_t>(dict->imageSize) + symbolBytes + 3364;
  auto* image = static_cast<std::uint8_t*>(std::calloc(1, capacity));
  if (!image) return nullptr;
  std::uint8_t* p = image + 36;
  // The entries begin behind the index: with 2 entries at 36 + 2 * 4 = 44.
  for (std::int32_t i = 0; i < dict->count; ++i) p += 4;
  for (std::int32_t i = 0; i < dict->count; ++i) {
    put32(image + 36 + 4 * i, static_cast<std::uint32_t>(p - image), swap);
    std::memcpy(p, dict->entries[i].bytes, static_cast<std::size_t>(dict->entries[i].length));
    p += dict->entries[i].length;
  }
  auto fill = [&](bool atLeastOne) {
    if (atLeastOne) *p++ = 0xAA;
    while ((p - image) % 4) *p++ = 0xAA;
  };
  // At least one filler byte must follow the last entry. If that entry has no pairs, a reader
  // finds 0xAA where a count would be, and 0xAA is not below 32.
  fill(true);
  const std::uint32_t symbolOffset = static_cast<std::uint32_t>(p - image);
  put32(p, static_cast<std::uint32_t>(symbolCount), swap);
  p += 4;
  for (std::int32_t i = 0; i < symbolCount; ++i) {
    const std::size_t n = std::strlen(symbols[i]) + 1;
    std::memcpy(p, symbols[i], n);
    p += n;
  }
  std::uint32_t collationOffset = 0;
  if (dict->collation) {
    fill(false);
    collationOffset = static_cast<std::uint32_t>(p - image);
    std::memcpy(p, dict->collation, 256);
    p += 256;
  }
  fill(false);
  const std::uint32_t featureOffset = static_cast<std::uint32_t>(p - image);
  p = DICTL_WriteDumpFeatures(dict->features, dict->featureCount, dict->byteOrder, p);
  // The header comes last because the block offsets are known only now.
  put32(image, DICTM_MAGIC_DICA, swap);
  // The 16-bit count stays 0: for version 32 and up the loader takes the 32-bit count at offset
  // 28.
  put16(image + 4, 0, swap);
  image[6] = dict->version;
  // Size of one index record, a bare 4-byte offset.
  image[7] = 4;
  put32(image + 8, symbolOffset, swap);
  put32(image + 12, 36, swap);
  put16(image + 16, dict->format, swap);
  put16(image + 18, 0, swap);
  put32(image + 20, static_cast<std::uint32_t>(p - image), swap);
  put32(image + 24, collationOffset, swap);
  put32(image + 28, static_cast<std::uint32_t>(dict->count), swap);
  put32(image + 32, featureOffset, swap);
  return image;
}

}  // namespace speech
