/*
 * Loads pronunciation dictionaries into a linked list and answers lookups straight from their
 * streams. DICTM_loadDictExEx first tries the stream as a compiled image; if it is not one, the
 * text loader builds an image in memory and the same loader reads that. FindInDictionaryBuff
 * yields an entry index, which the other calls turn into a key, a transcription or a single
 * feature. The entries are not cached, so lookups move the shared stream position and calls on one
 * dictionary must not overlap. freeDict closes or frees what the ownership bits name.
 */
#include "nlp/dict/DICTM.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "nlp/dict/DICTL.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

// Describes an entry as a chain in which a feature starts where its previousFeature ends. For the
// bytes c a t 0 5 1 2 3 0 2, followed by two pairs, the key takes 0 to 3, the flag 4, the
// transcription 5 to 8 and the pair count 9. The pairs start at 10, the alternative count is at 14
// and the alternatives start at 15.
const DICTM_DICO_FEATURES DICTM_DICO_Features[DICTM_DEFAULT_FEATURE_COUNT] = {
    {0xE100, 1, "key", -1, 0, 0, -1},    {0xC801, 1, "", -1, 0, 0, 0},       {0x0007, 1, "nature", -1, 0, 0, -1},
    {0x0001, 1, "case", -1, 0, 0, -1},   {0x2100, 1, "trans", -1, 11, 0, 1}, {0x2001, 1, "nbltnat", -1, 0, -1, 4},
    {0xC802, 31, "altnat", 5, 0, 0, 5},  {0x2001, 1, "nat", -1, 0, 0, -1},   {0x2001, 1, "prob", -1, 0, 0, -1},
    {0x2001, 1, "nblttra", -1, 0, 0, 6}, {0xE100, 31, "alttra", 9, 0, 0, 9}, {0xC801, 1, "", -1, 0, 0, -1},
    {0x0005, 0, "", -1, 0, 0, -1},       {0x0003, 1, "", -1, 0, 0, -1},
};

