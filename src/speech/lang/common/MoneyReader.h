#pragma once
// What the number and money readers say between an amount's integer and its decimals: the cents of an
// amount after "P#CU#COMA", or the word of the decimal separator written.
#include <cstdint>
#include <functional>
#include <string>

#include "lang/common/SayKey.h"

namespace speech {
struct NLPE_Context;
struct DLSTTS;
}  // namespace speech

namespace speech::lang {

struct DecimalSignRules {
  std::uint8_t pointNature = 41;         // of "P#NU#POINT"
  std::uint8_t wordNature = 39;          // of "P#NU#COMA", "P#DECIMAL" and the cents' "P#CU#COMA"
  bool decimalWithoutSeparator = false;  // "P#DECIMAL" also when no separator was written
};

// Cents: "P#CU#COMA" when the amount has an integer part, and a single decimal becomes tens of cents
// ("2,5 €" is fifty cents: `decimals` gains its "0"). Otherwise by the separator: "." says "P#NU#POINT"
// and "," says "P#NU#COMA", each falling back to "P#DECIMAL"; another separator says "P#DECIMAL".
void sayDecimalSign(bool cents, bool hasInteger, char separator, std::string& decimals, const DecimalSignRules& rules,
                    const KeySayer& say);

// Decimals of an amount past its cents ("$1.005") keep every digit: the zeros that lead them are spelt, as
// the cents' number would drop them (by `zero`, else as the letter "0"), and taken off `decimals`. Nothing for
// cents of one or two digits.
void spellZerosPastCents(NLPE_Context* context, DLSTTS* dlstts, bool cents, std::string& decimals,
                         const std::function<void()>& zero = {});

// The words after an amount's integer: with a scale word ("mn"), or for a round million or billion, and
// no cents, the scale word (its key `scaleKey`, "P#CU#" + its name; none without one) and "P#CU#de"; then
// the currency's key, with "sing" first for an amount of exactly one unit (no cents) and no scale word.
void sayMoneyInteger(const std::string& integer, bool cents, const std::string& currencyKey,
                     const std::string& scaleKey, const KeySayer& say);

}  // namespace speech::lang
