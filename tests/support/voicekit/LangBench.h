#pragma once
// The language bench: the test ground of every language module. It builds a real text-analysis context
// (NLPE_initEx over a voice folder it writes) from a synthetic phoneme set, the character tables of a
// Windows code page and a lexicon the test writes as a text dictionary, so a module is set up exactly as
// the engine sets it up (xxx_says_init, then xxx_init, chosen by the voice's language id) and is reached
// only through its says and hook slots.
//
// Usage:
//   LangBench b;                                   // kit phonemes, code page 1252, an unclaimed id
//   b.languageId = 0x3856;                          // the module under test
//   b.word("P#MATH#+", 41, "m a");                  // lexicon entries: key, nature, phoneme symbols
//   b.drop("P#LOS*=");                              // leaves a key out, to reach a fallback
//   b.open();                                       // false (with why()) when the voice doesn't load
//   b.chunk("a + b");                               // the chunk's source text
//   NLPE_WordIn* t = b.token(7, "+");               // a token found in the chunk after the last one
//   b.say(SAYS_MATH, t);  b.keys();                 // "P#MATH#+/41"
//   b.layers({{"ma", 13, "m a1 . s i"}});           // words from symbols: "." ends a syllable, a digit
//   b.hook(22);  b.tones();                         //   after a symbol is its stress (a nucleus)
//
// Everything lives in a temporary folder the bench removes. Not thread-safe; one bench per test.
#include <cstdint>
#include <string>
#include <vector>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pipeline.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::kit {

// 256-byte lower-case and attribute tables of a Windows code page (1250 to 1254 and 1256): a letter maps
// to its lower-case form where the code page has one, and carries attribute 32; a digit carries 8. Each
// letter's sound in the kit's wider phoneme set: a vowel of any script (its base letter, marks dropped)
// is a, e, i, o or u, and the letters of m, n, l, s and f are those; every other letter has none ("").
// The letters words are made of: every letter but the ordinal indicators and the micro sign, which go with
// numbers.
struct CodePageTables {
  std::vector<std::uint8_t> lower;
  std::vector<std::uint8_t> attributes;
  std::vector<std::string> sounds;
  std::vector<bool> wordLetters;
};
CodePageTables codePageTables(int codePage);

struct BenchPhoneme {
  std::string symbol;
  std::uint8_t cls = 6;  // 0-4 vowels, 5 the pause, 6 and up consonants
  std::uint8_t attribute = 0;
};

// A word of the layers: text, nature and its phonemes (see the usage note).
struct BenchWord {
  std::string text;
  int nature = 13;
  std::string phonemes;
};

// One rule of a "PST" table (see pstRules).
struct PstRule {
  std::uint16_t key = 0;  // the phoneme's low byte
  std::uint8_t syllable = 0;
  std::uint8_t word = 0;
  std::vector<std::uint16_t> left, right;  // codes; empty matches anything
  std::uint16_t replacement = 0;
};
// A "PST" resource with the two rule sets, its tables laid out one after another.
std::vector<std::uint8_t> pstRules(const std::vector<PstRule>& set1, const std::vector<PstRule>& set2);

// The words of a text, split at white space.
std::vector<std::string> blankWords(const std::string& text);

class LangBench {
 public:
  LangBench();
  ~LangBench();
  LangBench(const LangBench&) = delete;
  LangBench& operator=(const LangBench&) = delete;

  // ---- Before open() ----
  std::uint16_t languageId = kKitLanguageId;
  int codePage = 1252;
  // Symbol k is phoneme code k; symbol 0 is the placeholder, the first "_" symbol the pause.
  std::vector<BenchPhoneme> phonemes;
  TextDictSpec lexicon;
  std::vector<Database> resources;  // further ones ("PST", "GRI", ...)

  void word(const std::string& key, int nature, const std::string& symbols);
  void drop(const std::string& key);
  // A number reader's voice: the vowel and punctuation lists the readers consult ("#" and the characters),
  // and an entry "a m a s" for each "key/nature" item. A one-character key is a spelled letter (nature
  // 53); "~", the pause word, and the dropped keys get none.
  void readerKeys(const std::string& vowels, const std::vector<std::string>& items,
                  const std::vector<std::string>& dropped = {});
  // Writes the voice and builds the context; false on failure, with why().
  bool open();
  const std::string& why() const { return why_; }

  // ---- The context ----
  NLPE_Context* ctx = nullptr;
  DLSTTS* s = nullptr;
  // A module outside the registry set up as the registry sets one up.
  int setUp(LngSaysInit saysInit, int (*init)(NLPE_Context*));
  // Empties the layers and the chunk, for the next case.
  void reset();

  // ---- Tokens ----
  void chunk(const std::string& text);
  // The token of the given kind and text, found in the chunk after the last token (at position 0 when it
  // isn't there).
  NLPE_WordIn* token(std::uint8_t kind, const std::string& text);
  // Entry's piece of the token: the first occurrence of text inside it (from `from` on).
  void piece(NLPE_WordIn* token, int entry, const std::string& text, std::size_t from = 0);
  // The entry's second piece (a sub-match that matched again after the first).
  void secondPiece(NLPE_WordIn* token, int entry, const std::string& text, std::size_t from = 0);
  void tag(NLPE_WordIn* token, const std::string& text);
  // The says slot on the token, as the word builder calls it; the slot's result (0 for an empty slot).
  int say(int slot, NLPE_WordIn* token);
  int hook(int slot, std::intptr_t extra = 0);

  // ---- Layers ----
  void layers(const std::vector<BenchWord>& words);
  NLPE_Word* wordAt(int index) const;
  NLPE_Syllable* syllableAt(int index) const;
  std::uint16_t code(const std::string& symbol) const;

  // ---- Readers ----
  // The words as "text/nature", blank-separated.
  std::string keys() const;
  // The phonemes as symbols with their stress digit, words separated by " | ".
  std::string phonemeString() const;
  // The syllables' tones, blank-separated.
  std::string tones() const;
  std::string symbols(const std::uint16_t* transcription) const;

 private:
  std::string dir_;
  std::string why_;
  BB_DbLsTag* list_ = nullptr;
  BB_MemRec rec_[3] = {};
  std::vector<std::vector<std::uint8_t>> blocks_;
  char* chunk_ = nullptr;
  NLPE_WordIn* lastToken_ = nullptr;

  std::string name(std::uint16_t code) const;
};

}  // namespace speech::kit