namespace {

constexpr std::int32_t kMaxKey = 256;
constexpr std::uint32_t kMaxFeatures = 1024;
constexpr std::uint32_t kMaxSymbols = 256;

bool readBytes(BB_DbHndlTag* h, std::uint8_t* b, std::int32_t n) { return BB_dbReadMultiU8(h, b, n) == 0; }

// byteOrder must be set before the first call: 2 means high byte first, so the bytes 01 02 give
// 0x0102, and otherwise 0x0201.
bool read16(DICTM_DICO* d, std::uint16_t* v) {
  std::uint8_t b[2];
  if (!readBytes(d->stream, b, 2)) return false;
  *v = d->byteOrder == 2 ? static_cast<std::uint16_t>(b[0] << 8 | b[1]) : static_cast<std::uint16_t>(b[1] << 8 | b[0]);
  return true;
}

bool read32(DICTM_DICO* d, std::uint32_t* v) {
  std::uint8_t b[4];
  if (!readBytes(d->stream, b, 4)) return false;
  *v = 0;
  for (int i = 0; i < 4; ++i) *v |= static_cast<std::uint32_t>(b[d->byteOrder == 2 ? 3 - i : i]) << (8 * i);
  return true;
}

// The stream takes signed 32-bit positions, so larger offsets from a damaged header are refused
// here.
bool seek(DICTM_DICO* d, std::uint32_t pos) {
  return pos <= 0x7FFFFFFF && BB_dbSeekSet(d->stream, static_cast<std::int32_t>(pos)) == 0;
}

// Reads a zero-terminated string of at most size - 1 bytes; false when the stream ends first.
bool readZ(DICTM_DICO* d, char* out, std::int32_t size) {
  std::int32_t n = 0;
  for (;;) {
    const std::int32_t c = BB_dbReadTCHAR(d->stream);
    if (c < 0) return false;
    if (c == 0) break;
    // A longer string is cut but still read to its terminator, which leaves the stream at the next
    // field.
    if (n < size - 1) out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
  return true;
}

void freeDict(DICTM_DICO* d) {
  if (!d) return;
  std::free(d->phonemeList);
  std::free(d->phonemeBuffer);
  std::free(d->transCodes[0]);
  std::free(d->transCodes[1]);
  std::free(d->collation);
  std::free(d->features);
  std::free(d->requested);
  std::free(d->fileFeatureNames);
  // A dictionary made from text owns its handle, the descriptor and the image. The handle is
  // closed first because it reads from the other two.
  if (d->ownership & DICTM_OWNS_IMAGE) {
    BB_dbClose(d->stream);
    delete d->imageDesc;
    std::free(d->image);
  } else if (d->ownership & DICTM_OWNS_STREAM) {
    BB_dbClose(d->stream);
  }
  std::free(d);
}

// strchr would find the set's own terminator for a 0 byte, hence the test of c.
bool isIn(const char* set, std::uint8_t c) { return set && c && std::strchr(set, c); }

// Replaces the feature table by the one stored at block and maps the requested features to it by
// name. Returns 0 or a negative code. After a failure the dictionary may hold a partly filled
// table, so the caller has to discard it.
int DICTM_readFeatures(DICTM_DICO* d, std::uint32_t block, const DICTM_DICO_FEATURES* requested,
                       std::int32_t requestedCount) {
  std::uint32_t magic = 0, recSize = 0, count = 0, recOff = 0, nameOff = 0;
  if (!seek(d, block) || !read32(d, &magic) || !read32(d, &recSize) || !read32(d, &count) || !read32(d, &recOff) ||
      !read32(d, &nameOff))
    return DICTM_BAD_FEATURES;
  // A record must hold the six 16-bit fields read below, so 12 bytes is the least. Longer records
  // are accepted and their extra bytes skipped.
  if ((magic & 0xFFFFFF00u) != 0x41454600u || (magic & 0xFF) == 0 || recSize < 12 || recSize > 0xFFFF ||
      count > kMaxFeatures)
    return DICTM_BAD_FEATURES;
  auto* table = static_cast<DICTM_DICO_FEATURES*>(std::calloc(count ? count : 1, sizeof(DICTM_DICO_FEATURES)));
  auto* second = static_cast<std::int16_t*>(std::calloc(count ? count : 1, 8));
  auto* map = static_cast<std::int16_t*>(std::malloc(sizeof(std::int16_t) * (requestedCount > 0 ? requestedCount : 1)));
  // Tested before the old tables are freed, so a lack of memory leaves the dictionary as it was.
  if (!table || !second || !map) {
    std::free(table);
    std::free(second);
    std::free(map);
    return DICTM_NO_MEMORY;
  }
  std::free(d->features);
  std::free(d->fileFeatureNames);
  std::free(d->requested);
  // From here on the dictionary owns the new tables, and the error returns below can leave them to
  // freeDict.
  d->features = table;
  d->fileFeatureNames = second;
  d->requested = map;
  d->featureCount = static_cast<std::uint16_t>(count);
  for (std::int32_t i = 0; i < requestedCount; ++i) map[i] = -1;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t w[6];
    // The stride is the file's own record size: with 12-byte records starting at 20, record 3 is
    // at 20 + 36 = 56 from the block's start.
    if (!seek(d, block + recOff + i * recSize)) return DICTM_BAD_FEATURES;
    for (auto& x : w) {
      if (!read16(d, &x)) return DICTM_BAD_FEATURES;
    }
    DICTM_DICO_FEATURES& f = table[i];
    f.type = w[0];
    f.defaultCount = w[1];
    f.countFeature = static_cast<std::int16_t>(w[2]);
    f.reserved = static_cast<std::int16_t>(w[3]);
    f.positionOffset = static_cast<std::int16_t>(w[4]);
    f.previousFeature = static_cast<std::int16_t>(w[5]);
    // Positions are found by walking back through earlier features only, so no walk can loop.
    const auto earlier = [i](std::int16_t k) { return k == -1 || (k >= 0 && static_cast<std::uint32_t>(k) < i); };
    if (!earlier(f.previousFeature) || !earlier(f.countFeature)) return DICTM_BAD_FEATURES;
  }
  if (!seek(d, block + nameOff)) return DICTM_BAD_FEATURES;
  for (std::uint32_t i = 0; i < count; ++i) {
    char name[kMaxKey];
    // The names follow one another in record order, so one that cannot be read makes the rest
    // unusable. The first 8 bytes are kept.
    if (!readZ(d, name, sizeof name)) return DICTM_BAD_FEATURES;
    std::memset(table[i].name, 0, 8);
    std::memcpy(table[i].name, name, strnlen(name, 8));
  }
  for (std::int32_t r = 0; requested && r < requestedCount; ++r) {
    // An unnamed feature cannot be looked up and keeps -1. A named one must exist in the file, and
    // the first record of that name is taken.
    if (!requested[r].name[0]) continue;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (std::strncmp(table[i].name, requested[r].name, 8) == 0) {
        map[r] = static_cast<std::int16_t>(i);
        break;
      }
    }
    if (map[r] < 0) return DICTM_BAD_FEATURES;
  }
  return 0;
}

// Position of the entry's flag byte after reading its key, or -1.
std::int32_t readKey(DICTM_DICO* d, std::int32_t i, char* key) {
  std::uint32_t off = 0;
  if (i < 0 || static_cast<std::uint32_t>(i) >= d->entryCount) return -1;
  // An index record begins with the entry's offset and may be longer than those 4 bytes. After the
  // key is read the stream stands at the flag byte, which callers rely on.
  if (!seek(d, d->indexOffset + static_cast<std::uint32_t>(i) * d->indexRecordSize) || !read32(d, &off) ||
      !seek(d, off) || !readZ(d, key, kMaxKey))
    return -1;
  std::uint32_t pos = 0;
  if (BB_dbTell(d->stream, &pos) != 0) return -1;
  return static_cast<std::int32_t>(pos);
}

}  // namespace

