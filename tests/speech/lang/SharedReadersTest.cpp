// The readers the language modules share, over a voice that holds only some keys: which keys they ask
// for, in order, which words they make, and when they leave the rest to the module.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lang/common/ClockReader.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/NumberTokens.h"
#include "lang/common/Piece.h"
#include "lang/common/ReversedNumber.h"
#include "lang/common/YearReader.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"

using namespace speech;

namespace KELVO_FILE_NS {

// A voice of the given keys: every key asked is noted as "key/nature", with "!" when the voice lacks it.
struct FakeVoice {
  // Lookups go against this set, while asked grows on hits and misses alike. A test can therefore
  // tell a key that was tried and refused, such as "P#DA#YEAR#19/41!", from a key the reader never
  // tried.
  std::set<std::string> keys;
  std::vector<std::string> asked;
  // The returned closure holds a pointer to this voice, so the voice must outlive the call it is
  // passed to. It answers 1 for a held key and 0 for a missing one, and the readers under test
  // branch on that: a 0 sends them to their next key or back to the module.
  lang::KeySayer sayer() {
    return [this](const std::string& key, std::uint8_t nature) {
      const bool has = keys.count(key) > 0;
      asked.push_back(key + "/" + std::to_string(nature) + (has ? "" : "!"));
      return has ? 1 : 0;
    };
  }
  // Joined by single spaces with none in front, so an empty log means no key was tried at all. The
  // cases that expect "" rely on that.
  std::string log() const {
    std::string out;
    for (const std::string& a : asked) out += (out.empty() ? "" : " ") + a;
    return out;
  }
};

// Non-digits are dropped and the last four digits are kept: "c. 1984" gives "1984" and "12345"
// gives "2345". yearDigits does not pad, so "'87" stays two digits long, while yearFour fills with
// zeros in front, turning "7" into "0007".
TEST(YearReader, DigitsOfAYear) {
  EXPECT_EQ(lang::yearDigits("c. 1984"), "1984");
  EXPECT_EQ(lang::yearDigits("12345"), "2345");
  EXPECT_EQ(lang::yearDigits("'87"), "87");
  EXPECT_EQ(lang::yearDigits("-"), "");
  EXPECT_EQ(lang::yearFour("987"), "0987");
  EXPECT_EQ(lang::yearFour("7"), "0007");
  EXPECT_EQ(lang::yearFour("12345"), "2345");
}

TEST(YearReader, CenturyWordThenTheRestOrNothing) {
  lang::YearRules plain;
  // Both variants start as copies, so roundOnly also carries the round key and its nature 0. The
  // cases keep references to these three locals, which must therefore stay in scope as long as the
  // list is used.
  lang::YearRules round = plain;
  round.roundKey = "P#DA#YEARB#";
  round.roundNature = 0;
  lang::YearRules roundOnly = round;
  roundOnly.roundOnlyByItsKey = true;
  roundOnly.centuryZero = true;
  struct Case {
    const char* what;
    const lang::YearRules& rules;
    std::string four;
    std::set<std::string> keys;
    bool said;
    std::string asked;
    int last;
  };
  // The year is split in two: "1984" asks "19" under the century key with nature 41, then "84"
  // under the two-digit key with nature 13. The century word decides the result. Once it is said
  // the function returns true, even if the second half is missing, so the module must not read the
  // year again.
  const std::vector<Case> cases = {
      {"century and rest",
       plain,
       "1984",
       {"P#DA#YEAR#19", "P#NU#CHIFF2P#84"},
       true,
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#84/13",
       1},
      {"the rest missing still counts as said",
       plain,
       "1984",
       {"P#DA#YEAR#19"},
       true,
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#84/13!",
       0},
      {"no century word: left to the module", plain, "1984", {}, false, "P#DA#YEAR#19/41!", 0},
      {"century 00 asks nothing", plain, "0087", {"P#DA#YEAR#00"}, false, "", 0},
      {"three digits padded",
       plain,
       "0987",
       {"P#DA#YEAR#09", "P#NU#CHIFF2P#87"},
       true,
       "P#DA#YEAR#09/41 P#NU#CHIFF2P#87/13",
       1},
      {"not four digits", plain, "198", {"P#DA#YEAR#19"}, false, "", 0},
      {"a round year by its own word", round, "1900", {"P#DA#YEARB#19", "P#DA#YEAR#19"}, true, "P#DA#YEARB#19/0", 1},
      {"a round year falls back to the century word",
       round,
       "1900",
       {"P#DA#YEAR#19", "P#NU#CHIFF2P#00"},
       true,
       "P#DA#YEARB#19/0! P#DA#YEAR#19/41 P#NU#CHIFF2P#00/13",
       1},
      {"a round year only by its own word", roundOnly, "1900", {"P#DA#YEAR#19"}, false, "P#DA#YEARB#19/0!", 0},
      {"century 00 asked when the language has it",
       roundOnly,
       "0087",
       {"P#DA#YEAR#00", "P#NU#CHIFF2P#87"},
       true,
       "P#DA#YEAR#00/41 P#NU#CHIFF2P#87/13",
       1},
  };
  for (const Case& k : cases) {
    FakeVoice v{k.keys, {}};
    // No case expects -7, so the check on last also proves that the function writes it. With "198"
    // or a century of 00 no key is asked, yet last must come back as 0.
    int last = -7;
    EXPECT_EQ(lang::sayYearByCentury(k.four, k.rules, v.sayer(), &last), k.said) << k.what;
    EXPECT_EQ(v.log(), k.asked) << k.what;
    EXPECT_EQ(last, k.last) << k.what;
  }
}

TEST(YearReader, ShortOrUnknownYearsFallBackToTheNumberReader) {
  struct Case {
    std::string digits;
    std::set<std::string> keys;
    std::string asked, number;  // number: what the module's own reader was given ("" none)
  };
  // The number reader gets the year only when the century word is missing or the year has two
  // digits. "984" is padded first, so the failed century lookup is for "09" and the fallback
  // receives "0984", not the digits as written. "87" goes straight to it, although the voice holds
  // a word for century 00.
  const std::vector<Case> cases = {
      {"1984", {"P#DA#YEAR#19", "P#NU#CHIFF2PL#84"}, "P#DA#YEAR#19/41 P#NU#CHIFF2PL#84/13", ""},
      // Three digits take a zero in front, for the century word and for the fallback alike.
      {"984", {"P#DA#YEAR#09", "P#NU#CHIFF2PL#84"}, "P#DA#YEAR#09/41 P#NU#CHIFF2PL#84/13", ""},
      {"984", {}, "P#DA#YEAR#09/41!", "0984"},
      // Two digits are a number, never a century.
      {"87", {"P#DA#YEAR#00"}, "", "87"},
      {"1900", {}, "P#DA#YEAR#19/41!", "1900"},
  };
  for (const Case& k : cases) {
    FakeVoice voice{k.keys, {}};
    // Declared inside the loop so that a value from an earlier case cannot linger. An empty string
    // afterwards means the fallback was not called.
    std::string number;
    lang::sayYearOrNumber(k.digits, {41, "P#NU#CHIFF2PL#", 13}, voice.sayer(),
                          [&](const std::string& d) { number = d; });
    EXPECT_EQ(voice.log(), k.asked) << k.digits;
    EXPECT_EQ(number, k.number) << k.digits;
  }
}

TEST(YearReader, EraMarkOfTheFirstFlag) {
  struct Case {
    int flags;
    std::string asked;
    int result;
  };
  // The lowest mark among 2, 8 and 16 wins, so 2 | 8 asks the same single key as 2 alone. Flags 1
  // and 4 name no mark. The -3 passed in comes back when there is nothing to ask, which keeps it
  // apart from 0, the answer when the mark exists but the voice lacks its word.
  for (const Case& k : {Case{0, "", -3}, Case{2, "P#DA#S/41", 1}, Case{2 | 8, "P#DA#S/41", 1}, Case{8, "P#DA#S2/41", 1},
                        Case{16, "P#DA#S3/41!", 0}, Case{1 | 4, "", -3}}) {
    FakeVoice v{{"P#DA#S", "P#DA#S2"}, {}};
    EXPECT_EQ(lang::sayEraMark(k.flags, v.sayer(), 41, -3), k.result) << k.flags;
    EXPECT_EQ(v.log(), k.asked) << k.flags;
  }
}

TEST(MoneyReader, TheDecimalSignByCentsAndSeparator) {
  const lang::DecimalSignRules plain;
  // Under these rules a point is asked with nature 39 instead of the default 41, and the decimal
  // word is said even when the separator is 0.
  const lang::DecimalSignRules always{39, 39, true};
  struct Case {
    const char* what;
    const lang::DecimalSignRules& rules;
    bool cents, hasInteger;
    char separator;
    std::string decimals;
    std::set<std::string> keys;
    std::string asked, decimalsAfter;
  };
  // Cents are brought to two digits, so "5" becomes "50" while "05" stays. With no integer before
  // them they get no sign, even though the voice holds one. Outside cents, a point or comma tries
  // its own key first and P#DECIMAL next, and any other separator goes directly to P#DECIMAL.
  const std::vector<Case> cases = {
      {"cents after an integer", plain, true, true, ',', "5", {"P#CU#COMA"}, "P#CU#COMA/39", "50"},
      {"cents alone", plain, true, false, ',', "05", {"P#CU#COMA"}, "", "05"},
      {"a point", plain, false, true, '.', "5", {"P#NU#POINT"}, "P#NU#POINT/41", "5"},
      {"a point the voice lacks", plain, false, true, '.', "5", {"P#DECIMAL"}, "P#NU#POINT/41! P#DECIMAL/39", "5"},
      {"a comma", plain, false, true, ',', "25", {"P#NU#COMA"}, "P#NU#COMA/39", "25"},
      {"a comma the voice lacks", plain, false, true, ',', "25", {}, "P#NU#COMA/39! P#DECIMAL/39!", "25"},
      {"another separator", plain, false, true, '\'', "25", {"P#DECIMAL"}, "P#DECIMAL/39", "25"},
      {"no separator", plain, false, true, 0, "25", {"P#DECIMAL"}, "", "25"},
      {"no separator, said anyway", always, false, true, 0, "25", {"P#DECIMAL"}, "P#DECIMAL/39", "25"},
      {"a point of another nature", always, false, true, '.', "25", {"P#NU#POINT"}, "P#NU#POINT/39", "25"},
  };
  for (const Case& k : cases) {
    FakeVoice v{k.keys, {}};
    // sayDecimalSign may rewrite the decimals in place, so it works on a copy and the case stays
    // constant.
    std::string decimals = k.decimals;
    lang::sayDecimalSign(k.cents, k.hasInteger, k.separator, decimals, k.rules, v.sayer());
    EXPECT_EQ(v.log(), k.asked) << k.what;
    EXPECT_EQ(decimals, k.decimalsAfter) << k.what;
  }
}

TEST(MoneyReader, TheWordsAfterAnAmountsInteger) {
  struct Case {
    const char* what;
    std::string integer;
    bool cents;
    std::string scale;
    std::set<std::string> keys;
    std::string asked;
  };
  // An integer of exactly "1" tries the singular key before the plain one. A whole number of
  // millions puts P#CU#de before the unit, so 3000000 gets it and 1000001 does not. Cents suppress
  // that word, and they suppress the scale word too. A scale word without cents brings P#CU#de
  // with it and rules out the singular, even for "1".
  const std::vector<Case> cases = {
      {"one unit", "1", false, "", {"P#CU#kr", "P#CU#krsing"}, "P#CU#krsing/0"},
      {"one unit without its singular", "1", false, "", {"P#CU#kr"}, "P#CU#krsing/0! P#CU#kr/0"},
      {"several", "12", true, "", {"P#CU#kr"}, "P#CU#kr/0"},
      {"a round million", "3000000", false, "", {"P#CU#de", "P#CU#kr"}, "P#CU#de/0 P#CU#kr/0"},
      {"a round billion", "2000000000", false, "", {"P#CU#de", "P#CU#kr"}, "P#CU#de/0 P#CU#kr/0"},
      {"a million and cents", "1000000", true, "", {"P#CU#de", "P#CU#kr"}, "P#CU#kr/0"},
      {"not round", "1000001", false, "", {"P#CU#kr"}, "P#CU#kr/0"},
      {"a scale word, never singular",
       "1",
       false,
       "P#CU#mn",
       {"P#CU#mn", "P#CU#de", "P#CU#krsing", "P#CU#kr"},
       "P#CU#mn/0 P#CU#de/0 P#CU#kr/0"},
      {"a scale word with cents", "1", true, "P#CU#mn", {"P#CU#mn", "P#CU#kr"}, "P#CU#kr/0"},
  };
  for (const Case& k : cases) {
    FakeVoice v{k.keys, {}};
    lang::sayMoneyInteger(k.integer, k.cents, "P#CU#kr", k.scale, v.sayer());
    EXPECT_EQ(v.log(), k.asked) << k.what;
  }
}

// Position 0 is the units digit. With the zeros gone "12345" remains, so value(4, 3) combines '1'
// and '2' into 12, and two(1) reads positions 2 and 1 as "34". Positions past the top read as '0',
// which is how two(4) gives "01". Zeros alone count as empty, just like no text.
TEST(ReversedNumber, WalksTheDigitsUnitsFirstAfterTheLeadingZeros) {
  const lang::ReversedNumber n("0012345");
  EXPECT_FALSE(n.empty());
  EXPECT_EQ(n.at(0), '5');
  EXPECT_EQ(n.at(4), '1');
  EXPECT_EQ(n.at(5), '0');  // past the top
  EXPECT_EQ(n.value(4, 3), 12);
  EXPECT_EQ(n.two(1), "34");
  EXPECT_EQ(n.two(4), "01");
  EXPECT_TRUE(lang::ReversedNumber("000").empty());
  EXPECT_TRUE(lang::ReversedNumber("").empty());
  // Only the first twelve digits after the zeros are walked.
  const lang::ReversedNumber longer("0001234567890123");
  // Thirteen digits follow the zeros, "1234567890123". The last one is dropped, so the units
  // position holds '2' and position 11 holds the leading '1'.
  EXPECT_EQ(longer.at(0), '2');
  EXPECT_EQ(longer.at(11), '1');
}

TEST(NumberSteps, TheDecimalSeparatorIsTheNearestBeforeTheDecimals) {
  struct Case {
    const char* text;
    std::int32_t decimalsAt;  // in the chunk; the token starts at 10
    char separator, inText;
  };
  // Positions are relative to the chunk: in "1.234,5" the decimals sit at offset 6 of the text,
  // hence 16. The search goes backwards and passes over other characters, so "1.234 5" still finds
  // the point. In the last case 20 - 10 = 10 lies beyond a text of three characters.
  for (const Case& k : {Case{"1.234,5", 16, ',', ','}, Case{"1,234.5", 16, '.', '.'}, Case{"3,5", 12, ',', ','},
                        Case{"1.234 5", 16, '.', '.'}, Case{"12 5", 13, 0, 0},
                        // Decimals past the token's own text: only the search that may run past it finds one.
                        Case{"1,2", 20, ',', 0}}) {
    std::string text = k.text;
    NLPE_WordIn token{};
    token.text = text.data();
    token.first = 10;
    lang::Piece decimals;
    decimals.present = true;
    decimals.start = k.decimalsAt;
    EXPECT_EQ(lang::decimalSeparator(&token, decimals), k.separator) << k.text;
    EXPECT_EQ(lang::decimalSeparatorInText(&token, decimals), k.inText) << k.text;
  }
  NLPE_WordIn token{};
  EXPECT_EQ(lang::decimalSeparator(&token, lang::Piece{}), 0);
}

TEST(NumberSteps, AFractionWithoutRecordedPiecesIsCutAtItsSlash) {
  NLPE_Context context{};
  struct Case {
    const char* text;
    bool denominator;
    std::string top, bottom;
  };
  // The whole text becomes the numerator when there is no slash. For "/8" the numerator is present
  // but empty, so a caller has to look at the text as well as the present flag.
  for (const Case& k : {Case{"3/4", true, "3", "4"}, Case{"12/100", true, "12", "100"}, Case{"34", false, "34", ""},
                        Case{"/8", true, "", "8"}}) {
    std::string text = k.text;
    NLPE_WordIn token{};
    token.text = text.data();
    const lang::FractionPieces f = lang::fractionPieces(&context, &token, 0, 1, lang::Unmatched::WholeText);
    EXPECT_TRUE(f.numerator.present) << k.text;
    EXPECT_EQ(f.numerator.text, k.top) << k.text;
    EXPECT_EQ(f.denominator.present, k.denominator) << k.text;
    EXPECT_EQ(f.denominator.text, k.bottom) << k.text;
  }
}

TEST(Piece, ATokenWithoutRecordedPiecesGivesItsDigitRunsToTheFirstSlots) {
  NLPE_Context context{};
  std::string text = "10.15-12:30";
  NLPE_WordIn token{};
  token.text = text.data();
  token.first = 4;
  // Hours, minutes and seconds take the runs; the entries after them stay absent.
  const auto [hours, minutes, seconds, lead] = lang::piecesOrRuns(&context, &token, {0, 1, 3, 4}, 3);
  EXPECT_EQ(hours.text, "10");
  EXPECT_EQ(hours.start, 4);
  EXPECT_EQ(minutes.text, "15");
  // Offsets are positions in the chunk, not in the token: "15" begins 3 characters into a token
  // that starts at 4, giving 7, and the end of 9 is exclusive. The fourth run, "30", is given to
  // no slot because the last argument allows three.
  EXPECT_EQ(minutes.start, 7);
  EXPECT_EQ(minutes.end, 9);
  EXPECT_EQ(seconds.text, "12");
  EXPECT_FALSE(lead.present);
  // Fewer runs than slots leave the rest absent; no run slots leave all absent.
  std::string short_ = "7";
  token.text = short_.data();
  const auto [only, none] = lang::piecesOrRuns(&context, &token, {0, 1}, 2);
  EXPECT_EQ(only.text, "7");
  EXPECT_FALSE(none.present);
  EXPECT_FALSE(lang::piecesOrRuns(&context, &token, {0}, 0)[0].present);
}

TEST(NumberTokens, TheChunksDecimalSeparatorIsTheNearestWithinTheToken) {
  struct Case {
    const char* chunk;  // the token starts at 1
    std::int32_t decimalsAt;
    char separator;
  };
  for (const Case& k : {Case{" 1.234,5", 7, ','}, Case{" 1,234.5", 7, '.'}, Case{" 12 5", 4, 0},
                        // A separator before the token is not its own.
                        Case{",12 5", 4, 0}}) {
    std::string chunk = k.chunk;
    // The chunk's text is read through the second layer, so the first may stay null. Both this
    // array and the string must live until the call returns.
    std::uint8_t* layers[2] = {nullptr, reinterpret_cast<std::uint8_t*>(chunk.data())};
    NLPE_Context context{};
    context.layers = layers;
    NLPE_WordIn token{};
    token.first = 1;
    lang::Piece decimals;
    decimals.present = true;
    decimals.start = k.decimalsAt;
    EXPECT_EQ(lang::chunkDecimalSeparator(&context, &token, decimals), k.separator) << k.chunk;
  }
  // A zeroed context has no layers to read, so an absent piece must give 0 without reaching for
  // them.
  NLPE_Context bare{};
  NLPE_WordIn token{};
  EXPECT_EQ(lang::chunkDecimalSeparator(&bare, &token, lang::Piece{}), 0);
}

// Both marks together form one joined key rather than two keys in turn, and no mark gives an empty
// string.
TEST(ClockReader, TheDayMarkKeyNamesTheMarksWritten) {
  EXPECT_EQ(lang::dayMarkKey(false, false), "");
  EXPECT_EQ(lang::dayMarkKey(true, false), "P#HR#am");
  EXPECT_EQ(lang::dayMarkKey(false, true), "P#HR#pm");
  EXPECT_EQ(lang::dayMarkKey(true, true), "P#HR#ampm");
}

}  // namespace KELVO_FILE_NS
