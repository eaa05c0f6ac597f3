// The Greek readers through the says slots of a Greek voice (code page 1253): the keys each token becomes,
// with the natures they are asked with, and the gender the number words take from what they count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_grg/nlpe_grg.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "speech/lang/ReaderTable.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Greek words in Windows-1253.
#define CITIES "\xF0\xFC\xEB\xE5\xE9\xF2"      // πόλεις, feminine
// The macros from here on are string literals, so they join the key prefixes and each other by
// concatenation. Escapes are converted before literals are joined, so text placed after a macro
// cannot be taken into its last \x escape.
#define FRIENDS "\xF6\xDF\xEB\xEF\xE9"         // φίλοι, masculine
#define CHILDREN "\xF0\xE1\xE9\xE4\xE9\xDC"    // παιδιά, neuter
#define EURO "\x80"                            // €
// The full stop is part of the abbreviation, and so of the keys built from it.
#define MILLION_ABBR "\xE5\xEA\xE1\xF4."       // εκατ.
#define MONDAY "\xE4\xE5\xF5\xF4\xDD\xF1\xE1"  // δευτέρα
#define MARCH "\xEC\xE1\xF1\xF4\xDF\xEF\xF5"   // μαρτίου
#define SUFFIX_OS "\xEF\xF2"                   // ος
#define SUFFIX_ON "\xF9\xED"                   // ων
#define MINUTES_WORD "\xEB\xE5\xF0\xF4\xDC"    // λεπτά

using Read = kit::ReaderCase;
using kit::readAll;
using kit::readOne;