DICTM_DICO* LoadRomDictionaryEx(X_FIFO*, X_FIFO*, BB_DbHndlTag* stream, const char* const* const* phonemeTables,
                                int keepStream, int* error, const std::uint8_t* collation,
                                const DICTM_DICO_FEATURES* descriptor, std::int32_t descriptorCount) {
  int dummy = 0;
  int* err = error ? error : &dummy;
  *err = 0;
  std::uint8_t m[4];
  // DICTM_NOT_ROM tells DICTM_loadDictExEx to try the stream as text; other codes end the load
  // there.
  if (!stream || BB_dbSeekSet(stream, 0) != 0 || !readBytes(stream, m, 4)) {
    *err = DICTM_NOT_ROM;
    return nullptr;
  }
  const std::uint32_t magic =
      static_cast<std::uint32_t>(m[0] | m[1] << 8 | m[2] << 16) | static_cast<std::uint32_t>(m[3]) << 24;
  std::uint8_t order = 0;
  // These are the known magic numbers with their bytes reversed, so every later field has to be
  // swapped too.
  if (magic == 0x44494341 || magic == 0x44494343) {
    order = 2;
  } else if (magic != DICTM_MAGIC_DICA && magic != DICTM_MAGIC_DICC) {
    *err = DICTM_NOT_ROM;
    return nullptr;
  }
  auto* d = static_cast<DICTM_DICO*>(std::calloc(1, sizeof(DICTM_DICO)));
  if (!d) {
    *err = DICTM_NO_MEMORY;
    return nullptr;
  }
  auto fail = [&](int code) -> DICTM_DICO* {
    freeDict(d);
    *err = code;
    return nullptr;
  };
  // The stream and byte order are needed by the read helpers, so they are set before the first
  // header field is read.
  d->stream = stream;
  d->byteOrder = order;
  d->cursorFeature = 0xFFFF;
  d->cursorEntry = -1;
  std::memset(d->name, ' ', 12);
  std::uint16_t count16 = 0, format = 0, reserved = 0;
  std::uint32_t phonOff = 0, indexOff = 0, total = 0, collOff = 0, count32 = 0, featOff = 0;
  std::uint8_t vr[2];
  if (!read16(d, &count16) || !readBytes(stream, vr, 2) || !read32(d, &phonOff) || !read32(d, &indexOff) ||
      !read16(d, &format) || !read16(d, &reserved) || !read32(d, &total) || !read32(d, &collOff) ||
      !read32(d, &count32) || !read32(d, &featOff))
    return fail(DICTM_NOT_ROM);
  d->version = vr[0];
  d->indexRecordSize = vr[1];
  // A record shorter than 4 bytes could not hold the offset that readKey takes from it.
  if (d->indexRecordSize < 4) return fail(DICTM_NOT_ROM);
  d->indexOffset = indexOff;
  // Versions below 32 carry a 16-bit count. The 32-bit one is capped because entry indexes are
  // signed.
  d->entryCount = d->version < 32 ? count16 : (count32 > 0x7FFFFFFF ? 0x7FFFFFFF : count32);
  const DICTM_DICO_FEATURES* wanted = descriptor ? descriptor : DICTM_DICO_Features;
  const std::int32_t wantedCount = descriptor ? descriptorCount : DICTM_DEFAULT_FEATURE_COUNT;
  // From version 16 on the collation comes from the file and the caller's table is ignored, since
  // the entries were sorted with the stored one. Without a stored table the dictionary has none,
  // and FindInDictionaryBuff refuses it.
  if (d->version >= 16) {
    d->format = format;
    d->features = static_cast<DICTM_DICO_FEATURES*>(std::malloc(sizeof(DICTM_DICO_Features)));
    if (!d->features) return fail(DICTM_NO_MEMORY);
    std::memcpy(d->features, DICTM_DICO_Features, sizeof(DICTM_DICO_Features));
    d->featureCount = DICTM_DEFAULT_FEATURE_COUNT;
    if (collOff) {
      d->collation = static_cast<std::uint8_t*>(std::malloc(256));
      if (!d->collation) return fail(DICTM_NO_MEMORY);
      if (!seek(d, collOff) || !readBytes(stream, d->collation, 256)) return fail(DICTM_NOT_ROM);
    }
  } else if (collation) {
    d->collation = static_cast<std::uint8_t*>(std::malloc(256));
    if (!d->collation) return fail(DICTM_NO_MEMORY);
    std::memcpy(d->collation, collation, 256);
  }
  if (phonOff) {
    std::uint32_t n = 0;
    if (!seek(d, phonOff) || !read32(d, &n) || n > kMaxSymbols) return fail(DICTM_NO_IMAGE);
    // The names are gathered first because the total size of the shared buffer is known only after
    // the last one.
    std::vector<std::string> names;
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      char s[kMaxKey];
      if (!readZ(d, s, sizeof s)) return fail(DICTM_NO_IMAGE);
      names.emplace_back(s);
      bytes += names.back().size() + 1;
    }
    d->phonemeBuffer = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    d->phonemeList = static_cast<char**>(std::calloc(n + 1, sizeof(char*)));
    if (!d->phonemeBuffer || !d->phonemeList) return fail(DICTM_NO_MEMORY);
    char* p = d->phonemeBuffer;
    for (const std::string& s : names) {
      std::memcpy(p, s.c_str(), s.size() + 1);
      p += s.size() + 1;
    }
    makeListPointers(d->phonemeBuffer, static_cast<std::int32_t>(bytes), d->phonemeList, static_cast<std::int32_t>(n));
    // Without a phoneme table from the caller, or without symbols in the file, there are no
    // translation codes and the transcriptions keep the dictionary's own.
    if (phonemeTables && phonemeTables[0] && n > 0) {
      if (createTransCodesEx(phonemeTables[0], d->phonemeList, static_cast<std::int32_t>(n), &d->firstCode,
                             &d->transCodes[0], &d->transCodes[1]) != 0)
        return fail(DICTM_TRANS_CODES);
      d->transCodeCount = static_cast<std::int16_t>(static_cast<std::int32_t>(n) - d->firstCode);
    }
  }
  // Images from version 48 on can bring their own feature table, which replaces the built-in one
  // copied above. Here the wanted names are checked as well.
  if (d->version >= 48 && featOff) {
    const int r = DICTM_readFeatures(d, featOff, wanted, wantedCount);
    if (r) return fail(r);
  }
  // Ownership is taken as the last step. A failed load therefore leaves the stream open, and the
  // caller has to close it.
  if (!keepStream) d->ownership |= DICTM_OWNS_STREAM;
  return d;
}

