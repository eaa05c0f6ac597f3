// The Norwegian module through its hook and says slots: word stresses, aspiration, reduced suffix vowels,
// "STI" destressing rules, word-boundary fusion, tones, and the readers where they differ from German.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_non/nlpe_non.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Drives the Norwegian module on a bench with a small invented vocabulary. The first tests lay out
// words with given phonemes, run one hook and compare the phonemes or tones it leaves. The reader
// tests fill a dictionary of keys, cut a token into numbered pieces, call one says slot and
// compare the keys chosen. In both groups phonemes, rules and words are put in before the bench is
// opened, because the module works from what it finds there. This id selects the module.
constexpr std::uint16_t kNorwegian = 0x3B56;

// The sounds the bench knows. Besides those the test words are written in, the list holds sounds
// that appear only in results, such as t_h, p_h, k_h, rd, rs, rl, N and {. Expected strings name
// sounds by these symbols, so a new rule that writes another sound needs it added here.
std::vector<BenchPhoneme> norwegianPhonemes() {
  return {{"#", 0, 0},  {"a", 1, 0},  {"i", 1, 0},    {"m", 7, 0},   {"s", 7, 0},   {"_", 5, 0},
          {"d", 7, 0},  {"t", 8, 0},  {"t_h", 6, 0},  {"l", 7, 0},   {"n", 7, 0},   {"rd", 7, 0},
          {"rt", 8, 0}, {"rs", 7, 0}, {"rt_h", 6, 0}, {"rl", 7, 0},  {"rn", 7, 0},  {"g", 7, 0},
          {"k", 8, 0},  {"p", 8, 0},  {"k_h", 6, 0},  {"p_h", 6, 0}, {"N", 7, 0},   {"r", 7, 0},
          {"S", 7, 0},  {"e", 1, 0},  {"{", 1, 0},    {"@", 1, 0},   {"j", 7, 0x1C}};
}

// An "STI" rule dictionary: keys of natures (each plus 33, blank-separated), one "0" or "1" per word.
std::vector<std::uint8_t> stiRules(const std::vector<std::pair<std::string, std::string>>& rules) {
  // Each rule becomes one line of key, "1" and bytes, parted by tabs. The pair "0 ." and "0 1" has
  // the key characters 48 and 46, which are natures 15 and 13 once 33 is taken off, so it applies
  // to a word of nature 15 followed by one of nature 13.
  std::string text;
  for (const auto& [key, bytes] : rules) text += key + "\t1\t" + bytes + "\n";
  // The braces pick the vector's iterator-pair constructor, which copies the characters as bytes;
  // no terminating zero is added.
  return {text.begin(), text.end()};
}

// The default rule is there to match nothing: "~" is character 126, so it stands for nature 93,
// which no word laid out in these tests has. It cannot simply be left out, because without an
// "STI" dictionary the post-phonetization hook returns 0 and changes nothing.
bool openNorwegian(LangBench* b, const std::vector<std::pair<std::string, std::string>>& rules = {{"~", "1"}}) {
  b->languageId = kNorwegian;
  b->phonemes = norwegianPhonemes();
  b->resources.push_back({"STI", "bench.sti", "RAM", stiRules(rules)});
  // Callers wrap this in ASSERT_TRUE and print b.why(), since the context is not to be used when
  // opening fails.
  return b->open();
}

// Its slots are in ModuleSetUpTest.
TEST(NorwegianModule, SetUpFillsItsCodeTable) {
  LangBench b;
  ASSERT_TRUE(openNorwegian(&b)) << b.why();
  // Calls the table's initializer directly and expects 0, so the code table is tested apart from
  // the hook that uses it.
  EXPECT_EQ(InitPostPhonetize_NON(b.ctx), 0);
  // The 9 here and the 22 below are places in the module's own table, not in the bench's list,
  // where "rt_h" stands at 14 and "@" at 27 counting from 0. The expected codes are looked up by
  // symbol, so the test does not depend on their numeric values.
  EXPECT_EQ(postPhoCode_gen(b.ctx, 9), b.code("rt_h"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 22), b.code("@"));
}

