#pragma once
// The year reader: a year said as its century word and its last two digits ("1984" as "P#DA#YEAR#19" and
// the language's key of "84"), a round year by a word of its own where the language has one, and the era
// mark a date may add after its year. What a language says when the voice lacks the century word (a
// cardinal, mostly) stays with its module, as does which digits of a token make its year.
#include <cstdint>
#include <functional>
#include <string>

#include "lang/common/SayKey.h"

namespace speech {
struct NLPE_Context;
struct DLSTTS;
}  // namespace speech

namespace speech::lang {

// The last four ASCII digits of a text, in order ("c. 1984" -> "1984", "12345" -> "2345").
std::string yearDigits(const std::string& text);
// The last four digits of a digit string, "0" filling the front of a shorter one ("987" -> "0987").
std::string yearFour(const std::string& digits);

struct YearRules {
  std::uint8_t centuryNature = 41;        // of "P#DA#YEAR#" + the century
  const char* restKey = "P#NU#CHIFF2P#";  // + the last two digits
  std::uint8_t restNature = 13;
  const char* roundKey = nullptr;  // + the century: a year ending in "00" as one word, tried first
  std::uint8_t roundNature = 41;
  bool roundOnlyByItsKey = false;  // a round year never takes the century word and the rest
  bool centuryZero = false;        // the century word is asked for a century "00" too
};

// The year (four digits, as yearFour gives them) by its century word. True when it was said so; false,
// having said nothing, when its century is "00" or the voice lacks the words: the caller reads it its own
// way. `last`, when given, takes the result of the last key asked (0 when none was).
bool sayYearByCentury(const std::string& four, const YearRules& rules, const KeySayer& say, int* last = nullptr);

// Three or four digits by their century word (three with a zero in front), else, or when the voice lacks
// its words, by `number` (given the digits as they then stand).
void sayYearOrNumber(std::string digits, const YearRules& rules, const KeySayer& say,
                     const std::function<void(const std::string&)>& number);

// The era mark of a date's year flags: 2 "P#DA#S", else 8 "P#DA#S2", else 16 "P#DA#S3". The key's result, or
// `none` without such a flag.
int sayEraMark(int flags, const KeySayer& say, std::uint8_t nature = 0, int none = 0);

// A year token's text: its last four digits by the century word (rules), else all its digits as the
// module reads them (`otherwise`); then the era mark of the flags.
void sayYearOr(NLPE_Context* context, DLSTTS* dlstts, const char* year, int flags, const YearRules& rules,
               const std::function<void(const std::string& digits)>& otherwise);

}  // namespace speech::lang
