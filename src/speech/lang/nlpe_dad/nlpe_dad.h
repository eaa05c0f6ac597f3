#pragma once
// The Danish language module: numbers, money, fractions, telephone numbers, years, dates and times read
// through "P#" dictionary keys; a word-class rewrite from the voice's "STW" rules; a stress post-pass with
// the "STI" rules; its own tones.
//
// The Dutch, Flemish and English modules read numbers by the same scheme and call the shared pieces
// declared below (item pieces, key words, digit readers, the money wording).
#include <cstdint>
#include <string>

#include "core/front/BB_dbLs.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Phoneme;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

int dad_says_init(NLPE_Context* context);
int dad_init(NLPE_Context* context);
int dad_free(NLPE_Context* context);

// ---- Hooks and their workers ----
int gra_pre_dad(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int gra_post_dad(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int phn2_pre_dad(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int ton_pre_dad(NLPE_Context* context, DLSTTS* dlstts, std::intptr_t extra);
int postword_danish(NLPE_Context* context, DLSTTS* dlstts);
int PostPhonetize_DAD(NLPE_Context* context, DLSTTS* dlstts);
int Tone_DAD(NLPE_Context* context, DLSTTS* dlstts);
int FunctionWordDAD(const NLPE_Word* word);
int FunctionWordDAD2(const NLPE_Word* word);

// ---- Says routines ----
int sayNumber_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTel_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayDate_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayTime_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
int sayFraction_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);

// Integer reading modes.
inline constexpr int NUM_CARDINAL = 0;
inline constexpr int NUM_ORDINAL = 1;
inline constexpr int NUM_ORDINAL_SCALE = 2;
inline constexpr int NUM_DENOMINATOR = 5;

// The digits (at most their first 12 count) read as words; next is the character after the number (0 for
// none). The words made, 0 for a string of zeros.
int sayNumtoPho_dad(DLSTTS* dlstts, NLPE_Context* context, const char* digitText, char next, int mode);
// A year (its last four digits) and the suffix word of the flags (2, 8, 16).
int sayYear_dad(DLSTTS* dlstts, NLPE_Context* context, const char* text, int flags);
// Refuses (0) runs of 3 digits or fewer; else the run in groups after pauses, 1.
int sayTeleph_dad(DLSTTS* dlstts, NLPE_Context* context, const char* run);
// The telephone reader with the Danish pieces, pause and "P#TEL#" words and the given run reader (0
// refuses a run, which is then a number); with extensionByDigits an extension without digits is none.
int sayTelWith_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn,
                   int (*group)(DLSTTS*, NLPE_Context*, const char*), bool extensionByDigits);

// ---- Pieces the other number readers share ----

// The text of the item's piece at an entry of its pattern; empty when it did not match. A token without
// recorded pieces offers its whole text as the entry `whole` (-1: as none).
std::string sayPiece_dad(NLPE_Context* context, const NLPE_WordIn* wordIn, int entry, int whole);
// The entry's second piece (where its sub-match matched again after the first); empty without one.
std::string saySecondPiece_dad(NLPE_Context* context, const NLPE_WordIn* wordIn, int entry);
// Lower-cased by the voice's character table.
std::string sayLower_dad(const NLPE_Context* context, const std::string& text);
// Only the digits of the text.
std::string sayDigits_dad(const NLPE_Context* context, const std::string& text);
// One word from a key: 1 made, 0 no entry, -1 no memory.
int sayKey_dad(DLSTTS* dlstts, NLPE_Context* context, const std::string& key, std::uint8_t nature = 41);
// The first key, or the second when the first has no entry.
int sayKeyOr_dad(DLSTTS* dlstts, NLPE_Context* context, const std::string& key, const std::string& fallback,
                 std::uint8_t nature = 41);
// A pause word.
int sayPause_dad(DLSTTS* dlstts, NLPE_Context* context);
// Every digit alone: "P#NU#ZERO" or "P#NU#CHIFF2PL#0d".
int sayDigitByDigit_dad(DLSTTS* dlstts, NLPE_Context* context, const std::string& digits);
// The value of a short digit string (its digits only, capped).
int sayValue_dad(const std::string& digitText);
// The character after the item: the first of the next token's text, 0 without one.
char sayNextChar_dad(const NLPE_WordIn* wordIn);
// A currency key's wording: lower-cased unless it is one of the kept forms (blank-separated, e.g. "DM L S W").
std::string sayCurrency_dad(const NLPE_Context* context, const std::string& currency, const char* kept);
// The key with "sing" tried first when asked, the plain key on failure.
int saySingular_dad(DLSTTS* dlstts, NLPE_Context* context, const std::string& key, bool singular);

struct NumberItem;
// The currency words after an amount's integer (a unit word or "de" of a round amount, then the currency).
int MoneyInteger_dad(DLSTTS* dlstts, NLPE_Context* context, const NumberItem& item);
// The decimals after the separator or the sub-unit's comma (digits only; a sub-unit keeps its zeros).
int DecimalPart_dad(DLSTTS* dlstts, NLPE_Context* context, const NumberItem& item, const std::string& decimals,
                    bool subUnit);

// How a number item's reader differs between the languages that share it.
using IntegerReader = int (*)(DLSTTS*, NLPE_Context*, const char* digitText, char next, int mode);
using MoneyIntegerReader = int (*)(DLSTTS*, NLPE_Context*, const NumberItem&);
using DecimalPartReader = int (*)(DLSTTS*, NLPE_Context*, const NumberItem&, const std::string&, bool);
struct NumberRules {
  IntegerReader integer = nullptr;
  MoneyIntegerReader moneyInteger = MoneyInteger_dad;
  DecimalPartReader decimalPart = DecimalPart_dad;
  bool articleAtOnce = true;         // "art." is said at once like "#"
  bool spellZeroLed = true;          // a zero-led integer of over 4 characters is spelled
  bool abbreviationCardinal = true;  // before a type-12 token: no ordinal, no next character
  bool unitSingular = true;          // "mia."/"mio." of exactly 1 take "sing"
  std::size_t decimalAsNumber = 2;   // decimals up to this length are read as a number
  bool zeroAmountSilent = false;     // an amount's integer "0" says no number word
  bool digitsAsPairs = false;        // decimals read one by one say a zero as "P#NU#CHIFF2PL#00" too
  std::uint8_t subUnitNature = 41;   // nature of "P#CU#COMA" before an amount's sub-unit
  bool unitWithoutCurrency = false;  // decimals with a unit word but no currency end with the unit word
};
// The pieces of a number item: ordinal marker, currency before and after, integer, unit word, decimals.
struct NumberItem {
  NumberRules rules;
  std::string currency, currencyAfter, integer, unit, decimal;
  bool ordinal = false;
  char separator = 0;
  char next = 0;
  bool nextIsAbbreviation = false;  // the following token has type 12
};
// A currency-before part that is said at once and then counts as no currency ("#", "N.", and "art." when
// asked).
bool sayAtOnce_dad(const std::string& currency, bool article);
int sayNum_dad(DLSTTS* dlstts, NLPE_Context* context, NumberItem item);
// Gathers the item's pieces and hands them to the module's own whole-number reader.
using NumberSayer = int (*)(DLSTTS*, NLPE_Context*, NumberItem);
int sayNumberItem_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, const NumberRules& rules,
                      NumberSayer number = sayNum_dad);

