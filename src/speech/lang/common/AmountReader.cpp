/*
 * Turns an amount's digit strings and currency pieces into an ordered run of spoken keys.
 * sayAmount fixes the order of integer, currency and decimals and leaves the numbers' wording to
 * the caller's AmountRules, where only subUnit is tested before use and so may be left empty.
 * sayDecimalDigits is a separate step that a decimals rule can use.
 */
#include "lang/common/AmountReader.h"

#include "lang/common/Frames.h"
#include "lang/common/MoneyReader.h"
#include "lang/common/NumberSteps.h"
#include "lang/common/SayKey.h"

namespace speech::lang {

// "2000000" passes, "1500000" does not, and a string of zeros alone never does. The size test
// comes first because n - 6 is unsigned and would wrap on a shorter string.
bool roundMillions(const std::string& whole) {
  const std::size_t n = whole.size();
  return (n > 6 && isZero(whole.substr(n - 6)) && !isZero(whole.substr(0, n - 6))) ||
         (n > 9 && isZero(whole.substr(n - 9)) && !isZero(whole.substr(0, n - 9)));
}

void sayAmount(NLPE_Context* c, DLSTTS* s, const AmountPieces& a, const AmountRules& rules) {
  Piece before = a.before;
  sayNumberSign(c, s, before);
  rules.integer(a.whole);
  const bool one = !a.whole.empty() && value(a.whole) == 1;
  const bool hasFraction = !a.fraction.empty() && !isZero(a.fraction);
  // A scale word with real decimals holds back a currency written in front, so that it can follow
  // the decimals and the scale word at the end.
  if (!before.present || (a.second.present && hasFraction)) {
    if (a.after.present && a.fraction.empty()) {
      saySingular(c, s, "P#CU#" + lower(c, a.after.text), one && !a.second.present);
      return;
    }
  } else {
    if ((a.second.present || roundMillions(a.whole)) && !hasFraction) {
      if (a.second.present) say(c, s, "P#CU#" + lower(c, a.second.text));
      say(c, s, "P#CU#de");
    }
    saySingular(c, s, "P#CU#" + currencyWord(c, before.text, false), one);
  }
  if (a.fraction.empty()) return;
  const bool currency = before.present || a.after.present;
  // With a currency in front, "5.00" has said it by now and stops here; a plain number goes on to
  // its zeros.
  if (!hasFraction && !a.whole.empty() && currency) return;
  const bool cents = currency && !a.second.present;
  std::string fraction = a.fraction;
  if (cents) {
    sayDecimalSign(true, !a.whole.empty(), a.separator, fraction, {}, sayerOf(c, s));
  } else {
    rules.separator(a.separator, a.whole);
  }
  rules.decimals(fraction, !cents);
  if (before.present && rules.subUnit) {
    rules.subUnit(a.whole, fraction);
  } else if (before.present && a.second.present) {
    say(c, s, "P#CU#" + lower(c, a.second.text));
    say(c, s, "P#CU#" + currencyWord(c, before.text, false));
  } else if (before.present) {
    saySingular(c, s, "P#CU#" + currencyWord(c, before.text, true) + "#C", value(fraction) == 1);
  } else if (a.after.present) {
    say(c, s, "P#CU#" + lower(c, a.after.text));
  }
}

void sayDecimalDigits(NLPE_Context* c, DLSTTS* s, const std::string& fraction, bool spellZeros,
                      const std::string& digitKey, const std::function<void(const std::string&)>& number) {
  std::size_t z = 0;
  // Past the cents every digit counts: "1.005" is not "1.05".
  if (spellZeros || fraction.size() > 2) {
    for (; z < fraction.size() && fraction[z] == '0'; ++z) spellZero(c, s);
  }
  const std::string rest = fraction.substr(z);
  // "0012345" with spelt zeros leaves "12345", said digit by digit; "005" leaves "5", said as a
  // number. All zeros leave nothing.
  if (rest.size() > 3) {
    for (const char d : rest) say(c, s, d == '0' ? std::string("P#NU#ZERO") : digitKey + '0' + d, kNumberWord);
  } else if (!rest.empty()) {
    number(rest);
  }
}

}  // namespace speech::lang
