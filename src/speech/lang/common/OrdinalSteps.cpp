/*
 * Says an ordinal's scale word and a number's last three digits, falling to a more general key
 * where the special form is not said.
 */
#include "lang/common/OrdinalSteps.h"

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

void sayOrdinalScale(Teller& say, int mode, const ScaleKeys& keys) {
  if (!(mode == 2 && say(keys.ordinal))) say(keys.ordinalPlain);
}

int sayLastThree(Teller& say, const NumberDigits& d, int mode,
                 const std::function<void(const std::string&)>& cardinal) {
  const char h = d(2);
  const std::string pair{d(1), d(0)};
  // In mode 1, 300 ends here as one ordinal, while 321 goes on to its hundred and then its pair.
  if (h != '0' && pair == "00" && mode != 0) {
    say.said += creatHunOrdi(say.c->layerArena, say.c, say.s, mode, h) > 0 ? 1 : 0;
    return say.said;
  }
  if (h != '0') say(std::string("P#NU#HUNDRED#") + h);
  if (pair == "00") return say.said;
  // subNumOrd speaks past the teller, so its word is added to the result but not to say.said.
  if (mode >= 2 && subNumOrd(say.c->layerArena, say.c, say.s, mode, pair.c_str()) > 0) return say.said + 1;
  if (mode != 0) {
    say("P#NU#CHIFFORDI#" + pair);
  } else {
    cardinal(pair);
  }
  return say.said;
}

}  // namespace speech::lang