// The parts of a date item (by their entries in the date pattern) and their places in the chunk (-1 absent).
struct DateParts {
  std::string day, secondDay, month, secondMonth, year, rangeFirst, rangeSecond, suffix;
  std::string names[27];  // name parts 2, 6, 18, 20, 22, 24, 26, lower-cased
  int yearEntry = 8;
  std::int32_t dayAt = -1, monthAt = -1, yearAt = -1;
  std::int32_t nameAt[27] = {};
  bool dayThenSeparator = false;  // "/" or "-" right after the day
  bool monthThenBlank = false;    // a blank right after the month
};
int sayDateParts_dad(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn, DateParts* parts);
// Whether a day or month of the parts is one no calendar has: the date is then read as its numbers.
bool offCalendar_dad(const NLPE_WordIn* wordIn, const DateParts& parts);
// The order digits: 0 day, 1 name 2, 2 second day, 3 name 24, 4 name 6, 5 name 18.
int sayDateOrder_dad(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts, const char* order);
// After a range's first day: when the range runs across two months, the day's month, the second day and
// its own month; false, saying nothing, for any other date.
bool sayTwoMonthRange_dad(DLSTTS* dlstts, NLPE_Context* context, const DateParts& parts);
inline constexpr int DATE_NUMERIC_MONTH = 0;
inline constexpr int DATE_1402 = 1;
inline constexpr int DATE_4102 = 2;
// Which path the parts' places choose.
int sayDatePath_dad(const DateParts& parts);
std::string sayYearFour_dad(const std::string& year, char pivot);

// The number parts of a time item, made two digits; the unit word and the two parts that only keep the
// noon reading away. Minutes that first matched after a second hour are the range end's ("10-12:30"),
// and so are seconds matched there.
struct TimeParts {
  std::string hour, hour2, minutes, minutes2, seconds, unit, further1, further2;
  bool secondsEnd = false;
};
int sayTimeParts_dad(NLPE_Context* context, NLPE_WordIn* wordIn, TimeParts* parts);

}  // namespace speech
