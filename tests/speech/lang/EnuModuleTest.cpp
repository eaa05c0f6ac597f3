// The US English module (0x3856) on the language bench: its says slots read tokens into "P#" keys, its
// hooks rewrite hand-built layers, and the English tones it borrows.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_enu/nlpe_enu.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kUsEnglish = 0x3856;

// A key the voice has, under every nature the readers ask for.
void key(LangBench* b, const std::string& k) {
  // The transcription is the same "m a" for each key, because the number tests compare the words'
  // texts and not their sounds. The entry has to be in the lexicon before openEnu(), as in each
  // test here.
  kit::TextDictEntry e{k, 0, "m a"};
  e.pairs = {{0, 100}, {13, 100}, {39, 100}, {41, 100}, {53, 100}};
  b->lexicon.entries.push_back(e);
}

// The number words: digits, pairs in all three forms, hundreds, scales and their ordinals.
void numberKeys(LangBench* b) {
  // Keys carry two digits, so 7 is stored as "07" and a single digit is looked up as a pair with a
  // leading zero. The 00 entry of CHIFF2P is needed: the year 1900 ends in P#NU#CHIFF2P#00.
  for (int v = 0; v < 100; ++v) {
    const std::string two = std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
    for (const char* prefix : {"P#NU#CHIFF2PL#", "P#NU#CHIFFORDI#", "P#NU#CHIFF2P#"}) key(b, prefix + two);
    // This form gets no 00 entry. A group that ends in 00 says no pair after its hundred or scale
    // word.
    if (v > 0) key(b, "P#NU#CHIFF2PS#" + two);
  }
  for (char d = '1'; d <= '9'; ++d) {
    // The std::string around the literal matters: adding a char to a plain literal would move the
    // pointer instead of appending the digit.
    key(b, std::string("P#NU#HUNDRED#") + d);
    key(b, std::string("P#NU#HUNORDI#") + d);
  }
  // P#NU#MILLIONS and P#NU#BILLIONS are left out on purpose of the expected readings: with them in
  // the voice 1000000 ends in P#NU#MILLIONS instead of P#NU#BILLION#MILLION. The test that wants
  // them adds them itself, so adding them here would break the plain cases.
  for (const char* k : {"P#NU#HUNDRED#ONE", "P#NU#BILLION#BILLION", "P#NU#BILLION#MILLION", "P#NU#BILLION#THOUSAND",
                        "P#NU#BILLIONP", "P#NU#MILLIONP", "P#NU#THOUSANDS1", "P#NU#BILLORDI#MILLION",
                        "P#NU#BILLORDI#THOUSAND", "P#NU#ZERO", "P#HR#MS", "P#NU#POINT", "P#NU#COMA", "P#DECIMAL"})
    key(b, k);
}

bool openEnu(LangBench* b) {
  // The id is set before open(), which sets up the module it names. Callers put their keys and
  // phonemes into the bench first and call this last.
  b->languageId = kUsEnglish;
  return b->open();
}

// The words' keys without their natures.
std::string texts(const LangBench& b) {
  std::string out;
  // Follows the word list from its first word. An empty list gives an empty string, which is what
  // the all-zero digit strings are compared with.
  for (NLPE_Word* w = b.wordAt(0); w; w = w->next) out += (out.empty() ? "" : " ") + std::string(w->text);
  return out;
}

// An input text and the words expected for it, in the form texts() prints. Two later tests declare
// a local Case with other fields, which hides this one.
struct Case {
  std::string text;
  std::string words;
};

// Its slots are in ModuleSetUpTest.
TEST(EnuSetUp, TheModuleFillsItsCodeTable) {
  LangBench b;
  // The flap symbol has to be added before the module is opened, because the code table checked
  // below is filled by then.
  b.phonemes.push_back({"4", 6, 0});
  ASSERT_TRUE(openEnu(&b)) << b.why();
  // "4" and "t" are in the bench's set; "t_h" is not and never matches.
  EXPECT_EQ(postPhoCode_gen(b.ctx, ENU_FLAP), b.code("4"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, ENU_T), b.code("t"));
  // 0xFFFF stands in the table for a symbol the voice does not have. enuPhonemes() below does
  // supply "t_h", so the aspiration rules can be tested there.
  EXPECT_EQ(postPhoCode_gen(b.ctx, ENU_T_H), 0xFFFF);
}

// Calls the integer reader directly, without a says slot, and compares the words it appends. Mode
// 0 reads a cardinal and mode 1 an ordinal, where only the last part changes form: 3000 ends in
// P#NU#BILLORDI#THOUSAND, and 121 puts P#HR#MS between the hundred and the ordinal pair.
TEST(EnuNumbers, DigitStringsReadInGroupsOfThree) {
  struct N {
    std::string digits;
    int mode;
    // The character after the number, which chooses the form of a pair after a hundred: 142 before
    // '_' ends in P#NU#CHIFF2PS#42, before 'a' in P#NU#CHIFF2PL#42.
    char following;
    std::string words;
  };
  // The scale word depends on what follows: 2000000000 ends in P#NU#BILLION#BILLION, while
  // 2005000000 says P#NU#BILLIONP and goes on with its five millions. One thousand at the start is
  // P#NU#THOUSANDS1 and not the pair 01. Of thirteen digits the first twelve are read, as 123,
  // 456, 789 and 012. Strings of zeros give no word, so a caller that wants a zero has to say it
  // itself.
  const std::vector<N> cases = {
      {"0", 0, '_', ""},
      {"00", 0, '_', ""},
      {"000", 0, '_', ""},
      {"007", 0, '_', "P#NU#CHIFF2PL#07"},
      {"42", 0, '_', "P#NU#CHIFF2PL#42"},
      {"142", 0, '_', "P#NU#HUNDRED#1 P#NU#CHIFF2PS#42"},
      {"142", 0, 'a', "P#NU#HUNDRED#1 P#NU#CHIFF2PL#42"},
      {"1000000", 0, '_', "P#NU#CHIFF2PL#01 P#NU#BILLION#MILLION"},
      {"2000000000", 0, '_', "P#NU#CHIFF2PL#02 P#NU#BILLION#BILLION"},
      {"2005000000", 0, '_', "P#NU#CHIFF2PL#02 P#NU#BILLIONP P#NU#CHIFF2PL#05 P#NU#MILLIONP"},
      {"3021", 0, '_', "P#NU#CHIFF2PL#03 P#NU#BILLION#THOUSAND P#NU#CHIFF2PS#21"},
      {"1021", 0, '_', "P#NU#THOUSANDS1 P#NU#BILLION#THOUSAND P#NU#CHIFF2PS#21"},
      {"100", 1, '_', "P#NU#HUNORDI#1"},
      {"1100", 1, '_', "P#NU#THOUSANDS1 P#NU#BILLION#THOUSAND P#NU#HUNDRED#ONE P#NU#HUNORDI#1"},
      {"21", 1, '_', "P#NU#CHIFFORDI#21"},
      {"121", 1, '_', "P#NU#HUNDRED#1 P#HR#MS P#NU#CHIFFORDI#21"},
      {"3000", 1, '_', "P#NU#CHIFF2PL#03 P#NU#BILLORDI#THOUSAND"},
      {"1234567890123", 0, '_',
       "P#NU#HUNDRED#1 P#NU#CHIFF2PS#23 P#NU#BILLIONP P#NU#HUNDRED#4 P#NU#CHIFF2PS#56 P#NU#MILLIONP P#NU#HUNDRED#7 "
       "P#NU#CHIFF2PS#89 P#NU#BILLION#THOUSAND P#NU#CHIFF2PS#12"},
  };
  LangBench b;
  numberKeys(&b);
  // A list of vowel letters for the one case that passes a letter as the following character. Like
  // the number keys it goes in before the voice is opened.
  b.lexicon.entries.push_back({"P#NATVOY#STRUCT", 1, "#aeiou"});
  ASSERT_TRUE(openEnu(&b)) << b.why();
  for (const N& n : cases) {
    // The reader appends to the words already there, so each case starts from an emptied bench and
    // builds its own chunk and token.
    b.reset();
    b.chunk(n.digits);
    b.token(10, n.digits);
    // The result is 1 for the all-zero strings too, which add no word, so it does not tell whether
    // something was said.
    EXPECT_EQ(sayNumtoPho_enu(b.ctx->layerArena, b.ctx, b.s, n.digits.c_str(), n.following, n.mode), 1);
    EXPECT_EQ(texts(b), n.words) << n.digits << " mode " << n.mode;
  }
}