int DICTM_loadDictExEx(X_FIFO* arena, X_FIFO* alphabetArena, const char* const* const* phonemeTables,
                       DICTM_DICO** listHead, BB_DbIdTag* streamSource, const std::uint8_t* collation,
                       const DICTM_DICO_FEATURES* descriptor, std::int32_t descriptorCount) {
  if (!listHead || !streamSource) return DICTM_OPEN_FAILED;
  BB_DbHndlTag* h = BB_dbOpen(streamSource, 1);
  if (!h) return DICTM_OPEN_FAILED;
  // New dictionaries go to the end of the list, so the order of loading is kept.
  DICTM_DICO** tail = listHead;
  while (*tail) tail = &(*tail)->next;
  int err = 0;
  DICTM_DICO* d =
      LoadRomDictionaryEx(arena, alphabetArena, h, phonemeTables, 0, &err, collation, descriptor, descriptorCount);
  if (d) {
    *tail = d;
    return 0;
  }
  // The handle still belongs to this function after a failure and must be closed on each way out.
  if (err != DICTM_NOT_ROM) {
    BB_dbClose(h);
    return err ? err : DICTM_NO_IMAGE;
  }
  // Not compiled: a text dictionary, turned into an image first.
  DICTL_TextDict* text = LoadDictionaryGeneric(h, collation, phonemeTables, &err);
  // The text dictionary holds copies of what it needs, so the file can be closed before the image
  // is built.
  BB_dbClose(h);
  if (!text) return err ? err : DICTM_NO_IMAGE;
  std::uint8_t* image = WriteDumpDictionary(text);
  if (!image) {
    DestroyDictionaryFile(text);
    return DICTM_NO_MEMORY;
  }
  auto* desc = new (std::nothrow) BB_DbIdTag{};
  if (!desc) {
    std::free(image);
    DestroyDictionaryFile(text);
    return DICTM_NO_MEMORY;
  }
  desc->source = image;
  desc->flags = BB_DB_MEMORY;
  // The image states its own length at offset 20, low byte first, which is how the writer stores
  // it with byteOrder 0.
  desc->size = static_cast<std::uint32_t>(image[20] | image[21] << 8 | image[22] << 16) |
               static_cast<std::uint32_t>(image[23]) << 24;
  BB_DbHndlTag* ih = BB_dbOpen(desc, 1);
  if (!ih) {
    delete desc;
    std::free(image);
    DestroyDictionaryFile(text);
    return DICTM_NO_IMAGE;
  }
  // keepStream is 1 so that the handle stays in this function's care until the image ownership is
  // set below. The features of the text dictionary may be passed here, so it must outlive this
  // call.
  d = LoadRomDictionaryEx(arena, alphabetArena, ih, phonemeTables, 1, &err, collation,
                          descriptor ? descriptor : text->features, descriptor ? descriptorCount : text->featureCount);
  if (!d) {
    BB_dbClose(ih);
    delete desc;
    std::free(image);
    DestroyDictionaryFile(text);
    return err ? err : DICTM_NO_IMAGE;
  }
  // The name is not part of the image and is carried over by hand.
  std::memcpy(d->name, text->name, 16);
  d->name[16] = 0;
  DestroyDictionaryFile(text);
  // From here freeDict releases handle, descriptor and image together; none of them may be freed
  // elsewhere.
  d->ownership = DICTM_OWNS_IMAGE;
  d->imageDesc = desc;
  d->image = image;
  *tail = d;
  return 0;
}

