// The Polish readers of numbers, money, fractions and telephone numbers through their says slots: the
// lexicon keys they make, in order. The keys are fixtures; a token's pieces are set on it by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_pop/nlpe_pop.h"
#include "lang/nlpe_pop/says_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Pads n to two digits, as the keys spell it, so 7 gives "07". n must lie in 0 to 99: 100 would
// give the character after '9' followed by a zero and match no key.
std::string two(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// The number words the readers look up, with their natures.
void numberWords(LangBench* b) {
  // Four families are filled from 00 to 99, so the tens and units of a number find a word
  // whichever gender or ordinal form the reader picks. A wrong choice then shows as a wrong key in
  // the result and not as a gap.
  for (int n = 0; n < 100; ++n) {
    for (const char* prefix : {"P#NU#CHIFF2PL#", "P#NU#CHIFF2P#", "P#NU#CHIFFORDI#", "P#NU#CHIFFORDIGEN#"})
      b->word(prefix + two(n), 41, "m a");
  }
  // Hundreds have a single digit after the "#", without padding, and start at 1, since a group
  // without hundreds has no word for them.
  for (int h = 1; h < 10; ++h) {
    b->word("P#NU#HUNDRED#" + std::to_string(h), 41, "s a");
    b->word("P#NU#HUNORDI#" + std::to_string(h), 41, "s a");
  }
  // "P#CU#COMA" is entered here with nature 41 and again below with 39; the money cases expect 39.
  for (const char* key : {"P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLION#MILLION",
                          "P#NU#MILLIONS", "P#NU#MILLIONP", "P#NU#BILLION#THOUSAND", "P#NU#THOUSANDS", "P#NU#THOUSANDP",
                          "P#NU#THOUSANDORDI", "P#NU#BILLORDI#THOUSAND", "P#NU#BILLORDI#MILLION", "P#NU#ZERO",
                          "P#NU#POINT", "P#CU#MINUS", "P#NU#UNACC1", "P#NU#UNACC2", "P#CU#COMA"})
    b->word(key, 41, "t a");
  // The comma of an amount is nature 39, the one before a fraction 41.
  for (const char* key : {"P#NU#COMA", "P#DECIMAL", "P#CU#COMA"}) b->word(key, 39, "t i");
  // The word "0" is entered with nature 53, yet the readings expect "0/41", so the nature in the
  // result is not taken from this entry.
  b->word("0", 53, "n o");
  // Units, currencies and telephone words have nature 0, which tells them from the number words in
  // the expected strings. "P#CU##" is the key of the unit written "#".
  for (const char* key : {"P#CU#zl", "P#CU#zltwo", "P#CU#zl#C", "P#CU#zl#Csing", "P#CU#de", "P#CU#mln", "P#CU#km",
                          "P#CU#kmtwo", "P#CU#kmgen", "P#CU##", "P#CU#r.", "P#TEL#+", "P#TEL#tel.", "P#TEL#wewn."})
    b->word(key, 0, "s i");
}

// The code page, the language and the words are set before the bench is opened. A test that needs
// further words adds them first and then calls this.
bool openReaders(LangBench* b) {
  b->codePage = 1250;
  b->languageId = 0x4B56;
  numberWords(b);
  return b->open();
}

// One part of a token. The meaning of entry depends on the reader: for numbers 0 is the whole
// part, 1 the decimals, 2 the currency, 3 the multiplier, 4 the unit and 5 the ordinal's point;
// for telephone numbers 0 is the number, 1 the prefix, 2 the suffix and 3 the extension.
struct Piece {
  int entry;
  const char* text;
};

// The token "text" (kind 0) in the chunk, with its pieces, read through the slot.
std::string read(LangBench* b, int slot, const std::string& chunk, const std::string& text,
                 const std::vector<Piece>& pieces = {}, const std::string& next = "") {
  // The reset lets one opened bench serve a whole table of cases without keys of the case before.
  b->reset();
  b->chunk(next.empty() ? chunk : chunk + " " + next);
  NLPE_WordIn* t = b->token(0, text);
  for (const Piece& p : pieces) b->piece(t, p.entry, p.text);
  // The word after has to be in place before the slot runs, because the number's gender is taken
  // from it.
  if (!next.empty()) b->token(0, next);
  b->say(slot, t);
  return b->keys();
}

TEST(PolishNumbers, GroupWordsFollowTheNumberFormOfTheGroup) {
  // The last two digits of a group choose its word: 2 and 22 take the S form, 5, 12 and 21 the P
  // form. 101 000 also takes the P form, and only a group of exactly 1 drops its numeral, so 1000
  // is the thousand word alone.
  const std::pair<const char*, const char*> cases[] = {
      {"1000", "P#NU#BILLION#THOUSAND/41"},
      {"2000", "P#NU#CHIFF2PL#02/41 P#NU#THOUSANDS/41"},
      {"5000", "P#NU#CHIFF2PL#05/41 P#NU#THOUSANDP/41"},
      {"12 000", "P#NU#CHIFF2PL#12/41 P#NU#THOUSANDP/41"},
      {"21 000", "P#NU#CHIFF2PL#21/41 P#NU#THOUSANDP/41"},
      {"22 000", "P#NU#CHIFF2PL#22/41 P#NU#THOUSANDS/41"},
      {"101 000", "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#01/41 P#NU#THOUSANDP/41"},
      {"102 000", "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#02/41 P#NU#THOUSANDS/41"},
      {"1001", "P#NU#BILLION#THOUSAND/41 P#NU#CHIFF2PL#01/41"},
      {"2 000 000", "P#NU#CHIFF2PL#02/41 P#NU#MILLIONS/41"},
      {"15 000 000 000", "P#NU#CHIFF2PL#15/41 P#NU#BILLIONP/41"},
      {"300", "P#NU#HUNDRED#3/41"},
      {"007", "0/41 0/41 P#NU#CHIFF2PL#07/41"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Leading zeros are spelt, as number words.
  for (const auto& [text, keys] : cases) EXPECT_EQ(read(&b, SAYS_NUMBER, text, text), keys) << text;
}

// "sek" turns 21 into the CHIFF2P form and "kot" leaves it CHIFF2PL. In the last case the unit "s"
// wins over the "kot" that follows. The unit has no word on this bench, so only the number is
// read.
TEST(PolishNumbers, GenderComesFromTheWordAfter) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  EXPECT_EQ(read(&b, SAYS_NUMBER, "21", "21", {}, "sek"), "P#NU#CHIFF2P#21/41");
  EXPECT_EQ(read(&b, SAYS_NUMBER, "21", "21", {}, "kot"), "P#NU#CHIFF2PL#21/41");
  // A unit word overrides it.
  EXPECT_EQ(read(&b, SAYS_NUMBER, "21s", "21s", {{0, "21"}, {4, "s"}}, "kot"), "P#NU#CHIFF2P#21/41");
}

// Only the last part of an ordinal takes the ordinal form: 2000 is the plain 02 followed by the
// ordinal thousand.
TEST(PolishNumbers, OrdinalsAndDecimals) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  // Short decimals are read as a number after their leading zeros, so "05" gives "0" and 05, while
  // the four digits of "1405" are read one by one with "P#NU#ZERO" for the zero. A unit follows
  // the number's form: km after 5, kmtwo after 3, kmgen after decimals. The minus is found in the
  // token's text, as the piece holds only "5".
  const Case cases[] = {
      {"3.", {{0, "3"}, {5, "."}}, "P#NU#CHIFFORDI#03/41"},
      {"300.", {{0, "300"}, {5, "."}}, "P#NU#HUNORDI#3/41"},
      {"2000.", {{0, "2000"}, {5, "."}}, "P#NU#CHIFF2PL#02/41 P#NU#BILLORDI#THOUSAND/41"},
      {"3,05", {{0, "3"}, {1, "05"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 0/41 P#NU#CHIFF2PL#05/41"},
      {"3.5", {{0, "3"}, {1, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 P#NU#CHIFF2PL#05/41"},
      {"3,1405",
       {{0, "3"}, {1, "1405"}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#04/41 P#NU#ZERO/41 "
       "P#NU#CHIFF2PL#05/41"},
      {"5 km", {{0, "5"}, {4, "km"}}, "P#NU#CHIFF2PL#05/41 P#CU#km/0"},
      {"3 km", {{0, "3"}, {4, "km"}}, "P#NU#CHIFF2PL#03/41 P#CU#kmtwo/0"},
      {"3,5 km", {{0, "3"}, {1, "5"}, {4, "km"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#05/41 P#CU#kmgen/0"},
      {"-5 km", {{0, "5"}, {4, "km"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#05/41 P#CU#km/0"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_NUMBER, k.text, k.text, k.pieces), k.keys) << k.text;
  // Without "P#NU#POINT" the point reads as the general decimal word.
  LangBench d;
  // The steps of openReaders are repeated here because the word has to be dropped before the bench
  // is opened.
  d.codePage = 1250;
  d.languageId = 0x4B56;
  numberWords(&d);
  d.drop("P#NU#POINT");
  ASSERT_TRUE(d.open()) << d.why();
  EXPECT_EQ(read(&d, SAYS_NUMBER, "3.5", "3.5", {{0, "3"}, {1, "5"}}),
            "P#NU#CHIFF2PL#03/41 P#DECIMAL/39 P#NU#CHIFF2PL#05/41");
}

TEST(PolishNumbers, Money) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  // The currency is said after the whole part and before the comma. A single decimal digit counts
  // as tens, so "5,5" reads like "5,50", and "00" is left out altogether. One hundredth takes the
  // Csing form. After a million or a multiplier word "P#CU#de" comes before the currency, and a
  // sign written before the number is also said before it.
  const Case cases[] = {
      {"5 zl", {{0, "5"}, {2, "zl"}}, "P#NU#CHIFF2PL#05/41 P#CU#zl/0"},
      {"3 zl", {{0, "3"}, {2, "zl"}}, "P#NU#CHIFF2PL#03/41 P#CU#zltwo/0"},
      {"1 zl", {{0, "1"}, {2, "zl"}}, "P#NU#CHIFF2PL#01/41 P#CU#zl/0"},
      {"5,00 zl", {{0, "5"}, {1, "00"}, {2, "zl"}}, "P#NU#CHIFF2PL#05/41 P#CU#zl/0"},
      {"5,50 zl",
       {{0, "5"}, {1, "50"}, {2, "zl"}},
       "P#NU#CHIFF2PL#05/41 P#CU#zl/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#zl#C/0"},
      {"5,5 zl",
       {{0, "5"}, {1, "5"}, {2, "zl"}},
       "P#NU#CHIFF2PL#05/41 P#CU#zl/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#zl#C/0"},
      {"0,01 zl", {{0, "0"}, {1, "01"}, {2, "zl"}}, "0/41 P#CU#zl/0 P#CU#COMA/39 P#NU#CHIFF2PL#01/41 P#CU#zl#Csing/0"},
      {"5 000 000 zl", {{0, "5 000 000"}, {2, "zl"}}, "P#NU#CHIFF2PL#05/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#zl/0"},
      {"5 mln zl", {{0, "5"}, {3, "mln"}, {2, "zl"}}, "P#NU#CHIFF2PL#05/41 P#CU#mln/0 P#CU#de/0 P#CU#zl/0"},
      {"# 5", {{0, "5"}, {2, "#"}}, "P#CU##/0 P#NU#CHIFF2PL#05/41"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_NUMBER, k.text, k.text, k.pieces), k.keys) << k.text;
  // An amount of money is a token of type 9.
  b.reset();
  // Built by hand, since read() gives back only the keys, and here the slot's result and the
  // token's type are checked. The token is made with kind 0.
  b.chunk("5 zl");
  NLPE_WordIn* t = b.token(0, "5 zl");
  b.piece(t, 0, "5");
  b.piece(t, 2, "zl");
  EXPECT_EQ(b.say(SAYS_NUMBER, t), 0);
  EXPECT_EQ(t->type, 9);
}

TEST(PolishFractions, WholeKeyFirstThenNumeratorAndDenominator) {
  struct Case {
    const char* text;
    const char* keys;
  };
  // No pieces are set: the reader parts the text at the slash itself. Numerators 1 and 2 have
  // words of their own, and a zero numerator yields no keys. In "P#FR#3/4/0" the final "/0" is the
  // nature and not part of the key.
  const Case cases[] = {
      {"1/2", "P#NU#UNACC1/41 P#NU#CHIFFORDI#02/41"},
      {"2/3", "P#NU#UNACC2/41 P#NU#CHIFFORDI#03/41"},
      {"5/8", "P#NU#CHIFF2PL#05/41 P#NU#CHIFFORDI#08/41"},
      {"0/8", ""},
      {"3/4", "P#FR#3/4/0"},
  };
  LangBench b;
  // With this word present 3/4 is read as one key, and its parts are not looked up.
  b.word("P#FR#3/4", 0, "m i");
  ASSERT_TRUE(openReaders(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_FRACTION, k.text, k.text), k.keys) << k.text;
  // The declined forms of the denominator come first where the voice has them.
  LangBench d;
  // The numerator chooses the family: 1 takes CHIFF, 2 takes CHIFFMP and 5 takes CHIFFFR. On the
  // bench above, which lacks them, the same fractions fall back to CHIFFORDI.
  d.word("P#NU#CHIFF#02", 41, "m i");
  d.word("P#NU#CHIFFMP#03", 41, "m i");
  d.word("P#NU#CHIFFFR#08", 41, "m i");
  ASSERT_TRUE(openReaders(&d)) << d.why();
  EXPECT_EQ(read(&d, SAYS_FRACTION, "1/2", "1/2"), "P#NU#UNACC1/41 P#NU#CHIFF#02/41");
  EXPECT_EQ(read(&d, SAYS_FRACTION, "2/3", "2/3"), "P#NU#UNACC2/41 P#NU#CHIFFMP#03/41");
  EXPECT_EQ(read(&d, SAYS_FRACTION, "5/8", "5/8"), "P#NU#CHIFF2PL#05/41 P#NU#CHIFFFR#08/41");
}

TEST(PolishTelephone, GroupsByLength) {
  // "~/54" is the pause before each group. Three digits stay together, four split 2+2, five 2+3,
  // six 2+2+2 and nine 3+3+3, while seven are read singly after one pause. A group with a leading
  // zero says "0" first, so "01" is "0" and 01. A hyphen parts groups too.
  const std::pair<const char*, const char*> cases[] = {
      {"123", "~/54 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41"},
      {"1234", "~/54 P#NU#CHIFF2PL#12/41 ~/54 P#NU#CHIFF2PL#34/41"},
      {"12345", "~/54 P#NU#CHIFF2PL#12/41 ~/54 P#NU#HUNDRED#3/41 P#NU#CHIFF2PL#45/41"},
      {"123456", "~/54 P#NU#CHIFF2PL#12/41 ~/54 P#NU#CHIFF2PL#34/41 ~/54 P#NU#CHIFF2PL#56/41"},
      {"1234507",
       "~/54 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 P#NU#CHIFF2PL#04/41 "
       "P#NU#CHIFF2PL#05/41 P#NU#ZERO/41 P#NU#CHIFF2PL#07/41"},
      {"123456789",
       "~/54 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41 ~/54 P#NU#HUNDRED#4/41 P#NU#CHIFF2PL#56/41 ~/54 "
       "P#NU#HUNDRED#7/41 P#NU#CHIFF2PL#89/41"},
      {"0123", "~/54 0/41 P#NU#CHIFF2PL#01/41 ~/54 P#NU#CHIFF2PL#23/41"},
      {"12-34", "~/54 P#NU#CHIFF2PL#12/41 ~/54 P#NU#CHIFF2PL#34/41"},
      {"+48", "P#TEL#+/0 ~/54 P#NU#CHIFF2PL#48/41"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  for (const auto& [text, keys] : cases) EXPECT_EQ(read(&b, SAYS_TELEPHONE, text, text), keys) << text;
  // A prefix, a pause before "+" after it, a suffix and an extension read digit by digit.
  EXPECT_EQ(read(&b, SAYS_TELEPHONE, "tel. +48 wewn. 05", "tel. +48 wewn. 05",
                 {{1, "tel."}, {0, "+48"}, {2, "wewn."}, {3, "05"}}),
            "P#TEL#tel./0 ~/54 P#TEL#+/0 ~/54 P#NU#CHIFF2PL#48/41 P#TEL#wewn./0 ~/54 P#NU#ZERO/41 "
            "P#NU#CHIFF2PL#05/41");
}

}  // namespace KELVO_FILE_NS
