// The German readers through the says slots: which keys a token says, in which order, and where a
// missing key falls back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_ged/nlpe_ged.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Every key the tables below expect, each a word of nature 41.
const char* const kKeys[] = {"P#NU#BILLIONS1",
                             "P#NU#BILLIONS",
                             "P#NU#BILLIONP",
                             "P#NU#BILLION#BILLION",
                             "P#NU#MILLIONS1",
                             "P#NU#MILLIONS",
                             "P#NU#MILLIONP",
                             "P#NU#BILLION#MILLION",
                             "P#NU#THOUSANDS1",
                             "P#NU#BILLION#THOUSAND",
                             "P#NU#BILLORDI#THOUSAND",
                             "P#NU#THOUSANDORDI",
                             "P#NU#HUNDRED#1",
                             "P#NU#HUNDRED#2",
                             "P#NU#HUNORDI#1",
                             "P#NU#CHIFF2PL#00",
                             "P#NU#CHIFF2PL#01",
                             "P#NU#CHIFF2PL#02",
                             "P#NU#CHIFF2PL#03",
                             "P#NU#CHIFF2PL#05",
                             "P#NU#CHIFF2PL#07",
                             "P#NU#CHIFF2PL#12",
                             "P#NU#CHIFF2PL#30",
                             "P#NU#CHIFF2PL#45",
                             "P#NU#CHIFF2PL#50",
                             "P#NU#CHIFF2PL#67",
                             "P#NU#CHIFF2PS#01",
                             "P#NU#CHIFF2PS#05",
                             "P#NU#CHIFF2PS#23",
                             "P#NU#CHIFF#03",
                             "P#NU#CHIFFFP#03",
                             "P#NU#CHIFFORDI#03",
                             "P#NU#CHIFFORDI#05",
                             "P#NU#CHIFFFR#02",
                             "P#NU#CHIFF2P#99",
                             "P#NU#COMA",
                             "P#NU#POINT",
                             "P#DECIMAL",
                             "P#NU#ZERO",
                             "P#TI#MIN01",
                             "P#TI#MIN30",
                             "P#TI#HOUR12",
                             "P#TI#HOUR14",
                             "P#HR#NOON",
                             "P#HR#MIDNIGHT",
                             "P#HR#HM",
                             "P#HR#HM0",
                             "P#HR#HMS",
                             "P#HR#HMS0",
                             "P#HR#MS0",
                             "P#HR#MS",
                             "P#HR#MINUTES",
                             "P#HR#SECONDS",
                             "P#HR#HYPHEN",
                             "P#HR#pm",
                             "P#CU#COMA",
                             "P#CU#MINUS",
                             "P#CU#eur",
                             "P#CU#eursing",
                             "P#CU#eur#C",
                             "P#CU#de",
                             "P#CU#mio.",
                             "P#CU#km",
                             "P#TEL#+",
                             "P#TEL#tel",
                             "P#FR#1/2",
                             "P#DA#MONTH#05",
                             "P#DA#YEAR#19",
                             "P#DA#S",
                             "P#DA#2NDEXTRA",
                             "P#DA#mo",
                             "P#DA#mai",
                             "P#DA#HYPHENDAY",
                             "P#DA#HYPHENYEAR"};

// One matched part of a token. The entry number has a meaning only within its reader: entry 2
// carries the currency for numbers, the minutes for times and the weekday for dates.
struct Pieces {
  int entry;
  std::string text;
};

