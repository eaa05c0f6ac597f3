// Text dictionaries, their "DICA" images and the lookup over them. The dictionaries are written by the
// voice kit and read back through memory data streams, as a voice's "RAM" databases are.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nlp/dict/DICTL.h"
#include "nlp/dict/DICTM.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

// Builds text dictionaries with the voice kit, loads them through DICTM_loadDictEx and checks what
// the lookup and the entry readers give back. Dicts owns the source bytes, their descriptors and
// the list head; a test loads first, then hands the head to find, key, indexOf or flagOf. imageOf
// turns the same text into its binary form, so one set of expectations can run over several forms.
// Unless a test passes its own collation, loading uses this lower-casing byte table, which lets
// keys and text compare without regard to case.
struct Folding {
  std::uint8_t table[256];
  Folding() {
    for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(std::tolower(c));
  }
};
const Folding kFold;

// A loaded dictionary list over bytes that stay alive with it.
struct Dicts {
  // Each descriptor points into one of these buffers. Growing the outer vector moves the inner
  // vectors but leaves their heap storage in place, so the earlier pointers stay valid.
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<std::unique_ptr<BB_DbIdTag>> descs;
  DICTM_DICO* head = nullptr;
  // Each call unloads the head and moves the list on, and an empty list answers -1, which ends the
  // loop. The body runs before the members are destroyed, so the bytes still exist while the
  // dictionaries go.
  ~Dicts() {
    while (DICTM_unloadDict(&head) == 0) {
    }
  }
  int load(const std::vector<std::uint8_t>& b, const char* const* const* tables = nullptr,
           const std::uint8_t* collation = kFold.table) {
    bytes.push_back(b);
    auto d = std::make_unique<BB_DbIdTag>();
    d->source = bytes.back().data();
    d->flags = BB_DB_MEMORY;
    d->size = static_cast<std::uint32_t>(bytes.back().size());
    descs.push_back(std::move(d));
    return DICTM_loadDictEx(nullptr, nullptr, tables, &head, descs.back().get(), collation);
  }
  int load(const std::string& text, const char* const* const* tables = nullptr) {
    // The characters are copied without a closing zero; the descriptor's size alone marks the end.
    // This overload keeps the default collation, so a test with its own table must call the vector
    // one.
    return load(std::vector<std::uint8_t>(text.begin(), text.end()), tables);
  }
};

