// The Czech readers of numbers, money, units, fractions, telephone numbers, times and dates through their
// says slots: the lexicon keys they make, in order. The keys are fixtures; a token's pieces are set on it
// by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_czc/nlpe_czc.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Two digits for 0 to 99, with a leading zero as the keys have it: 5 gives "05". Larger numbers
// don't fit.
std::string two(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// Enters a word that can be asked for with nature 41 or 13. "121" needs "P#NU#CHIFF2PS#21/41",
// while a year such as 2024 ends in "P#NU#CHIFF2PS#24/13"; a month is likewise 13 in a full date
// and 41 in a day range.
void both(LangBench* b, const std::string& key, const char* phonemes = "m a") {
  kit::TextDictEntry e{key, 41, phonemes};
  e.pairs = {{41, 100}, {13, 100}};
  b->lexicon.entries.push_back(e);
}

// The words the readers look up, with the natures they ask for.
void czechWords(LangBench* b) {
  // The long "a:" and "e:" are in none of the words below. They are here because agreement writes
  // them into a denominator: "p r v n i: x" becomes "p r v n a:" after 1 and "p r v n e:" after 3.
  b->phonemes = {{"#", 0, 0}, {"a", 1, 0}, {"a:", 1, 0}, {"e", 1, 0},  {"e:", 1, 0}, {"i", 1, 0},  {"i:", 1, 0},
                 {"o", 1, 0}, {"u", 1, 0}, {"_", 5, 0},  {"m", 10, 2}, {"n", 10, 2}, {"t", 7, 1},  {"r", 6, 0},
                 {"s", 7, 1}, {"x", 7, 1}, {"p", 7, 1},  {"v", 7, 2},  {"k", 7, 1},  {"j", 14, 2}, {"l", 6, 0}};
  b->codePage = 1250;
  b->languageId = 0x3456;
  for (int n = 0; n < 100; ++n) {
    for (const char* prefix : {"P#NU#CHIFF2PL#", "P#NU#CHIFF2P#", "P#NU#CHIFFORDI#"})
      b->word(prefix + two(n), 41, "m a");
    both(b, "P#NU#CHIFF2PS#" + two(n));
    both(b, "P#DA#MONTH#" + two(n));
    b->word("P#DA#DAY#" + two(n), 41, "m a");
    // A second set of days, used when the case word asks for the nominative: "je" leads to
    // "P#DA#DAYNOM#05", a plain date to "P#DA#DAY#05".
    b->word("P#DA#DAYNOM#" + two(n), 41, "m a");
    b->word("P#TI#HOUR" + two(n), 0, "m a");
    b->word("P#TI#MIN" + two(n), 41, "m a");
  }
  for (int h = 1; h < 10; ++h) {
    b->word("P#NU#HUNDRED#" + std::to_string(h), 41, "s a");
    b->word("P#NU#HUNORDI#" + std::to_string(h), 41, "s a");
  }
  // Denominators: "-i" and "-i:x" endings.
  b->word("P#NU#CHIFFFR#03", 41, "t r e t i");
  // Besides 3, 8, 1 and 9 no denominator has a word of its own. That gap is used: "5/6" has to
  // fall back to the ordinal "P#NU#CHIFFORDI#06".
  b->word("P#NU#CHIFFFR#08", 41, "o s m i");
  b->word("P#NU#CHIFFFR#01", 41, "p r v n i: x");
  // A word of a single code. A numerator of 5 takes the final "i" off "o s m i", and here that
  // would leave nothing, so the word must stay as it is.
  b->word("P#NU#CHIFFFR#09", 41, "i");
  // Only the centuries 19 and 20 are entered. The date "5.5.3024" relies on this: finding no key
  // for 30, the reader says the year as the number 3024.
  for (const char* key : {"P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLION#MILLION",
                          "P#NU#MILLIONS", "P#NU#MILLIONP", "P#NU#BILLION#THOUSAND", "P#NU#THOUSANDS",
                          "P#NU#THOUSANDS1", "P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND", "P#NU#BILLORDI#MILLION",
                          "P#NU#ZERO", "P#NU#ZERODEC", "P#NU#POINT", "P#DA#YEAR#19", "P#DA#YEAR#20", "P#CU#MINUS"})
    b->word(key, 41, "t a");
  // The separator has a form for each kind of integer part: COMA1 after 1, COMAS after 3, COMAP
  // after 7, 21 or 0, and plain COMA when no digits come before it.
  for (const char* key : {"P#NU#COMA", "P#NU#COMA1", "P#NU#COMAS", "P#NU#COMAP", "P#DECIMAL", "P#CU#COMA",
                          "P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"})
    b->word(key, 39, "t i");
  b->word("0", 53, "n u l a");
  // Letters outside ASCII are written as bytes of code page 1250, the page set above. A unit's key
  // takes "sing" for one, "two" for the form after 2 or 3 and no ending otherwise; "#C" marks the
  // currency's word for the part after the comma.
  for (const char* key : {"P#CU#k\xE8",
                          "P#CU#k\xE8sing",
                          "P#CU#k\xE8two",
                          "P#CU#k\xE8#C",
                          "P#CU#k\xE8#Csing",
                          "P#CU#k\xE8#Ctwo",
                          "P#CU#de",
                          "P#CU#mil.",
                          "P#CU#mil.two",
                          "P#CU#km",
                          "P#CU#kmtwo",
                          "P#CU#kmsing",
                          "P#CU##",
                          "P#TEL#+",
                          "P#TEL#tel.",
                          "P#TEL#linka",
                          "P#FR#3/4",
                          "P#HR#NOON",
                          "P#HR#MIDNIGHT",
                          "P#HR#HYPHEN",
                          "P#HR#HM",
                          "P#HR#HMS",
                          "P#HR#HMS0",
                          "P#HR#MS0",
                          "P#HR#MINUTE1",
                          "P#HR#MINUTES",
                          "P#HR#MINUTEP",
                          "P#HR#SECOND",
                          "P#HR#SECONDS",
                          "P#HR#SECONDP",
                          "P#HR#am",
                          "P#HR#pm",
                          "P#HR#ampm",
                          "P#DA#HYPHENDAY",
                          "P#DA#HYPHENDAY2",
                          "P#DA#HYPHENYEAR",
                          "P#DA#pond\xECl\xED",
                          "P#DA#NOM#pond\xECl\xED",
                          "P#DA#od",
                          "P#DA#je"})
    b->word(key, 0, "s i");
  b->word("P#DA#kv\xECtna", 13, "k v j e t n a");
  // The case word's entry holds its case letter.
  for (const auto& [key, letter] :
       {std::pair<const char*, const char*>{"P#DA#CASE#je", "#n"}, {"P#DA#CASE#od", "#g"}}) {
    // The phoneme field holds a short text here, not sounds. "#n" for "je" makes the reader choose
    // the "NOM" weekday and the "DAYNOM" days; with "#g" for "od" the plain keys stay.
    kit::TextDictEntry e{key, 5, letter};
    e.pairs = {{5, 100}};
    b->lexicon.entries.push_back(e);
  }
}

struct Piece {
  // The number of the entry this part fills. Its meaning depends on the slot: 3 is a currency for
  // numbers, a month in digits for dates and an extension's number for telephones.
  int entry;
  const char* text;
  // The same entry's match at the far end of a range, as "9" for the hours in "8:00-9:30"; null
  // when there is none.
  const char* second = nullptr;
};

class CzechReaders : public ::testing::Test {
 protected:
  // Fills the lexicon but leaves the bench closed. Tests open it themselves, so a failed open
  // stops that test through its own ASSERT_TRUE.
  void SetUp() override { czechWords(&b); }

  // The token "text" in the chunk (then "next" when given), with its pieces, read through the slot.
  std::string read(int slot, const std::string& text, const std::vector<Piece>& pieces = {},
                   const std::string& next = "") {
    b.reset();
    // The chunk holds the following word as well, so its text is complete before the tokens are
    // made from it.
    b.chunk(next.empty() ? text : text + " " + next);
    NLPE_WordIn* t = b.token(0, text);
    for (const Piece& p : pieces) {
      b.piece(t, p.entry, p.text);
      // The offset is one past the start of the first match, so it lies beyond that start even
      // when both ends have the same text: in "10:30-12:30" the first "30" is at 3 and the offset
      // is 4.
      if (p.second) b.secondPiece(t, p.entry, p.second, std::string(text).find(p.text) + 1);
    }
    // The next token has to be there before say(), since a number takes its gender from the
    // counter after it: "21" before "km" gives "P#NU#CHIFF2P#21" and not "P#NU#CHIFF2PL#21".
    if (!next.empty()) b.token(0, next);
    b.say(slot, t);
    return b.keys();
  }

  LangBench b;
};

TEST_F(CzechReaders, NumbersByGroupAndGender) {
  ASSERT_TRUE(b.open()) << b.why();
  // The thousands word follows its count: 2 takes THOUSANDS and 5 the plain form. For 101 the
  // hundred is said, then THOUSANDS1 in place of the one, then the plain form. Zeros in front are
  // said one by one, so "007" has two before its 07, and "00" is two zeros.
  const std::pair<const char*, const char*> cases[] = {
      {"1000", "P#NU#BILLION#THOUSAND/41"},
      {"2000", "P#NU#CHIFF2P#02/41 P#NU#THOUSANDS/41"},
      {"5000", "P#NU#CHIFF2P#05/41 P#NU#BILLION#THOUSAND/41"},
      {"101000", "P#NU#HUNDRED#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      {"1000000", "P#NU#CHIFF2P#01/41 P#NU#BILLION#MILLION/41"},
      {"3000000", "P#NU#CHIFF2P#03/41 P#NU#MILLIONS/41"},
      {"300000000", "P#NU#HUNDRED#3/41 P#NU#MILLIONP/41"},
      {"1000000000", "P#NU#CHIFF2PL#01/41 P#NU#BILLION#BILLION/41"},
      {"21", "P#NU#CHIFF2PL#21/41"},
      {"121", "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      {"007", "0/54 0/54 P#NU#CHIFF2PL#07/41"},
      {"0", "0/54"},
      {"00", "0/54 0/54"},
  };
  // The whole text is also the integer part, entry 0.
  for (const auto& [text, keys] : cases) EXPECT_EQ(read(SAYS_NUMBER, text, {{0, text}}), keys) << text;
  // A masculine counter after the number, or the unit's own gender.
  EXPECT_EQ(read(SAYS_NUMBER, "21", {{0, "21"}}, "km"), "P#NU#CHIFF2P#21/41");
  EXPECT_EQ(read(SAYS_NUMBER, "21", {{0, "21"}}, "korun"), "P#NU#CHIFF2PL#21/41");
  // The full stop in entry 2 makes the number an ordinal. Just its last word takes the ordinal
  // form: "2000." keeps the cardinal 02 and changes the thousand.
  EXPECT_EQ(read(SAYS_NUMBER, "3.", {{0, "3"}, {2, "."}}), "P#NU#CHIFFORDI#03/41");
  EXPECT_EQ(read(SAYS_NUMBER, "300.", {{0, "300"}, {2, "."}}), "P#NU#HUNORDI#3/41");
  EXPECT_EQ(read(SAYS_NUMBER, "2000.", {{0, "2000"}, {2, "."}}), "P#NU#CHIFF2P#02/41 P#NU#BILLORDI#THOUSAND/41");
}

TEST_F(CzechReaders, DecimalSeparatorAgreesWithTheIntegerPart) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  // The integer part picks the comma's form, but a full stop is read as "P#NU#POINT" whatever
  // comes before it. After the separator, "05" says its zero and then 05, while the four digits of
  // "1405" are said singly, with "P#NU#ZERO" for the zero inside.
  const Case cases[] = {
      {"1,5", {{0, "1"}, {1, "5"}}, "P#NU#CHIFF2PL#01/41 P#NU#COMA1/39 P#NU#CHIFF2PL#05/41"},
      {"3,5", {{0, "3"}, {1, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMAS/39 P#NU#CHIFF2PL#05/41"},
      {"7,5", {{0, "7"}, {1, "5"}}, "P#NU#CHIFF2PL#07/41 P#NU#COMAP/39 P#NU#CHIFF2PL#05/41"},
      {"21,5", {{0, "21"}, {1, "5"}}, "P#NU#CHIFF2PL#21/41 P#NU#COMAP/39 P#NU#CHIFF2PL#05/41"},
      {",5", {{1, "5"}}, "P#NU#COMA/39 P#NU#CHIFF2PL#05/41"},
      {"0,5", {{0, "0"}, {1, "5"}}, "P#NU#ZERODEC/41 P#NU#COMAP/39 P#NU#CHIFF2PL#05/41"},
      {"3.5", {{0, "3"}, {1, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 P#NU#CHIFF2PL#05/41"},
      {"3,05", {{0, "3"}, {1, "05"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMAS/39 0/54 P#NU#CHIFF2PL#05/41"},
      {"3,1405",
       {{0, "3"}, {1, "1405"}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMAS/39 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#04/41 P#NU#ZERO/41 "
       "P#NU#CHIFF2PL#05/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_NUMBER, k.text, k.pieces), k.keys) << k.text;
}

TEST_F(CzechReaders, UnitsAndMoneyTakeTheFormOfTheirCount) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  // One decimal digit of an amount counts as tens, so "5,5" with a currency says 50 after the
  // comma; with a measure, "2,5 km" says 05. The part after the comma picks its own form: 22 there
  // takes "#Ctwo", although "22 km" takes the plain unit. After whole millions "P#CU#de" comes
  // before the currency.
  const Case cases[] = {
      {"2 km", {{0, "2"}, {4, "km"}}, "P#NU#CHIFF2P#02/41 P#CU#kmtwo/0"},
      {"5 km", {{0, "5"}, {4, "km"}}, "P#NU#CHIFF2P#05/41 P#CU#km/0"},
      {"1 km", {{0, "1"}, {4, "km"}}, "P#NU#CHIFF2P#01/41 P#CU#kmsing/0"},
      // The form follows the whole count, not its last digit.
      {"22 km", {{0, "22"}, {4, "km"}}, "P#NU#CHIFF2P#22/41 P#CU#km/0"},
      {"2,5 km", {{0, "2"}, {1, "5"}, {4, "km"}}, "P#NU#CHIFF2P#02/41 P#NU#COMAS/39 P#NU#CHIFF2PL#05/41 P#CU#kmtwo/0"},
      // A zero decimal part keeps its unit.
      {"5,0 km", {{0, "5"}, {1, "0"}, {4, "km"}}, "P#NU#CHIFF2P#05/41 P#CU#km/0"},
      {"1 K\xE8", {{0, "1"}, {3, "k\xE8"}}, "P#NU#CHIFF2PL#01/41 P#CU#k\xE8sing/0"},
      {"3 K\xE8", {{0, "3"}, {3, "k\xE8"}}, "P#NU#CHIFF2PL#03/41 P#CU#k\xE8two/0"},
      {"5 K\xE8", {{0, "5"}, {3, "k\xE8"}}, "P#NU#CHIFF2PL#05/41 P#CU#k\xE8/0"},
      {"5,00 K\xE8", {{0, "5"}, {1, "00"}, {3, "k\xE8"}}, "P#NU#CHIFF2PL#05/41 P#CU#k\xE8/0"},
      {"5,5 K\xE8",
       {{0, "5"}, {1, "5"}, {3, "k\xE8"}},
       "P#NU#CHIFF2PL#05/41 P#CU#k\xE8/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#k\xE8#C/0"},
      {"5,22 K\xE8",
       {{0, "5"}, {1, "22"}, {3, "k\xE8"}},
       "P#NU#CHIFF2PL#05/41 P#CU#k\xE8/0 P#CU#COMA/39 P#NU#CHIFF2PL#22/41 P#CU#k\xE8#Ctwo/0"},
      {"0,01 K\xE8",
       {{0, "0"}, {1, "01"}, {3, "k\xE8"}},
       "P#NU#ZERODEC/41 P#CU#k\xE8/0 P#CU#COMA/39 P#NU#CHIFF2PL#01/41 P#CU#k\xE8#Csing/0"},
      {"5 000 000 K\xE8",
       {{0, "5 000 000"}, {3, "k\xE8"}},
       "P#NU#CHIFF2P#05/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#k\xE8/0"},
      {"2 mil. K\xE8",
       {{0, "2"}, {5, "mil."}, {3, "k\xE8"}},
       "P#NU#CHIFF2P#02/41 P#CU#mil.two/0 P#CU#de/0 P#CU#k\xE8/0"},
      {"# 5", {{0, "5"}, {3, "#"}}, "P#CU##/0 P#NU#CHIFF2PL#05/41"},
      // A negative amount or measure says its minus, the currency before the amount or after it; a number
      // alone leaves its minus to the sign's own reading.
      {"-5 K\xE8", {{0, "5"}, {3, "k\xE8"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#05/41 P#CU#k\xE8/0"},
      {"-K\xE8 5,5",
       {{3, "k\xE8"}, {0, "5"}, {1, "5"}},
       "P#CU#MINUS/41 P#NU#CHIFF2PL#05/41 P#CU#k\xE8/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#k\xE8#C/0"},
      {"-2 km", {{0, "2"}, {4, "km"}}, "P#CU#MINUS/41 P#NU#CHIFF2P#02/41 P#CU#kmtwo/0"},
      {"-5", {{0, "5"}}, "P#NU#CHIFF2PL#05/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_NUMBER, k.text, k.pieces), k.keys) << k.text;
}

TEST_F(CzechReaders, FractionDenominatorsAgreeWithTheirNumerator) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    const char* keys;
    const char* denominator;  // the denominator word's phonemes after agreement
  };
  // "3/4" has a key for the whole fraction, which is used before its two numbers are tried.
  // Otherwise the numerator sets the ending: after 1 "t r e t i" turns into "t r e t a", after 2
  // it stays, and after 5 "o s m i" loses its "i".
  const Case cases[] = {
      {"3/4", "P#FR#3/4/0", "s i"},
      {"1/3", "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#03/41", "t r e t a"},
      {"5/8", "P#NU#CHIFF2PL#05/41 P#NU#CHIFFFR#08/41", "o s m"},
      {"2/3", "P#NU#CHIFF2PL#02/41 P#NU#CHIFFFR#03/41", "t r e t i"},
      {"1/1", "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#01/41", "p r v n a:"},
      {"3/1", "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#01/41", "p r v n e:"},
      {"7/1", "P#NU#CHIFF2PL#07/41 P#NU#CHIFFFR#01/41", "p r v n i: x"},
      // A one-code word is never emptied.
      {"5/9", "P#NU#CHIFF2PL#05/41 P#NU#CHIFFFR#09/41", "i"},
      // Without the denominator form its ordinal is read.
      {"5/6", "P#NU#CHIFF2PL#05/41 P#NU#CHIFFORDI#06/41", "m a"},
  };
  for (const Case& k : cases) {
    // The pieces hold bare pointers. The temporary string behind c_str() lives until the end of
    // this full expression, so it is still there while read() runs. The denominator starts at text
    // + 2, past one digit and the slash, so a row's numerator must have one digit.
    EXPECT_EQ(read(SAYS_FRACTION, k.text, {{0, std::string(k.text).substr(0, 1).c_str()}, {1, k.text + 2}}), k.keys)
        << k.text;
    // wordCurrent is the last word the reader made: the denominator, or for "3/4" the single word
    // of the fraction.
    EXPECT_EQ(b.symbols(b.s->wordCurrent->transcription), k.denominator) << k.text;
  }
}

TEST(CzechFractions, TheNumeratorIsNeverCut) {
  // Neither form of the denominator is there: the numerator's word, ending in "i", stays whole.
  LangBench b;
  // The words are changed between this call and open(), so the bench starts with the altered
  // lexicon.
  czechWords(&b);
  // Seven has no denominator word in czechWords(), so without its ordinal the reader finds nothing
  // to say for it.
  b.drop("P#NU#CHIFFORDI#07");
  // The usual entry goes first so that the key is left with one transcription. The new one ends in
  // "i", the sound a numerator of 5 takes off a denominator, so a cut on the wrong word would show
  // as "p j e t".
  b.drop("P#NU#CHIFF2PL#05");
  b.word("P#NU#CHIFF2PL#05", 41, "p j e t i");
  ASSERT_TRUE(b.open()) << b.why();
  b.chunk("5/7");
  NLPE_WordIn* t = b.token(0, "5/7");
  b.piece(t, 0, "5");
  b.piece(t, 1, "7");
  b.say(SAYS_FRACTION, t);
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#05/41");
  // With no denominator made, the current word is the numerator, just the word a careless cut
  // would hit.
  EXPECT_EQ(b.symbols(b.s->wordCurrent->transcription), "p j e t i");
}

TEST_F(CzechReaders, TelephoneGroupsOfUpToFourDigitsAreNumbers) {
  ASSERT_TRUE(b.open()) << b.why();
  // A "~" word opens a group. "1234" is still read as a number, but the five digits of "12045" are
  // said singly. In "0601" the zero is said first and the remaining 601 as a number.
  const std::pair<const char*, const char*> cases[] = {
      {"123 45", "~/44 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41 ~/44 P#NU#CHIFF2PL#45/41"},
      {"1234", "~/44 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#34/41"},
      {"12045", "~/44 P#NU#CHIFF2P#01/41 P#NU#CHIFF2P#02/41 P#NU#ZERO/41 P#NU#CHIFF2P#04/41 P#NU#CHIFF2P#05/41"},
      // A group's leading zeros are said.
      {"0601", "~/44 P#NU#ZERO/41 P#NU#HUNDRED#6/41 P#NU#CHIFF2PL#01/41"},
      {"+420", "P#TEL#+/0 ~/44 P#NU#HUNDRED#4/41 P#NU#CHIFF2PL#20/41"},
  };
  for (const auto& [text, keys] : cases) EXPECT_EQ(read(SAYS_TELEPHONE, text, {{1, text}}), keys) << text;
  // The four entries are the word before the number, the number, the word before the extension and
  // the extension. "05" becomes 00 and 05 here, so its leading zero is heard through a two-digit
  // key.
  EXPECT_EQ(read(SAYS_TELEPHONE, "tel. 12 linka 05", {{0, "tel."}, {1, "12"}, {2, "linka"}, {3, "05"}}),
            "P#TEL#tel./0 ~/44 P#NU#CHIFF2PL#12/41 P#TEL#linka/0 ~/44 P#NU#CHIFF2PL#00/41 P#NU#CHIFF2PL#05/41");
}

TEST_F(CzechReaders, TimesCountTheirMinutesAndSeconds) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  // The minutes word follows the count: MINUTE1 for 1, MINUTES for 2 or 3, MINUTEP for 5 or 21.
  // Full hours drop their minutes, but "0:00:03" has seconds, so it is no midnight: the hour is
  // said and the keys ending in 0 stand for the missing minutes.
  const Case cases[] = {
      {"12:00", {{0, "12"}, {1, "00"}}, "P#HR#NOON/0"},
      {"0:00", {{0, "0"}, {1, "00"}}, "P#HR#MIDNIGHT/0"},
      {"9:00", {{0, "9"}, {1, "00"}}, "P#TI#HOUR09/0"},
      {"9:01", {{0, "9"}, {1, "01"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN01/41 P#HR#MINUTE1/0"},
      {"9:03", {{0, "9"}, {1, "03"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN03/41 P#HR#MINUTES/0"},
      {"9:21", {{0, "9"}, {1, "21"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN21/41 P#HR#MINUTEP/0"},
      {"8:00-9:30",
       {{0, "8", "9"}, {1, "00", "30"}},
       "P#TI#HOUR08/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTEP/0"},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {"12-14", {{0, "12", "14"}}, "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0"},
      {"0-2", {{0, "0", "2"}}, "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR02/0"},
      {"12:00-14:00", {{0, "12", "14"}, {1, "00", "00"}}, "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0"},
      {"0:00-2:00", {{0, "0", "2"}, {1, "00", "00"}}, "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR02/0"},
      {"9:05:01",
       {{0, "9"}, {1, "05"}, {2, "01"}},
       "P#TI#HOUR09/0 P#HR#HMS/0 P#TI#MIN05/41 P#HR#MINUTEP/0 P#NU#CHIFF2PL#01/41 P#HR#SECOND/0"},
      {"0:00:03",
       {{0, "0"}, {1, "00"}, {2, "03"}},
       "P#TI#HOUR00/0 P#HR#HMS0/0 P#HR#MS0/0 P#NU#CHIFF2PL#03/41 P#HR#SECONDS/0"},
      {"9:02 pm", {{0, "9"}, {1, "02"}, {5, "pm"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN02/41 P#HR#MINUTES/0 P#HR#pm/0"},
      {"9 am", {{0, "9"}, {4, "am"}}, "P#TI#HOUR09/0 P#HR#am/0"},
      // Both markers are one word.
      {"9 am pm", {{0, "9"}, {4, "am"}, {5, "pm"}}, "P#TI#HOUR09/0 P#HR#ampm/0"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
}

// Each end of a range says its own minutes (and seconds): none dropped, none handed to the other end.
// Minutes both ends share, or a start on the full hour, stay one reading after the end.
TEST_F(CzechReaders, TimeRangesSayEachEndsOwnMinutes) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // The reading shared by the first two rows: the start with its own minutes, the hyphen and the
  // end hour. What follows depends on whether the end has minutes too.
  const std::string tenFifteen = "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTEP/0 P#HR#HYPHEN/0 P#TI#HOUR12/0";
  // In "10:30-12:30" the minutes are equal and said once, after the end hour. In "10:15-12:30"
  // they differ, so each stays with its hour. Seconds at the start switch just that end to
  // "P#HR#HMS"; the end without them keeps "P#HR#HM".
  const Case cases[] = {
      {"10:15-12:30", {{0, "10", "12"}, {1, "15", "30"}}, tenFifteen + " P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTEP/0"},
      {"10:15-12", {{0, "10", "12"}, {1, "15"}}, tenFifteen},
      // The only minutes, matched after the second hour, are the end's.
      {"10-12:30",
       {{0, "10", "12"}, {1, "30"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTEP/0"},
      {"9.00-17.00", {{0, "9", "17"}, {1, "00", "00"}}, "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR17/0"},
      {"10:30-12:30",
       {{0, "10", "12"}, {1, "30", "30"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTEP/0"},
      {"10:15:30-12:45",
       {{0, "10", "12"}, {1, "15", "45"}, {2, "30"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MINUTEP/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDP/0 P#HR#HYPHEN/0 "
       "P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN45/41 P#HR#MINUTEP/0"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
}

TEST_F(CzechReaders, DatesInTheirOrderAndCase) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  // The two names are used both as pieces and, spelled out again, inside the texts and keys of the
  // rows, so the bytes must agree in all three places.
  const char* may = "kv\xECtna";
  const char* monday = "pond\xECl\xED";
  // A two-digit year gets its century from its value: 75 is read with 19 and 45 with 20. A month
  // in digits or Roman numerals ends up as the same number key, so "V" gives MONTH#05. With a
  // month name, "P#DA#1STEXTRA" and "P#DA#3RDEXTRA" are left out. A "-" in entry 10 turns the
  // hyphen word into HYPHENDAY2.
  const Case cases[] = {
      {"5.5.2024",
       {{0, "5"}, {3, "5"}, {4, "2024"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
       "P#NU#CHIFF2PS#24/13"},
      {"5.V.75",
       {{0, "5"}, {3, "v"}, {4, "75"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2PS#75/13"},
      {"5.5.45",
       {{0, "5"}, {3, "5"}, {4, "45"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
       "P#NU#CHIFF2PS#45/13"},
      {"5. kv\xECtna 2024",
       {{0, "5"}, {2, may}, {4, "2024"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#kv\xECtna/13 P#DA#YEAR#20/41 P#NU#CHIFF2PS#24/13"},
      {"pond\xECl\xED 5. kv\xECtna",
       {{1, monday}, {0, "5"}, {2, may}},
       "P#DA#pond\xECl\xED/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#kv\xECtna/13"},
      {"od pond\xECl\xED 5. kv\xECtna",
       {{8, "od"}, {1, monday}, {0, "5"}, {2, may}},
       "P#DA#od/0 P#DA#pond\xECl\xED/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#kv\xECtna/13"},
      // The nominative case word.
      {"je pond\xECl\xED 5.-7. kv\xECtna",
       {{8, "je"}, {1, monday}, {0, "5", "7"}, {2, may}},
       "P#DA#je/0 P#DA#NOM#pond\xECl\xED/0 P#DA#DAYNOM#05/41 P#DA#HYPHENDAY/0 P#DA#DAYNOM#07/41 P#DA#2NDEXTRA/39 "
       "P#DA#kv\xECtna/13"},
      {"5.-7. kv\xECtna",
       {{0, "5", "7"}, {10, "-"}, {2, may}},
       "P#DA#DAY#05/41 P#DA#HYPHENDAY2/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#kv\xECtna/13"},
      {"5.-7.5.",
       {{0, "5", "7"}, {3, "5"}},
       "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/41"},
      // A range across two months: each day with its own month.
      {"25.10.-26.11.",
       {{0, "25", "26"}, {3, "10", "11"}},
       "P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#10/41 P#DA#HYPHENDAY/0 P#DA#DAY#26/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#11/41"},
      {"30.vi.-2.vii.",
       {{0, "30", "2"}, {3, "vi", "vii"}},
       "P#DA#DAY#30/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41 P#DA#HYPHENDAY/0 P#DA#DAY#02/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#07/41"},
      // The month name first.
      {"kv\xECtna 5", {{2, may}, {0, "5"}}, "P#DA#kv\xECtna/13 P#DA#DAY#05/41"},
      {"1998-99",
       {{6, "1998"}, {7, "99"}},
       "P#DA#YEAR#19/41 P#NU#CHIFF2PS#98/13 P#DA#HYPHENYEAR/0 P#DA#YEAR#19/41 P#NU#CHIFF2PS#99/13"},
      // Without the century's key the year is a number.
      {"5.5.3024",
       {{0, "5"}, {3, "5"}, {4, "3024"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#NU#CHIFF2P#03/41 "
       "P#NU#THOUSANDS/41 P#NU#CHIFF2PL#24/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_DATE, k.text, k.pieces), k.keys) << k.text;
}

TEST_F(CzechReaders, NothingWithoutArguments) {
  ASSERT_TRUE(b.open()) << b.why();
  for (int slot : {SAYS_NUMBER, SAYS_FRACTION, SAYS_TELEPHONE, SAYS_TIME, SAYS_DATE}) {
    // Taken from the context's table and called directly, because the bench's say() passes a token
    // and these calls must go without one.
    LngSay f = b.ctx->says->slots[slot];
    // First no state, then no context, and no token in either call. The reader has to check its
    // arguments before it uses them, or the test would crash here.
    f(nullptr, b.ctx, nullptr);
    f(b.s, nullptr, nullptr);
  }
  b.reset();
  EXPECT_EQ(b.keys(), "");
}

}  // namespace KELVO_FILE_NS
