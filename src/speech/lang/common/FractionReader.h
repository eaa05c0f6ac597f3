#pragma once
// The frame of a fraction token the readers share: its two pieces, the comma after a number, and the
// voice's own word for the fraction; what is left for the reader is the digits of both.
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

}  // namespace speech::lang
