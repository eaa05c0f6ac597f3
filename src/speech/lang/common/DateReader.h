#pragma once
// The date reader every module shares for a date in digits alone (day, month, year): an opening word,
// the day, the link and the month, a closing word, then the year; each module gives the keys and the
// natures of its table, and its own day, link or year reading where the language needs one.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

namespace lang {

struct NumericDateKeys {
  const char* opening = "P#DA#1STEXTRA";  // before the day; none when null
  const char* link = "P#DA#2NDEXTRA";     // before the month; none when null
  const char* closing = "P#DA#3RDEXTRA";  // after the day or the month; none when null
  const char* month = "P#DA#MONTH#";      // + the two-digit month
  std::uint8_t filler = 39, day = 41, monthNature = 13, linkNature = 39;
};

struct NumericDateRules {
  NumericDateKeys keys;
  // The day's own reading instead of "P#DA#DAY#" + day.
  std::function<void(const std::string& day)> day;
  // The link before this month instead of the table's.
  std::function<void(const std::string& month)> link;
  std::function<void()> year;
};

// A date's day or month: its text (two digits) when the date has it.
using DateField = std::optional<std::string>;
inline DateField dateField(bool present, const std::string& text) { return present ? DateField(text) : std::nullopt; }

// Says the day and the month, then the year, by the rules.
void sayNumericDate(NLPE_Context* context, DLSTTS* dlstts, const DateField& day, const DateField& month,
                    const NumericDateRules& rules);

// The same from a date's pieces: the day and the month in two digits, then the year, when there is one,
// completed by centuryYear and said by `year`.
void sayNumericDate(NLPE_Context* context, DLSTTS* dlstts, const Piece& day, const Piece& month, const Piece& year,
                    const std::function<void(const std::string& year)>& sayYear);

// Which words of a date come first: the day (with its month after it), the month's name, or the weekday.
enum class DateArrangement { DayFirst, MonthNameFirst, WeekdayFirst };
// From which pieces the date has and where they stand: the day, weekday, month number, month name, a
// second name and the year.
DateArrangement dateArrangement(const Piece& day, const Piece& weekday, const Piece& month, const Piece& monthName,
                                const Piece& secondName, const Piece& year);

// A date token without recorded pieces is its day, month and year in digits: the first three runs of
// ASCII digits of its text (start: where the text stands), each absent at start 0 when missing.
std::array<Piece, 3> numericDateRuns(const std::string& text, std::int32_t start);

// Whether the token's recorded day or month is one no calendar has: a day outside 1 to 31, a month outside
// 1 to 12 (their texts, empty when absent; a range's ends too). The readers have no word for such a field;
// the date is read as the numbers it holds instead (sayTokenNumbers). A token without recorded pieces has
// no such fields to tell.
bool offCalendar(const NLPE_WordIn* token, std::initializer_list<std::string> days,
                 std::initializer_list<std::string> months);

// A date's year in four digits: its last four; two digits take the century, "20" below 50 and "19" from
// 50; one or three take zeros in front.
std::string centuryYear(const std::string& digits);

// The years after a date's words: its year, then a range of years (first to last, both present) unless
// the date spans two months, each by the module's year reader.
void sayDateYears(NLPE_Context* context, DLSTTS* dlstts, const Piece& year, const Piece& first, const Piece& last,
                  bool twoMonths, const std::function<void(const std::string& year)>& sayYear);

}  // namespace lang
}  // namespace speech