TEST(NorwegianModule, FunctionWordClassesByNature) {
  LangBench b;
  ASSERT_TRUE(openNorwegian(&b)) << b.why();
  // One word is enough: the loop overwrites its nature for each case, and its text and phonemes
  // stay the same, so only the nature can change the class.
  b.layers({{"w", 13, "m a"}});
  NLPE_Word* w = b.wordAt(0);
  // Pairs of nature and expected class. Class 0 is the ordinary case, the one for nature 13, which
  // the other tests give their content words; 1 to 4 are the classes a function word or a mark can
  // get.
  const std::vector<std::pair<int, int>> cases = {{11, 0}, {12, 1}, {13, 0}, {15, 1}, {23, 0}, {27, 1}, {29, 2},
                                                  {54, 2}, {28, 3}, {44, 3}, {45, 3}, {33, 4}, {46, 4}, {41, 0},
                                                  {53, 0}, {60, 0}, {61, 1}, {66, 0}, {94, 1}, {95, 0}, {96, 0}};
  for (const auto& [nature, cls] : cases) {
    natureOf(w) = static_cast<std::uint8_t>(nature);
    EXPECT_EQ(FunctionWordNON2(b.ctx, w), cls) << nature;
  }
  // The loop ends on nature 96, whose class is 0 anyway, so the nature goes back to 15, which gave
  // class 1 above. Only then does the 0 below show that emphasis takes a word out of its function
  // class.
  natureOf(w) = 15;
  emphasisOf(w) = 1;
  EXPECT_EQ(FunctionWordNON2(b.ctx, w), 0);
}

TEST(NorwegianPostPhonetize, WithoutRulesNothingChanges) {
  LangBench b;
  b.languageId = kNorwegian;
  b.phonemes = norwegianPhonemes();
  // Opened without openNorwegian, so no "STI" resource is loaded.
  ASSERT_TRUE(b.open()) << b.why();
  b.layers({{"tak", 13, "t a1 k"}});
  // The 0 reports that the hook did no work. The same word becomes "t_h a4 k" in the next test,
  // where a dictionary is present, so the missing dictionary holds back every rule and not just
  // the destressing.
  EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 0);
  EXPECT_EQ(b.phonemeString(), "t a1 k");
}

