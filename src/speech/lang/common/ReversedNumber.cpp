#include "lang/common/ReversedNumber.h"

#include "nlp/nlpe/Says.h"

namespace speech::lang {

ReversedNumber::ReversedNumber(const std::string& digitText) {
  const std::size_t lead = digitText.find_first_not_of('0');
  if (lead != std::string::npos) length_ = sayNumRevert(digitText.c_str() + lead, reversed_);
}

std::int64_t ReversedNumber::value(std::int32_t high, std::int32_t low) const { return digits(reversed_, high, low); }

}  // namespace speech::lang
