#pragma once
// A date token's pieces by the entries of the date list most modules share, and their words said one by
// one in an order the reader gives.
#include <cstdint>
#include <functional>
#include <string>

#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;

namespace lang {

struct KeyReader;

// 0 the day (its second piece the day ending a range), 2 the weekday, 4 the month number (its second
// piece the month ending a range), 6 the month name, 8 (else 10) the year, 12 and 14 (else 16) the years
// of a range, 18 a second name, 24 a name before the day, 26 an era word. A token without recorded pieces
// offers its whole text as the day.
struct DatePieces {
  Piece day, weekday, month, monthName, year, rangeFrom, rangeTo, secondName, before, era;
  Piece secondDay, secondMonth;
  bool range() const { return rangeFrom.present && rangeTo.present; }
};
DatePieces datePieces(NLPE_Context* context, const NLPE_WordIn* token);

// The month number in two digits; in Roman numerals when the date has an era word but neither day nor
// weekday ("III a.C.").
std::string twoDigitMonth(NLPE_Context* context, const DatePieces& date);

struct DateItemRules {
  // A name or weekday as its "P#DA#" key writes it (the module's lower case).
  std::function<std::string(const std::string&)> word;
  // The key of the month name (word 4) instead of "P#DA#" + its word.
  std::function<std::string(const std::string&)> monthNameKey;
  std::uint8_t dayNature = 41, weekdayNature = 41, nameNature = 0;
};

// The words of a date in the order of the digits of `order`: "0" the day, "1" the weekday, "2" the day
// ending a range (after "P#DA#HYPHENDAY"), "3" to "5" the names of `names`; an absent one is skipped.
void sayDateItems(KeyReader& reader, const char* order, const Piece& day, const Piece& weekday, const Piece& secondDay,
                  const Piece* const names[3], const DateItemRules& rules);

}  // namespace lang
}  // namespace speech