// The "DICA" image a text dictionary becomes.
std::vector<std::uint8_t> imageOf(const std::string& text, const std::uint8_t* collation = kFold.table) {
  std::vector<std::uint8_t> src(text.begin(), text.end());
  BB_DbIdTag desc{};
  desc.source = src.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(src.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  int err = 0;
  DICTL_TextDict* t = LoadDictionaryGeneric(h, collation, nullptr, &err);
  BB_dbClose(h);
  // A failed conversion shows up as an empty vector; the error code is dropped.
  if (!t) return {};
  std::uint8_t* image = WriteDumpDictionary(t);
  DestroyDictionaryFile(t);
  // Bytes 20 to 23 hold the image's total length, low byte first: 0x10, 0x02, 0, 0 would give 16 +
  // 512 = 528 bytes to copy.
  const std::uint32_t n = static_cast<std::uint32_t>(image[20] | image[21] << 8 | image[22] << 16 | image[23] << 24);
  std::vector<std::uint8_t> out(image, image + n);
  std::free(image);
  return out;
}

std::string key(DICTM_DICO* d, std::int32_t i) {
  char k[256];
  return DICTM_getKey(d, i, k, sizeof k) >= 0 ? k : "?";
}

struct Found {
  std::string key;
  std::string rest;
};
Found find(DICTM_DICO* d, const char* text) {
  const char* cursor = text;
  // A hit is reported as its key and a miss as the negative index in decimal, so "-1" in the
  // expectations means not found. The cursor has already moved when the rest is taken from it.
  const std::int32_t i = FindInDictionaryBuff(d, &cursor, nullptr, ",.;");
  return {i >= 0 ? key(d, i) : std::to_string(i), cursor};
}

std::uint8_t flagOf(DICTM_DICO* d, std::int32_t i) {
  std::uint8_t b[4] = {};
  EXPECT_EQ(DICTM_getEntryGeneric(d, i, b, sizeof b, 1, 0, 0), 0);
  return b[0];
}

// Compares raw bytes, so "Paris" and "paris" give different indexes. Duplicates give the first
// one, and an absent key gives -1, which the entry readers refuse.
std::int32_t indexOf(DICTM_DICO* d, const std::string& k) {
  for (std::uint32_t i = 0; i < d->entryCount; ++i) {
    if (key(d, static_cast<std::int32_t>(i)) == k) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The keys overlap on purpose: "new" starts two longer keys with a space and also "newark" without
// one, "Paris" and "paris" differ only in case, and "Oslo" has a capital but no twin.
kit::TextDictSpec cities() {
  kit::TextDictSpec s;
  s.entries = {{"new", 3, "n u"},          {"new york", 3, "n u j o r k"}, {"newark", 3, "n u a r k"},
               {"new jersey", 3, "n u d"}, {"Paris", 3, "p a r i"},        {"paris", 3, "p a r i s"},
               {"Oslo", 3, "o s l o"},     {"york", 3, "j o r k"}};
  return s;
}

TEST(Dictionary, LongestWholeWordKeyWinsAndTheCursorFollowsIt) {
  const std::string text = kit::textDictionary(cities());
  const std::vector<std::uint8_t> image = imageOf(text);
  const std::vector<std::uint8_t> big = kit::bigEndianDictionary(image);
  ASSERT_FALSE(big.empty());
  ASSERT_EQ(big[0], 'A');  // "ACID"
  // The text, its little-endian image and the big-endian rewrite all answer the same.
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    Dicts ds;
    ASSERT_EQ(form == 0 ? ds.load(text) : ds.load(form == 1 ? image : big), 0);
    DICTM_DICO* d = ds.head;
    EXPECT_EQ(d->entryCount, 8u);
    // "new hampshire" falls back to "new" and leaves the cursor right after it, while "newt" must
    // not match "new" inside a word, so the whole word is skipped. A run of spaces counts as the
    // single space in a key. "NEW YORK" matches by folding, but "PARIS" and "oslo" meet keys that
    // need equal bytes and miss.
    struct Case {
      const char* text;
      const char* key;
      const char* rest;
    } cases[] = {
        {"new york city", "new york", " city"},
        {"new   york", "new york", ""},
        {"new jersey", "new jersey", ""},
        {"new hampshire", "new", " hampshire"},
        {"newt rest", "-1", " rest"},
        {"newark, nj", "newark", ", nj"},
        {"NEW YORK", "new york", ""},
        {"paris", "paris", ""},
        {"Paris.", "Paris", "."},
        {"PARIS", "-1", ""},
        {"oslo x", "-1", " x"},
        {"Oslo", "Oslo", ""},
        {"zebra", "-1", ""},
    };
    for (const Case& c : cases) {
      const Found f = find(d, c.text);
      EXPECT_EQ(f.key, c.key) << c.text;
      EXPECT_EQ(f.rest, c.rest) << c.text;
    }
  }
}

TEST(Dictionary, CaseTwinsAndCapitalsAreFlaggedForAByteComparison) {
  Dicts ds;
  ASSERT_EQ(ds.load(kit::textDictionary(cities())), 0);
  DICTM_DICO* d = ds.head;
  EXPECT_EQ(flagOf(d, indexOf(d, "Paris")), 0x83);
  EXPECT_EQ(flagOf(d, indexOf(d, "paris")), 0x83);
  // The value is the entry's own 3 with 0x80 added. A capital alone sets that bit, with no twin
  // needed, and lower-case "york" stays at 3.
  EXPECT_EQ(flagOf(d, indexOf(d, "Oslo")), 0x83);
  EXPECT_EQ(flagOf(d, indexOf(d, "york")), 0x03);
  EXPECT_EQ(std::string(d->name), "            ");
  // Sorted under the collation table, ties broken by the raw bytes.
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(d->entryCount); ++i) keys.push_back(key(d, i));
  // The space (32) sorts below 'a' (97), which puts "new york" before "newark". "Oslo" sorts as
  // "oslo", between n and p, and "Paris" precedes its twin because 'P' is 80 and 'p' is 112.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"new", "new jersey", "new york", "newark", "Oslo", "Paris", "paris", "york"}));
}

TEST(Dictionary, AKeysEndSortsFirstWhateverTheCollationMapsZeroTo) {
  // A character table from a voice may map the zero byte like any other; the sort must still end keys
  // where the lookup does, or a key and its longer neighbour swap places and the longer one is lost.
  Folding odd;
  // 0x7F lies above every folded letter. Were the end of "ab" mapped through the table, it would
  // compare as 127 against 'c' (99), and "abc" would sort first.
  odd.table[0] = 0x7F;
  kit::TextDictSpec s;
  s.entries = {{"ab", 3, "a b"}, {"a", 3, "a"}, {"abc", 3, "a b"}, {"ab", 3, "a b"}};
  const std::string text = kit::textDictionary(s);
  Dicts ds;
  ASSERT_EQ(ds.load(std::vector<std::uint8_t>(text.begin(), text.end()), nullptr, odd.table), 0);
  DICTM_DICO* d = ds.head;
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(d->entryCount); ++i) keys.push_back(key(d, i));
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "ab", "abc"}));
  for (const char* word : {"a", "ab", "abc"}) EXPECT_EQ(find(d, word).key, word);
}

