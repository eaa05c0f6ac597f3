/*
 * Says what surrounds the numbers of an amount: the currency after the integer, the sign before
 * the decimals, and zeros the cents' number would lose. The numbers themselves are left to the
 * caller, whose decimals string is edited in place, so these steps must run before the decimals
 * are read.
 */
#include "lang/common/MoneyReader.h"

#include <algorithm>

#include "lang/common/Frames.h"
#include "lang/common/Piece.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

void sayDecimalSign(bool cents, bool hasInteger, char separator, std::string& decimals, const DecimalSignRules& rules,
                    const KeySayer& say) {
  if (cents) {
    if (hasInteger) say("P#CU#COMA", rules.wordNature);
    if (decimals.size() == 1) decimals += '0';
  } else if (separator == '.') {
    if (say("P#NU#POINT", rules.pointNature) <= 0) say("P#DECIMAL", rules.wordNature);
  } else if (separator == ',') {
    if (say("P#NU#COMA", rules.wordNature) <= 0) say("P#DECIMAL", rules.wordNature);
  } else if (separator || rules.decimalWithoutSeparator) {
    say("P#DECIMAL", rules.wordNature);
  }
}

void spellZerosPastCents(NLPE_Context* c, DLSTTS* s, bool cents, std::string& decimals,
                         const std::function<void()>& zero) {
  if (!cents || decimals.size() <= 2) return;
  // For decimals that are all zeros the search finds nothing, and the minimum caps the count at
  // the length: "000" spells three zeros and leaves an empty string, while "005" spells two and
  // leaves "5".
  const std::size_t zeros = std::min(decimals.find_first_not_of('0'), decimals.size());
  for (std::size_t i = 0; i < zeros; ++i) {
    if (zero) {
      zero();
    } else {
      spellZero(c, s);
    }
  }
  decimals.erase(0, zeros);
}

void sayMoneyInteger(const std::string& integer, bool cents, const std::string& currencyKey,
                     const std::string& scaleKey, const KeySayer& say) {
  char rev[13] = {};
  sayNumRevert(integer.c_str(), rev);
  const bool hasScale = !scaleKey.empty();
  // 3000000 is round, its six lowest digits being zero; 2500000 is not.
  const bool roundMillions = digits(rev, 11, 6) && !digits(rev, 5, 0);
  const bool roundBillions = digits(rev, 11, 9) && !digits(rev, 8, 0);
  if ((hasScale || roundMillions || roundBillions) && !cents) {
    if (hasScale) say(scaleKey, 0);
    say("P#CU#de", 0);
  }
  // One unit and cents is no longer one unit: the singular is for an amount of exactly one.
  if (valueOf(integer) == 1 && !cents && !hasScale && say(currencyKey + "sing", 0) > 0) return;
  // Also reached for exactly one unit when the singular key made no word.
  say(currencyKey, 0);
}

}  // namespace speech::lang