int DICTM_loadDictEx(X_FIFO* arena, X_FIFO* alphabetArena, const char* const* const* phonemeTables,
                     DICTM_DICO** listHead, BB_DbIdTag* streamSource, const std::uint8_t* collation) {
  return DICTM_loadDictExEx(arena, alphabetArena, phonemeTables, listHead, streamSource, collation, nullptr, 0);
}

int DICTM_unloadDict(DICTM_DICO** listHead) {
  // listHead can be any link of the chain. Passing the address of a dictionary's next field
  // removes the one behind it.
  if (!listHead || !*listHead) return -1;
  DICTM_DICO* d = *listHead;
  *listHead = d->next;
  freeDict(d);
  return 0;
}

// Compares a key with the start of a running text. *state must be 0 on entry; it becomes 1 when
// both agree up to a common word boundary and 2 when the whole key ends at a boundary of the text.
// A result of 0 alone is therefore no match: key "new york" against "new jersey" returns 0 with
// state 1.
int dicoStrcmp(const char* key, const char* text, int* state, const char** endOut, const std::uint8_t* collation,
               const char* separators, const char* extraSeparators) {
  int dummy = 0;
  int* st = state ? state : &dummy;
  auto k = reinterpret_cast<const std::uint8_t*>(key);
  auto t = reinterpret_cast<const std::uint8_t*>(text);
  auto boundary = [&](std::uint8_t c) { return c <= 32 || isIn(separators, c) || isIn(extraSeparators, c); };
  // The terminator is left unmapped, since a table that changed it would hide the end of a string.
  auto map = [&](std::uint8_t c) -> std::uint8_t { return c && collation ? collation[c] : c; };
  for (;;) {
    if (*k == 0 && boundary(*t)) {
      *st = 2;
      if (endOut) *endOut = reinterpret_cast<const char*>(t);
      return 0;
    }
    const std::uint8_t mk = map(*k), mt = map(*t);
    if (*k == 0 || *t == 0 || mk != mt) {
      // Keys that share the first word with the text count as equal, so the binary search lands in
      // their group and the caller can look around for the best one.
      if (*st == 1) return 0;
      // The signed difference matches the order in which the text loader sorts. Key "news" against
      // "new york" gives 115 - 32 = 83, so the key lies above the text.
      return static_cast<std::int8_t>(mk) - static_cast<std::int8_t>(mt);
    }
    ++k;
    ++t;
    if (boundary(*k) && boundary(*t)) {
      if (*st == 0) *st = 1;
      // Runs of separators are skipped on both sides, so one space in a key matches several in the
      // text.
      if (*k && *t) {
        while (*k && boundary(*k)) ++k;
        while (*t && boundary(*t)) ++t;
      }
    }
  }
}

// Moves over one unit: a run of blanks and separators, a single punctuation character, or a word.
// With ',' as punctuation, "cat, dog" is passed as "cat", ",", " " and "dog". On a nonempty text
// it moves at least one byte, so a scanning loop makes progress.
const char* goToNextWord(const char* cursor, const char* separators, const char* punctuation) {
  if (!cursor) return cursor;
  auto p = reinterpret_cast<const std::uint8_t*>(cursor);
  const auto start = p;
  while (*p && (*p <= 32 || isIn(separators, *p))) ++p;
  if (p != start) return reinterpret_cast<const char*>(p);
  if (*p && isIn(punctuation, *p)) return reinterpret_cast<const char*>(p + 1);
  while (*p && !(*p <= 32 || isIn(separators, *p) || isIn(punctuation, *p))) ++p;
  return reinterpret_cast<const char*>(p);
}

