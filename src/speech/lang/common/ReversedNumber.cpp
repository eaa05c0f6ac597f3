/*
 * Strips the leading zeros, keeps the digits units first, and says the hundred and ordinal endings
 * from them, so 342 is held as "243".
 */
#include "lang/common/ReversedNumber.h"

#include "lang/common/KeyReader.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

ReversedNumber::ReversedNumber(const std::string& digitText) {
  const std::size_t lead = digitText.find_first_not_of('0');
  // Text without a nonzero digit leaves the length 0, and every position then reads as '0'.
  if (lead != std::string::npos) length_ = sayNumRevert(digitText.c_str() + lead, reversed_);
}

std::int64_t ReversedNumber::value(std::int32_t high, std::int32_t low) const { return digits(reversed_, high, low); }

bool sayHundredOrOrdinal(KeyReader& r, const ReversedNumber& num, int mode, bool ordinal, std::uint8_t nature) {
  const auto t = num.value(1, 0);
  if (num.at(2) != '0') {
    if (ordinal && t == 0) {
      r.count(creatHunOrdi(r.c->layerArena, r.c, r.s, mode, num.at(2)));
      return true;
    }
    r.say(std::string("P#NU#HUNDRED#") + num.at(2), nature);
  }
  // For 342 the hundred takes at(2), '3', and this step takes "42"; a rest of zero needs no word
  // and counts as finished.
  return t == 0 || r.count(subNumOrd(r.c->layerArena, r.c, r.s, mode, num.two(0).c_str()));
}

}  // namespace speech::lang