TEST(NorwegianPostPhonetize, WordsAndTheirBoundaries) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    const char* phonemes;
  };
  // In the inputs "." parts syllables and a digit after a vowel is its stress; in the results the
  // syllable marks are gone and "|" parts words. Many rows end in "mi" because the suffix rules
  // need a following word: "mannen" before "mi" gives "n @ n", alone it keeps "n e n". Fusion can
  // change both sides: in "mamar da" the r disappears and the d turns into rd, while in "mart la"
  // the rt stays and only the l becomes rl.
  const Case cases[] = {
      {"a monosyllable takes stress 4, an initial t before a vowel aspirates", {{"tak", 13, "t a1 k"}}, "t_h a4 k"},
      {"a single plain stress becomes 4", {{"mamma", 13, "m a1 . m a"}}, "m a4 m a"},
      {"unstressed vowels too", {{"tama", 13, "t a . m a1"}}, "t_h a m a4"},
      {"a t after s stays plain", {{"asta", 13, "a s . t a1"}}, "a s t a4"},
      {"a plosive released through a consonant", {{"pja", 13, "m a . p j a1"}}, "m a p_h j a4"},
      {"a single stress 3 moves to the first vowel", {{"mamasa", 13, "m a . m a . s a3"}}, "m a3 m a s a"},
      {"the last of three stresses, of value 3, goes", {{"mamasa", 13, "m a1 . m a4 . s a3"}}, "m a1 m a4 s a"},
      {"3 and 4: the second becomes 1", {{"masa", 13, "m a3 . s a4"}}, "m a3 s a1"},
      {"\"en\" reduces its e", {{"mannen", 13, "m a1 . n e n"}, {"mi", 13, "m i1"}}, "m a4 n @ n | m i4"},
      {"but not \"den\"", {{"den", 15, "d e n"}, {"mi", 13, "m i1"}}, "d e n | m i4"},
      {"\"ene\"", {{"sakene", 13, "s a1 . k e . n @"}, {"mi", 13, "m i1"}}, "s a4 k @ n @ | m i4"},
      {"\"erne\" opens the vowel", {{"lererne", 13, "l e1 . r @ . rn @"}, {"mi", 13, "m i1"}}, "l e4 r { rn @ | m i4"},
      {"the last word has no known end", {{"mannen", 13, "m a1 . n e n"}}, "m a4 n e n"},
      {"a genitive gains \"e s\"", {{"mas'", 13, "m a1 s"}, {"mi", 13, "m i1"}}, "m a4 s e s | m i4"},
      {"r and d fuse after an unstressed vowel",
       {{"mamar", 13, "m a1 . m a r"}, {"da", 13, "d a1"}},
       "m a4 m a | rd a4"},
      {"not after a stressed one", {{"mar", 13, "m a1 r"}, {"da", 13, "d a1"}}, "m a4 r | d a4"},
      {"r and an unstressed s", {{"mamar", 13, "m a1 . m a r"}, {"sa", 15, "s a"}}, "m a4 m a | rs a"},
      {"a retroflex spreads", {{"mart", 13, "m a1 rt"}, {"la", 13, "l a1"}}, "m a4 rt | rl a4"},
      {"n before k becomes N", {{"man", 13, "m a1 n"}, {"ka", 13, "k a1"}}, "m a4 N | k_h a4"},
      {"number words keep their stresses", {{"P#NU#CHIFF2PL#12", 41, "m a1 . m a1"}}, "m a1 m a1"},
  };
  // A new bench for each case, so no case depends on the words or phonemes of the one before.
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openNorwegian(&b)) << b.why();
    b.layers(k.words);
    // The hook returns 1 even where the phonemes come out as they went in, as for the number word
    // in the last row. The value tells that the rules ran, not that they changed something.
    EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1) << k.what;
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
  }
}

TEST(NorwegianPostPhonetize, StiRulesDestressMarkedWords) {
  // Natures: 15 is "0", 13 is ".".
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> rules;
    const char* phonemes;
  };
  // All rows use the same four words, with natures 15, 13, 13 and 13. A "0" takes the stress away
  // and a "1" leaves the word alone, so "0 1 0 1" strips "den" and "mi" only. The one-word key "."
  // is tried at each word and strips all three of nature 13. Six digits for four words do no harm,
  // as the surplus is not used. A stress that is kept still goes through the other rules, hence a4
  // in the words of nature 13 and e1 in "den".
  const Case cases[] = {
      {"no rule", {{"~", "1"}}, "d e1 n | m a4 n | m i4 | m a4"},
      {"a rule of one word", {{".", "0"}}, "d e1 n | m a n | m i | m a"},
      {"a rule of two words marks the first", {{"0 .", "0 1"}}, "d e n | m a4 n | m i4 | m a4"},
      {"a rule of four words", {{"0 . . .", "0 1 0 1"}}, "d e n | m a4 n | m i | m a4"},
      {"a rule covers only the words left", {{"0 . . .", "0 0 0 0 0 0"}}, "d e n | m a n | m i | m a"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openNorwegian(&b, k.rules)) << b.why();
    b.layers({{"den", 15, "d e1 n"}, {"mann", 13, "m a1 n"}, {"mi", 13, "m i1"}, {"ma", 13, "m a1"}});
    EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1) << k.what;
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
  }
}