// Fills the lexicon with the keys the readers may produce. What is left out matters as much as
// what is put in: a reader that finds no gendered or special form takes a more general one, so
// adding a key here can change what other cases expect. The nature given with a key is mostly the
// one seen after the slash in the expected strings.
void greekKeys(LangBench* b) {
  // Enters one key with two natures of equal weight, so that either can be asked for.
  // P#DA#MONTH#03 shows the use: it comes out as /13 in a full numeric date and as /41 in "5-7/3".
  auto both = [&](const std::string& key, int first, int second) {
    kit::TextDictEntry e{key, first, "m a"};
    e.pairs = {{first, 50}, {second, 50}};
    b->lexicon.entries.push_back(e);
  };
  // None of the loops below adds the CHIFF2P, CHIFF2PS, CHIFF2PL or CHIFFORDI keys that the
  // expected strings contain.
  kit::addTwoDigitWords(b);
  // Hundreds exist in four sets of nine. With 300, a masculine counted word selects HUNDREDMP#3, a
  // feminine one HUNDREDF#3 and a neuter one HUNDRED#3; HUNORDI#3 serves the ordinal.
  for (char d = '1'; d <= '9'; ++d) {
    b->word(std::string("P#NU#HUNDRED#") + d, 41, "s a");
    b->word(std::string("P#NU#HUNDREDF#") + d, 41, "s a");
    b->word(std::string("P#NU#HUNDREDMP#") + d, 41, "s a");
    b->word(std::string("P#NU#HUNORDI#") + d, 41, "s i");
  }
  for (const char* k : {"P#NU#HUNDRED#ONE",
                        "P#NU#THOUSANDF",
                        "P#NU#THOUSANDM",
                        "P#NU#THOUSANDS1",
                        "P#NU#BILLION#THOUSAND",
                        "P#NU#BILLION#THOUSANDS",
                        "P#NU#MILLIONS1",
                        "P#NU#MILLIONS",
                        "P#NU#MILLIONP",
                        "P#NU#BILLION#MILLION",
                        "P#NU#BILLIONS1",
                        "P#NU#BILLIONS",
                        "P#NU#BILLIONP",
                        "P#NU#BILLION#BILLION",
                        "P#NU#BILLORDI#THOUSAND",
                        "P#NU#BILLORDI#MILLION",
                        "P#NU#CHIFFFR#02",
                        "P#NU#CHIFFMP#04",
                        "P#NU#CHIFFORDIF#05",
                        "P#NU#ZERO",
                        "P#CU#MINUS",
                        "P#DA#YEAR#19",
                        "P#DA#YEAR#20",
                        "P#DA#DAY#01",
                        "P#DA#DAY#05",
                        "P#DA#DAY#07",
                        "P#DA#" MONDAY,
                        "P#TI#MIN01",
                        "P#TI#MIN05",
                        "P#TI#MIN30",
                        "P#NU#POINT"})
    b->word(k, 41, "m i");
  for (const char* k : {"P#NU#COMA", "P#DECIMAL", "P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"})
    b->word(k, 39, "m o");
  both("P#CU#COMA", 39, 41);
  both("P#DA#MONTH#03", 13, 41);
  both("P#DA#MONTH#04", 13, 41);
  for (const char* k : {"P#CU#" EURO,
                        "P#CU#" EURO "sing",
                        "P#CU#" EURO "#C",
                        "P#CU#\xA3",
                        "P#CU#\xA3sing",
                        "P#CU#\xA3#C",
                        "P#CU#de",
                        "P#CU#" MILLION_ABBR,
                        "P#CU#km",
                        "P#TEL#+",
                        "P#FR#1/4",
                        "P#DA#HYPHENYEAR",
                        "P#DA#HYPHENDAY",
                        "P#DA#HYPHENDAY2",
                        "P#DA#LINK",
                        "P#DA#" MARCH,
                        "P#HR#MIDNIGHT",
                        "P#HR#NOON",
                        "P#HR#HM",
                        "P#HR#HM0",
                        "P#HR#HMS",
                        "P#HR#HMS0",
                        "P#HR#MS",
                        "P#HR#MS1",
                        "P#HR#MINUTE",
                        "P#HR#MINUTE1",
                        "P#HR#MINUTES",
                        "P#HR#SECOND",
                        "P#HR#SECONDS",
                        "P#HR#am",
                        "P#HR#pm",
                        "P#HR#HYPHEN",
                        "P#HR#" MINUTES_WORD,
                        "P#TI#HOUR00",
                        "P#TI#HOUR09",
                        "P#TI#HOUR10",
                        "P#TI#HOUR12",
                        "P#TI#HOUR14"})
    b->word(k, 0, "t a");
  // Digits said as letters, which is how leading zeros are read. The entries have nature 53 while
  // the tests expect 0/54, so here the number after the slash is not the one entered.
  for (const char* letter : {"0", "1", "2", "3", "4", "5", "6", "7", "9"}) b->word(letter, 53, "s e");
  // Ordinal suffixes: "ος" declines by case code A, whose ordinals end in "F"; "ων" has no case.
  b->word("P#NU#DECL#" SUFFIX_OS, 5, "#A");
  // Second step of the lookup. For "5ος" the suffix entry gives case code A, this entry gives the
  // ending F, and the result is P#NU#CHIFFORDIF#05. For "300ος" the lexicon has no such form of
  // the hundreds, and the plain P#NU#HUNORDI#3 is expected.
  b->word("P#NU#DECL#SAYNUM#A", 5, "#xF");
  // Entered as an ordinary word without a P#NU#DECL# key, so after "5" it is kept as a separate
  // word with nature 13 and the ordinal stays undeclined.
  b->word(SUFFIX_ON, 13, "o n");
  // One declined with the currency word.
  b->word("P#NU#DECL#" MILLION_ABBR, 41, "e n a");
}

// Fills the lexicon before opening the voice. Words a test needs beyond these must be added before
// this call; a test that has to remove some calls greekKeys and open itself, with the removal in
// between.
bool openReaders(LangBench* b) {
  b->languageId = kLanguageGreek;
  b->codePage = 1253;
  greekKeys(b);
  return b->open();
}

TEST(GreekReaders, TheSaysSlotsAreTheGreekReaders) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  EXPECT_EQ(b.ctx->says->slots[SAYS_NUMBER], sayNumber_grg);
  EXPECT_EQ(b.ctx->says->slots[SAYS_NUMBER2], sayNumber_grg);
  EXPECT_EQ(b.ctx->says->slots[SAYS_TELEPHONE], sayTel_grg);
  EXPECT_EQ(b.ctx->says->slots[SAYS_DATE], sayDate_grg);
  EXPECT_EQ(b.ctx->says->slots[SAYS_TIME], sayTime_grg);
  EXPECT_EQ(b.ctx->says->slots[SAYS_FRACTION], sayFraction_grg);
  // Without a token or a context nothing is made.
  EXPECT_EQ(sayNumber_grg(b.s, nullptr, nullptr), 1);
  EXPECT_EQ(sayDate_grg(nullptr, b.ctx, nullptr), 1);
}

