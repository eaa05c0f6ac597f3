#pragma once
// The frame of a fraction token the readers share: its two pieces, the comma after a number, and the
// voice's own word for the fraction; what is left for the reader is the digits of both.
#include <functional>
#include <optional>
#include <string>

#include "lang/common/KeyReader.h"

namespace speech::lang {

struct FractionDigits {
  std::string numerator, denominator;
};

// Nothing when either piece (at the two entries) is missing or the voice said "P#FR#" + numerator + "/" +
// denominator; after a number token that made words, the comma key (a number word) comes first. Else the
// digits of both, for the reader to say.
std::optional<FractionDigits> fractionToRead(KeyReader& reader, int numeratorEntry, int denominatorEntry,
                                             const char* commaKey = "P#CU#COMA");

// The numerator as a cardinal, then the denominator: an ordinal after one, else its denominator form, or
// the ordinal when that form made no word. `number` says digits in a mode (the modes as given) and returns
// the words it made.
struct FractionModes {
  int cardinal, ordinal, denominator;
};
void readFractionDigits(const FractionDigits& digits, const FractionModes& modes,
                        const std::function<int(const std::string&, int mode)>& number);

}  // namespace speech::lang