TEST(NorwegianTones, TonesByNatureAndTheNextWord) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    const char* tones;
  };
  // One tone number per word. The first word is "m a1" in three rows and gets 35 before "den", 42
  // before "?" and 36 before ".", so the tone depends on what follows. Both marks have nature 29,
  // which means their text has to tell them apart. The last row differs from the first only in
  // stress and gets 4 in place of 35.
  const Case cases[] = {
      {"a content word before a function word", {{"ma", 13, "m a1"}, {"den", 15, "d e"}}, "35 2"},
      {"before the end, a question", {{"ma", 13, "m a1"}, {"?", 29, "_"}}, "42 10"},
      {"before the end", {{"ma", 13, "m a1"}, {".", 29, "_"}}, "36 10"},
      {"before a comma", {{"ma", 13, "m a"}, {",", 44, "_"}}, "17 11"},
      {"stress 2 on a content word", {{"ma", 13, "m a2"}, {"mi", 13, "m i"}}, "20 2"},
      {"an unstressed content word before a function word", {{"ma", 13, "m a"}, {"den", 15, "d e"}}, "4 2"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openNorwegian(&b)) << b.why();
    b.layers(k.words);
    // Only the tone hook is run, without the post-phonetization hook before it, so it reads the
    // stresses just as written in the case: "m a1" has not become "m a4" here.
    EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1) << k.what;
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
}

// The dictionary entries the readers may find. What a reader says depends on which of these exist,
// as the billion test shows by dropping one, so adding a key here can change results expected
// elsewhere. Tests that need more words add them before opening.
const char* const kKeys[] = {"P#NU#BILLIONP",    "P#NU#BILLION#BILLION",
                             "P#NU#BILLIONS",    "P#NU#CHIFF2PL#02",
                             "P#NU#CHIFF2PL#01", "P#NU#CHIFF2PL#08",
                             "P#NU#CHIFF2PL#12", "P#NU#CHIFF2PL#25",
                             "P#NU#CHIFF2PL#30", "P#NU#CHIFF2PL#34",
                             "P#NU#CHIFF2PL#05", "P#NU#CHIFF2PL#03",
                             "P#NU#CHIFF2PL#04", "P#NU#CHIFF2PS#23",
                             "P#NU#CHIFF2PS#25", "P#NU#HUNDRED#1",
                             "P#NU#COMA",        "P#NU#ZERO",
                             "P#NU#CHIFFFR#05",  "P#TI#MIN08",
                             "P#TI#MIN30",       "P#TI#HOUR08",
                             "P#HR#HM",          "P#HR#MINUTES",
                             "P#HR#MIDNIGHT",    "P#HR#HMS0",
                             "P#HR#MS0",         "P#HR#SECONDS",
                             "P#DA#DAY#03",      "P#DA#LINK",
                             "P#DA#MONTH#05",    "P#DA#YEAR#19",
                             "P#DA#YEAR#20",     "P#NU#CHIFF2PS#99",
                             "P#NU#CHIFF2PS#05", "P#DA#fredag",
                             "P#DA#mai",         "P#DA#2NDEXTRA",
                             "P#CU#kr",          "P#CU#COMA",
                             "P#NU#CHIFF2PL#50", "P#CU#kr#C"};