// The result is one of "m", "f" and "n", with "n" for whatever no rule catches, null included.
// Endings decide for words: φίλοι and αδελφοί are masculine with or without the accent, and "εις"
// makes a feminine from three characters on. Currency codes match in either case. The degree sign
// and its C are split into two literals because C is a hex digit and would otherwise be read as
// part of the escape.
TEST(GreekReaders, GenderFromTheCountedWord) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "n"},
      {FRIENDS, "m"},
      {"\xE1\xE4\xE5\xEB\xF6\xEF\xDF", "m"},  // αδελφοί
      {"\xF4.", "m"},
      {"\xD4.", "m"},
      {"\xB0"
       "C",
       "m"},
      {"\xB0k", "m"},
      {CITIES, "f"},
      {"\xF3\xF7\xDD\xF3\xE5\xDF\xF2", "f"},  // an ending in "είς"
      {"\xE5\xE9\xF2", "f"},                  // three characters are enough
      {"\xE9\xF2", "n"},                      // two are not
      {"\xA3", "f"},
      {"GBP", "f"},
      {"sek", "f"},
      {"Nok", "f"},
      {"cyp", "f"},
      {"\xD7\xC9\xCB\xC9\xA2\xC4\xC5\xD3", "f"},  // ΧΙΛΙΆΔΕΣ, in capitals
      {"\xF7\xDF\xEB\xE9\xE1", "f"},              // χίλια
      {EURO, "n"},
      {CHILDREN, "n"},
      {"km", "n"},
  };
  for (const auto& [name, gender] : cases) EXPECT_STREQ(getGenderGRG(name), gender) << name;
  EXPECT_STREQ(getGenderGRG(nullptr), "n");
}