// Finds the longest entry that matches whole words at the cursor. On success the cursor moves to
// the boundary behind the match; if nothing matches, it moves over one unit and the result is -1.
std::int32_t FindInDictionaryBuff(DICTM_DICO* dict, const char** cursor, const char* separators,
                                  const char* extraSeparators) {
  if (!dict || !cursor || !*cursor || !**cursor) return -1;
  const char* text = *cursor;
  if (!dict->collation) {
    ++*cursor;
    return DICTM_BAD_FEATURES;
  }
  auto skip = [&]() {
    *cursor = goToNextWord(text, separators, extraSeparators);
    return -1;
  };
  const std::int32_t count = static_cast<std::int32_t>(dict->entryCount);
  if (count <= 0) return skip();
  char key[kMaxKey];
  // low is included and high is not. With 5 entries the first probe is 2; while the keys sort
  // before the text it goes on to 3 and 4, where (4 + 5) / 2 repeats 4 and ends the search.
  std::int32_t low = 0, high = count, probe = count / 2;
  int cmp = 1;
  for (;;) {
    if (readKey(dict, probe, key) < 0) return skip();
    int state = 0;
    cmp = dicoStrcmp(key, text, &state, nullptr, dict->collation, separators, extraSeparators);
    if (cmp == 0) break;
    if (cmp > 0) {
      high = probe;
    } else {
      low = probe;
    }
    const std::int32_t next = (low + high) / 2;
    if (next == probe) break;
    probe = next;
  }
  if (cmp != 0) return skip();
  // Entries comparing equal surround the probe; the whole-word match with the highest index is the
  // longest key. Flagged keys must also match byte for byte.
  const char* end = nullptr;
  // Returns nonzero once entry i leaves the group of equal keys, which ends the walk. Within the
  // group, matched tells a full match from one that shares just the first words.
  auto test = [&](std::int32_t i, bool* matched, const char** e) {
    *matched = false;
    const std::int32_t flagPos = readKey(dict, i, key);
    if (flagPos < 0) return 1;
    // readKey has left the stream exactly at the flag byte.
    const std::int32_t flag = BB_dbReadTCHAR(dict->stream);
    int state = 0;
    int c = dicoStrcmp(key, text, &state, e, dict->collation, separators, extraSeparators);
    if (c != 0) return c;
    if (flag >= 0 && (flag & 0x80)) {
      state = 0;
      // The second comparison also resets state and end, so for flagged keys the exact result
      // decides. If "Polish" and "polish" are both entries, the text "polish" skips the
      // capitalised one.
      if (dicoStrcmp(key, text, &state, e, nullptr, separators, extraSeparators) != 0) return 0;
    }
    *matched = state == 2;
    return 0;
  };
  std::int32_t answer = -1;
  bool matched = false;
  const char* e = nullptr;
  // Going down, the first match already has the highest index on this side.
  for (std::int32_t i = probe; i >= 0; --i) {
    if (test(i, &matched, &e) != 0) break;
    if (matched) {
      answer = i;
      end = e;
      break;
    }
  }
  // Going up, later matches replace earlier ones. For "new york is", the entry "new york" wins
  // over "new" found below it.
  for (std::int32_t i = probe + 1; i < count; ++i) {
    if (test(i, &matched, &e) != 0) break;
    if (matched) {
      answer = i;
      end = e;
    }
  }
  if (answer < 0 || !end) return skip();
  *cursor = end;
  return answer;
}

// Returns the key's length without its terminator. The buffer needs one byte more: "cat" takes
// size 4, and size 3 gives DICTM_TOO_LONG with nothing written.
std::int32_t DICTM_getKey(DICTM_DICO* dict, std::int32_t entryIndex, char* out, std::int32_t size) {
  if (!dict || !out || size <= 0) return DICTM_BAD_FEATURE;
  char key[kMaxKey];
  if (entryIndex < 0 || static_cast<std::uint32_t>(entryIndex) >= dict->entryCount) return DICTM_BAD_INDEX;
  if (readKey(dict, entryIndex, key) < 0) return DICTM_BAD_FEATURE;
  const std::int32_t n = BBANSI_strlen(key);
  if (n >= size) return DICTM_TOO_LONG;
  BBANSI_strcpy(out, key);
  return n;
}

