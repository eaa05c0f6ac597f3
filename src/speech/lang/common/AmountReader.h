#pragma once
// The reader of a number, a decimal or an amount of money whose currency stands before or after it: the
// integer, the currency words after it (a scale word and "P#CU#de" for a round million), the separator
// or the cents' comma, the decimals and the currency's sub-unit. How the integer, the separator, the
// decimals and the sub-unit sound is the module's.
#include <functional>
#include <string>

#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct DLSTTS;

namespace lang {

struct AmountPieces {
  std::string whole, fraction;  // digits only
  Piece before;                 // a currency or number sign written before the number
  Piece after;                  // a currency written after it
  Piece second;                 // a second currency word ("mil")
  char separator = 0;           // the decimal separator written, 0 for none
};

struct AmountRules {
  // The integer part, its leading zeros included.
  std::function<void(const std::string& whole)> integer;
  // The separator's word before decimals that are no cents.
  std::function<void(char separator, const std::string& whole)> separator;
  // The decimals; with spellZeros their leading zeros are spelt (they are no cents).
  std::function<void(const std::string& fraction, bool spellZeros)> decimals;
  // The sub-unit after an amount's decimals (a currency before the number); without one, with a second
  // currency word that word and the currency, else the currency's "#C" word ("sing" first for one).
  std::function<void(const std::string& whole, const std::string& fraction)> subUnit;
};

// Says the amount by the rules.
void sayAmount(NLPE_Context* context, DLSTTS* dlstts, const AmountPieces& amount, const AmountRules& rules);

// A whole number of millions or billions: a digit other than zero above the sixth (or ninth) with the
// ones below it all zero.
bool roundMillions(const std::string& whole);

// Decimals after their separator: with spellZeros, or past two digits, each leading zero spelt as the letter
// "0"; then more than
// three digits one by one ("P#NU#ZERO", else digitKey + "0" + the digit, number words), fewer as a number.
void sayDecimalDigits(NLPE_Context* context, DLSTTS* dlstts, const std::string& fraction, bool spellZeros,
                      const std::string& digitKey, const std::function<void(const std::string&)>& number);

}  // namespace lang
}  // namespace speech