// Gender comes from the counted word but each scale word overrides it. In 21000 before a masculine
// word, 21 is still the feminine CHIFF2P#21, as thousands are feminine; in 301000000 the 301 is
// neuter for the millions. A round 100 has its own word, HUNDRED#ONE, while 101 uses HUNDRED#1. A
// lone billion ends in BILLION#BILLION, but takes BILLIONS when millions follow.
TEST(GreekReaders, NumbersAgreeWithWhatTheyCount) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // A case holds the text, its tagged parts, the expected keys and optionally the word that
  // follows. Among number parts 0 is the integer, 2 the decimals, 4 an ordinal suffix, 6 the
  // currency, 8 a unit and 10 a word such as "εκατ.". The minus of "-3 km" is in no part, so it
  // has to be found in the text. Thirteen decimals pass the limit of twelve and are said one by
  // one, where 0 is P#NU#ZERO and not the letter.
  readAll(&b, SAYS_NUMBER,
          {
              {"100", {}, "P#NU#HUNDRED#ONE/41"},
              {"101", {}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#01/41"},
              // One thousand in three genders, the gender from the next word.
              {"1000", {}, "P#NU#THOUSANDF/41", CITIES},
              {"1000", {}, "P#NU#THOUSANDM/41", FRIENDS},
              {"1000", {}, "P#NU#BILLION#THOUSAND/41", CHILDREN},
              {"1000", {}, "P#NU#BILLION#THOUSAND/41"},
              {"300", {}, "P#NU#HUNDREDMP#3/41", FRIENDS},
              {"300", {}, "P#NU#HUNDREDF#3/41", CITIES},
              {"300", {}, "P#NU#HUNDRED#3/41", CHILDREN},
              {"21", {}, "P#NU#CHIFF2PS#21/41", FRIENDS},
              {"21", {}, "P#NU#CHIFF2P#21/41", CITIES},
              {"21", {}, "P#NU#CHIFF2PL#21/41", CHILDREN},
              // Thousands are feminine whatever is counted.
              {"2000", {}, "P#NU#CHIFF2P#02/41 P#NU#BILLION#THOUSANDS/41"},
              {"21000", {}, "P#NU#CHIFF2P#21/41 P#NU#BILLION#THOUSANDS/41", FRIENDS},
              {"101000", {}, "P#NU#HUNDREDF#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSANDS/41"},
              {"1000000", {}, "P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
              {"2000000", {}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41"},
              {"301000000", {}, "P#NU#HUNDRED#3/41 P#NU#CHIFF2PL#01/41 P#NU#MILLIONP/41"},
              {"1000000000", {}, "P#NU#BILLIONS1/41 P#NU#BILLION#BILLION/41"},
              {"2000000000", {}, "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41"},
              {"1001000000", {}, "P#NU#BILLIONS1/41 P#NU#BILLIONS/41 P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
              // Leading zeros are letters; the rest is read, however long.
              {"000", {}, "0/54 0/54 0/54"},
              {"007", {}, "0/54 0/54 P#NU#CHIFF2PL#07/41"},
              {"012345", {}, "0/54 P#NU#CHIFF2P#12/41 P#NU#BILLION#THOUSANDS/41 P#NU#HUNDRED#3/41 P#NU#CHIFF2PL#45/41"},
              // Decimals: the separator's word, leading zeros as letters, and digits past twelve said singly.
              {"3,5", {{0, "3"}, {2, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#05/41"},
              {"3.05", {{0, "3"}, {2, "05"}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 0/54 P#NU#CHIFF2PL#05/41"},
              {"3,1234567890123",
               {{0, "3"}, {2, "1234567890123"}},
               "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 "
               "P#NU#CHIFF2PL#04/41 P#NU#CHIFF2PL#05/41 P#NU#CHIFF2PL#06/41 P#NU#CHIFF2PL#07/41 P#NU#CHIFF2PL#08/41 "
               "P#NU#CHIFF2PL#09/41 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41"},
              // A unit word gives the gender and its own word.
              {"21 km", {{0, "21"}, {8, "km"}}, "P#NU#CHIFF2PL#21/41 P#CU#km/0"},
              {"-3 km", {{0, "3"}, {8, "km"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#03/41 P#CU#km/0"},
          });
}

TEST(GreekReaders, AmountsAndOrdinals) {
  LangBench b;
  // Ten two-byte suffixes and an "x" make 21 characters, one more than the limit of twenty. The
  // key is given a case code on purpose for the test's contrast: the entry exists, yet the suffix
  // must still come out as a word of its own.
  b.word(
      "P#NU#DECL#" SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON
      "x",
      5, "#A");
  b.word(SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON "x", 13,
         "o n");
  ASSERT_TRUE(openReaders(&b)) << b.why();
  const std::string longSuffix =
      SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON SUFFIX_ON "x";
  // An amount differs from a plain decimal in several ways. The separator is P#CU#COMA, one unit
  // takes the "sing" key, and the decimals are hundredths followed by the "#C" key: "2,5 €" says
  // 50, not 5, while "1,21 €" says 21. After a million, in digits or as "εκατ.", P#CU#de comes
  // before the currency. With the pound both numbers turn feminine, CHIFF2P#01 and CHIFF2P#21.
  readAll(&b, SAYS_NUMBER,
          {
              // The pound is feminine, in the integer and, at the end of the text, in the pence.
              {"1,21 \xA3",
               {{0, "1"}, {2, "21"}, {6, "\xA3"}},
               "P#NU#CHIFF2P#01/41 P#CU#\xA3sing/0 P#CU#COMA/39 P#NU#CHIFF2P#21/41 P#CU#\xA3#C/0"},
              {"1,21 " EURO,
               {{0, "1"}, {2, "21"}, {6, EURO}},
               "P#NU#CHIFF2PL#01/41 P#CU#" EURO "sing/0 P#CU#COMA/39 P#NU#CHIFF2PL#21/41 P#CU#" EURO "#C/0"},
              {"2,5 " EURO,
               {{0, "2"}, {2, "5"}, {6, EURO}},
               "P#NU#CHIFF2PL#02/41 P#CU#" EURO "/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#" EURO "#C/0"},
              {"2000000 " EURO,
               {{0, "2000000"}, {6, EURO}},
               "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#" EURO "/0"},
              // One with a currency word is the declined one of the dictionary.
              {"1 " MILLION_ABBR " " EURO,
               {{0, "1"}, {10, MILLION_ABBR}, {6, EURO}},
               "P#NU#DECL#" MILLION_ABBR "/41 P#CU#" MILLION_ABBR "/0 P#CU#de/0 P#CU#" EURO "/0"},
              {"2 " MILLION_ABBR " " EURO,
               {{0, "2"}, {10, MILLION_ABBR}, {6, EURO}},
               "P#NU#CHIFF2PL#02/41 P#CU#" MILLION_ABBR "/0 P#CU#de/0 P#CU#" EURO "/0"},
              // Ordinals: the suffix's case code declines the ordinal words.
              {"5" SUFFIX_OS, {{0, "5"}, {4, SUFFIX_OS}}, "P#NU#CHIFFORDIF#05/41"},
              {"300" SUFFIX_OS, {{0, "300"}, {4, SUFFIX_OS}}, "P#NU#HUNORDI#3/41"},
              {"2000" SUFFIX_OS, {{0, "2000"}, {4, SUFFIX_OS}}, "P#NU#CHIFFORDI#02/41 P#NU#BILLORDI#THOUSAND/41"},
              {"1000" SUFFIX_OS, {{0, "1000"}, {4, SUFFIX_OS}}, "P#NU#BILLORDI#THOUSAND/41"},
              {"2000000" SUFFIX_OS, {{0, "2000000"}, {4, SUFFIX_OS}}, "P#NU#CHIFFORDI#02/41 P#NU#BILLORDI#MILLION/41"},
              // A suffix without a case, or longer than twenty characters, is a word of its own.
              {"5" SUFFIX_ON, {{0, "5"}, {4, SUFFIX_ON}}, "P#NU#CHIFFORDI#05/41 " SUFFIX_ON "/13"},
              {"5" + longSuffix, {{0, "5"}, {4, longSuffix}}, "P#NU#CHIFFORDI#05/41 " + longSuffix + "/13"},
          });
  // The word made of the suffix belongs to the number's token.
  readOne(&b, SAYS_NUMBER, {"5" SUFFIX_ON, {{0, "5"}, {4, SUFFIX_ON}}, ""});
  // The suffix word must exist before its token is compared; it is a second word within the
  // number's token, not a token of its own.
  ASSERT_NE(b.wordAt(1), nullptr);
  EXPECT_EQ(b.wordAt(1)->wordIn, b.wordAt(0)->wordIn);
}

TEST(GreekReaders, AVoiceWithoutAGenderedWordFallsBack) {
  LangBench b;
  // Filling and opening are done separately here, because the keys have to be dropped after they
  // are entered and before the voice opens.
  greekKeys(&b);
  // Each dropped key has a more general stand-by: THOUSANDM falls to BILLION#THOUSAND, HUNDREDF#3
  // to HUNDRED#3, HUNDRED#ONE to HUNDRED#1, and the declined one to CHIFF2PL#01. The number is
  // still said, only without the agreement.
  for (const char* k : {"P#NU#THOUSANDM", "P#NU#HUNDREDF#3", "P#NU#HUNDRED#ONE", "P#NU#DECL#" MILLION_ABBR}) b.drop(k);
  b.languageId = kLanguageGreek;
  b.codePage = 1253;
  ASSERT_TRUE(b.open()) << b.why();
  readAll(&b, SAYS_NUMBER,
          {
              {"1000", {}, "P#NU#BILLION#THOUSAND/41", FRIENDS},
              {"300", {}, "P#NU#HUNDRED#3/41", CITIES},
              {"100", {}, "P#NU#HUNDRED#1/41"},
              {"1 " MILLION_ABBR " " EURO,
               {{0, "1"}, {10, MILLION_ABBR}, {6, EURO}},
               "P#NU#CHIFF2PL#01/41 P#CU#" MILLION_ABBR "/0 P#CU#de/0 P#CU#" EURO "/0"},
          });
}

TEST(GreekReaders, FractionsAndTelephoneNumbers) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // The reader prefers a key for the whole fraction, so 1/4 is a single word. Failing that it says
  // the numerator and then looks for a fraction form of the denominator; the lexicon has just
  // CHIFFFR#02 and CHIFFMP#04, which serve 1/2 and 3/4. For 3/7 there is neither, and the ordinal
  // CHIFFORDI#07 is used.
  readAll(&b, SAYS_FRACTION,
          {
              {"1/4", {{0, "1"}, {2, "4"}}, "P#FR#1/4/0"},
              {"1/2", {{0, "1"}, {2, "2"}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#02/41"},
              {"3/4", {{0, "3"}, {2, "4"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFMP#04/41"},
              // Neither form: the ordinal.
              {"3/7", {{0, "3"}, {2, "7"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#07/41"},
          });
  // Spaces split the number into groups, and "~/44" is the pause before a piece. Three digits are
  // read as a hundred, so 210 is 200 and 10. Four go in pairs, 21 and 04, the zero being said as a
  // letter before CHIFF2PL#04. Five are two pairs and a single digit, and the six of 690123 are
  // said one by one. After a leading "00" the rest counts as a group of its own: 00357 ends in
  // 357, but in "2 00357" it is 35 and 7.
  readAll(
      &b, SAYS_TELEPHONE,
      {
          {"2", {{2, "2"}}, "~/44 P#NU#CHIFF2PL#02/41"},
          {"210", {{2, "210"}}, "~/44 P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#10/41"},
          {"2104", {{2, "2104"}}, "~/44 P#NU#CHIFF2PL#21/41 ~/44 0/54 P#NU#CHIFF2PL#04/41"},
          // "00" at the start runs on without a pause; later it does not.
          {"0030", {{2, "0030"}}, "~/44 0/54 0/54 P#NU#CHIFF2PL#30/41"},
          {"21 0030", {{2, "21 0030"}}, "~/44 P#NU#CHIFF2PL#21/41 ~/44 0/54 0/54 ~/44 P#NU#CHIFF2PL#30/41"},
          {"21045", {{2, "21045"}}, "~/44 P#NU#CHIFF2PL#21/41 ~/44 0/54 P#NU#CHIFF2PL#04/41 ~/44 P#NU#CHIFF2PL#05/41"},
          {"00357", {{2, "00357"}}, "~/44 0/54 0/54 P#NU#HUNDRED#3/41 P#NU#CHIFF2PL#57/41"},
          {"2 00357",
           {{2, "2 00357"}},
           "~/44 P#NU#CHIFF2PL#02/41 ~/44 0/54 0/54 ~/44 P#NU#CHIFF2PL#35/41 ~/44 P#NU#CHIFF2PL#07/41"},
          {"690123",
           {{2, "690123"}},
           "~/44 P#NU#CHIFF2PL#06/41 P#NU#CHIFF2PL#09/41 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 "
           "P#NU#CHIFF2PL#03/41"},
          // A country code is a group like any other.
          {"+30 210",
           {{2, "+30 210"}},
           "P#TEL#+/0 ~/44 P#NU#CHIFF2PL#30/41 ~/44 P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#10/41"},
      });
}

// A date written wholly in numbers puts an EXTRA word before day, month and year, and asks for the
// month with nature 13. Without a year only the 2NDEXTRA before the month remains. Years are said
// in two halves, 2010 as 20 and 10, and a two-digit 57 gets the 19 in front. In a range of full
// dates the opening word depends on the first day: P#DA#LINK for 1, P#DA#HYPHENDAY2 for 5.
TEST(GreekReaders, DatesInEveryArrangement) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Date parts are numbered 0 for the day, 2 the weekday, 4 the month as a number, 6 its name and
  // 8 the year; 12 is the first year of a year range and 14 the year that closes a range. A part
  // with `true` belongs to the second end. The number before it lies past earlier copies of the
  // same digits: in "1/3/2010-7/4/2011" the second month has 8, and its 4 stands at 11. In
  // "1995-7" the 7 is not completed to a full year.
  readAll(&b, SAYS_DATE,
          {
              {"5/3/2010",
               {{0, "5"}, {4, "3"}, {8, "2010"}},
               "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
               "P#NU#CHIFF2PL#10/13"},
              {"5/3/57",
               {{0, "5"}, {4, "3"}, {8, "57"}},
               "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
               "P#NU#CHIFF2PL#57/13"},
              // Two full dates: a link by the first day, the second date with the range's year.
              {"1/3/2010-7/4/2011",
               {{0, "1"}, {0, "7", 6, true}, {4, "3"}, {4, "4", 8, true}, {8, "2010"}, {14, "2011"}},
               "P#DA#LINK/0 P#DA#1STEXTRA/39 P#DA#DAY#01/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 "
               "P#DA#YEAR#20/41 P#NU#CHIFF2PL#10/13 P#HR#HYPHEN/0 P#DA#1STEXTRA/39 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 "
               "P#DA#MONTH#04/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 P#NU#CHIFF2PL#11/13"},
              {"5/3/2010-7/4/2011",
               {{0, "5"}, {0, "7", 6, true}, {4, "3"}, {4, "4", 8, true}, {8, "2010"}, {14, "2011"}},
               "P#DA#HYPHENDAY2/0 P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 "
               "P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 P#NU#CHIFF2PL#10/13 P#HR#HYPHEN/0 P#DA#1STEXTRA/39 P#DA#DAY#07/41 "
               "P#DA#2NDEXTRA/39 P#DA#MONTH#04/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 P#NU#CHIFF2PL#11/13"},
              // Day first: the weekday, the day, the month's words.
              {MONDAY " 5 " MARCH,
               {{2, MONDAY}, {0, "5"}, {6, MARCH}},
               "P#DA#" MONDAY "/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#" MARCH "/0"},
              {"5/3 " MARCH,
               {{0, "5"}, {4, "3"}, {6, MARCH}},
               "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/41 P#DA#" MARCH "/0"},
              {"5 " MARCH " 1984",
               {{0, "5"}, {6, MARCH}, {8, "1984"}},
               "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#" MARCH "/0 P#DA#YEAR#19/41 P#NU#CHIFF2PL#84/13"},
              {"5-7 " MARCH,
               {{0, "5"}, {0, "7", 0, true}, {6, MARCH}},
               "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#" MARCH "/0"},
              {"5-7/3",
               {{0, "5"}, {0, "7", 2, true}, {4, "3"}},
               "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/41"},
              // A range across two months without years: each day with its own month.
              {"5/3-7/4",
               {{0, "5"}, {4, "3"}, {0, "7", 4, true}, {4, "4", 4, true}},
               "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 "
               "P#DA#MONTH#04/41"},
              // Month name first: a weekday after the month name.
              {MARCH " " MONDAY " 5",
               {{6, MARCH}, {2, MONDAY}, {0, "5"}},
               "P#DA#" MARCH "/0 P#DA#" MONDAY "/41 P#DA#DAY#05/41"},
              // Weekday first.
              {MARCH " 5", {{6, MARCH}, {0, "5"}}, "P#DA#" MARCH "/0 P#DA#DAY#05/41"},
              // A year range says its second year as written.
              {"1995-7",
               {{12, "1995"}, {14, "7"}},
               "P#DA#YEAR#19/41 P#NU#CHIFF2PL#95/13 P#DA#HYPHENYEAR/0 P#NU#CHIFF2PL#07/41"},
          });
}

// The joining words depend on which values are zero or one. Zero minutes select HM0 or HMS0 and
// are not said as a number; one minute gives MINUTE1 without seconds, MS1 before spoken seconds
// and MINUTE when the seconds are 00. So 14:01 and 14:01:00 end in different words. Midnight and
// noon need a lone time with nothing left over: 12:00:05 is read out in full.
TEST(GreekReaders, TimesOfDay) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Time parts are 0 for the hour, 2 the minutes, 4 the seconds, 8 and 10 the am and pm markers,
  // and 12 a written word for minutes, which replaces the reader's own. Repeated digits need the
  // third value: in "12:00-14:00" the second 00 has 6, past the first 00 at 3 and before its own
  // place at 9. There the zero minutes of the first end go unsaid, while those of the second give
  // HM0 and MINUTES.
  readAll(
      &b, SAYS_TIME,
      {
          {"00:00", {{0, "00"}, {2, "00", 3}}, "P#HR#MIDNIGHT/0"},
          {"12:00", {{0, "12"}, {2, "00"}}, "P#HR#NOON/0"},
          // Without seconds: the minutes' word by their number, also for none.
          {"14:05", {{0, "14"}, {2, "05"}}, "P#TI#HOUR14/0 P#HR#HM/0 P#TI#MIN05/41 P#HR#MINUTES/0"},
          {"14:01", {{0, "14"}, {2, "01"}}, "P#TI#HOUR14/0 P#HR#HM/0 P#TI#MIN01/41 P#HR#MINUTE1/0"},
          {"14:00", {{0, "14"}, {2, "00"}}, "P#TI#HOUR14/0 P#HR#HM0/0 P#HR#MINUTES/0"},
          {"14:05 " MINUTES_WORD,
           {{0, "14"}, {2, "05"}, {12, MINUTES_WORD}},
           "P#TI#HOUR14/0 P#HR#HM/0 P#TI#MIN05/41 P#HR#" MINUTES_WORD "/0"},
          // With seconds: the minutes' word before seconds, or alone when there are none.
          {"14:30:15",
           {{0, "14"}, {2, "30"}, {4, "15"}},
           "P#TI#HOUR14/0 P#HR#HMS/0 P#TI#MIN30/41 P#HR#MS/0 P#NU#CHIFF2PL#15/41 P#HR#SECONDS/0"},
          {"14:01:01",
           {{0, "14"}, {2, "01"}, {4, "01"}},
           "P#TI#HOUR14/0 P#HR#HMS/0 P#TI#MIN01/41 P#HR#MS1/0 P#NU#CHIFF2PL#01/41 P#HR#SECOND/0"},
          {"14:30:00", {{0, "14"}, {2, "30"}, {4, "00", 6}}, "P#TI#HOUR14/0 P#HR#HMS/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
          {"14:01:00", {{0, "14"}, {2, "01"}, {4, "00", 6}}, "P#TI#HOUR14/0 P#HR#HMS/0 P#TI#MIN01/41 P#HR#MINUTE/0"},
          {"12:00:05",
           {{0, "12"}, {2, "00"}, {4, "05"}},
           "P#TI#HOUR12/0 P#HR#HMS0/0 P#HR#MS/0 P#NU#CHIFF2PL#05/41 P#HR#SECONDS/0"},
          // Markers are one word each.
          {"9 am", {{0, "9"}, {8, "am"}}, "P#TI#HOUR09/0 P#HR#am/0"},
          {"10 pm", {{0, "10"}, {10, "pm"}}, "P#TI#HOUR10/0 P#HR#pm/0"},
          // A range: the second hour, and the minutes of its end.
          {"9-10:30",
           {{0, "9"}, {0, "10", 0, true}, {2, "30"}},
           "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
          // Noon and midnight stand only for a lone time: a range from either keeps its end.
          {"12-14", {{0, "12"}, {0, "14", 0, true}}, "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0"},
          {"0-9", {{0, "0"}, {0, "9", 0, true}}, "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR09/0"},
          {"12:00-14:00",
           {{0, "12"}, {0, "14", 0, true}, {2, "00"}, {2, "00", 6, true}},
           "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0 P#HR#HM0/0 P#HR#MINUTES/0"},
      });
}

// Each end of a range says its own minutes (and seconds): none dropped, none handed to the other end.
TEST(GreekReaders, TimeRangesSayEachEndsOwnMinutes) {
  // Opened by hand, because these times need minute and hour words that greekKeys does not enter,
  // and they are added before the voice opens.
  LangBench b;
  b.languageId = kLanguageGreek;
  b.codePage = 1253;
  greekKeys(&b);
  for (const char* k : {"P#TI#MIN15", "P#TI#MIN45"}) b.word(k, 41, "m i");
  b.word("P#TI#HOUR17", 0, "t a");
  ASSERT_TRUE(b.open()) << b.why();
  // Covers the first end with its minutes, the hyphen and the second hour. "10:15-12" must stop
  // exactly there, so the 15 is not repeated after 12, and "10:15-12:30" goes on with its own 30.
  const std::string tenFifteen = "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR12/0";
  // The pattern is chosen for each end by itself. In "10:15:30-12:45" the first end has seconds
  // and uses HMS, MS and SECONDS, while the second has none and uses HM and MINUTES. In
  // "9.00-17.00" the two 00 parts differ only in the end they belong to, and just the second is
  // spoken.
  readAll(&b, SAYS_TIME,
          {
              {"10:15-12:30",
               {{0, "10"}, {2, "15"}, {0, "12", 0, true}, {2, "30", 0, true}},
               tenFifteen + " P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
              {"10:15-12", {{0, "10"}, {2, "15"}, {0, "12", 0, true}}, tenFifteen},
              {"9.00-17.00",
               {{0, "9"}, {2, "00"}, {0, "17", 0, true}, {2, "00", 5, true}},
               "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR17/0 P#HR#HM0/0 P#HR#MINUTES/0"},
              {"10:15:30-12:45",
               {{0, "10"}, {2, "15"}, {4, "30"}, {0, "12", 0, true}, {2, "45", 0, true}},
               "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MS/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/0 P#HR#HYPHEN/0 "
               "P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN45/41 P#HR#MINUTES/0"},
          });
}

}  // namespace KELVO_FILE_NS
