#pragma once
// Steps the number readers of several modules take alike when a number is read in a mode (0 cardinal,
// 1 ordinal, 2 ordinal with its own scale words, 5 a fraction's denominator): a scale word of an
// ordinal, and the last three digits, where an ordinal reads its hundred or its pair by the shared
// ordinal steps.
#include <functional>
#include <string>

#include "lang/common/NumberSteps.h"

namespace speech::lang {

// The keys of a scale word, by its name ("BILLION", "MILLION", "THOUSAND").
struct ScaleKeys {
  explicit ScaleKeys(const std::string& name)
      : plain("P#NU#BILLION#" + name),
        singular("P#NU#" + name + "S"),
        plural("P#NU#" + name + "P"),
        ordinal("P#NU#" + name + "ORDI"),
        ordinalPlain("P#NU#BILLORDI#" + name) {}
  std::string plain;         // the word alone
  std::string singular;      // its form after one, or after a few in some languages
  std::string plural;        // its plural
  std::string ordinal;       // its own ordinal
  std::string ordinalPlain;  // the ordinal of the plain word
};

// The scale word of an ordinal whose lower digits are zero: mode 2 tries its own ordinal first, then the
// ordinal of the plain word; other modes say the latter.
void sayOrdinalScale(Teller& say, int mode, const ScaleKeys& keys);

// The last three digits: in a mode other than 0 an exact hundred by creatHunOrdi; otherwise
// "P#NU#HUNDRED#" + the hundreds digit when it is not 0, then, unless the pair is "00", from mode 2 the
// pair by subNumOrd where that reads it, in another mode above 0 "P#NU#CHIFFORDI#" + the pair, and in
// mode 0 by `cardinal`. Returns the count of words said (the teller's, one more for subNumOrd).
int sayLastThree(Teller& say, const NumberDigits& digits, int mode,
                 const std::function<void(const std::string& pair)>& cardinal);

}  // namespace speech::lang
