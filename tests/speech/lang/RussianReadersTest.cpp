// The Russian readers through their says slots: the lexicon keys they make, in order. Cyrillic keys and
// texts are Windows-1251 bytes; the keys are fixtures and a token's pieces are set on it by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_rur/nlpe_rur.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// These units keep their full stop, which is part of the lexicon key; endings such as "sing" and
// "two" come after it.
const std::string kThousandsUnit = "\xF2\xFB\xF1.";        // тыс.
const std::string kKopeck = "\xEA\xEE\xEF.";               // коп.
const std::string kMinute = "\xEC\xE8\xED.";               // мин.
const std::string kSecond = "\xF1\xE5\xEA.";               // сек.
const std::string kTenthsPlural = "\xF1\xFF\xF2\xFB\xF5";  // сятых

// Two digits with a leading zero, as the keys have them: 5 gives "05" and 21 gives "21". It holds
// for 0 to 99; at 100 the first character would be ':'.
std::string two(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// Fills the lexicon the readers look their keys up in, then opens the bench. The nature given to a
// word here is the number after the slash in the expected strings: P#NU#CHIFF2PL#12 is entered
// with 41 and comes back as "P#NU#CHIFF2PL#12/41". A test that needs more words adds them before
// calling this, because open() comes last.
bool openReaders(LangBench* b) {
  b->codePage = 1251;
  b->languageId = 0x3F56;
  // 00 is entered too; the time "0:00:01" reads its hour as P#TI#HOUR00. The hour and minute keys
  // have no "#" before their digits, unlike the number keys.
  for (int n = 0; n < 100; ++n) {
    for (const char* prefix : {"P#NU#CHIFF2PL#", "P#NU#CHIFF2PS#", "P#NU#CHIFF2P#", "P#NU#CHIFFORDI#", "P#TI#MIN"})
      b->word(prefix + two(n), 41, "m a");
    b->word("P#TI#HOUR" + two(n), 0, "m i");
  }
  // The hundreds take a single digit, without a leading zero.
  for (int h = 1; h < 10; ++h) b->word("P#NU#HUNDRED#" + std::to_string(h), 41, "s a");
  for (const char* key :
       {"P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLION#MILLION", "P#NU#MILLIONS",
        "P#NU#MILLIONP", "P#NU#BILLION#THOUSAND", "P#NU#THOUSANDS", "P#NU#THOUSANDP", "P#NU#THOUSANDS1", "P#NU#ZERO",
        "P#NU#COMA1", "P#NU#COMAS", "P#NU#COMAP", "P#CU#COMA", "P#CU#MINUS", "P#NU#BILLORDI#THOUSAND"})
    b->word(key, 41, "t a");
  // The list mixes joined strings and plain literals, so the literals are wrapped in std::string:
  // a braced list in a range-for needs one element type. The endings "sing" and "two" are the
  // forms after numbers such as 21 and 2, and the bare key is the one after 5 or 11.
  for (const std::string& key : {"P#CU#" + kThousandsUnit + "sing",
                                 "P#CU#" + kThousandsUnit,
                                 "P#CU#" + kKopeck + "two",
                                 "P#CU#" + kKopeck,
                                 "P#CU#" + kMinute + "sing",
                                 "P#CU#" + kMinute + "two",
                                 "P#CU#" + kMinute,
                                 "P#CU#" + kSecond + "two",
                                 "P#CU#" + kSecond,
                                 "P#CU#de" + kTenthsPlural,
                                 std::string("P#CU#rub"),
                                 std::string("P#CU#rub#C"),
                                 std::string("P#CU#rubtwo"),
                                 std::string("P#CU#mln"),
                                 std::string("P#CU#de"),
                                 std::string("P#HR#NOON"),
                                 std::string("P#HR#MIDNIGHT"),
                                 std::string("P#HR#HM1"),
                                 std::string("P#HR#HOURS"),
                                 std::string("P#HR#HOURP"),
                                 std::string("P#HR#HMS0"),
                                 std::string("P#HR#MINUTE1"),
                                 std::string("P#HR#MINUTES"),
                                 std::string("P#HR#MINUTEP"),
                                 std::string("P#HR#MS"),
                                 std::string("P#HR#MS0"),
                                 std::string("P#HR#SECOND"),
                                 std::string("P#HR#SECONDS"),
                                 std::string("P#HR#HYPHEN"),
                                 std::string("P#DA#HYPHENDAY"),
                                 std::string("P#HR#\xF0\xEE\xE2\xED\xEE"),
                                 std::string("P#TEL#+")})
    b->word(key, 0, "s i");
  return b->open();
}

// A recognised part of a token. What an entry number means depends on the slot under test: in the
// number cases 0 is the whole part, 1 the decimals, 3 the currency, 4 the unit and 5 a scale word,
// while the time and date tests have enums of their own.
struct Piece {
  int entry;
  std::string text;
  bool second = false;  // the end of a range: the entry's second piece
};

// Reads one token on a reset bench and returns its keys in order. Without pieces the reader has
// just the text to go by, which several time and date cases use on purpose.
std::string read(LangBench* b, int slot, const std::string& text, const std::vector<Piece>& pieces = {}) {
  b->reset();
  b->chunk(text);
  NLPE_WordIn* t = b->token(0, text);
  for (const Piece& p : pieces) {
    if (p.second) {
      // The offset points just past the hyphen, because the same text may stand on both sides. In
      // "1:00-2:00" the hyphen is at 4, so the end's "00" goes with offset 5 and not with the "00"
      // of the first time.
      b->secondPiece(t, p.entry, p.text, text.find('-') + 1);
    } else {
      b->piece(t, p.entry, p.text);
    }
  }
  // An expectation, not an assertion, so a failing token still returns its keys and the table goes
  // on to the next case.
  EXPECT_EQ(b->say(slot, t), 0) << text;
  return b->keys();
}

// The form of a scale word or unit follows the number before it, and the number's own form follows
// the gender of what it counts.
TEST(RussianNumbers, ScaleWordsGenderAndUnits) {
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // The billions show the three forms: 21 takes the singular key, 22 the S key and 12 the P key,
  // since 11 to 14 do not follow their last digit. Thousands are feminine, so "5 001" reads 5 from
  // the PS set and 1 from the PL set. One thousand has a number word of its own, THOUSANDS1. In
  // "5,7 RUB" the 7 is filled up to 70 hundredths, and in "5,00 RUB" the empty fraction is
  // dropped. The minus of "-2 RUB" comes from the text, as the piece holds just "2".
  const Case cases[] = {
      {"12 000 000 000", {}, "P#NU#CHIFF2PL#12/41 P#NU#BILLIONP/41"},
      {"22 000 000 000", {}, "P#NU#CHIFF2PL#22/41 P#NU#BILLIONS/41"},
      {"21 000 000 000", {}, "P#NU#CHIFF2PL#21/41 P#NU#BILLION#BILLION/41"},
      {"2 000 000", {}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONS/41"},
      {"1000", {}, "P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      {"5 001", {}, "P#NU#CHIFF2PS#05/41 P#NU#THOUSANDP/41 P#NU#CHIFF2PL#01/41"},
      {"21 " + kThousandsUnit,
       {{0, "21"}, {4, kThousandsUnit}},
       "P#NU#CHIFF2PS#21/41 P#CU#" + kThousandsUnit + "sing/0"},
      {"2 " + kKopeck, {{0, "2"}, {4, kKopeck}}, "P#NU#CHIFF2PS#02/41 P#CU#" + kKopeck + "two/0"},
      {"5 " + kKopeck, {{0, "5"}, {4, kKopeck}}, "P#NU#CHIFF2PS#05/41 P#CU#" + kKopeck + "/0"},
      {"11 " + kKopeck, {{0, "11"}, {4, kKopeck}}, "P#NU#CHIFF2PS#11/41 P#CU#" + kKopeck + "/0"},
      {"1,5",
       {{0, "1"}, {1, "5"}},
       "P#NU#CHIFF2PS#01/41 P#NU#COMA1/41 P#NU#CHIFF2PS#05/41 P#CU#de" + kTenthsPlural + "/0"},
      {"3,1415",
       {{0, "3"}, {1, "1415"}},
       "P#NU#CHIFF2PS#03/41 P#NU#COMAP/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#04/41 P#NU#CHIFF2PL#01/41 "
       "P#NU#CHIFF2PL#05/41"},
      {"5 RUB", {{0, "5"}, {3, "rub"}}, "P#NU#CHIFF2PL#05/41 P#CU#rub/0"},
      {"1 RUB", {{0, "1"}, {3, "rub"}}, "P#NU#CHIFF2PL#01/41 P#CU#rub/0"},
      {"5,00 RUB", {{0, "5"}, {1, "00"}, {3, "rub"}}, "P#NU#CHIFF2PS#05/41 P#CU#rub/0"},
      {"5,7 RUB",
       {{0, "5"}, {1, "7"}, {3, "rub"}},
       "P#NU#CHIFF2PS#05/41 P#CU#rub/0 P#CU#COMA/41 P#NU#CHIFF2PS#70/41 P#CU#rub#C/0"},
      {"5 000 000 RUB", {{0, "5 000 000"}, {3, "rub"}}, "P#NU#CHIFF2PL#05/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#rub/0"},
      {"1,5 mln RUB",
       {{0, "1"}, {1, "5"}, {3, "rub"}, {5, "mln"}},
       "P#NU#CHIFF2PS#01/41 P#NU#COMA1/41 P#NU#CHIFF2PS#05/41 P#CU#mln/0 P#CU#rub/0"},
      {"-2 RUB", {{0, "2"}, {3, "rub"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#02/41 P#CU#rubtwo/0"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // The third argument carries the pieces; where a case has none, the number is taken from the
  // text alone.
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_NUMBER, k.text, k.pieces), k.keys) << k.text;
}

TEST(RussianNumbers, Fractions) {
  LangBench b;
  // These two words go in before openReaders, which opens the bench as its last step.
  b.word("P#FR#3/4", 0, "m i");
  b.word("P#NU#CHIFFFR#03", 41, "m i");
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // A fraction with a key of its own is read as one word, without its numerator and denominator
  // being read apart.
  EXPECT_EQ(read(&b, SAYS_FRACTION, "3/4"), "P#FR#3/4/0");
  // The denominator is the ordinal here, while 2/3 below uses the CHIFFFR key entered for 03.
  EXPECT_EQ(read(&b, SAYS_FRACTION, "1/2"), "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#02/41");
  EXPECT_EQ(read(&b, SAYS_FRACTION, "2/3"), "P#NU#CHIFF2PL#02/41 P#NU#CHIFFFR#03/41");
}

TEST(RussianTimes, HoursMinutesAndSeconds) {
  // No pieces are given, so hours, minutes and seconds come from the text. Midnight and noon are
  // single keys, but "0:00:01" has seconds and is read out in full. "10:00" ends with the word for
  // "exactly", and "10:00:02" leaves the zero minutes out and goes straight on to the seconds. The
  // minute word agrees with its number: 21 takes "sing", 22 "two", 02 MINUTES and 11 MINUTEP.
  const std::pair<std::string, std::string> cases[] = {
      {"12:00", "P#HR#NOON/0"},
      {"0:00", "P#HR#MIDNIGHT/0"},
      {"10:00", "P#TI#HOUR10/0 P#HR#HOURP/0 P#HR#\xF0\xEE\xE2\xED\xEE/0"},
      {"1:11", "P#TI#HOUR01/0 P#HR#HM1/0 P#TI#MIN11/41 P#HR#MINUTEP/0"},
      {"3:21", "P#TI#HOUR03/0 P#HR#HOURS/0 P#TI#MIN21/41 P#CU#" + kMinute + "sing/0"},
      {"3:22", "P#TI#HOUR03/0 P#HR#HOURS/0 P#TI#MIN22/41 P#CU#" + kMinute + "two/0"},
      {"3:02", "P#TI#HOUR03/0 P#HR#HOURS/0 P#TI#MIN02/41 P#HR#MINUTES/0"},
      {"10:00:02", "P#TI#HOUR10/0 P#HR#HOURP/0 P#HR#MS/0 P#TI#MIN02/41 P#CU#" + kSecond + "two/0"},
      {"10:21:15",
       "P#TI#HOUR10/0 P#HR#HOURP/0 P#TI#MIN21/41 P#HR#MINUTE1/0 P#HR#MS0/0 P#NU#CHIFF2PL#15/41 "
       "P#HR#SECONDS/0"},
      {"0:00:01", "P#TI#HOUR00/0 P#HR#HMS0/0 P#HR#MS/0 P#TI#MIN01/41 P#HR#SECOND/0"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  for (const auto& [text, keys] : cases) EXPECT_EQ(read(&b, SAYS_TIME, text), keys) << text;
}

// Both halves of a range share the entry numbers, and the second flag tells the end from the
// start. A start on the whole hour drops its own hour word and minutes, so the words after the end
// hour serve for both.
TEST(RussianTimes, ARangeReadsItsEndHourAndItsEndMinutes) {
  // The order gives the entry numbers the time reader looks at, 0 for hours, 1 for minutes and 2
  // for seconds; they do not match the entries of the number cases.
  enum { kHour, kMinutes, kSeconds };
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // Compare the two ways of ending at 9:30. After "8:00" the reading stops at P#TI#MIN30, but
  // after "8:15", whose minutes are read with their own word, the end's 30 gets a minute word too.
  // Three texts, "8:21:15-9", "8:00-9:30" and "8:15-9:30", stand here both with and without
  // pieces, and the expected keys are the same each time, so both ways of finding the parts have
  // to agree.
  const Case cases[] = {
      // No noon for the start of a range; no hour word without minutes.
      {"12-14", {{kHour, "12"}, {kHour, "14", true}}, "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0"},
      // The hour word agrees with the end hour.
      {"1:00-2:00",
       {{kHour, "1"}, {kMinutes, "00"}, {kHour, "2", true}, {kMinutes, "00", true}},
       "P#TI#HOUR01/0 P#HR#HYPHEN/0 P#TI#HOUR02/0 P#HR#HOURS/0 P#HR#\xF0\xEE\xE2\xED\xEE/0"},
      // On a whole first hour the end's minutes are all there is.
      {"8:00-9:30",
       {{kHour, "8"}, {kMinutes, "00"}, {kHour, "9", true}, {kMinutes, "30", true}},
       "P#TI#HOUR08/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HOURP/0 P#TI#MIN30/41"},
      // The only minutes, matched after the second hour, are the end's.
      {"9-10:30",
       {{kHour, "9"}, {kHour, "10", true}, {kMinutes, "30"}},
       "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR10/0 P#HR#HOURP/0 P#TI#MIN30/41"},
      // First minutes of its own: each hour is followed by its own minutes, never the end's.
      {"8:15-9:30",
       {{kHour, "8"}, {kMinutes, "15"}, {kHour, "9", true}, {kMinutes, "30", true}},
       "P#TI#HOUR08/0 P#HR#HOURP/0 P#TI#MIN15/41 P#HR#MINUTEP/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HOURP/0 "
       "P#TI#MIN30/41 P#CU#" +
           kMinute + "/0"},
      // Each hour word and minute word agrees with its own number.
      {"1:05-2:21",
       {{kHour, "1"}, {kMinutes, "05"}, {kHour, "2", true}, {kMinutes, "21", true}},
       "P#TI#HOUR01/0 P#HR#HM1/0 P#TI#MIN05/41 P#CU#" + kMinute +
           "/0 P#HR#HYPHEN/0 P#TI#HOUR02/0 P#HR#HOURS/0 P#TI#MIN21/41 P#CU#" + kMinute + "sing/0"},
      // A whole end hour is "exactly"; an end without minutes is its hour alone.
      {"8:15-9:00",
       {{kHour, "8"}, {kMinutes, "15"}, {kHour, "9", true}, {kMinutes, "00", true}},
       "P#TI#HOUR08/0 P#HR#HOURP/0 P#TI#MIN15/41 P#HR#MINUTEP/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HOURP/0 "
       "P#HR#\xF0\xEE\xE2\xED\xEE/0"},
      {"12:30-14",
       {{kHour, "12"}, {kMinutes, "30"}, {kHour, "14", true}},
       "P#TI#HOUR12/0 P#HR#HOURP/0 P#TI#MIN30/41 P#CU#" + kMinute + "/0 P#HR#HYPHEN/0 P#TI#HOUR14/0"},
      // A first time with seconds says them before the hyphen; seconds after the end hour go with the end.
      {"8:21:15-9",
       {{kHour, "8"}, {kMinutes, "21"}, {kSeconds, "15"}, {kHour, "9", true}},
       "P#TI#HOUR08/0 P#HR#HOURP/0 P#TI#MIN21/41 P#HR#MINUTE1/0 P#HR#MS0/0 P#NU#CHIFF2PL#15/41 P#HR#SECONDS/0 "
       "P#HR#HYPHEN/0 P#TI#HOUR09/0"},
      {"8:21:15-9",
       {},
       "P#TI#HOUR08/0 P#HR#HOURP/0 P#TI#MIN21/41 P#HR#MINUTE1/0 P#HR#MS0/0 P#NU#CHIFF2PL#15/41 P#HR#SECONDS/0 "
       "P#HR#HYPHEN/0 P#TI#HOUR09/0"},
      {"8-9:21:15",
       {{kHour, "8"}, {kHour, "9", true}, {kMinutes, "21"}, {kSeconds, "15"}},
       "P#TI#HOUR08/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HOURP/0 P#TI#MIN21/41 P#HR#MINUTE1/0 P#HR#MS0/0 "
       "P#NU#CHIFF2PL#15/41 P#HR#SECONDS/0"},
      // Without recorded pieces the hyphen parts the range: not a third number read as seconds.
      {"8:00-9:30", {}, "P#TI#HOUR08/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HOURP/0 P#TI#MIN30/41"},
      {"8:15-9:30",
       {},
       "P#TI#HOUR08/0 P#HR#HOURP/0 P#TI#MIN15/41 P#HR#MINUTEP/0 P#HR#HYPHEN/0 P#TI#HOUR09/0 P#HR#HOURP/0 "
       "P#TI#MIN30/41 P#CU#" +
           kMinute + "/0"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
}

TEST(RussianTelephone, RunsReadDigitByDigitOrAsNumbers) {
  // Each run of digits begins with the key "~/54"; in "+7-495" the plus comes before the first of
  // them and the hyphen gives no key. A run of three digits reads as a number, 123 as 100 and 23,
  // and one of four digit by digit. Leading zeros change this by length: "0123" and "00123" lose
  // them and read like 123, "01203" and "001234" keep them and go digit by digit, and "0001234"
  // reads as the number 1234.
  const std::pair<std::string, std::string> cases[] = {
      {"123", "~/54 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41"},
      {"1234", "~/54 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 P#NU#CHIFF2PL#04/41"},
      {"0123", "~/54 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41"},
      {"01203", "~/54 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#ZERO/41 P#NU#CHIFF2PL#03/41"},
      {"00123", "~/54 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41"},
      {"001234",
       "~/54 P#NU#ZERO/41 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 "
       "P#NU#CHIFF2PL#04/41"},
      {"0001234", "~/54 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#34/41"},
      {"+7-495", "P#TEL#+/0 ~/54 P#NU#CHIFF2PL#07/41 ~/54 P#NU#HUNDRED#4/41 P#NU#CHIFF2PL#95/41"},
  };
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Telephone tokens are read from their text alone, without pieces.
  for (const auto& [text, keys] : cases) EXPECT_EQ(read(&b, SAYS_TELEPHONE, text), keys) << text;
}

}  // namespace KELVO_FILE_NS

namespace KELVO_FILE_NS {

// Entries of a date token's pieces.
enum { kDay, kWeekday, kMonth, kName, kYear, kPreposition, kYearWord, kYear1, kYear2 };

// These serve twice, as pieces of the token's text and as the tails of "P#DA#" keys, so text and
// key share the same bytes.
const std::string kIn = "\xE2";                  // в
const std::string kTowards = "\xEA";             // к
const std::string kFrom = "\xF1";                // с
const std::string kG = "\xE3.";                  // г.
const std::string kOfYear = "\xE3\xEE\xE4\xE0";  // года
const std::string kMay = "\xEC\xE0\xFF";         // мая

// Adds the date words and then calls openReaders, which supplies the number words that dates also
// use and opens the bench. The order matters, as words have to be in before the bench opens.
bool openDates(LangBench* b) {
  // Four sets for days and years: genitive, "all" and "abl" ordinals, and the plain day. The
  // ordinal without a case, CHIFFORDI, comes from openReaders.
  for (int n = 0; n < 100; ++n) {
    for (const char* prefix : {"P#NU#CHIFFORDIGEN#", "P#NU#CHIFFORDIALL#", "P#NU#CHIFFORDIABL#", "P#DA#DAY#"})
      b->word(prefix + two(n), 41, "m a");
  }
  for (int m = 1; m <= 12; ++m) b->word("P#DA#MONTH#" + two(m), 41, "m a");
  // The B form of a century stands for a round year and is entered for 20 alone. That is what
  // makes 2000 and 1900 take different paths in the default date test.
  for (const char* key : {"P#DA#YEAR#19", "P#DA#YEAR#20", "P#DA#YEARB#20"}) b->word(key, 41, "s a");
  // The year word has a key for each case in use: "all" and "abl" after the short form, "gen"
  // after the full word, and the short form alone when there is no preposition.
  for (const std::string& key :
       {std::string("P#DA#1STEXTRA"), std::string("P#DA#2NDEXTRA"), std::string("P#DA#3RDEXTRA"),
        std::string("P#DA#FOLLWORD"), std::string("P#DA#S"), std::string("P#DA#HYPHENYEAR"), "P#DA#" + kIn,
        "P#DA#" + kTowards, "P#DA#" + kFrom, "P#DA#" + kG + "all", "P#DA#" + kG + "abl", "P#DA#" + kOfYear + "gen",
        "P#DA#" + kG, "P#DA#" + kMay})
    b->word(key, 0, "s i");
  return openReaders(b);
}

// A two-digit year gets its century from its value: up to 49 it is read with 20, from 50 with 19.
// The cases sit on both sides of that border.
TEST(RussianDates, TheDefaultDateAndItsCentury) {
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  // Shared by the four readings below, which differ in the year alone. Day and month are both 05,
  // so the keys tell them apart: DAY for the first and MONTH for the second.
  const std::string head = "P#DA#1STEXTRA/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#MONTH#05/41 P#DA#3RDEXTRA/0 ";
  EXPECT_EQ(read(&b, SAYS_DATE, "5.05.49"), head + "P#DA#YEAR#20/41 P#NU#CHIFFORDIGEN#49/41 P#DA#FOLLWORD/0");
  EXPECT_EQ(read(&b, SAYS_DATE, "5.05.50"), head + "P#DA#YEAR#19/41 P#NU#CHIFFORDIGEN#50/41 P#DA#FOLLWORD/0");
  // P#DA#YEARB#20 covers the whole year, so no ordinal follows the century.
  EXPECT_EQ(read(&b, SAYS_DATE, "5.05.2000"), head + "P#DA#YEARB#20/41 P#DA#FOLLWORD/0");
  // A round year without its own key reads as a number, not as a century and the ordinal of "00".
  EXPECT_EQ(read(&b, SAYS_DATE, "5.05.1900"),
            head + "P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#9/41 P#DA#FOLLWORD/0");
}

TEST(RussianDates, PrepositionsChooseTheYearsCase) {
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // The same year 1999 takes four ordinal sets. With the short year word it is ALL after the first
  // preposition, ABL after the second and plain CHIFFORDI with none; the full word after the third
  // gives GEN. A preposition without a year word also falls back to GEN, and FOLLWORD then stands
  // in for the missing word. P#DA#S follows the year in the ALL and plain readings, but not in the
  // ABL and GEN ones.
  const Case cases[] = {
      {kIn + " 1999 " + kG,
       {{kPreposition, kIn}, {kYear, "1999"}, {kYearWord, kG}},
       "P#DA#" + kIn + "/0 P#DA#YEAR#19/41 P#NU#CHIFFORDIALL#99/41 P#DA#S/0 P#DA#" + kG + "all/0"},
      {kTowards + " 1999 " + kG,
       {{kPreposition, kTowards}, {kYear, "1999"}, {kYearWord, kG}},
       "P#DA#" + kTowards + "/0 P#DA#YEAR#19/41 P#NU#CHIFFORDIABL#99/41 P#DA#" + kG + "abl/0"},
      {kFrom + " 1999 " + kOfYear,
       {{kPreposition, kFrom}, {kYear, "1999"}, {kYearWord, kOfYear}},
       "P#DA#" + kFrom + "/0 P#DA#YEAR#19/41 P#NU#CHIFFORDIGEN#99/41 P#DA#" + kOfYear + "gen/0"},
      {kIn + " 1999",
       {{kPreposition, kIn}, {kYear, "1999"}},
       "P#DA#" + kIn + "/0 P#DA#YEAR#19/41 P#NU#CHIFFORDIGEN#99/41 P#DA#FOLLWORD/0"},
      {"1999 " + kG,
       {{kYear, "1999"}, {kYearWord, kG}},
       "P#DA#YEAR#19/41 P#NU#CHIFFORDI#99/41 P#DA#S/0 P#DA#" + kG + "/0"},
  };
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  // The text holds the year word as typed, while the expected key carries the case ending picked
  // by the reader.
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_DATE, k.text, k.pieces), k.keys) << k.text;
}

TEST(RussianDates, AMonthNameAfterTheDayIsReadAfterIt) {
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  // With a name instead of a month number, the reading has neither the opening 1STEXTRA of the
  // default date nor its 3RDEXTRA, and without a year it ends at the month.
  EXPECT_EQ(read(&b, SAYS_DATE, "5 " + kMay, {{kDay, "5"}, {kName, kMay}}),
            "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#" + kMay + "/0");
  // The year after a month name is read as in the default date, a century, a genitive ordinal and
  // FOLLWORD.
  EXPECT_EQ(
      read(&b, SAYS_DATE, "5 " + kMay + " 1999", {{kDay, "5"}, {kName, kMay}, {kYear, "1999"}}),
      "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#" + kMay + "/0 P#DA#YEAR#19/41 P#NU#CHIFFORDIGEN#99/41 P#DA#FOLLWORD/0");
  // After a preposition the day is a genitive ordinal.
  EXPECT_EQ(read(&b, SAYS_DATE, kFrom + " 5 " + kMay, {{kPreposition, kFrom}, {kDay, "5"}, {kName, kMay}}),
            "P#DA#" + kFrom + "/0 P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/0 P#DA#" + kMay + "/0");
}

TEST(RussianDates, ARangeOfYearsTakesTheCenturyOfItsFirst) {
  // kYear2 is entry 8, so the engine has to record at least nine entries for a token to hold this
  // range. With fewer, the test is skipped instead of setting a piece beyond them.
  if (NLPE_SUBMATCH_ENTRIES <= kYear2) GTEST_SKIP() << "the engine records too few pieces";
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  // The two years have entries of their own, so neither is marked as a second piece. "98" has no
  // century in the text and takes the 19 of 1995. FOLLWORD comes once, after the end year, and
  // P#DA#S after each of them.
  EXPECT_EQ(read(&b, SAYS_DATE, "1995-98", {{kYear1, "1995"}, {kYear2, "98"}}),
            "P#DA#YEAR#19/41 P#NU#CHIFFORDI#95/41 P#DA#S/0 P#DA#HYPHENYEAR/0 P#DA#YEAR#19/41 P#NU#CHIFFORDI#98/41 "
            "P#DA#S/0 P#DA#FOLLWORD/0");
  // A two-digit first year takes its century too, rather than reading as a bare number.
  EXPECT_EQ(read(&b, SAYS_DATE, "95-98", {{kYear1, "95"}, {kYear2, "98"}}),
            "P#DA#YEAR#19/41 P#NU#CHIFFORDI#95/41 P#DA#S/0 P#DA#HYPHENYEAR/0 P#DA#YEAR#19/41 P#NU#CHIFFORDI#98/41 "
            "P#DA#S/0 P#DA#FOLLWORD/0");
}

// The first day is a genitive ordinal after "from", while the end day keeps the plain day form.
// Both use the entry kDay, and the second flag marks the end.
TEST(RussianDates, ADayRangeReadsFromItsFirstDayToItsEnd) {
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  // "3-5.05" has no preposition in its text, yet the reading begins with one; where the text
  // brings its own, it is said once. A month given once follows the end day, and with two months
  // each stands after its own day. In the case with a year, 2010 is not marked as a second piece
  // and is read once, after the end month. When the month name comes first, the opening
  // preposition is left out and the first day is a plain day instead of a genitive.
  const Case cases[] = {
      // Not the default date: "from" the first day (genitive ordinal) to the end day, then the month.
      {"3-5.05",
       {{kDay, "3"}, {kDay, "5", true}, {kMonth, "05"}},
       "P#DA#" + kFrom + "/0 P#NU#CHIFFORDIGEN#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#MONTH#05/41"},
      // A preposition of its own replaces "from".
      {kFrom + " 3-5 " + kMay,
       {{kPreposition, kFrom}, {kDay, "3"}, {kDay, "5", true}, {kName, kMay}},
       "P#DA#" + kFrom + "/0 P#NU#CHIFFORDIGEN#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#" + kMay +
           "/0"},
      // Each day with its own month, in the single date's month form.
      {"1/3-5/4",
       {{kDay, "1"}, {kMonth, "3"}, {kDay, "5", true}, {kMonth, "4", true}},
       "P#DA#" + kFrom +
           "/0 P#NU#CHIFFORDIGEN#01/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#05/41 "
           "P#DA#2NDEXTRA/0 P#DA#MONTH#04/41"},
      {kFrom + " 1.03-5.04.2010",
       {{kPreposition, kFrom}, {kDay, "1"}, {kMonth, "03"}, {kDay, "5", true}, {kMonth, "04", true}, {kYear, "2010"}},
       "P#DA#" + kFrom +
           "/0 P#NU#CHIFFORDIGEN#01/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#05/41 "
           "P#DA#2NDEXTRA/0 P#DA#MONTH#04/41 P#DA#YEAR#20/41 P#NU#CHIFFORDIGEN#10/41 P#DA#FOLLWORD/0"},
      // A name before the day: the end day follows the name.
      {kMay + " 3-5",
       {{kName, kMay}, {kDay, "3"}, {kDay, "5", true}},
       "P#DA#DAY#03/41 P#DA#" + kMay + "/0 P#DA#HYPHENDAY/0 P#DA#DAY#05/41"},
  };
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  // On failure the token's text is printed as Windows-1251 bytes, so Cyrillic letters may look
  // garbled on a UTF-8 terminal.
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_DATE, k.text, k.pieces), k.keys) << k.text;
}

}  // namespace KELVO_FILE_NS