// The optional scale words take precedence once the voice has them, but P#NU#BILLIONS only where
// lower digits follow: 1001000000 uses it, and a round 1000000000 keeps P#NU#BILLION#BILLION. One
// million uses P#NU#MILLIONS in both places.
TEST(EnuNumbers, MillionsTakeTheirOwnWordWhenTheVoiceHasIt) {
  LangBench b;
  numberKeys(&b);
  key(&b, "P#NU#MILLIONS");
  key(&b, "P#NU#BILLIONS");
  ASSERT_TRUE(openEnu(&b)) << b.why();
  for (const Case& k :
       std::vector<Case>{{"1000000", "P#NU#CHIFF2PL#01 P#NU#MILLIONS"},
                         {"1001000000", "P#NU#CHIFF2PL#01 P#NU#BILLIONS P#NU#CHIFF2PL#01 P#NU#MILLIONS"},
                         {"1000000000", "P#NU#CHIFF2PL#01 P#NU#BILLION#BILLION"}}) {
    b.reset();
    b.chunk(k.text);
    b.token(10, k.text);
    sayNumtoPho_enu(b.ctx->layerArena, b.ctx, b.s, k.text.c_str(), '_', 0);
    EXPECT_EQ(texts(b), k.words) << k.text;
  }
}

// The order of choice for a fraction: a key for the whole text wins (1/2), then the denominator's
// own word if the numerator is above one (2/3 takes P#NU#CHIFFFR#03), then the ordinal. 1/3 reads
// the ordinal although P#NU#CHIFFFR#03 is in the voice, and 2/5 does because there is no such key
// for 05.
TEST(EnuNumbers, FractionsUseTheirOwnWordOrReadNumeratorAndDenominator) {
  LangBench b;
  numberKeys(&b);
  key(&b, "P#FR#1/2");
  key(&b, "P#NU#CHIFFFR#03");
  key(&b, "P#CU#COMA");
  ASSERT_TRUE(openEnu(&b)) << b.why();
  const std::vector<Case> cases = {
      {"1/2", "P#FR#1/2"},
      {"1/3", "P#NU#CHIFF2PL#01 P#NU#CHIFFORDI#03"},
      {"2/3", "P#NU#CHIFF2PL#02 P#NU#CHIFFFR#03"},
      {"2/5", "P#NU#CHIFF2PL#02 P#NU#CHIFFORDI#05"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(13, k.text);
    // Numerator and denominator are entries 0 and 2 in this module, where the other English
    // modules' tests use 0 and 1. The fixed positions hold for one-digit parts only.
    b.piece(t, 0, k.text.substr(0, 1));
    b.piece(t, 2, k.text.substr(2, 1));
    EXPECT_EQ(b.say(SAYS_FRACTION, t), 0);
    EXPECT_EQ(texts(b), k.words) << k.text;
  }
  // After a number with words, "and".
  b.reset();
  b.chunk("3 1/2");
  NLPE_WordIn* three = b.token(10, "3");
  // There is no reset between the two says: the fraction has to find the words of "3" in front of
  // it, and that is what brings in P#CU#COMA, the "and" of this voice.
  EXPECT_EQ(b.say(SAYS_NUMBER, three), 0);
  NLPE_WordIn* half = b.token(13, "1/2");
  b.piece(half, 0, "1");
  b.piece(half, 2, "2");
  EXPECT_EQ(b.say(SAYS_FRACTION, half), 0);
  EXPECT_EQ(texts(b), "P#NU#CHIFF2PL#03 P#CU#COMA P#FR#1/2");
}

// A number token with its pieces: entry -> text inside the token.
struct Token {
  std::string text;
  std::vector<std::pair<int, std::string>> pieces;
  std::string words;
  std::string next = "";  // the token after it (kind 1)
};

// Runs each case through a says slot: chunk, token, the pieces the token was matched into, then
// the reading. Pieces are given without a position, so a text that occurs twice in one token needs
// a test that passes one, as the range tests do. The slot has to return 0 and leave exactly the
// expected words.
void sayTokens(LangBench* b, const std::vector<Token>& cases, std::uint8_t kind, int slot) {
  for (const Token& k : cases) {
    b->reset();
    b->chunk(k.text + (k.next.empty() ? "" : " " + k.next));
    NLPE_WordIn* t = b->token(kind, k.text);
    for (const auto& [entry, piece] : k.pieces) b->piece(t, entry, piece);
    if (!k.next.empty()) b->token(1, k.next);
    EXPECT_EQ(b->say(slot, t), 0) << k.text;
    EXPECT_EQ(texts(*b), k.words) << k.text;
  }
}

TEST(EnuNumberTokens, AmountsUnitsAndSignsReadTheirWords) {
  LangBench b;
  numberKeys(&b);
  // The bare digits serve the numbers that are spelled: 0042 starts with a zero and is read as 0 0
  // 4 2. The "sing" forms are for an amount or measure of exactly one.
  for (const char* k : {"P#CU#$", "P#CU#$sing", "P#CU#$#C", "P#CU#COMA", "P#CU##", "P#CU#kg", "P#CU#kgsing", "P#CU#de",
                        "P#CU#MINUS", "P#CU#mt", "P#CU#", "0", "2", "4"})
    key(&b, k);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  // Entry 0 holds the whole number, 2 the decimals, 4 an ordinal ending, 6 the currency or sign, 8
  // a unit and 10 a multiplier. An amount's decimals are a number of two digits, so $.5 says 50,
  // and a zero on either side is dropped ($0.50, $3.00). Without a currency the decimals are read
  // one by one. P#CU#de comes in after a round million or a multiplier: 5000000 has it and 5000001
  // does not.
  const std::vector<Token> cases = {
      {"$1", {{0, "1"}, {6, "$"}}, "P#NU#CHIFF2PL#01 P#CU#$sing"},
      {"$2", {{0, "2"}, {6, "$"}}, "P#NU#CHIFF2PL#02 P#CU#$"},
      {"$0.50", {{0, "0"}, {2, "50"}, {6, "$"}}, "P#NU#CHIFF2PL#50 P#CU#$#C"},
      {"$2.50", {{0, "2"}, {2, "50"}, {6, "$"}}, "P#NU#CHIFF2PL#02 P#CU#$ P#CU#COMA P#NU#CHIFF2PL#50 P#CU#$#C"},
      {"$3.00", {{0, "3"}, {2, "00"}, {6, "$"}}, "P#NU#CHIFF2PL#03 P#CU#$"},
      {"$.5", {{2, "5"}, {6, "$"}}, "P#NU#CHIFF2PL#50 P#CU#$#C"},
      {"#8", {{0, "8"}, {6, "#"}}, "P#CU## P#NU#CHIFF2PL#08 P#CU#"},
      // A number sign's zero is said, unlike an amount's.
      {"#0", {{0, "0"}, {6, "#"}}, "P#CU## 0"},
      {"5 kg", {{0, "5"}, {8, "kg"}}, "P#NU#CHIFF2PL#05 P#CU#kg"},
      {"1 kg", {{0, "1"}, {8, "kg"}}, "P#NU#CHIFF2PL#01 P#CU#kgsing"},
      {"$5000000", {{0, "5000000"}, {6, "$"}}, "P#NU#CHIFF2PL#05 P#NU#MILLIONP P#CU#de P#CU#$"},
      {"$5000001", {{0, "5000001"}, {6, "$"}}, "P#NU#CHIFF2PL#05 P#NU#MILLIONP P#NU#CHIFF2PS#01 P#CU#$"},
      {"$2m", {{0, "2"}, {6, "$"}, {10, "m"}}, "P#NU#CHIFF2PL#02 P#CU#mt P#CU#de P#CU#$"},
      {"-$2", {{0, "2"}, {6, "$"}}, "P#CU#MINUS P#NU#CHIFF2PL#02 P#CU#$"},
      {"0042", {{0, "0042"}}, "0 0 4 2"},
      {"3.14", {{0, "3"}, {2, "14"}}, "P#NU#CHIFF2PL#03 P#NU#POINT P#NU#CHIFF2PL#01 P#NU#CHIFF2PL#04"},
      {"3,14", {{0, "3"}, {2, "14"}}, "P#NU#CHIFF2PL#03 P#NU#COMA P#NU#CHIFF2PL#01 P#NU#CHIFF2PL#04"},
      {"12th", {{0, "12"}, {4, "th"}}, "P#NU#CHIFFORDI#12"},
  };
  sayTokens(&b, cases, 10, SAYS_NUMBER);
  // An amount's token becomes kind 9.
  b.reset();
  b.chunk("$2");
  NLPE_WordIn* t = b.token(10, "$2");
  b.piece(t, 0, "2");
  b.piece(t, 6, "$");
  b.say(SAYS_NUMBER, t);
  // The reader changes the kind from 10 to 9 when it finds a currency. The pause hook relies on
  // that kind to set an amount apart from the number after it.
  EXPECT_EQ(t->type, 9);
}

// Takes away one separator word at a time while the other stays in the voice. The expected
// P#DECIMAL shows that a missing point is not replaced by the comma word, nor the reverse.
TEST(EnuNumberTokens, EachSeparatorFallsBackToTheDecimalWord) {
  for (const char* dropped : {"P#NU#POINT", "P#NU#COMA"}) {
    LangBench b;
    numberKeys(&b);
    b.drop(dropped);
    ASSERT_TRUE(openEnu(&b)) << b.why();
    // The std::string makes this a comparison of characters; two const char pointers would be
    // compared by address.
    const char* text = std::string(dropped) == "P#NU#POINT" ? "3.5" : "3,5";
    sayTokens(&b, {{text, {{0, "3"}, {2, "5"}}, "P#NU#CHIFF2PL#03 P#DECIMAL P#NU#CHIFF2PL#05"}}, 10, SAYS_NUMBER);
  }
}

// A year is a century key followed by a pair. 1905 puts P#NU#ZERO before its pair, 2000 and 2100
// stop after the century, and 1900 still says 00. From 2000 on the pair takes the CHIFF2PS form.
// 987 has no key for century 09 in this voice and falls back to the cardinal, and '99 is just its
// pair.
TEST(EnuYears, CenturiesThenPairs) {
  LangBench b;
  numberKeys(&b);
  for (const char* k : {"P#DA#YEAR#19", "P#DA#YEAR#20", "P#DA#YEAR#21", "P#DA#S"}) key(&b, k);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  const std::vector<Case> cases = {
      {"1999", "P#DA#YEAR#19 P#NU#CHIFF2P#99"},
      {"1905", "P#DA#YEAR#19 P#NU#ZERO P#NU#CHIFF2P#05"},
      {"2000", "P#DA#YEAR#20"},
      {"2100", "P#DA#YEAR#21"},
      {"1900", "P#DA#YEAR#19 P#NU#CHIFF2P#00"},
      {"2012", "P#DA#YEAR#20 P#NU#CHIFF2PS#12"},
      {"987", "P#NU#HUNDRED#9 P#NU#CHIFF2PS#87"},
      {"'99", "P#NU#CHIFF2PL#99"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    b.token(4, k.text);
    // The year reader is called directly with its flags at 0. The token is there because the
    // reader works on the bench's current state, not because its pieces are used.
    sayYear_enu(b.s, b.ctx, k.text.c_str(), 0);
    EXPECT_EQ(texts(b), k.words) << k.text;
  }
  b.reset();
  b.chunk("1990");
  b.token(4, "1990");
  // The flag 0x02 adds P#DA#S after the year. A date token reaches the same reading through its
  // "s" piece, as in the 1990s case of the date test.
  sayYear_enu(b.s, b.ctx, "1990", 0x02);
  EXPECT_EQ(texts(b), "P#DA#YEAR#19 P#NU#CHIFF2P#90 P#DA#S");
}

TEST(EnuYears, ACenturyKeyOfTheVoiceReadsAThreeDigitYear) {
  LangBench b;
  numberKeys(&b);
  // This single key changes the reading of 987: the century 9 is padded to 09 and found, so the
  // pair 87 follows it in place of the hundreds reading above.
  key(&b, "P#DA#YEAR#09");
  ASSERT_TRUE(openEnu(&b)) << b.why();
  b.chunk("987");
  b.token(4, "987");
  sayYear_enu(b.s, b.ctx, "987", 0);
  EXPECT_EQ(texts(b), "P#DA#YEAR#09 P#NU#CHIFF2P#87");
}

// Checks which of three readings a number token gets, by its words and by the kind it is left
// with: 8 for a house number, 4 for a year, 10 for a plain number. The address is preferred when a
// street word follows, then the year, then the cardinal.
TEST(EnuHouseNumbers, NearAStreetWordNumbersReadInPairsOrDigits) {
  LangBench b;
  numberKeys(&b);
  for (const char* k : {"P#DA#YEAR#12", "P#DA#YEAR#19", "north", "P#ADDRESS#LIST0"}) key(&b, k);
  // Works on the entry added last, so P#ADDRESS#LIST0 has to stay at the end of the list above.
  // The street words replace its transcription before the voice is opened, which is when the
  // address list is built from them.
  b.lexicon.entries.back().transcription = "# street st. avenue";
  ASSERT_TRUE(openEnu(&b)) << b.why();
  ASSERT_NE(b.ctx->addressList, nullptr);
  struct H {
    std::string text, after;
    std::vector<std::pair<int, std::string>> pieces;
    std::string words;
    int kind;
  };
  // Four digits are read as two pairs, with P#NU#ZERO before a pair below ten: 1205 is 12, zero,
  // 05. Three digits are one and a pair, so 105 is 01, zero, 05. Five digits are read singly. The
  // street word has to match as a whole, yet "st" is accepted for the listed "st.".
  const std::vector<H> cases = {
      {"1234", "main street", {{0, "1234"}}, "P#NU#CHIFF2PL#12 P#NU#CHIFF2PL#34", 8},
      {"1205", "main street", {{0, "1205"}}, "P#NU#CHIFF2PL#12 P#NU#ZERO P#NU#CHIFF2PL#05", 8},
      {"0123", "main street", {{0, "0123"}}, "P#NU#ZERO P#NU#CHIFF2PL#01 P#NU#CHIFF2PL#23", 8},
      {"105", "main street", {{0, "105"}}, "P#NU#CHIFF2PL#01 P#NU#ZERO P#NU#CHIFF2PL#05", 8},
      {"12345",
       "main st",
       {{0, "12345"}},
       "P#NU#CHIFF2PL#01 P#NU#CHIFF2PL#02 P#NU#CHIFF2PL#03 P#NU#CHIFF2PL#04 "
       "P#NU#CHIFF2PL#05",
       8},
      {"12 n", "main street", {{0, "12"}, {8, "n"}}, "P#NU#CHIFF2PL#12 north", 8},
      // A letter that is no compass point refuses the address, and the year too.
      {"1234 x",
       "main street",
       {{0, "1234"}, {8, "x"}},
       "P#NU#THOUSANDS1 P#NU#BILLION#THOUSAND P#NU#HUNDRED#2 P#NU#CHIFF2PS#34",
       10},
      // Without a street word: a year, but 3000 is none.
      {"1999", "and more", {{0, "1999"}}, "P#DA#YEAR#19 P#NU#CHIFF2P#99", 4},
      {"3000", "and more", {{0, "3000"}}, "P#NU#CHIFF2PL#03 P#NU#BILLION#THOUSAND", 10},
      // "streets" is not "street".
      {"1234", "main streets", {{0, "1234"}}, "P#DA#YEAR#12 P#NU#CHIFF2P#34", 4},
  };
  for (const H& k : cases) {
    b.reset();
    b.chunk(k.text + " " + k.after);
    NLPE_WordIn* t = b.token(10, k.text);
    for (const auto& [entry, piece] : k.pieces) b.piece(t, entry, piece);
    // The next token is a number's: an address may follow.
    const std::size_t blank = k.after.find(' ');
    // Splits the text after the number into its two words, so each case must have exactly one
    // blank there. Without a blank find() gives npos, npos + 1 wraps to 0, and both tokens would
    // get the whole text.
    b.token(10, k.after.substr(0, blank));
    b.token(1, k.after.substr(blank + 1));
    EXPECT_EQ(b.say(SAYS_NUMBER, t), 0);
    EXPECT_EQ(texts(b), k.words) << k.text << " " << k.after;
    EXPECT_EQ(t->type, k.kind) << k.text << " " << k.after;
  }
}

void timeKeys(LangBench* b) {
  // The number words are needed as well: seconds are read with the pairs, and P#HR#MS comes from
  // that list.
  numberKeys(b);
  for (const char* k :
       {"P#HR#NOON", "P#HR#MIDNIGHT", "P#HR#HYPHEN", "P#HR#HMS", "P#HR#HMS0", "P#HR#MS0", "P#HR#MS1", "P#HR#SECOND",
        "P#HR#SECONDS", "P#HR#HM0", "P#HR#MINUTES", "P#HR#late", "P#HR#early", "P#HR#HM", "P#HR#am", "P#HR#pm"})
    key(b, k);
  for (int v = 0; v < 60; ++v) {
    const std::string two = std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
    // Hours run from 00 to 24 and minutes from 00 to 59, both with two digits.
    if (v < 25) key(b, "P#TI#HOUR" + two);
    key(b, "P#TI#MIN" + two);
  }
}

TEST(EnuTimes, HoursMinutesSecondsAndMarkers) {
  LangBench b;
  timeKeys(&b);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  // Full hours have words of their own: 12:00 and 0:00 a single one, 14:00 and 9:00 the hour with
  // late or early. A marker changes that, so 12:00 pm says hour 12 and pm. With seconds, zero
  // minutes switch the joining words to P#HR#HMS0 and P#HR#MS0, and one second takes the singular.
  const std::vector<Token> cases = {
      {"12:00", {{0, "12"}, {2, "00"}}, "P#HR#NOON"},
      {"12:00 pm", {{0, "12"}, {2, "00"}, {10, "pm"}}, "P#TI#HOUR12 P#HR#pm"},
      {"0:00", {{0, "0"}, {2, "00"}}, "P#HR#MIDNIGHT"},
      {"7:05:09",
       {{0, "7"}, {2, "05"}, {4, "09"}},
       "P#TI#HOUR07 P#HR#HMS P#TI#MIN05 P#HR#MS P#NU#CHIFF2PL#09 P#HR#SECONDS"},
      {"7:00:01",
       {{0, "7"}, {2, "00"}, {4, "01"}},
       "P#TI#HOUR07 P#HR#HMS0 P#TI#MIN00 P#HR#MS0 P#NU#CHIFF2PL#01 P#HR#SECOND"},
      {"14:00", {{0, "14"}, {2, "00"}}, "P#TI#HOUR14 P#HR#late"},
      {"9:00", {{0, "9"}, {2, "00"}}, "P#TI#HOUR09 P#HR#early"},
      {"9:30 am", {{0, "9"}, {2, "30"}, {8, "am"}}, "P#TI#HOUR09 P#HR#HM0 P#TI#MIN30 P#HR#MINUTES P#HR#am"},
      {"9 h", {{0, "9"}, {6, "h"}}, "P#TI#HOUR09 P#HR#HM"},
  };
  sayTokens(&b, cases, 3, SAYS_TIME);
  // A range: the hour entry matched twice.
  b.reset();
  b.chunk("9-11");
  NLPE_WordIn* t = b.token(3, "9-11");
  b.piece(t, 0, "9");
  b.secondPiece(t, 0, "11");
  EXPECT_EQ(b.say(SAYS_TIME, t), 0);
  EXPECT_EQ(texts(b), "P#TI#HOUR09 P#HR#HYPHEN P#TI#HOUR11");
  // Noon and midnight stand only for a lone time: a range starting at one reads both hours.
  for (const auto& [text, first, second, keys] :
       {std::tuple{"12-14", "12", "14", "P#TI#HOUR12 P#HR#HYPHEN P#TI#HOUR14"},
        std::tuple{"0-2", "0", "2", "P#TI#HOUR00 P#HR#HYPHEN P#TI#HOUR02"}}) {
    b.reset();
    b.chunk(text);
    t = b.token(3, text);
    b.piece(t, 0, first);
    b.secondPiece(t, 0, second);
    EXPECT_EQ(b.say(SAYS_TIME, t), 0);
    EXPECT_EQ(texts(b), keys) << text;
  }
}

// Each end of a range says its own minutes (and seconds): none dropped, none handed to the other end.
// The end's minutes are the minutes matched again, or the only ones when they follow the second hour.
TEST(EnuTimes, RangesSayEachEndsOwnMinutes) {
  LangBench b;
  timeKeys(&b);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  struct Case {
    std::string text;
    // The first matches of the entries, and the matches made again for the end of the range. An
    // entry in the second list belongs to the part after the hyphen.
    std::vector<std::pair<int, std::string>> pieces, again;
    std::string keys;
  };
  // Stops at the end's hour, so it is the full reading of 10:15-12, and 10:15-12:30 only adds its
  // minutes.
  const std::string tenFifteen = "P#TI#HOUR10 P#HR#HM0 P#TI#MIN15 P#HR#MINUTES P#HR#HYPHEN P#TI#HOUR12";
  // In 10-12:30 the minutes are matched once, but they lie after the second hour and so go to the
  // end. In 9.00-17.00 the start says no full-hour word, and only the end gets its P#HR#late.
  // Seconds stay with the time they were matched in.
  const Case cases[] = {
      {"10:15-12:30", {{0, "10"}, {2, "15"}}, {{0, "12"}, {2, "30"}}, tenFifteen + " P#HR#HM0 P#TI#MIN30 P#HR#MINUTES"},
      {"10:15-12", {{0, "10"}, {2, "15"}}, {{0, "12"}}, tenFifteen},
      {"10-12:30",
       {{0, "10"}, {2, "30"}},
       {{0, "12"}},
       "P#TI#HOUR10 P#HR#HYPHEN P#TI#HOUR12 P#HR#HM0 P#TI#MIN30 P#HR#MINUTES"},
      // A start on the full hour: the end's minutes all the same, and the full-hour word by the end.
      {"10:00-12:30",
       {{0, "10"}, {2, "00"}},
       {{0, "12"}, {2, "30"}},
       "P#TI#HOUR10 P#HR#HYPHEN P#TI#HOUR12 P#HR#HM0 P#TI#MIN30 P#HR#MINUTES"},
      {"9.00-17.00", {{0, "9"}, {2, "00"}}, {{0, "17"}, {2, "00"}}, "P#TI#HOUR09 P#HR#HYPHEN P#TI#HOUR17 P#HR#late"},
      {"10:15:30-12:45",
       {{0, "10"}, {2, "15"}, {4, "30"}},
       {{0, "12"}, {2, "45"}},
       "P#TI#HOUR10 P#HR#HMS P#TI#MIN15 P#HR#MS P#NU#CHIFF2PL#30 P#HR#SECONDS P#HR#HYPHEN P#TI#HOUR12 P#HR#HM0 "
       "P#TI#MIN45 P#HR#MINUTES"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(3, k.text);
    for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
    const std::size_t hyphen = k.text.find('-');
    // The search starts at the hyphen because both ends may hold the same digits. In 9.00-17.00 a
    // search from the front would find the "00" at position 2 again instead of the one at position
    // 8.
    for (const auto& [entry, text] : k.again) b.secondPiece(t, entry, text, hyphen);
    EXPECT_EQ(b.say(SAYS_TIME, t), 0);
    EXPECT_EQ(texts(b), k.keys) << k.text;
  }
}

TEST(EnuTelephone, GroupsOfDigitsBetweenShortPauses) {
  LangBench b;
  numberKeys(&b);
  for (const char* k : {"P#TEL#+", "P#TEL#call", "P#TEL#ext"}) key(&b, k);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  // The word ~ is the short pause. Several separators in a row give one pause, as in -12--3, and
  // 800 is read as a hundred, joined to the 1 before it without a pause. Other groups are read
  // digit by digit, with P#NU#ZERO for a zero. Entries 0 and 4 are words around the numbers in
  // entries 2 and 6.
  const std::vector<Token> cases = {
      {"+1 800 555 0100",
       {{2, "+1 800 555 0100"}},
       "P#TEL#+ ~ P#NU#CHIFF2PL#01 P#NU#HUNDRED#8 ~ P#NU#CHIFF2PL#05 P#NU#CHIFF2PL#05 "
       "P#NU#CHIFF2PL#05 ~ P#NU#ZERO P#NU#CHIFF2PL#01 P#NU#ZERO P#NU#ZERO"},
      {"-12--3", {{2, "-12--3"}}, "~ P#NU#CHIFF2PL#01 P#NU#CHIFF2PL#02 ~ P#NU#CHIFF2PL#03"},
      {"5550100",
       {{2, "5550100"}},
       "~ P#NU#CHIFF2PL#05 P#NU#CHIFF2PL#05 P#NU#CHIFF2PL#05 P#NU#ZERO P#NU#CHIFF2PL#01 P#NU#ZERO P#NU#ZERO"},
      {"call +1 ext 12",
       {{0, "call"}, {2, "+1"}, {4, "ext"}, {6, "12"}},
       "P#TEL#call ~ P#TEL#+ ~ P#NU#CHIFF2PL#01 P#TEL#ext ~ P#NU#CHIFF2PL#01 P#NU#CHIFF2PL#02"},
  };
  sayTokens(&b, cases, 5, SAYS_TELEPHONE);
}

TEST(EnuDates, TheReadingFollowsTheOrderOfThePieces) {
  LangBench b;
  numberKeys(&b);
  // P#DA#3RDEXTRA and P#DA#of are in the voice but in none of the expected readings, so the cases
  // also show that this module does not say them: "march 3" is just the month and the day.
  for (const char* k : {"P#DA#YEAR#19", "P#DA#YEAR#20", "P#DA#S", "P#DA#HYPHENYEAR", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA",
                        "P#DA#HYPHENDAY", "P#DA#monday", "P#DA#march", "P#DA#of"})
    key(&b, k);
  for (int v = 1; v <= 31; ++v) {
    const std::string two = std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
    key(&b, "P#DA#DAY#" + two);
    // Months reuse the two-digit text of the days and end at 12.
    if (v <= 12) key(&b, "P#DA#MONTH#" + two);
  }
  ASSERT_TRUE(openEnu(&b)) << b.why();
  // Pieces are listed by entry here, not by place: 3/14/2015 names the day first and is still read
  // month first, because the place in the text decides. P#DA#2NDEXTRA stands between a day and a
  // month that follows it, and is not said when the month leads. A two-digit 99 becomes 1999.
  const std::vector<Token> cases = {
      {"3/14/2015", {{0, "14"}, {4, "3"}, {8, "2015"}}, "P#DA#MONTH#03 P#DA#DAY#14 P#DA#YEAR#20 P#NU#CHIFF2PS#15"},
      {"3/14/99", {{0, "14"}, {4, "3"}, {8, "99"}}, "P#DA#MONTH#03 P#DA#DAY#14 P#DA#YEAR#19 P#NU#CHIFF2P#99"},
      // A short year is completed with zeros and still read as a cardinal.
      {"3/14/987", {{0, "14"}, {4, "3"}, {8, "987"}}, "P#DA#MONTH#03 P#DA#DAY#14 P#NU#HUNDRED#9 P#NU#CHIFF2PS#87"},
      {"3/14/5", {{0, "14"}, {4, "3"}, {8, "5"}}, "P#DA#MONTH#03 P#DA#DAY#14 P#NU#CHIFF2PL#05"},
      {"monday 3 march 1999",
       {{2, "monday"}, {0, "3"}, {6, "march"}, {8, "1999"}},
       "P#DA#monday P#DA#DAY#03 P#DA#2NDEXTRA P#DA#march P#DA#YEAR#19 P#NU#CHIFF2P#99"},
      {"march 3", {{6, "march"}, {0, "3"}}, "P#DA#march P#DA#DAY#03"},
      {"1990s", {{8, "1990"}, {16, "s"}}, "P#DA#YEAR#19 P#NU#CHIFF2P#90 P#DA#S"},
      {"1990-2005",
       {{12, "1990"}, {14, "2005"}},
       "P#DA#YEAR#19 P#NU#CHIFF2P#90 P#DA#HYPHENYEAR P#DA#YEAR#20 P#NU#CHIFF2PS#05"},
  };
  sayTokens(&b, cases, 4, SAYS_DATE);
  // A day range: the day entry matched twice.
  b.reset();
  b.chunk("3-5 march");
  NLPE_WordIn* t = b.token(4, "3-5 march");
  b.piece(t, 0, "3");
  b.secondPiece(t, 0, "5");
  b.piece(t, 6, "march");
  EXPECT_EQ(b.say(SAYS_DATE, t), 0);
  // The two days share one month, so the month and its joining word come once, after the second
  // day.
  EXPECT_EQ(texts(b), "P#DA#DAY#03 P#DA#HYPHENDAY P#DA#DAY#05 P#DA#2NDEXTRA P#DA#march");
}

// Ranges and weekdays around numeric months: no number may be lost, whichever comes first.
TEST(EnuDates, RangesAndWeekdaysKeepEveryNumber) {
  LangBench b;
  numberKeys(&b);
  for (const char* k : {"P#DA#2NDEXTRA", "P#DA#HYPHENDAY", "P#DA#monday"}) key(&b, k);
  for (const char* k : {"P#DA#DAY#02", "P#DA#DAY#03", "P#DA#DAY#05", "P#DA#DAY#14", "P#DA#DAY#16", "P#DA#DAY#30",
                        "P#DA#MONTH#03", "P#DA#MONTH#04"})
    key(&b, k);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  struct Piece {
    int entry;
    const char* text;
    // Where the search for the text begins. In 30/3-2/4 the month "3" is looked for from position
    // 3, since from 0 it would be found inside "30".
    std::size_t from;
    // True for the second match of an entry, which is the part after the hyphen.
    bool second;
  };
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* words;
  };
  // In 3/14-16 the month is said once, before the first day. When both ends have a month, each is
  // said with its own day and in the order of the text: 3/30-4/2 puts the month first on both
  // sides, 30/3-2/4 the day.
  const Case cases[] = {
      // The month first, as in a plain date.
      {"3/14-16",
       {{4, "3", 0, false}, {0, "14", 0, false}, {0, "16", 5, true}},
       "P#DA#MONTH#03 P#DA#DAY#14 P#DA#HYPHENDAY P#DA#DAY#16"},
      {"3/30-4/2",
       {{4, "3", 0, false}, {0, "30", 2, false}, {4, "4", 5, true}, {0, "2", 7, true}},
       "P#DA#MONTH#03 P#DA#DAY#30 P#DA#HYPHENDAY P#DA#MONTH#04 P#DA#DAY#02"},
      {"monday 3/14",
       {{2, "monday", 0, false}, {4, "3", 7, false}, {0, "14", 9, false}},
       "P#DA#monday P#DA#MONTH#03 P#DA#DAY#14"},
      // A day without a month, after a weekday.
      {"monday 3-5",
       {{2, "monday", 0, false}, {0, "3", 7, false}, {0, "5", 9, true}},
       "P#DA#monday P#DA#DAY#03 P#DA#HYPHENDAY P#DA#DAY#05"},
      // The day first across two months: each day with its own month.
      {"30/3-2/4",
       {{0, "30", 0, false}, {4, "3", 3, false}, {0, "2", 5, true}, {4, "4", 7, true}},
       "P#DA#DAY#30 P#DA#2NDEXTRA P#DA#MONTH#03 P#DA#HYPHENDAY P#DA#DAY#02 P#DA#2NDEXTRA P#DA#MONTH#04"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(4, k.text);
    for (const Piece& p : k.pieces) {
      if (p.second) {
        b.secondPiece(t, p.entry, p.text, p.from);
      } else {
        b.piece(t, p.entry, p.text, p.from);
      }
    }
    EXPECT_EQ(b.say(SAYS_DATE, t), 0) << k.text;
    EXPECT_EQ(texts(b), k.words) << k.text;
  }
}

// The module's phonemes: vowels (class 1), the pause, consonants; "z" a sibilant (0x04), "k" voiceless
// (0x08), "w" a glide (0x10).
void enuPhonemes(LangBench* b) {
  // Replaces the bench's own set, so it has to run before openEnu(). Each symbol that the
  // post-lexical rules below are expected to write is here, among them "4", "t_h", "p_h" and
  // "k_h". "m" carries no flag, which makes it the neutral sound before 's.
  b->phonemes = {{"#", 0, 0},  {"a", 1, 0}, {"i", 1, 0}, {"I", 1, 0}, {"@", 1, 0},   {"EI", 1, 0},  {"r=", 1, 0},
                 {"_", 5, 0},  {"t", 6, 0}, {"p", 6, 0}, {"k", 6, 8}, {"s", 6, 0},   {"z", 6, 4},   {"d", 6, 0},
                 {"v", 6, 0},  {"N", 6, 0}, {"r", 6, 0}, {"4", 6, 0}, {"t_h", 6, 0}, {"p_h", 6, 0}, {"k_h", 6, 0},
                 {"w", 6, 16}, {"D", 6, 0}, {"n", 6, 0}, {"m", 6, 0}};
}

// The phonemes as bench.phonemeString() prints them, without the stress digits of the vowels.
std::string plainPhonemes(const LangBench& b) {
  std::string out;
  for (const std::string& p : [&] {
         std::vector<std::string> v;
         // The added blank closes the last symbol, so the loop, which cuts at blanks, does not
         // lose it.
         std::string all = b.phonemeString() + " ";
         for (std::size_t at = 0, end; (end = all.find(' ', at)) != std::string::npos; at = end + 1)
           v.push_back(all.substr(at, end - at));
         return v;
       }()) {
    if (p.empty()) continue;
    // Only a digit behind other characters is a stress mark: "a1" becomes "a", while the flap "4"
    // is a symbol by itself and has to survive.
    const bool digit = p.size() > 1 && p.back() >= '0' && p.back() <= '9';
    out += (out.empty() ? "" : " ") + (digit ? p.substr(0, p.size() - 1) : p);
  }
  return out;
}

struct Layers {
  std::string what;
  std::vector<BenchWord> words;
  std::string phonemes;
};

// Builds words by hand, runs the hook and compares the phonemes it leaves. The same "t" ends up in
// three ways: aspirated before a stressed vowel ("@ t a1 k"), a flap after a stressed and before
// an unstressed one ("w a1 t r="), unchanged after "s". The word rules go by spelling and case:
// "The" and "AND" match, but "'S" is no possessive.
TEST(EnuPostLexical, JunctionsAspirationAndFlapping) {
  // Every case starts with "so", so that its first word has a word before it. Unstressed vowels carry no
  // stress mark: a rule names a phoneme by its whole code.
  const std::vector<Layers> cases = {
      {"the before a vowel", {{"The", 15, "D @"}, {"apple", 13, "a1 p @ t"}}, "D i | a p @ t"},
      {"the before a consonant", {{"the", 15, "D @"}, {"man", 13, "m a1 n"}}, "D @ | m a n"},
      {"and before s", {{"and", 16, "a n d"}, {"so", 13, "s a1"}}, "a n d | s a"},
      {"and before a vowel", {{"and", 16, "a n d"}, {"apple", 13, "a1 p @ t"}}, "a n | a p @ t"},
      {"and before m", {{"AND", 16, "a n d"}, {"man", 13, "m a1 n"}}, "a n | m a n"},
      {"and before a pause", {{"and", 16, "a n d"}, {",", 44, "_"}}, "a n d | _"},
      {"st before s", {{"past", 13, "p a1 s t"}, {"sea", 13, "s i1"}}, "p_h a s | s i"},
      {"'s after a sibilant", {{"rose", 13, "r a1 z"}, {"'s", 13, "z"}}, "r a z @ | z"},
      {"'s after a voiceless", {{"back", 13, "m a1 k"}, {"'s", 13, "z"}}, "m a k | s"},
      {"'s after another", {{"dog", 13, "d a1 m"}, {"'s", 13, "z"}}, "d a m | z"},
      {"'S is no possessive", {{"rose", 13, "r a1 z"}, {"'S", 13, "z"}}, "r a z | z"},
      {"initial t before an unstressed vowel", {{"to", 13, "t @"}}, "t_h @"},
      {"inner t before a stressed vowel", {{"attack", 13, "@ t a1 k"}}, "@ t_h a k"},
      {"inner t after s", {{"stop", 13, "s t a1 p"}}, "s t a p"},
      {"t before a glide", {{"twin", 13, "t w I1 n"}}, "t_h w I n"},
      {"p and k", {{"pick", 13, "p I1 k a"}}, "p_h I k a"},
      {"flap after a stress", {{"water", 13, "w a1 t r="}}, "w a 4 r="},
      {"flap after r", {{"party", 13, "p a1 r t i"}}, "p_h a r 4 i"},
      {"flap after r= before i", {{"dirty", 13, "d r= t i"}}, "d r= 4 i"},
      {"flap after r= before i z", {{"dirties", 13, "d r= t i z"}}, "d r= 4 i z"},
      {"flap after @ before I N", {{"batting", 13, "m @ t I N"}}, "m @ 4 I N"},
      {"flap after @ before I v", {{"motive", 13, "m @ t I v"}}, "m @ 4 I v"},
      {"flap after @ before I v z", {{"motives", 13, "m @ t I v z"}}, "m @ 4 I v z"},
      {"flap after EI before I N", {{"dating", 13, "d EI t I N"}}, "d EI 4 I N"},
      {"flap after EI before @ d", {{"dated", 13, "d EI t @ d"}}, "d EI 4 @ d"},
      {"flap before a final r=", {{"matter", 13, "m a t r="}, {"so", 13, "s a1"}}, "m a 4 r= | s a"},
      {"no flap before a stressed vowel", {{"atone", 13, "@ t a1 n"}}, "@ t_h a n"},
      {"no flap at the end", {{"at", 13, "a1 t"}, {"so", 13, "s a1"}}, "a t | s a"},
  };
  LangBench b;
  enuPhonemes(&b);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  for (const Layers& k : cases) {
    b.reset();
    std::vector<BenchWord> words = {{"so", 13, "s a1"}};
    words.insert(words.end(), k.words.begin(), k.words.end());
    b.layers(words);
    EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1) << k.what;
    std::string out = plainPhonemes(b);
    // Cuts off the leading "so" with its separator, so the expected strings cover only the words
    // of the case.
    out = out.substr(out.find(" | ") + 3);
    EXPECT_EQ(out, k.phonemes) << k.what;
  }
}

TEST(EnuPostLexical, FlagsAndTheFirstWord) {
  LangBench b;
  enuPhonemes(&b);
  ASSERT_TRUE(openEnu(&b)) << b.why();
  // The chunk's first word has no word before it: nothing changes, not even its own "t".
  b.layers({{"to", 13, "t @"}});
  b.hook(LNG_SLOT_PHN2_PRE);
  // The same word behind "so" in the test above gets "t_h @". Here it stays plain, since the rules
  // start from the second word.
  EXPECT_EQ(plainPhonemes(b), "t @");
  // A boundary phoneme ending the word before becomes "t"; the lexical flag is cleared, so that a flagged
  // "t" is no "t" for the rules.
  b.reset();
  b.layers({{"so", 13, "s a1"}, {"at", 13, "a1 m"}, {"it", 13, "t a"}});
  NLPE_Word* at = b.wordAt(1);
  NLPE_Phoneme* m = at->firstPhoneme->next;
  // Marks the "m" that ends "at" as a boundary phoneme with 0x0400; the hook is expected to write
  // "t" in its place.
  m->code = static_cast<std::uint16_t>(m->code | 0x0400);
  NLPE_Phoneme* t = b.wordAt(2)->firstPhoneme;
  // Sets the lexical flag 0x0100 on the first "t" of the next word. The rules compare whole codes,
  // so this "t" is passed over and is not aspirated.
  t->code = static_cast<std::uint16_t>(t->code | 0x0100);
  b.hook(LNG_SLOT_PHN2_PRE);
  EXPECT_EQ(plainPhonemes(b), "s a | a t | t a");
  // Compares the whole code and not only the symbol, which shows that the flag is gone after the
  // hook.
  EXPECT_EQ(t->code, b.code("t"));
}

TEST(EnuPauses, ANumberAfterANumberAYearOrAnAmountGetsAPause) {
  struct P {
    std::uint8_t kind;
    std::string text;
    std::uint8_t nextKind;
    std::string words;
  };
  // Kinds 4, 9 and 10 are a year, an amount and a number. The pause goes in only if the next token
  // is a number: an amount before a word gets none. A year of three digits such as 199 gets none
  // either.
  const std::vector<P> cases = {
      {4, "1999", 10, "a/41 ,/44 b/41"}, {4, "199", 10, "a/41 b/41"}, {10, "12", 10, "a/41 ,/44 b/41"},
      {9, "$2", 10, "a/41 ,/44 b/41"},   {9, "$2", 1, "a/41 b/41"},   {1, "word", 10, "a/41 b/41"},
  };
  LangBench b;
  ASSERT_TRUE(openEnu(&b)) << b.why();
  for (const P& k : cases) {
    b.reset();
    b.chunk(k.text + " 42");
    b.token(k.kind, k.text);
    // Each token is followed at once by its own word, so "a" belongs to the first token and "b" to
    // the number after it. The hook needs that link to find the place between the two.
    b.layers({{"a", 41, "m a1"}});
    b.token(k.nextKind, "42");
    b.layers({{"b", 41, "m i1"}});
    EXPECT_EQ(b.hook(LNG_SLOT_GRA_POST), 1);
    // Uses keys() rather than texts(), because the nature 44 identifies the inserted word as a
    // pause.
    EXPECT_EQ(b.keys(), k.words) << k.text;
  }
}

// The syllables' speed marks, "-" where there is none; the last mark counts.
std::string speeds(const LangBench& b) {
  std::string out;
  for (NLPE_Syllable* y = b.syllableAt(0); y; y = y->next) {
    std::string speed = "-";
    // Drops the nine characters in front of the value in the tag's text. substr() throws if a text
    // is shorter than that, so the syllables may carry only speed marks here.
    for (auto* t = static_cast<NLPE_Tag*>(y->list); t; t = t->next) speed = std::string(t->text).substr(9);
    out += (out.empty() ? "" : " ") + speed;
  }
  return out;
}

TEST(EnglishTones, PhraseTonesComeFromTheNextWord) {
  struct T {
    std::string what;
    std::vector<BenchWord> words;
    std::string tones;
  };
  // One tone is expected per syllable, the punctuation's own included. What follows a word affects
  // its last syllable only: "mama" before a full stop is 20 5, where 20 is what a stressed
  // syllable gets before more content and 5 is the unstressed one before a stop. Natures 15 and 18
  // are function words, whose stress is ignored: "of" with a1 gets the same 5.
  const std::vector<T> cases = {
      {"stressed before a function word", {{"ma", 13, "m a1"}, {"the", 15, "m i0"}}, "35 2"},
      {"stressed before a comma", {{"ma", 13, "m a1"}, {",", 44, "_"}}, "38 11"},
      {"stressed before a full stop", {{"ma", 13, "m a1"}, {".", 29, "_"}}, "36 10"},
      {"stressed before a question mark", {{"ma", 13, "m a1"}, {"?", 54, "_"}}, "42 10"},
      {"second stress before a function word", {{"ma", 13, "m a2"}, {"the", 15, "m i0"}}, "44 2"},
      {"unstressed before a function word", {{"ma", 13, "m a0"}, {"the", 15, "m i0"}}, "4 2"},
      {"unstressed before a comma", {{"ma", 13, "m a0"}, {",", 44, "_"}}, "17 11"},
      {"unstressed before a full stop", {{"ma", 13, "m a0"}, {".", 29, "_"}}, "5 10"},
      {"unstressed before a question mark", {{"ma", 13, "m a0"}, {"?", 54, "_"}}, "14 10"},
      {"function word before a function word", {{"of", 18, "m a1"}, {"the", 15, "m i0"}}, "2 2"},
      {"function word before a full stop", {{"of", 18, "m a1"}, {".", 29, "_"}}, "5 10"},
      {"two syllables before a full stop", {{"mama", 13, "m a1 . m a0"}, {".", 29, "_"}}, "20 5 10"},
      {"content before content", {{"ma", 13, "m a1"}, {"mi", 13, "m i1"}}, "20 20"},
  };
  LangBench b;
  ASSERT_TRUE(openEnu(&b)) << b.why();
  for (const T& k : cases) {
    b.reset();
    b.layers(k.words);
    EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1) << k.what;
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
  // A marked function word counts as content.
  b.reset();
  b.layers({{"of", 18, "m a1"}, {"the", 15, "m i0"}});
  // The mark alone makes the difference: unmarked, these two words give 2 2 in the table above,
  // and now "of" gets the 35 of a stressed content word.
  emphasisOf(b.wordAt(0)) = 0xFF;
  b.hook(LNG_SLOT_TON_PRE);
  EXPECT_EQ(b.tones(), "35 2");
}

TEST(EnglishTones, EmphasisRaisesAccentsAndSlowsTheWord) {
  LangBench b;
  ASSERT_TRUE(openEnu(&b)) << b.why();
  b.layers({{"ma", 13, "m a1"}, {".", 29, "_"}});
  emphasisOf(b.wordAt(0)) = 1;
  b.hook(LNG_SLOT_TON_PRE);
  // The second hook works on the tones the first one has set, so the order of the two calls
  // matters. Without a mark these layers have the tones 36 10; with it the accent ends at 38.
  EXPECT_EQ(b.hook(LNG_SLOT_TON_POST), 1);
  EXPECT_EQ(b.tones(), "38 10");
  // The word is slowed to 80 and the full stop sets the speed back to 100, so the slowing does not
  // run on into what follows.
  EXPECT_EQ(speeds(b), "80 100");

  b.reset();
  b.layers({{"mamama", 13, "m a1 . m a0 . m a0"}, {".", 29, "_"}});
  emphasisOf(b.wordAt(0)) = 1;
  b.hook(LNG_SLOT_TON_PRE);
  b.hook(LNG_SLOT_TON_POST);
  EXPECT_EQ(b.tones(), "38 2 5 10");
  // A word of several syllables is slowed less: 90 on the first and 85 on the others, against 80
  // for a single syllable.
  EXPECT_EQ(speeds(b), "90 85 85 100");

  // Emphasis on punctuation takes the accents off a longer word after it.
  b.reset();
  b.layers({{"ma", 13, "m a1"}, {",", 44, "_"}, {"mama", 13, "m a1 . m a0"}, {".", 29, "_"}});
  emphasisOf(b.wordAt(1)) = 1;
  b.hook(LNG_SLOT_TON_PRE);
  b.hook(LNG_SLOT_TON_POST);
  // Unmarked, the table above gives 38 11 for "ma" with a comma and 20 5 10 for "mama" with a full
  // stop. The marked comma rises from 11 to 38, and the first syllable of "mama" drops from 20 to
  // 2.
  EXPECT_EQ(b.tones(), "38 38 2 5 10");
}

}  // namespace KELVO_FILE_NS