// SetUp fills the dictionary but leaves the bench closed, so that a test can still add or drop
// words; each test therefore has to call b.open() itself before its first read.
class NorwegianReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    b.languageId = kNorwegian;
    // Every key gets the same four-sound transcription. The fraction test relies on this, as it
    // needs a word long enough to be seen cut short.
    for (const char* key : kKeys) b.word(key, 41, "m a s i");
    // Only 0 to 4 exist as bare digits, which is all that spelling "01234" needs. They are entered
    // with nature 53 but come out of the number reader marked 54.
    for (const char* digit : {"0", "1", "2", "3", "4"}) b.word(digit, 53, "n i");
  }

  // Runs one reader on one token and returns the words it chose, each as key, slash and number. A
  // piece's entry number tells what part it is: in the number tests 0 is the integer, 1 the
  // decimals and 2 the unit; in times 0 and 1 are hours, 2 and 3 minutes and 4 seconds; in dates 0
  // is the day, 2 the weekday, 4 the month's number, 6 its name and 8 the year.
  std::string read(int slot, std::uint8_t kind, const std::string& text,
                   const std::vector<std::pair<int, std::string>>& pieces) {
    // Comes first so that one open bench can serve several reads, each starting from its own text.
    b.reset();
    b.chunk(text);
    NLPE_WordIn* t = b.token(kind, text);
    for (const auto& [entry, piece] : pieces) b.piece(t, entry, piece);
    b.say(slot, t);
    return b.keys();
  }

  // GoogleTest builds a new fixture for each test, so words added or dropped in one test never
  // reach another.
  LangBench b;
};