// Reads an entry front to back: key, flag, transcription, pairs, alternatives. Alternative 0 is
// the main transcription, and a number past the last one yields the last. *pairCountInOut gives
// the room in pairs on entry and receives the entry's own count, which can be larger.
std::int32_t getAltTransFromDicoEx(DICTM_DICO* dict, std::int32_t entryIndex, std::int32_t alternative,
                                   std::int32_t* pairCountInOut, std::int32_t* altCountOut, std::int32_t bufferLength,
                                   std::uint8_t* transcriptionOut, std::uint8_t* pairsOut) {
  if (!dict || entryIndex == -1) return -1;
  char key[kMaxKey];
  if (readKey(dict, entryIndex, key) < 0) return -1;
  const std::int32_t flag = BB_dbReadTCHAR(dict->stream);
  if (flag < 0) return -1;
  // The entry's number is reported without the exact-match bit. If the entry has pairs and there
  // is room, the first pair overwrites it.
  if (pairsOut) pairsOut[0] = static_cast<std::uint8_t>(flag & 0x7F);
  auto readTrans = [&]() -> std::int32_t {
    std::int32_t n = 0;
    for (;;) {
      const std::int32_t c = BB_dbReadTCHAR(dict->stream);
      if (c <= 0) break;
      // Codes that do not fit are still read, because the next field starts behind the terminator.
      // With a buffer of 4, a transcription of 6 codes stores 3 and a 0, and the result is 3.
      if (transcriptionOut && n < bufferLength - 1) transcriptionOut[n] = static_cast<std::uint8_t>(c);
      ++n;
    }
    if (transcriptionOut && bufferLength > 0) transcriptionOut[n < bufferLength ? n : bufferLength - 1] = 0;
    return n < bufferLength ? n : bufferLength - 1;
  };
  std::int32_t last = readTrans();
  const std::int32_t pairsIn = pairCountInOut ? *pairCountInOut : 0;
  const std::int32_t n = BB_dbReadTCHAR(dict->stream);
  // A value of 32 or more is not a count but the first byte behind an entry without pairs.
  if (n >= 0 && n < 32) {
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t a = BB_dbReadTCHAR(dict->stream);
      const std::int32_t b = BB_dbReadTCHAR(dict->stream);
      if (pairsOut && i < pairsIn) {
        pairsOut[2 * i] = static_cast<std::uint8_t>(a);
        pairsOut[2 * i + 1] = static_cast<std::uint8_t>(b);
      }
    }
    if (n != 0) {
      const std::int32_t m = BB_dbReadTCHAR(dict->stream);
      if (pairCountInOut) *pairCountInOut = n;
      if (altCountOut) *altCountOut = m < 0 ? 0 : m;
      // Each pass overwrites the buffer, so the last one read remains.
      for (std::int32_t i = 1; i <= alternative && i <= m; ++i) last = readTrans();
      return last;
    }
  }
  if (pairCountInOut) *pairCountInOut = 0;
  if (altCountOut) *altCountOut = 0;
  return last;
}

namespace {

// Finds features of one entry by walking the descriptions, since strings and repeated values leave
// no fixed offsets. DICTM_setPos and DICTM_skipVal call each other back along previousFeature
// until a feature without one, which counts from entryStart. Each step seeks to an absolute
// position, so the order of calls does not matter to the stream.
struct FeatureReader {
  DICTM_DICO* d;
  std::int32_t entryStart;
  int depth = 0;

  // The top three bits select the kind of value; the bits below hold a size or a limit.
  int kind(std::int32_t f) const { return d->features[f].type & 0xE000; }

  bool readByte(std::int32_t pos, std::uint8_t* b) {
    return pos >= 0 && seek(d, static_cast<std::uint32_t>(pos)) && readBytes(d->stream, b, 1);
  }

  // Start of feature f, or -1.
  std::int32_t DICTM_setPos(std::int32_t f) {
    const DICTM_DICO_FEATURES& F = d->features[f];
    if (F.previousFeature < 0) return entryStart + F.positionOffset;
    const std::int32_t p = DICTM_skipVal(F.previousFeature);
    if (p < 0) return -1;
    // A transcription's end already stands past its terminator.
    const DICTM_DICO_FEATURES& P = d->features[F.previousFeature];
    return P.reserved == 11 ? p : p + F.positionOffset;
  }

  std::int32_t repeat(std::int32_t f) {
    const DICTM_DICO_FEATURES& F = d->features[f];
    // A fixed count comes from the description; otherwise the count byte is another feature of the
    // same entry and must be located first.
    if (F.countFeature < 0) return F.defaultCount;
    const std::int32_t p = DICTM_setPos(F.countFeature);
    std::uint8_t b = 0;
    if (p < 0 || !readByte(p, &b)) return -1;
    // A count of 32 or more means the entry has no pairs.
    return b < 32 ? b : 0;
  }

  // Size of one occurrence at pos, or -1.
  std::int32_t size(std::int32_t f, std::int32_t pos) {
    // Limits how deeply groups can contain other groups.
    if (++depth > 64) return -1;
    const DICTM_DICO_FEATURES& F = d->features[f];
    std::int32_t r = -1;
    switch (kind(f)) {
      case 0x2000:
      case 0xA000:
        // A reserved value of 11 marks a zero-terminated string, whose size has to be measured in
        // the stream.
        if (F.reserved == 11) {
          r = stringSize(pos, 0x1FFF);
        } else {
          r = F.type & 0x1FFF;
        }
        break;
      case 0xE000: r = stringSize(pos, F.type & 0x1FFF); break;
      case 0xC000:
        // A group with a size in its low 10 bits is taken as a block: 0xC802 gives 2 bytes. With 0
        // there, three higher bits give the number of members, which are the descriptions right
        // behind it, and their sizes are added up.
        if (F.type & 0x3FF) {
          r = F.type & 0x3FF;
        } else {
          const std::int32_t k = (F.type >> 10) & 7;
          std::int32_t total = 0;
          for (std::int32_t m = 1; m <= k && r != -2; ++m) {
            if (f + m >= d->featureCount) return -1;
            const std::int32_t s = size(f + m, pos + total);
            if (s < 0) return -1;
            total += s;
          }
          r = total;
        }
        break;
      default: r = -1;
    }
    --depth;
    return r;
  }