TEST(Dictionary, TranscriptionsPairsAndAlternatives) {
  kit::TextDictSpec s;
  s.headers = {"#0#: kit words"};
  kit::TextDictEntry many{"many", 5, "m e n i"};
  // Pairs run from (1, 100) to (40, 61). Only the first 31 come back, so the last one kept is (31,
  // 70).
  for (int i = 0; i < 40; ++i) many.pairs.push_back({i + 1, 100 - i});
  many.alternatives = {"m a n i", "m e n e"};
  s.entries = {many, {"abc", 2, "#abc"}, {"bare", 1, "b e r"}, {"ok", 1, "o k"}};
  Dicts ds;
  ASSERT_EQ(ds.load(kit::textDictionary(s)), 0);
  DICTM_DICO* d = ds.head;
  EXPECT_STREQ(d->name, "#0#: kit words");
  EXPECT_EQ(d->format & 0xF, 1);
  // Symbols are numbered in order of first appearance.
  ASSERT_NE(d->phonemeList, nullptr);
  // Names are numbered in text order, not key order: "bare" sorts before "many", yet "m" gets code
  // 1 because "many" is written first.
  EXPECT_STREQ(d->phonemeList[1], "m");
  EXPECT_STREQ(d->phonemeList[2], "e");

  std::uint8_t trans[64];
  std::uint8_t pairs[80];
  // The pair count goes in as the room available and comes out as the number found, so it has to
  // be set again before each call that wants pairs. 80 bytes hold 40 pairs of two.
  std::int32_t nPairs = 40, nAlt = -1;
  EXPECT_EQ(getAltTransFromDicoEx(d, indexOf(d, "many"), 0, &nPairs, &nAlt, sizeof trans, trans, pairs), 4);
  EXPECT_EQ(std::vector<int>(trans, trans + 5), (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(nPairs, 31);
  EXPECT_EQ(nAlt, 2);
  EXPECT_EQ(pairs[0], 1);
  EXPECT_EQ(pairs[61], 70);
  nPairs = 0;
  // Selector 0 is the main transcription and 1 onwards the alternatives. The second, "m e n e",
  // reuses codes 1, 2, 3, 2.
  EXPECT_EQ(getAltTransFromDicoEx(d, indexOf(d, "many"), 2, &nPairs, &nAlt, sizeof trans, trans, nullptr), 4);
  EXPECT_EQ(std::vector<int>(trans, trans + 4), (std::vector<int>{1, 2, 3, 2}));

  nPairs = 4;
  EXPECT_EQ(getAltTransFromDicoEx(d, indexOf(d, "abc"), 0, &nPairs, &nAlt, sizeof trans, trans, pairs), 4);
  // A transcription written with "#" is kept as plain characters behind a 0xFF mark, and the
  // returned length of 4 counts that mark.
  EXPECT_EQ(std::vector<int>(trans, trans + 5), (std::vector<int>{0xFF, 'a', 'b', 'c', 0}));
  // An entry without pairs is followed by the next key (a byte of 33 or more): no pairs, no alternatives.
  EXPECT_EQ(nPairs, 0);
  EXPECT_EQ(nAlt, 0);
  // The byte held 1 from "many"; with no pairs to store it now holds 2, the number given for "abc"
  // in the spec.
  EXPECT_EQ(pairs[0], 2);
  nPairs = 4;
  getAltTransFromDicoEx(d, indexOf(d, "ok"), 0, &nPairs, &nAlt, sizeof trans, trans, pairs);
  EXPECT_EQ(nPairs, 0);  // the last entry is followed by the filler
  EXPECT_EQ(getAltTransFromDicoEx(d, -1, 0, &nPairs, &nAlt, sizeof trans, trans, pairs), -1);

  // Features through the cursor.
  std::uint8_t v[64];
  EXPECT_EQ(DICTM_getEntryGeneric(d, indexOf(d, "many"), v, sizeof v, 4, 0, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v)), "\x01\x02\x03\x04");
  EXPECT_EQ(DICTM_getEntryGeneric(d, indexOf(d, "many"), v, sizeof v, 5, 0, 0), 0);
  EXPECT_EQ(v[0], 31);
  // Feature 6 takes a zero-based first and last pair, so 30 is the 31st pair and 31 is already
  // refused.
  EXPECT_EQ(DICTM_getEntryGeneric(d, indexOf(d, "many"), v, sizeof v, 6, 30, 30), 0);
  EXPECT_EQ(v[0], 31);
  EXPECT_EQ(v[1], 70);
  EXPECT_EQ(DICTM_getEntryGeneric(d, indexOf(d, "many"), v, sizeof v, 6, 31, 31), DICTM_BAD_FEATURE);
  EXPECT_EQ(DICTM_getEntryGeneric(d, indexOf(d, "many"), v, sizeof v, 2, 0, 0), DICTM_BAD_FEATURE);
  // The four entries have indexes 0 to 3, so 4 is the first one out of range.
  EXPECT_EQ(DICTM_getEntryGeneric(d, 4, v, sizeof v, 4, 0, 0), DICTM_BAD_INDEX);
  EXPECT_EQ(DICTM_getEntryGeneric(d, indexOf(d, "many"), v, 2, 4, 0, 0), DICTM_TOO_LONG);
}

TEST(Dictionary, SymbolTablesAndEntriesThatDoNotConvert) {
  const char* t0[] = {"", "a", "b", "c", nullptr};
  const char* t1[] = {"", "x", "y", nullptr};
  const char* const* tables[] = {t0, t1, nullptr};
  kit::TextDictSpec s;
  // A code is the name's position in its table. "%1y" becomes 0xFE, table 1, code 2, so "one"
  // reads 2, 0xFE, 1, 2, 1, 3. "%0b" names the first table and needs no prefix: "four" is just 3,
  // 2.
  s.entries = {{"one", 1, "b %1y a c"}, {"two", 1, "a %2x"}, {"three", 1, "%1z"}, {"four", 1, "c %0b"}};
  Dicts ds;
  ASSERT_EQ(ds.load(kit::textDictionary(s), tables), 0);
  DICTM_DICO* d = ds.head;
  // "two" names an absent table and "three" a symbol table 1 lacks: both are left out.
  EXPECT_EQ(d->entryCount, 2u);
  std::uint8_t trans[32];
  std::int32_t np = 0, na = 0;
  getAltTransFromDicoEx(d, indexOf(d, "one"), 0, &np, &na, sizeof trans, trans, nullptr);
  EXPECT_EQ(std::vector<int>(trans, trans + 6), (std::vector<int>{2, 0xFE, 1, 2, 1, 3}));
  getAltTransFromDicoEx(d, indexOf(d, "four"), 0, &np, &na, sizeof trans, trans, nullptr);
  EXPECT_EQ(std::vector<int>(trans, trans + 3), (std::vector<int>{3, 2, 0}));
  EXPECT_STREQ(d->phonemeList[3], "c");
  EXPECT_EQ(d->phonemeList[4], nullptr);
}

TEST(Dictionary, TheVoicesPhonemeNamesTranslateADictionarysCodes) {
  const char* voice[] = {"", "a", "i", "m", "s", "_", nullptr};
  const char* const* tables[] = {voice, nullptr};
  kit::TextDictSpec s;
  s.entries = {{"ma", 1, "m a"}};
  {
    Dicts ds;
    ASSERT_EQ(ds.load(kit::textDictionary(s), tables), 0);
    EXPECT_EQ(ds.head->firstCode, 6);  // every name is the voice's own
  }
  // The image of another voice: its names are translated, a name the voice lacks refuses the load.
  const std::vector<std::uint8_t> image = imageOf(kit::textDictionary(s));
  {
    Dicts ds;
    ASSERT_EQ(ds.load(image, tables), 0);
    // The image was built without the voice's tables and numbers its own names, "m" as 1 and "a"
    // as 2, so translation starts at code 1. The slot for code n is n - 1: slot 0 gives the
    // voice's 3 for "m", slot 1 its 1 for "a".
    EXPECT_EQ(ds.head->firstCode, 1);
    EXPECT_EQ(ds.head->transCodes[0][0], 3);  // dictionary code 1 "m"
    EXPECT_EQ(ds.head->transCodes[0][1], 1);
  }
  s.entries.push_back({"ox", 1, "o"});
  Dicts ds;
  EXPECT_EQ(ds.load(imageOf(kit::textDictionary(s)), tables), DICTM_TRANS_CODES);
  // A refused load links nothing into the list.
  EXPECT_EQ(ds.head, nullptr);
}

TEST(Dictionary, BrokenImagesAndStreamsFailWithTheirCodes) {
  const std::vector<std::uint8_t> good = imageOf(kit::textDictionary(cities()));
  // Patches four bytes, low byte first, in a copy, so each case starts from the same good image.
  auto with = [&](std::size_t at, std::uint32_t v) {
    std::vector<std::uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  // The header word at offset 32 is the position of the feature block, whose first two words the
  // cases below damage.
  const std::uint32_t features = good[32] | good[33] << 8 | good[34] << 16 | good[35] << 24;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int code;
  } cases[] = {
      {"feature magic", with(features, 0x41454600), DICTM_BAD_FEATURES},
      {"feature record size", with(features + 4, 8), DICTM_BAD_FEATURES},
      {"symbol count", with(good[8] | good[9] << 8, 100000), DICTM_NO_IMAGE},
  };
  for (const Case& c : cases) {
    Dicts ds;
    EXPECT_EQ(ds.load(c.bytes), c.code) << c.what;
    EXPECT_EQ(ds.head, nullptr);
  }
  // Version 47 images have no feature block; an index past the data still fails cleanly.
  {
    Dicts ds;
    std::vector<std::uint8_t> b = with(28, 1000);
    // The damaged word at offset 28 does not stop the load; the lookup then reports a plain miss.
    ASSERT_EQ(ds.load(b), 0);
    EXPECT_EQ(find(ds.head, "zzz").key, "-1");
  }
  Dicts ds;
  BB_DbIdTag missing{};
  missing.source = const_cast<char*>("/nonexistent/dict.txt");
  missing.flags = BB_DB_FILE;
  EXPECT_EQ(DICTM_loadDictEx(nullptr, nullptr, nullptr, &ds.head, &missing, kFold.table), DICTM_OPEN_FAILED);
  EXPECT_EQ(DICTM_unloadDict(&ds.head), -1);
  // A dictionary without a collation table cannot be searched.
  ASSERT_EQ(ds.load(kit::textDictionary(cities())), 0);
  ASSERT_EQ(ds.load(std::vector<std::uint8_t>(good.begin(), good.end())), 0);
  // The dictionary holds its own heap copy of the table, not kFold.table, so it can be released
  // here. Clearing the pointer keeps the later unload from freeing it again.
  std::free(ds.head->collation);
  ds.head->collation = nullptr;
  const char* text = "new";
  const char* cursor = text;
  EXPECT_EQ(FindInDictionaryBuff(ds.head, &cursor, nullptr, nullptr), DICTM_BAD_FEATURES);
  // Even a refused search moves the cursor one byte, so a caller that loops on it still advances.
  EXPECT_EQ(cursor, text + 1);
  // Unloading frees the head; the list moves on.
  EXPECT_EQ(DICTM_unloadDict(&ds.head), 0);
  EXPECT_NE(ds.head, nullptr);
  EXPECT_EQ(find(ds.head, "york").key, "york");
}

TEST(Dictionary, HeaderOnlyTextsLoadWithNoEntries) {
  for (const char* text : {"just a comment\n", "#0#:\n\n\t\t\n"}) {
    Dicts ds;
    ASSERT_EQ(ds.load(std::string(text)), 0) << text;
    EXPECT_EQ(ds.head->entryCount, 0u);
    // An empty dictionary gives an ordinary miss, not an error code.
    EXPECT_EQ(find(ds.head, "word rest").key, "-1");
  }
}
}  // namespace KELVO_FILE_NS