TEST_F(NorwegianReaders, NumbersDecimalsAndFallbacks) {
  ASSERT_TRUE(b.open()) << b.why();
  // No pieces are given, so the reader works from the token's text. Two thousand million is read
  // as 02 and the plural key; in the next check the count is 1 and the other billion key is taken.
  EXPECT_EQ(read(SAYS_NUMBER, 10, "2000000000", {}), "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "1000000000", {}), "P#NU#CHIFF2PL#01/41 P#NU#BILLION#BILLION/41");
  // Decimals are read by their length: the three digits 125 make a hundred and 25, while the four
  // digits 1255 below are said one by one as 01, 02, 05, 05.
  EXPECT_EQ(read(SAYS_NUMBER, 10, "0,125", {{0, "0"}, {1, "125"}}),
            "0/54 P#NU#COMA/41 P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#25/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "0,1255", {{0, "0"}, {1, "1255"}}),
            "0/54 P#NU#COMA/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#05/41 P#NU#CHIFF2PL#05/41");
  // A zero-led integer of more than four digits is spelled whole.
  EXPECT_EQ(read(SAYS_NUMBER, 10, "01234", {}), "0/54 1/54 2/54 3/54 4/54");
}

TEST_F(NorwegianReaders, TheBillionPluralFallsBack) {
  // Dropped before open(), so the reader meets a dictionary without the plural and takes the key
  // otherwise used for a single billion.
  b.drop("P#NU#BILLIONP");
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(read(SAYS_NUMBER, 10, "2000000000", {}), "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41");
}

TEST_F(NorwegianReaders, TimesOfDay) {
  ASSERT_TRUE(b.open()) << b.why();
  // The leading zero picks the key for the hour: "08" is said with the MIN08 word, while the bare
  // "8" in the next check takes HOUR08.
  EXPECT_EQ(read(SAYS_TIME, 8, "08:30", {{0, "08"}, {2, "30"}}),
            "P#TI#MIN08/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41");
  EXPECT_EQ(read(SAYS_TIME, 8, "8:30", {{0, "8"}, {2, "30"}}),
            "P#TI#HOUR08/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41");
  // Hour and minutes are both zero and nothing follows, so a single word stands for the whole
  // time.
  EXPECT_EQ(read(SAYS_TIME, 8, "00:00", {{0, "00"}, {2, "00"}}), "P#HR#MIDNIGHT/41");
  // Seconds past midnight are not lost.
  EXPECT_EQ(read(SAYS_TIME, 8, "00:00:30", {{0, "00"}, {2, "00"}, {4, "30"}}),
            "P#HR#HMS0/41 P#HR#MS0/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41");
}

TEST_F(NorwegianReaders, NoonAndMidnightStandOnlyForALoneTime) {
  // NOON has to be in the dictionary here. Otherwise a range that starts at 12 would avoid it
  // merely because the word is missing, and the test would prove nothing about the reader's
  // choice.
  for (const char* key : {"P#HR#NOON", "P#HR#HYPHEN", "P#HR#HM0", "P#TI#MIN00", "P#TI#HOUR00", "P#TI#HOUR02",
                          "P#TI#HOUR12", "P#TI#HOUR14"})
    b.word(key, 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::string text;
    std::vector<std::pair<int, std::string>> pieces;
    std::string keys;
  };
  // In these rows the second hour is entry 1 and its minutes are entry 3. In "12:00-14:00" neither
  // hour has minutes to tell, so they are said once after the second hour, which gives HM0 and
  // MIN00 a single time.
  const Case cases[] = {
      {"12:00", {{0, "12"}, {2, "00"}}, "P#HR#NOON/41"},
      {"12-14", {{0, "12"}, {1, "14"}}, "P#TI#HOUR12/41 P#HR#HYPHEN/41 P#TI#HOUR14/41"},
      {"0-2", {{0, "0"}, {1, "2"}}, "P#TI#HOUR00/41 P#HR#HYPHEN/41 P#TI#HOUR02/41"},
      {"12:00-14:00",
       {{0, "12"}, {1, "14"}, {2, "00"}, {3, "00"}},
       "P#TI#HOUR12/41 P#HR#HYPHEN/41 P#TI#HOUR14/41 P#HR#HM0/41 P#TI#MIN00/41 P#HR#MINUTES/41"},
      {"00:00-02:00",
       {{0, "00"}, {1, "02"}, {2, "00"}, {3, "00"}},
       "P#TI#HOUR00/41 P#HR#HYPHEN/41 P#TI#HOUR02/41 P#HR#HM0/41 P#TI#MIN00/41 P#HR#MINUTES/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_TIME, 8, k.text, k.pieces), k.keys) << k.text;
}

TEST_F(NorwegianReaders, TimeRangesFromTheHoursMatchedAgain) {
  for (const char* key : {"P#HR#NOON", "P#HR#HYPHEN", "P#HR#HM0", "P#TI#MIN00", "P#TI#HOUR10", "P#TI#HOUR12",
                          "P#TI#HOUR14", "P#TI#MIN15", "P#HR#HMS", "P#HR#MS"})
    b.word(key, 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::string text;
    // The second list holds pieces that reuse an entry number of the first. In "12-14" the 14 is a
    // second match of entry 0, whereas the test above passes it as entry 1; both forms must give
    // the same words.
    std::vector<std::pair<int, std::string>> pieces, second;
    std::string keys;
  };
  const Case cases[] = {
      {"12-14", {{0, "12"}}, {{0, "14"}}, "P#TI#HOUR12/41 P#HR#HYPHEN/41 P#TI#HOUR14/41"},
      // The end's minutes stand for both.
      {"10.00-12.30",
       {{0, "10"}, {2, "00"}},
       {{0, "12"}, {2, "30"}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      // A start's own minutes stay with it; the end says its own.
      {"10.15-14.00",
       {{0, "10"}, {2, "15"}},
       {{0, "14"}, {2, "00"}},
       "P#TI#HOUR10/41 P#HR#HM/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41 P#TI#HOUR14/41 P#HR#HM0/41 "
       "P#TI#MIN00/41 P#HR#MINUTES/41"},
      {"10.15-12.30",
       {{0, "10"}, {2, "15"}},
       {{0, "12"}, {2, "30"}},
       "P#TI#HOUR10/41 P#HR#HM/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 "
       "P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10.15-12",
       {{0, "10"}, {2, "15"}},
       {{0, "12"}},
       "P#TI#HOUR10/41 P#HR#HM/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41 P#TI#HOUR12/41"},
      // The only minutes, matched after the second hour, are the end's.
      {"10-12.30",
       {{0, "10"}, {2, "30"}},
       {{0, "12"}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10.15.30-12",
       {{0, "10"}, {2, "15"}, {4, "30"}},
       {{0, "12"}},
       "P#TI#HOUR10/41 P#HR#HMS/41 P#TI#MIN15/41 P#HR#MS/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41 P#HR#HYPHEN/41 "
       "P#TI#HOUR12/41"},
  };
  for (const Case& k : cases) {
    // Repeats the steps of read() because that helper can only add first matches.
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(8, k.text);
    for (const auto& [entry, piece] : k.pieces) b.piece(t, entry, piece);
    // Every text in the table has a hyphen, so a position is always found. Second pieces are
    // looked for from there on: in "10.15-12" that is position 5, behind the start's hour and
    // minutes.
    const std::size_t end = k.text.find('-');
    for (const auto& [entry, piece] : k.second) b.secondPiece(t, entry, piece, end);
    b.say(SAYS_TIME, t);
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

TEST_F(NorwegianReaders, DayRangesTakeTheDaysSecondPiece) {
  for (const char* key :
       {"P#DA#HYPHENDAY", "P#DA#DAY#05", "P#DA#DAY#25", "P#DA#DAY#26", "P#DA#MONTH#10", "P#DA#MONTH#11"})
    b.word(key, 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  struct Piece {
    int entry;
    std::string text;
    // Where the search for the piece begins, which may lie before the piece itself: in "3.5.-5.5."
    // the second day is given 4, the hyphen, and stands at 5. It must be set when the same digit
    // occurs earlier, or the wrong 5 would be taken for the day or the month.
    std::size_t from = 0;
    bool second = false;
  };
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // With a single month the two days are joined by the hyphen word first and the month is said
  // once at the end. The months are entry 6 when written as a name and entry 4 when written as a
  // number.
  const Case cases[] = {
      {"3.-5. mai",
       {{0, "3"}, {0, "5", 1, true}, {6, "mai"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/41 P#DA#mai/41"},
      {"3.-5.5.",
       {{0, "3"}, {0, "5", 1, true}, {4, "5", 5}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/41 P#DA#MONTH#05/41"},
      // A second month: each day with its own month.
      {"3.5.-5.5.",
       {{0, "3"}, {4, "5"}, {0, "5", 4, true}, {4, "5", 7, true}},
       "P#DA#DAY#03/41 P#DA#2NDEXTRA/41 P#DA#MONTH#05/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/41 "
       "P#DA#MONTH#05/41"},
      {"25.10.-26.11.",
       {{0, "25"}, {4, "10"}, {0, "26", 7, true}, {4, "11", 10, true}},
       "P#DA#DAY#25/41 P#DA#2NDEXTRA/41 P#DA#MONTH#10/41 P#DA#HYPHENDAY/41 P#DA#DAY#26/41 P#DA#2NDEXTRA/41 "
       "P#DA#MONTH#11/41"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(7, k.text);
    for (const Piece& p : k.pieces) {
      if (p.second) {
        b.secondPiece(t, p.entry, p.text, p.from);
      } else {
        b.piece(t, p.entry, p.text, p.from);
      }
    }
    b.say(SAYS_DATE, t);
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

TEST_F(NorwegianReaders, TelephoneGroups) {
  ASSERT_TRUE(b.open()) << b.why();
  // Four digits are split into the pairs 12 and 34, each with its own "~" in front. Five digits
  // are said singly behind one "~", and three become a hundred and a pair.
  EXPECT_EQ(read(SAYS_TELEPHONE, 6, "1234", {{1, "1234"}}), "~/44 P#NU#CHIFF2PL#12/41 ~/44 P#NU#CHIFF2PL#34/41");
  EXPECT_EQ(read(SAYS_TELEPHONE, 6, "12345", {{1, "12345"}}),
            "~/44 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 P#NU#CHIFF2PL#04/41 P#NU#CHIFF2PL#05/41");
  EXPECT_EQ(read(SAYS_TELEPHONE, 6, "123", {{1, "123"}}), "~/44 P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#23/41");
}

TEST_F(NorwegianReaders, AOneNumeratorTakesTheSingularDenominator) {
  ASSERT_TRUE(b.open()) << b.why();
  for (const char* numerator : {"1", "2"}) {
    const std::string text = std::string(numerator) + "/5";
    // The returned keys are ignored because they cannot show the difference: the denominator is
    // P#NU#CHIFFFR#05 for both numerators. The test looks at the words' transcriptions instead.
    read(SAYS_FRACTION, 10, text, {{0, numerator}, {1, "5"}});
    NLPE_Word* denominator = b.wordAt(1);
    ASSERT_NE(denominator, nullptr);
    EXPECT_EQ(std::string(denominator->text), "P#NU#CHIFFFR#05");
    // For 1/5 the denominator loses its last two sounds, from "m a s i" to "m a"; for 2/5 it stays
    // whole.
    EXPECT_EQ(b.symbols(denominator->transcription), numerator[0] == '1' ? "m a" : "m a s i") << text;
    // The numerator's word is never cut.
    EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m a s i") << text;
  }
}

TEST_F(NorwegianReaders, DefaultDatesWithTwoDigitYears) {
  ASSERT_TRUE(b.open()) << b.why();
  // A two-digit year is given its century by the reader: 99 is said as 19 and 99, and 05 in the
  // next check as 20 and 05.
  EXPECT_EQ(read(SAYS_DATE, 7, "3.5.99", {{0, "3"}, {4, "5"}, {8, "99"}}),
            "P#DA#DAY#03/41 P#DA#LINK/41 P#DA#MONTH#05/41 P#DA#YEAR#19/41 P#NU#CHIFF2PS#99/41");
  EXPECT_EQ(read(SAYS_DATE, 7, "3.5.05", {{0, "3"}, {4, "5"}, {8, "05"}}),
            "P#DA#DAY#03/41 P#DA#LINK/41 P#DA#MONTH#05/41 P#DA#YEAR#20/41 P#NU#CHIFF2PS#05/41");
}

TEST_F(NorwegianReaders, DateOrders) {
  ASSERT_TRUE(b.open()) << b.why();
  // The pieces are listed in text order, not by entry number. Day before month adds the 2NDEXTRA
  // word after the day; the month-first dates below do without it. In "mai 3 fredag" the weekday
  // is spoken between month and day, not where it is written.
  EXPECT_EQ(read(SAYS_DATE, 7, "fredag 3. mai 1999", {{2, "fredag"}, {0, "3"}, {6, "mai"}, {8, "1999"}}),
            "P#DA#fredag/41 P#DA#DAY#03/41 P#DA#2NDEXTRA/41 P#DA#mai/41 P#DA#YEAR#19/41 P#NU#CHIFF2PS#99/41");
  EXPECT_EQ(read(SAYS_DATE, 7, "mai 3", {{6, "mai"}, {0, "3"}}), "P#DA#mai/41 P#DA#DAY#03/41");
  EXPECT_EQ(read(SAYS_DATE, 7, "mai 3 fredag", {{6, "mai"}, {0, "3"}, {2, "fredag"}}),
            "P#DA#mai/41 P#DA#fredag/41 P#DA#DAY#03/41");
}

TEST_F(NorwegianReaders, MoneyWithItsMinorUnit) {
  ASSERT_TRUE(b.open()) << b.why();
  // The single decimal counts as tenths, so 5 becomes 50 of the minor unit, and the currency word
  // is said before the decimals, not at the end. With "00" in the next check the whole minor part
  // is left out.
  EXPECT_EQ(read(SAYS_NUMBER, 10, "12,5 kr", {{0, "12"}, {1, "5"}, {2, "kr"}}),
            "P#NU#CHIFF2PL#12/41 P#CU#kr/41 P#CU#COMA/41 P#NU#CHIFF2PL#50/41 P#CU#kr#C/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "12,00 kr", {{0, "12"}, {1, "00"}, {2, "kr"}}), "P#NU#CHIFF2PL#12/41 P#CU#kr/41");
}

}  // namespace KELVO_FILE_NS