// SetUp only fills the lexicon; opening the voice is left to the tests, because some must drop or
// add keys first. A key has to be in place before open(), so a new test should make its lexicon
// changes above the ASSERT_TRUE.
class GermanReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    b.languageId = 0x4056;
    for (const char* key : kKeys) b.word(key, 41, "m a");
    // Entered with nature 53, but the readers say it with 54, which is why the tables expect
    // "0/54".
    b.word("0", 53, "n o");
    // Lists the letters that count as vowels for this voice. It decides the form of a number
    // before another word: "101 alt" takes CHIFF2PL#01, "101 mann" takes CHIFF2PS#01.
    b.lexicon.entries.push_back({"P#NATVOY#STRUCT", 13, "#aeiou"});
  }

  // Says the token of the given kind between the words before and after it; the keys made by the token.
  std::string read(int slot, std::uint8_t kind, const std::string& text, const std::vector<Pieces>& pieces,
                   const std::string& before = "", const std::string& after = "") {
    // Clears the layers of the previous case, so one opened voice can serve a whole table of
    // cases.
    b.reset();
    b.chunk(before + " " + text + " " + after);
    if (!before.empty()) {
      b.token(0, before);
      // The word before needs a real entry in the word layer as well as a token, since the ordinal
      // tests depend on it. Nature 15 is fixed here and is relied on when its key is cut off again
      // below.
      b.layers({{before, 15, "t e"}});
    }
    NLPE_WordIn* t = b.token(kind, text);
    for (const Pieces& p : pieces) b.piece(t, p.entry, p.text);
    // The word after gets a token but no words, as it would not have been read yet at this point;
    // the reader can only look at its text.
    if (!after.empty()) b.token(0, after);
    // Set again because adding the token after may have moved the current position on.
    b.s->wordInCurrent = t;
    b.say(slot, t);
    std::string keys = b.keys();
    // Cuts the word before out of the result: its key, then "/15" and a space, which makes four
    // characters more than the word. For "der" the reading starts at index 7. If the reader said
    // nothing, the string is too short and the result is empty.
    if (!before.empty()) keys = keys.size() > before.size() + 4 ? keys.substr(before.size() + 4) : "";
    return keys;
  }

  LangBench b;
};