  // The size includes the terminator: "cat" gives 4. The limit stops a damaged entry from being
  // read to the end of the stream.
  std::int32_t stringSize(std::int32_t pos, std::int32_t max) {
    std::int32_t n = 0;
    std::uint8_t b = 1;
    if (!readByte(pos, &b)) return -1;
    while (b != 0) {
      if (++n > max + 1) return -1;
      if (BB_dbReadMultiU8(d->stream, &b, 1) != 0) return -1;
    }
    return n + 1;
  }

  // One occurrence of `bytes` bytes at pos.
  bool DICTM_getVal(std::int32_t pos, std::int32_t bytes, std::uint8_t* out) {
    return seek(d, static_cast<std::uint32_t>(pos)) && readBytes(d->stream, out, bytes);
  }

  // Occurrences first..last of feature f into out (capacity bytes, zeroed first); *end: the position after
  // the last one. 0, DICTM_BAD_FEATURE or DICTM_TOO_LONG.
  int DICTM_getValueEx(std::uint8_t* out, std::int32_t capacity, std::int32_t f, std::int32_t first, std::int32_t last,
                       std::int32_t* end) {
    const int k = kind(f);
    if (k != 0x2000 && k != 0xA000 && k != 0xC000 && k != 0xE000) return DICTM_BAD_FEATURE;
    const std::int32_t count = repeat(f);
    // last is an index from 0, so occurrences up to 2 need a count of at least 3.
    if (count < 0 || count <= last) return DICTM_BAD_FEATURE;
    std::int32_t pos = DICTM_setPos(f);
    if (pos < 0) return DICTM_BAD_FEATURE;
    std::int32_t written = 0;
    std::memset(out, 0, static_cast<std::size_t>(capacity));
    // The walk starts at occurrence 0 even when first is higher, because strings differ in length.
    // The copies are packed without gaps: occurrences 1 to 2 of a 2-byte pair skip 2 bytes and
    // store 4.
    for (std::int32_t i = 0; i <= last; ++i) {
      const std::int32_t s = size(f, pos);
      if (s < 0) return DICTM_BAD_FEATURE;
      if (i >= first) {
        if (written + s > capacity) return DICTM_TOO_LONG;
        if (!DICTM_getVal(pos, s, out + written)) return DICTM_BAD_FEATURE;
        written += s;
      }
      pos += s;
    }
    *end = pos;
    return 0;
  }

  // Past every occurrence of feature f, or -1.
  std::int32_t DICTM_skipVal(std::int32_t f) {
    std::int32_t p = DICTM_setPos(f);
    const std::int32_t r = repeat(f);
    if (p < 0 || r < 0) return -1;
    // With a count of 0 the end is the start, so the next feature follows directly.
    for (std::int32_t i = 0; i < r; ++i) {
      const std::int32_t s = size(f, p);
      if (s < 0) return -1;
      p += s;
    }
    return p;
  }
};

}  // namespace

int DICTM_getEntryGeneric(DICTM_DICO* dict, std::int32_t entryIndex, std::uint8_t* out, std::int32_t size,
                          std::int32_t feature, std::int32_t firstOccurrence, std::int32_t lastOccurrence) {
  if (!dict || !out || size <= 0 || !dict->features || dict->featureCount == 0) return DICTM_BAD_FEATURE;
  if (entryIndex < 0 || static_cast<std::uint32_t>(entryIndex) >= dict->entryCount) return DICTM_BAD_INDEX;
  // A negative feature number selects the last one in the table.
  std::int32_t f = feature < 0 ? dict->featureCount - 1 : feature;
  if (f >= dict->featureCount || firstOccurrence < 0 || lastOccurrence < firstOccurrence) return DICTM_BAD_FEATURE;
  std::uint32_t base = 0;
  if (!seek(dict, dict->indexOffset + static_cast<std::uint32_t>(entryIndex) * dict->indexRecordSize) ||
      !read32(dict, &base) || base > 0x7FFFFFFF)
    return DICTM_BAD_FEATURE;
  dict->entryBase = static_cast<std::int32_t>(base);
  dict->cursorEntry = entryIndex;
  FeatureReader r{dict, static_cast<std::int32_t>(base)};
  std::int32_t pos = 0;
  const int status = r.DICTM_getValueEx(out, size, f, firstOccurrence, lastOccurrence, &pos);
  if (status != 0) return status;
  // The feature and the end position are recorded only after a successful read; entry and base
  // were set before it.
  dict->cursorFeature = static_cast<std::uint16_t>(f);
  dict->cursorPos = pos;
  return 0;
}

}  // namespace speech
