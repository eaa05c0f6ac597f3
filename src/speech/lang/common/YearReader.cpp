/*
 * Cuts a year into two-digit halves and says them through the caller's KeySayer. sayYearByCentury
 * does the work; sayYearOrNumber and sayYearOr pad or cut the digits to four for it and supply
 * another reading when it returns false.
 */
#include "lang/common/YearReader.h"

#include "lang/common/Piece.h"

namespace speech::lang {

std::string yearDigits(const std::string& text) {
  std::string y;
  // Walks from the end and inserts at the front, which keeps the reading order while taking the
  // last digits first.
  for (auto it = text.rbegin(); it != text.rend() && y.size() < 4; ++it) {
    if (*it >= '0' && *it <= '9') y.insert(y.begin(), *it);
  }
  return y;
}

std::string yearFour(const std::string& digits) {
  if (digits.size() >= 4) return digits.substr(digits.size() - 4);
  return std::string(4 - digits.size(), '0') + digits;
}

bool sayYearByCentury(const std::string& four, const YearRules& rules, const KeySayer& say, int* last) {
  int result = 0;
  // Each exit goes through here, so `last` is set on refusals too.
  const auto report = [&](bool said) {
    if (last) *last = result;
    return said;
  };
  if (four.size() != 4) return report(false);
  const std::string century = four.substr(0, 2), rest = four.substr(2);
  if (century == "00" && !rules.centuryZero) return report(false);
  const bool round = rest == "00";
  // "1900" asks for the round key with "19"; if the voice lacks it, the year goes on as century
  // "19" and rest "00" unless the rules forbid that.
  if (round && rules.roundKey) {
    result = say(rules.roundKey + century, rules.roundNature);
    if (result > 0) return report(true);
  }
  if (round && rules.roundOnlyByItsKey) return report(false);
  result = say("P#DA#YEAR#" + century, rules.centuryNature);
  if (result <= 0) return report(false);
  result = say(rules.restKey + rest, rules.restNature);
  // The century word is already made here, so the year counts as said whatever the rest gave; only
  // `last` carries that result.
  return report(true);
}

void sayYearOrNumber(std::string digits, const YearRules& rules, const KeySayer& say,
                     const std::function<void(const std::string&)>& number) {
  if (digits.size() >= 3) {
    // "987" becomes "0987", so its century is "09".
    digits = yearFour(digits);
    if (sayYearByCentury(digits, rules, say)) return;
  }
  number(digits);
}

int sayEraMark(int flags, const KeySayer& say, std::uint8_t nature, int none) {
  // The lowest flag wins: flags 0x0A say "P#DA#S" alone.
  if (flags & 0x02) return say("P#DA#S", nature);
  if (flags & 0x08) return say("P#DA#S2", nature);
  if (flags & 0x10) return say("P#DA#S3", nature);
  return none;
}

void sayYearOr(NLPE_Context* c, DLSTTS* s, const char* year, int flags, const YearRules& rules,
               const std::function<void(const std::string& digits)>& otherwise) {
  const std::string all = digitsOnly(c, year);
  const KeySayer sayer = sayerOf(c, s);
  if (!sayYearByCentury(yearFour(all), rules, sayer)) otherwise(all);
  sayEraMark(flags, sayer);
}

}  // namespace speech::lang