TEST_F(GermanReaders, DigitStringsByGroups) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* digits;
    const char* after;
    const char* keys;
  };
  // Digits are read in groups of three from the right, each followed by its scale key. In "201000"
  // the group 201 gives HUNDRED#2, then THOUSANDS1 for the remaining 1, then the thousand. A round
  // "1000000000" ends on BILLION#BILLION, but with more to say after it, as in "1001000000", the
  // scale key is BILLIONS. Leading zeros are said singly: "007" is two zeros and then 07.
  const Case cases[] = {
      {"1000000000", "", "P#NU#BILLIONS1/41 P#NU#BILLION#BILLION/41"},
      {"2000000000", "", "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41"},
      {"1001000000", "", "P#NU#BILLIONS1/41 P#NU#BILLIONS/41 P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
      {"1000000", "", "P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
      {"2000000", "", "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41"},
      {"201000", "", "P#NU#HUNDRED#2/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      {"101", "mann", "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#01/41"},
      {"101", "alt", "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#01/41"},
      {"1", "million", "P#TI#MIN01/41"},
      {"1", "mann", "P#NU#CHIFF2PL#01/41"},
      {"007", "", "0/54 0/54 P#NU#CHIFF2PL#07/41"},
      {"0", "", "0/54"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(read(SAYS_NUMBER, 10, k.digits, {}, "", k.after), k.keys) << k.digits << " " << k.after;
  }
}

TEST_F(GermanReaders, MissingScaleKeysFallBack) {
  // Dropped before open(), so the voice never has them. Only the scale word changes: the "S1" keys
  // for the one before it are still there and still said.
  b.drop("P#NU#MILLIONS");
  b.drop("P#NU#BILLIONS");
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(read(SAYS_NUMBER, 10, "1000000", {}), "P#NU#MILLIONS1/41 P#NU#BILLION#MILLION/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "1001000000", {}),
            "P#NU#BILLIONS1/41 P#NU#BILLION#BILLION/41 P#NU#MILLIONS1/41 P#NU#BILLION#MILLION/41");
}

TEST_F(GermanReaders, AtTheEndTheFullFormWhenTheVoiceListsPunctuation) {
  // With this list in the voice, a number with nothing after it takes the full form CHIFF2PL#01.
  // The second check makes sure that a following consonant still gives CHIFF2PS#01.
  b.lexicon.entries.push_back({"P#NATPONCT#STRUCT", 13, "#.,"});
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(read(SAYS_NUMBER, 10, "101", {}), "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#01/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "101", {}, "", "mann"), "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#01/41");
}

TEST_F(GermanReaders, OrdinalsTakeTheirModeFromTheWordBefore) {
  ASSERT_TRUE(b.open()) << b.why();
  // The "." in entry 3 is what makes the number an ordinal; the digits alone are read as a
  // cardinal.
  const std::vector<Pieces> third = {{0, "3"}, {3, "."}};
  // Three words before give three key families for the same 3: "der" CHIFF, "ein" CHIFFFP and
  // "mit" the general CHIFFORDI.
  EXPECT_EQ(read(SAYS_NUMBER, 10, "3.", third, "der"), "P#NU#CHIFF#03/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "3.", third, "ein"), "P#NU#CHIFFFP#03/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "3.", third, "mit"), "P#NU#CHIFFORDI#03/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "100.", {{0, "100"}, {3, "."}}, "mit"), "P#NU#HUNORDI#1/41");
  // Only the last part of a longer number becomes ordinal. The one in 1000 stays THOUSANDS1, and
  // the article decides between THOUSANDORDI and BILLORDI#THOUSAND for the scale.
  EXPECT_EQ(read(SAYS_NUMBER, 10, "1000.", {{0, "1000"}, {3, "."}}, "der"), "P#NU#THOUSANDS1/41 P#NU#THOUSANDORDI/41");
  EXPECT_EQ(read(SAYS_NUMBER, 10, "1000.", {{0, "1000"}, {3, "."}}, "mit"),
            "P#NU#THOUSANDS1/41 P#NU#BILLORDI#THOUSAND/41");
}

TEST_F(GermanReaders, OrdinalFallsBackToTheGeneralOrdinalKey) {
  // Without the key that "der" asks for, the reader must still say the day number, so it takes the
  // CHIFFORDI form instead of staying silent.
  b.drop("P#NU#CHIFF#03");
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(read(SAYS_NUMBER, 10, "3.", {{0, "3"}, {3, "."}}, "der"), "P#NU#CHIFFORDI#03/41");
}

TEST_F(GermanReaders, DecimalsMoneyAndUnits) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Pieces> pieces;
    const char* keys;
  };
  // The pieces hold no separator or sign, so comma, point and minus can only come from the token
  // text: "0,5" says COMA, "1.05" says POINT and "-12 km" starts with MINUS. Money puts the
  // currency before the fraction, and a single digit counts as tens: "12,5 EUR" reads 12, eur,
  // comma, 50. A fraction of 00 is left out. After a round million or "mio." the key P#CU#de links
  // the amount to the currency.
  const Case cases[] = {
      {"0,5", {{0, "0"}, {1, "5"}}, "0/54 P#NU#COMA/41 P#NU#CHIFF2PL#05/41"},
      {"1.05", {{0, "1"}, {1, "05"}}, "P#TI#MIN01/41 P#NU#POINT/41 0/54 P#NU#CHIFF2PL#05/41"},
      {"12 EUR", {{0, "12"}, {2, "eur"}}, "P#NU#CHIFF2PL#12/41 P#CU#eur/41"},
      {"1 EUR", {{0, "1"}, {2, "eur"}}, "P#TI#MIN01/41 P#CU#eursing/41"},
      // The singular belongs to an amount of exactly one unit, not to one and a fraction.
      {"1,00 EUR", {{0, "1"}, {1, "00"}, {2, "eur"}}, "P#TI#MIN01/41 P#CU#eursing/41"},
      {"1,50 EUR",
       {{0, "1"}, {1, "50"}, {2, "eur"}},
       "P#TI#MIN01/41 P#CU#eur/41 P#CU#COMA/41 P#NU#CHIFF2PL#50/41 P#CU#eur#C/41"},
      {"12,5 EUR",
       {{0, "12"}, {1, "5"}, {2, "eur"}},
       "P#NU#CHIFF2PL#12/41 P#CU#eur/41 P#CU#COMA/41 P#NU#CHIFF2PL#50/41 P#CU#eur#C/41"},
      {"12,00 EUR", {{0, "12"}, {1, "00"}, {2, "eur"}}, "P#NU#CHIFF2PL#12/41 P#CU#eur/41"},
      {"2 Mio. EUR", {{0, "2"}, {4, "mio."}, {2, "eur"}}, "P#NU#CHIFF2PL#02/41 P#CU#mio./41 P#CU#de/41 P#CU#eur/41"},
      {"2000000 EUR", {{0, "2000000"}, {2, "eur"}}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#de/41 P#CU#eur/41"},
      {"-12 km", {{0, "12"}, {5, "km"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#12/41 P#CU#km/41"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(read(SAYS_NUMBER, 10, k.text, k.pieces), k.keys) << k.text;
  }
  // A currency makes the token an amount of money.
  b.reset();
  // Built by hand because read() returns only the keys, and this check needs the token itself: it
  // goes in as kind 10 and must come out as type 9.
  b.chunk("12 EUR");
  NLPE_WordIn* t = b.token(10, "12 EUR");
  b.piece(t, 0, "12");
  b.piece(t, 2, "eur");
  b.say(SAYS_NUMBER, t);
  EXPECT_EQ(t->type, 9);
}

TEST_F(GermanReaders, Fractions) {
  ASSERT_TRUE(b.open()) << b.why();
  // A fraction with a key of its own is said as that one word. 3/2 has none in this lexicon, so it
  // is built from the numerator as a plain number and the denominator's CHIFFFR key.
  EXPECT_EQ(read(SAYS_FRACTION, 10, "1/2", {{0, "1"}, {1, "2"}}), "P#FR#1/2/41");
  EXPECT_EQ(read(SAYS_FRACTION, 10, "3/2", {{0, "3"}, {1, "2"}}), "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#02/41");
}

TEST_F(GermanReaders, TimesOfDay) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Pieces> pieces;
    const char* keys;
  };
  // NOON and MIDNIGHT replace the whole reading only for a bare full hour: with "pm" or with
  // seconds, 12:00 is spelled out from HOUR12. No P#TI#MIN00 is in the lexicon here, so "12:00 pm"
  // goes straight from HM0 to MINUTES; a key the voice lacks is passed over.
  const Case cases[] = {
      {"12:00", {{0, "12"}, {2, "00"}}, "P#HR#NOON/41"},
      {"0:00", {{0, "0"}, {2, "00"}}, "P#HR#MIDNIGHT/41"},
      {"12:30", {{0, "12"}, {2, "30"}}, "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"12:00 pm", {{0, "12"}, {2, "00"}, {14, "pm"}}, "P#TI#HOUR12/41 P#HR#HM0/41 P#HR#MINUTES/41 P#HR#pm/41"},
      {"12:00:30",
       {{0, "12"}, {2, "00"}, {4, "30"}},
       "P#TI#HOUR12/41 P#HR#HMS0/41 P#HR#MS0/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41"},
      {"14-12", {{0, "14"}, {1, "12"}}, "P#TI#HOUR14/41 P#HR#HYPHEN/41 P#TI#HOUR12/41"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(read(SAYS_TIME, 8, k.text, k.pieces), k.keys) << k.text;
  }
}

// The grammar records a range's end as the first piece matched again: "12-14" must keep its end, and
// noon or midnight then stands for the first hour only.
TEST_F(GermanReaders, RangesReadTheirPiecesMatchedAgain) {
  // These keys are needed by this test only, and like the others they must be added before open().
  for (const char* key : {"P#TI#HOUR00", "P#NU#CHIFFORDI#25", "P#NU#CHIFFORDI#26", "P#DA#MONTH#10", "P#DA#MONTH#11"})
    b.word(key, 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    int slot;
    std::uint8_t kind;
    std::vector<Pieces> pieces, again;
    const char* keys;
  };
  // "again" holds the pieces of the second match, which use the same entry numbers as the first.
  // Where only one month is given, as in "3.-5.5.", it is said once, after both days; in
  // "25.10.-26.11." the 10 follows the 25 and the 11 follows the 26.
  const Case cases[] = {
      {"12-14", SAYS_TIME, 8, {{0, "12"}}, {{0, "14"}}, "P#TI#HOUR12/41 P#HR#HYPHEN/41 P#TI#HOUR14/41"},
      {"0:00-12:30",
       SAYS_TIME,
       8,
       {{0, "0"}, {2, "00"}},
       {{0, "12"}, {2, "30"}},
       "P#TI#HOUR00/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"3.-5. Mai",
       SAYS_DATE,
       7,
       {{0, "3"}, {6, "mai"}},
       {{0, "5"}},
       "P#NU#CHIFFORDI#03/41 P#DA#HYPHENDAY/41 P#NU#CHIFFORDI#05/41 P#DA#mai/41"},
      {"3.-5.5.",
       SAYS_DATE,
       7,
       {{0, "3"}, {4, "5"}},
       {{0, "5"}},
       "P#NU#CHIFFORDI#03/41 P#DA#HYPHENDAY/41 P#NU#CHIFFORDI#05/41 P#DA#2NDEXTRA/41 P#DA#MONTH#05/41"},
      // A day range across two months: each day with its own month.
      {"25.10.-26.11.",
       SAYS_DATE,
       7,
       {{0, "25"}, {4, "10"}},
       {{0, "26"}, {4, "11"}},
       "P#NU#CHIFFORDI#25/41 P#DA#2NDEXTRA/41 P#DA#MONTH#10/41 P#DA#HYPHENDAY/41 P#NU#CHIFFORDI#26/41 "
       "P#DA#2NDEXTRA/41 P#DA#MONTH#11/41"},
  };
  for (const Case& k : cases) {
    // The steps of read() are repeated here because that helper has no way to add a second match.
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(k.kind, k.text);
    for (const Pieces& p : k.pieces) b.piece(t, p.entry, p.text);
    // The hyphen splits the two ends, and its index tells the bench where the second match
    // belongs. In "3.-5.5." it is 2.
    const std::size_t end = std::string(k.text).find('-');
    for (const Pieces& p : k.again) b.secondPiece(t, p.entry, p.text, end);
    b.s->wordInCurrent = t;
    b.say(k.slot, t);
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

// Each end of a time range says its own minutes (and seconds): none is dropped, none handed to the
// other end; minutes both ends share, or a start on the full hour, stay one reading after the end.
TEST_F(GermanReaders, TimeRangesSayEachEndsOwnMinutes) {
  // P#TI#MIN00 is present this time, so a shared full hour such as "9.00-17.00" says HM0, MIN00
  // and MINUTES.
  for (const char* key : {"P#TI#HOUR09", "P#TI#HOUR10", "P#TI#HOUR17", "P#TI#MIN00", "P#TI#MIN15", "P#TI#MIN45"})
    b.word(key, 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* text;
    std::vector<Pieces> pieces, again;
    std::string keys;
  };
  // The first two cases begin with the same 10:15 and differ only after the hyphen, so the shared
  // part is kept once; this is why keys is a std::string here.
  const std::string tenFifteen = "P#TI#HOUR10/41 P#HR#HM/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41";
  // Compare "10:15-12:30" with "10:30-12:30": different minutes are said at both ends, equal ones
  // once, after the second hour. Seconds belong to their own end too, so "10:15:30-12:45" says 30
  // and SECONDS before the hyphen and only minutes after it.
  const Case cases[] = {
      {"10:15-12:30",
       {{0, "10"}, {2, "15"}},
       {{0, "12"}, {2, "30"}},
       tenFifteen + " P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10:15-12", {{0, "10"}, {2, "15"}}, {{0, "12"}}, tenFifteen + " P#TI#HOUR12/41"},
      // The only minutes, matched after the second hour, are the end's.
      {"10-12:30",
       {{0, "10"}, {2, "30"}},
       {{0, "12"}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"9.00-17.00",
       {{0, "9"}, {2, "00"}},
       {{0, "17"}, {2, "00"}},
       "P#TI#HOUR09/41 P#HR#HYPHEN/41 P#TI#HOUR17/41 P#HR#HM0/41 P#TI#MIN00/41 P#HR#MINUTES/41"},
      {"10:30-12:30",
       {{0, "10"}, {2, "30"}},
       {{0, "12"}, {2, "30"}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10:15:30-12:45",
       {{0, "10"}, {2, "15"}, {4, "30"}},
       {{0, "12"}, {2, "45"}},
       "P#TI#HOUR10/41 P#HR#HMS/41 P#TI#MIN15/41 P#HR#MS/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41 P#HR#HYPHEN/41 "
       "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN45/41 P#HR#MINUTES/41"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(8, k.text);
    for (const Pieces& p : k.pieces) b.piece(t, p.entry, p.text);
    // Texts can repeat within a range: in "10:30-12:30" the "30" stands on both sides of the
    // hyphen at index 5, so the position is needed to tell the ends apart.
    const std::size_t end = std::string(k.text).find('-');
    for (const Pieces& p : k.again) b.secondPiece(t, p.entry, p.text, end);
    b.say(SAYS_TIME, t);
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

TEST_F(GermanReaders, TelephoneNumbersInGroups) {
  ASSERT_TRUE(b.open()) << b.why();
  // A group starts with a "~" pause. An odd count puts three digits first and pairs after them, so
  // 1234567 becomes 123, 45, 67.
  EXPECT_EQ(read(SAYS_TELEPHONE, 6, "1234567", {{1, "1234567"}}),
            "~/44 P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#23/41 ~/44 P#NU#CHIFF2PL#45/41 ~/44 P#NU#CHIFF2PL#67/41");
  // The label and the plus sign are said as words of their own before the digits. The zero that
  // opens "07" is said separately, ahead of the 7.
  EXPECT_EQ(read(SAYS_TELEPHONE, 6, "Tel +0712", {{0, "tel"}, {1, "+0712"}}),
            "P#TEL#tel/41 ~/44 P#TEL#+/41 ~/44 0/54 P#NU#CHIFF2PL#07/41 ~/44 P#NU#CHIFF2PL#12/41");
}

TEST_F(GermanReaders, YearsAndDates) {
  ASSERT_TRUE(b.open()) << b.why();
  b.reset();
  // sayYear_ged is called directly here, without say(), so the chunk and a date token are set up
  // first for the new words to belong to.
  b.chunk("x");
  b.token(7, "x");
  // With 0x02 the reading ends in P#DA#S; the dates below that contain 1999 have the same two year
  // keys without it.
  EXPECT_EQ(sayYear_ged(b.s, b.ctx, "1999", 0x02), 0);
  EXPECT_EQ(b.keys(), "P#DA#YEAR#19/41 P#NU#CHIFF2P#99/41 P#DA#S/41");
  struct Case {
    const char* what;
    const char* text;
    std::vector<Pieces> pieces;
    const char* keys;
  };
  // The spoken order follows the recognised shape: "Mai 3" keeps the month name first, while "5/3
  // Mo" moves the weekday to the front. Years differ as well: 1999 is split into YEAR#19 and 99,
  // but 2005 is read as a number, two thousand and five.
  const Case cases[] = {
      {"numeric",
       "3.5.1999",
       {{0, "3"}, {4, "5"}, {8, "1999"}},
       "P#NU#CHIFFORDI#03/41 P#DA#MONTH#05/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#99/41"},
      {"shape A with a weekday",
       "Mo 3.5.",
       {{2, "mo"}, {0, "3"}, {4, "5"}},
       "P#DA#mo/41 P#NU#CHIFFORDI#03/41 P#DA#2NDEXTRA/41 P#DA#MONTH#05/41"},
      {"shape A with a month name",
       "3. Mai 1999",
       {{0, "3"}, {6, "mai"}, {8, "1999"}},
       "P#NU#CHIFFORDI#03/41 P#DA#mai/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#99/41"},
      {"a day range",
       "3.-5. Mai",
       {{0, "3"}, {1, "5"}, {6, "mai"}},
       "P#NU#CHIFFORDI#03/41 P#DA#HYPHENDAY/41 P#NU#CHIFFORDI#05/41 P#DA#mai/41"},
      {"shape D", "Mai 3", {{6, "mai"}, {0, "3"}}, "P#DA#mai/41 P#NU#CHIFFORDI#03/41"},
      {"a year range",
       "1999-2005",
       {{12, "1999"}, {14, "2005"}},
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#99/41 P#DA#HYPHENYEAR/41 P#NU#CHIFF2PL#02/41 P#NU#BILLION#THOUSAND/41 "
       "P#NU#CHIFF2PS#05/41"},
      {"shape B", "5/3 Mo", {{4, "5"}, {0, "3"}, {2, "mo"}}, "P#DA#mo/41 P#NU#CHIFFORDI#03/41"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(read(SAYS_DATE, 7, k.text, k.pieces), k.keys) << k.what;
  }
  // After "der" the day takes the article's ordinal.
  EXPECT_EQ(read(SAYS_DATE, 7, "3.5.", {{0, "3"}, {4, "5"}}, "der"), "P#NU#CHIFF#03/41 P#DA#MONTH#05/41");
}

}  // namespace KELVO_FILE_NS
